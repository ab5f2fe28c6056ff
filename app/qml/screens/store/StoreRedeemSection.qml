import QtQuick
import QtQuick.Layouts
import Zelora

// How a redeemable product is had: the membership held now with its renewal switch, the
// choice of game account with the redeem buttons, or why another plan cannot be taken now.
ColumnLayout {
    id: section
    required property StoreProductDetailScreenController controller
    readonly property string redeemCase: controller.redeemCase
    spacing: 12

    // The membership held now.
    AppCard {
        objectName: "heldCard"
        Layout.fillWidth: true
        visible: section.redeemCase === "held"
        color: Theme.colors.secondaryContainer
        implicitHeight: heldColumn.implicitHeight + 32
        ColumnLayout {
            id: heldColumn
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 6
            RowLayout {
                spacing: 8
                Text {
                    text: "check_circle"
                    font.family: "Material Icons Outlined"
                    font.pixelSize: 22
                    color: Theme.colors.onSecondaryContainer
                }
                AppText {
                    Layout.fillWidth: true
                    plainText: section.controller.heldHeading
                    wrapMode: Text.Wrap
                    color: Theme.colors.onSecondaryContainer
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 16
                    font.bold: true
                }
            }
            AppText {
                Layout.fillWidth: true
                plainText: section.controller.heldExpires
                wrapMode: Text.Wrap
                color: Theme.colors.onSecondaryContainer
                font.family: Theme.data.fontFamily
                font.pixelSize: 14
            }
            AppText {
                Layout.fillWidth: true
                visible: plainText.length > 0
                plainText: section.controller.heldTarget
                wrapMode: Text.Wrap
                color: Theme.colors.onSecondaryContainer
                font.family: Theme.data.fontFamily
                font.pixelSize: 14
            }
            AppText {
                Layout.fillWidth: true
                plainText: section.controller.heldNote
                wrapMode: Text.Wrap
                color: Theme.colors.onSecondaryContainer
                font.family: Theme.data.fontFamily
                font.pixelSize: 12
            }
        }
    }
    OutlinedButton {
        objectName: "stopRenewButton"
        Layout.fillWidth: true
        visible: section.redeemCase === "held" && section.controller.heldAutoRenew
        text: "自動更新を停止"
        iconName: "pause"
        enabled: !section.controller.busy
        onClicked: section.controller.stopAutoRenew()
    }
    FilledButton {
        objectName: "startRenewButton"
        Layout.fillWidth: true
        visible: section.redeemCase === "held" && !section.controller.heldAutoRenew
        text: "自動更新を開始"
        iconName: "autorenew"
        enabled: !section.controller.busy
        onClicked: section.controller.startAutoRenew()
    }

    // Redeemable now.
    AppText {
        visible: section.redeemCase === "open"
        plainText: "付与先プレイヤー"
        color: Theme.colors.onSurface
        font.family: Theme.data.fontFamily
        font.pixelSize: 16
        font.bold: true
    }
    SegmentedButtons {
        objectName: "targetSelector"
        Layout.fillWidth: true
        visible: section.redeemCase === "open"
        labels: ["メイン", "サブ"]
        currentIndex: section.controller.targetIndex
        onActivated: function(index) { section.controller.selectTarget(index) }
    }
    FilledButton {
        objectName: "redeemButton"
        Layout.fillWidth: true
        visible: section.redeemCase === "open"
        text: section.controller.redeemText
        iconName: "volunteer_activism"
        enabled: !section.controller.busy
        onClicked: section.controller.redeem(false)
    }
    TonalButton {
        objectName: "redeemRenewButton"
        Layout.fillWidth: true
        visible: section.redeemCase === "open" && section.controller.isMembership
        text: section.controller.renewRedeemText
        iconName: "autorenew"
        enabled: !section.controller.busy
        onClicked: section.controller.redeem(true)
    }
    AppText {
        Layout.fillWidth: true
        visible: section.redeemCase === "open" && section.controller.isMembership
        plainText: section.controller.renewNote
        wrapMode: Text.Wrap
        color: Theme.colors.onSurfaceVariant
        font.family: Theme.data.fontFamily
        font.pixelSize: 12
    }

    // Another plan is held: only one at a time.
    AppCard {
        objectName: "otherPlanCard"
        Layout.fillWidth: true
        visible: section.redeemCase === "other"
        color: Theme.colors.surfaceContainerHighest
        implicitHeight: otherRow.implicitHeight + 32
        RowLayout {
            id: otherRow
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12
            Text {
                Layout.alignment: Qt.AlignTop
                text: "info"
                font.family: "Material Icons Outlined"
                font.pixelSize: 24
                color: Theme.colors.onSurfaceVariant
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                AppText {
                    Layout.fillWidth: true
                    plainText: section.controller.otherTitle
                    wrapMode: Text.Wrap
                    color: Theme.colors.onSurface
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 14
                    font.bold: true
                }
                AppText {
                    Layout.fillWidth: true
                    plainText: section.controller.otherSubtitle
                    wrapMode: Text.Wrap
                    color: Theme.colors.onSurfaceVariant
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 12
                }
            }
        }
    }
}
