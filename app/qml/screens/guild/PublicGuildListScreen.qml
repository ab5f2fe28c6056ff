import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// The search over public guilds: the field (Enter or the arrow searches), then the cards.
Rectangle {
    id: page
    color: Theme.colors.surface
    property Item initialFocus: field

    PublicGuildListScreenController { id: controller }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "公開ギルドを探す"
        showBack: true
    }

    ScreenBackground {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        AppTextField {
            id: field
            objectName: "guildSearchField"
            x: Math.max(16, (parent.width - width) / 2)
            y: 16
            width: Math.min(parent.width - 32, 720)
            placeholderText: "ギルド名で検索"
            Accessible.name: "ギルド名で検索"
            leftPadding: 48
            rightPadding: 56
            onAccepted: controller.search(field.text)
            Text {
                x: 14
                y: 14
                text: "search"
                font.family: "Material Icons Outlined"
                font.pixelSize: 24
                color: Theme.colors.onSurfaceVariant
            }
            IconButton {
                objectName: "guildSearchButton"
                x: parent.width - width - 6
                y: 6
                iconName: "arrow_forward"
                toolTip: "検索"
                onClicked: controller.search(field.text)
            }
        }

        AppBusyIndicator {
            anchors.centerIn: parent
            running: !controller.hasResult
            visible: running
        }

        GuildList {
            id: list
            objectName: "publicGuildList"
            anchors { left: parent.left; right: parent.right; top: field.bottom; bottom: parent.bottom; topMargin: 8 }
            visible: controller.hasResult
            model: controller.guilds
            // Dragging the list puts the search field's typing away.
            onMovementStarted: if (field.activeFocus) list.forceActiveFocus()
            onGuildClicked: function(id) { controller.openGuild(id) }
        }
    }

    // F5 and Ctrl+R search again for what the field holds.
    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: page.enabled
        onActivated: controller.search(field.text)
    }

    Timer {
        interval: 0
        running: true
        onTriggered: controller.start()
    }
}
