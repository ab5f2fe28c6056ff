import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// The perk store: the coin balance and the products by category. The grid follows the width
// of the window; pulling down (or F5) loads the products and then the balance again.
Rectangle {
    id: page
    color: Theme.colors.surface
    readonly property int columns: controller.gridColumns(column.width)

    StoreScreenController { id: controller }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "特典ストア"
        showBack: true
        trailing: [
            IconButton {
                objectName: "storeHistory"
                iconName: "receipt_long"
                iconColor: Theme.data.appBarForeground
                toolTip: "履歴"
                onClicked: controller.openHistory()
            }
        ]
    }

    ScreenBackground {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        Flickable {
            id: flick
            objectName: "storeScroll"
            anchors.fill: parent
            contentWidth: width
            contentHeight: Math.max(height + 1, column.implicitHeight + 32)
            clip: true
            boundsBehavior: Flickable.DragOverBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: column
                x: Math.max(16, (flick.width - width) / 2)
                y: 16
                width: Math.min(flick.width - 32, 1200)
                spacing: 16

                CoinBalanceBanner {
                    Layout.fillWidth: true
                    balanceText: controller.balanceText
                }

                AppBusyIndicator {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 32
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    running: !controller.listed
                    visible: running
                }

                EmptyState {
                    objectName: "storeEmpty"
                    Layout.fillWidth: true
                    visible: controller.listed && controller.sections.length === 0
                    icon: "storefront"
                    message: "特典が見つかりませんでした。"
                }

                Repeater {
                    model: controller.sections
                    delegate: StoreShelfSection {
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        Layout.topMargin: index > 0 ? 16 : 0
                        title: modelData.title
                        description: modelData.description
                        products: modelData.products
                    }
                    onItemAdded: function(index, item) {
                        const section = item as StoreShelfSection
                        section.columns = Qt.binding(function() { return page.columns })
                        section.productClicked.connect(controller.openProduct)
                    }
                }
            }
        }

        PullToRefresh {
            flickable: flick
            refreshing: controller.refreshing
            onRefresh: controller.refresh()
        }
    }

    Timer {
        interval: 0
        running: true
        onTriggered: controller.start()
    }
}
