import QtQuick
import QtQuick.Layouts
import Zelora

// The player pop-up in the dialog frame: a spinner while the card loads, the error's text, or
// the card with the ways to reach the player; "閉じる" closes it.
ColumnLayout {
    id: dialog
    property string playerName
    spacing: 16

    PlayerPopupController {
        id: controller
        playerName: dialog.playerName
        Component.onCompleted: start()
    }

    Item {
        objectName: "popupLoading"
        Layout.fillWidth: true
        Layout.preferredHeight: 200
        visible: controller.state === PlayerPopupController.Loading
        AppBusyIndicator {
            anchors.centerIn: parent
            running: parent.visible
        }
    }
    AppText {
        objectName: "popupError"
        Layout.fillWidth: true
        Layout.topMargin: 24
        Layout.bottomMargin: 24
        visible: controller.state === PlayerPopupController.Failed
        plainText: controller.errorText
        horizontalAlignment: Text.AlignHCenter
        color: Theme.colors.onSurface
    }
    PlayerCardView {
        Layout.fillWidth: true
        visible: controller.state === PlayerPopupController.Loaded
        face: controller.face
    }
    Row {
        objectName: "popupActions"
        Layout.alignment: Qt.AlignHCenter
        visible: controller.state === PlayerPopupController.Loaded
        spacing: 8
        ActionIconButton {
            objectName: "popupChat"
            iconName: "chat_bubble_outline"
            toolTip: "メッセージを送る"
            available: controller.chatAvailable
            onClicked: controller.openChat()
        }
        ActionIconButton {
            objectName: "popupGuild"
            visible: controller.showGuild
            iconName: "groups"
            toolTip: "ギルドを見る"
            onClicked: controller.openGuild()
        }
        ActionIconButton {
            objectName: "popupTrades"
            iconName: "swap_horiz"
            toolTip: "取引掲示板を見る"
            available: controller.tradesAvailable
            onClicked: controller.openTrades()
        }
        ActionIconButton {
            objectName: "popupAlbum"
            iconName: "photo_library"
            toolTip: "アルバムを見る"
            available: controller.albumAvailable
            onClicked: controller.openAlbum()
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        TextButton {
            objectName: "popupClose"
            text: "閉じる"
            onClicked: controller.close()
        }
    }
}
