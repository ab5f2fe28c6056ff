import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// One product: picture, chips, name and price, the description with the supporters' perks,
// and how to get it (redemption with coins, or the web billing page for a top-up).
Rectangle {
    id: page
    property real productId: 0
    color: Theme.colors.surface

    StoreProductDetailScreenController {
        id: controller
        productId: page.productId
    }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: controller.title
        showBack: true
    }

    ScreenBackground {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        AppBusyIndicator {
            anchors.centerIn: parent
            width: 40
            height: 40
            running: !controller.loaded
            visible: running
        }

        Flickable {
            id: flick
            objectName: "productScroll"
            anchors.fill: parent
            visible: controller.loaded
            contentWidth: width
            contentHeight: column.implicitHeight + 32
            clip: true
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: column
                x: Math.max(16, (flick.width - width) / 2)
                y: 16
                width: Math.min(flick.width - 32, 720)
                spacing: 12

                RoundedImage {
                    objectName: "productImage"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 200
                    visible: controller.imageUrl.length > 0 && status !== RoundedImage.Error
                    radius: 16
                    source: controller.imageUrl
                    decodeSize: Math.round(Math.max(width, height) * (Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1))
                }

                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: controller.chips
                        delegate: RoleChip {
                            required property string modelData
                            text: modelData
                        }
                    }
                }

                AppText {
                    objectName: "productName"
                    Layout.fillWidth: true
                    plainText: controller.name
                    wrapMode: Text.Wrap
                    color: Theme.colors.onSurface
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 22
                    font.bold: true
                }
                AppText {
                    objectName: "productPrice"
                    Layout.fillWidth: true
                    plainText: controller.priceText
                    wrapMode: Text.Wrap
                    color: Theme.colors.primary
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 18
                    font.bold: true
                }

                AppCard {
                    Layout.fillWidth: true
                    implicitHeight: description.implicitHeight + 32
                    MarkdownView {
                        id: description
                        objectName: "productDescription"
                        x: 16
                        y: 16
                        width: parent.width - 32
                        markdown: controller.markdown
                        font.pixelSize: 14
                    }
                }

                StoreRedeemSection {
                    Layout.fillWidth: true
                    visible: controller.redeemable
                    controller: controller
                }

                FilledButton {
                    objectName: "topupButton"
                    Layout.fillWidth: true
                    visible: controller.loaded && !controller.redeemable
                    text: "ブラウザで購入（Web Billing）"
                    iconName: "shopping_cart"
                    enabled: !controller.busy
                    onClicked: controller.purchaseTopup()
                }

                AppBusyIndicator {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 32
                    Layout.preferredHeight: 32
                    running: controller.busy
                    visible: running
                }
            }
        }
    }

    Timer {
        interval: 0
        running: true
        onTriggered: controller.start()
    }
}
