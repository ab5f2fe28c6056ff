import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// The donation page: the coin balance, why donations are asked for, the perk store, the five
// amounts and the legal pages. Pulling it down asks for the balance again.
Rectangle {
    id: page
    color: Theme.colors.surface

    DonationScreenController { id: controller }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "寄付"
        showBack: true
    }

    ScreenBackground {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        Flickable {
            id: flick
            objectName: "donationScroll"
            anchors.fill: parent
            contentWidth: width
            contentHeight: column.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.DragOverBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: column
                x: Math.max(16, (flick.width - width) / 2)
                y: 16
                width: Math.min(flick.width - 32, 720)
                spacing: 16

                CoinBalanceBanner {
                    Layout.fillWidth: true
                    balanceText: controller.balanceText
                }

                AppText {
                    objectName: "donationExplanation"
                    Layout.fillWidth: true
                    plainText: controller.explanation
                    wrapMode: Text.Wrap
                    color: Theme.colors.onSurface
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 14
                    lineHeight: 1.2
                }

                OutlinedButton {
                    objectName: "storeButton"
                    Layout.fillWidth: true
                    text: "特典ストアを開く"
                    iconName: "storefront"
                    enabled: controller.storeAvailable
                    onClicked: controller.openStore()
                }

                AppText {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    plainText: "金額を選ぶ"
                    wrapMode: Text.Wrap
                    color: Theme.colors.onSurface
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 18
                    font.bold: true
                }

                Repeater {
                    model: controller.tiers
                    delegate: DonationScreenTierCard {
                        required property var modelData
                        required property int index
                        objectName: "tierCard" + index
                        Layout.fillWidth: true
                        yenLabel: modelData.yenLabel
                        coinLine: modelData.coinLine
                    }
                    // Every amount opens the same billing page.
                    onItemAdded: function(index, item) {
                        (item as DonationScreenTierCard).activated.connect(controller.openBilling)
                    }
                }

                AppText {
                    objectName: "donationNotes"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    plainText: controller.notes
                    wrapMode: Text.Wrap
                    color: Theme.colors.onSurfaceVariant
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 12
                }

                DonationScreenLegalLinks {
                    Layout.fillWidth: true
                    onPrivacyPolicyClicked: controller.openPrivacyPolicy()
                    onDonationTermsClicked: controller.openDonationTerms()
                }
            }
        }

        PullToRefresh {
            flickable: flick
            refreshing: controller.refreshing
            onRefresh: controller.refresh()
        }
    }

    Component.onCompleted: controller.open()
}
