import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// Looking a player up by Minecraft name or Discord user id: the field, then the card found and
// the ways to reach the player.
Rectangle {
    id: page
    color: Theme.colors.surface
    // Typing starts in the field as the screen opens.
    property Item initialFocus: field

    GuildLookupScreenController { id: controller }

    // F5 and Ctrl+R look the same text up again.
    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: page.enabled
        onActivated: controller.search(field.text)
    }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "プレイヤー検索"
        showBack: true
    }

    ScreenBackground {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        AppTextField {
            id: field
            objectName: "lookupField"
            x: Math.max(16, (parent.width - width) / 2)
            y: 16
            width: Math.min(parent.width - 32, 560)
            placeholderText: "プレイヤー名"
            Accessible.name: "プレイヤー名"
            rightPadding: 56
            onAccepted: controller.search(field.text)
            IconButton {
                objectName: "lookupButton"
                x: parent.width - width - 6
                y: 6
                enabled: !controller.searching
                iconName: "search"
                toolTip: "検索"
                onClicked: controller.search(field.text)
            }
        }

        AppBusyIndicator {
            objectName: "lookupSearching"
            anchors.centerIn: parent
            running: controller.searching
            visible: running
        }

        AppText {
            objectName: "lookupNotFound"
            anchors { left: parent.left; right: parent.right; top: field.bottom; margins: 32 }
            visible: !controller.searching && controller.searched && !controller.hasCard
            plainText: "該当するプレイヤーが見つかりません"
            horizontalAlignment: Text.AlignHCenter
            color: Theme.colors.onSurfaceVariant
        }

        Flickable {
            id: flick
            objectName: "lookupScroll"
            anchors { left: parent.left; right: parent.right; top: field.bottom; bottom: parent.bottom; topMargin: 16 }
            visible: !controller.searching && controller.hasCard
            contentWidth: width
            contentHeight: found.implicitHeight + 32
            clip: true
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: found
                x: Math.max(16, (flick.width - width) / 2)
                width: Math.min(flick.width - 32, 560)
                spacing: 16
                PlayerCardView {
                    Layout.fillWidth: true
                    face: controller.face
                }
                Row {
                    objectName: "lookupActions"
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 8
                    ActionIconButton {
                        objectName: "lookupChat"
                        iconName: "chat_bubble_outline"
                        toolTip: "メッセージを送る"
                        available: controller.chatAvailable
                        onClicked: controller.openChat()
                    }
                    ActionIconButton {
                        objectName: "lookupGuild"
                        visible: controller.showGuild
                        iconName: "groups"
                        toolTip: "ギルドを見る"
                        onClicked: controller.openGuild()
                    }
                    ActionIconButton {
                        objectName: "lookupTrades"
                        iconName: "swap_horiz"
                        toolTip: "取引掲示板を見る"
                        available: controller.tradesAvailable
                        onClicked: controller.openTrades()
                    }
                    ActionIconButton {
                        objectName: "lookupAlbum"
                        iconName: "photo_library"
                        toolTip: "アルバムを見る"
                        available: controller.albumAvailable
                        onClicked: controller.openAlbum()
                    }
                }
            }
        }
    }
}
