import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// The guild section: a spinner while the user's guild loads, the start page without a guild,
// or the own-guild view. Both lists pull down (or F5) to load again.
Item {
    id: page

    GuildScreenController { id: screenController }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "ギルド"
        trailing: [
            Row {
                visible: !screenController.loading && screenController.hasGuild
                ActionIconButton {
                    objectName: "guildSettings"
                    visible: screenController.showSettings
                    outlined: false
                    iconName: "settings"
                    iconColor: Theme.data.appBarForeground
                    toolTip: "管理パネル"
                    onClicked: screenController.openSettings()
                }
                IconButton {
                    objectName: "guildLeave"
                    visible: screenController.showLeave
                    iconName: "logout"
                    iconColor: Theme.data.appBarForeground
                    toolTip: "退出"
                    onClicked: screenController.leave()
                }
            }
        ]
    }

    ScreenBackground {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        AppBusyIndicator {
            objectName: "guildLoading"
            anchors.centerIn: parent
            running: screenController.loading
            visible: running
        }

        Flickable {
            id: flick
            objectName: "guildScroll"
            anchors.fill: parent
            visible: !screenController.loading
            contentWidth: width
            contentHeight: body.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.DragOverBounds
            ScrollBar.vertical: ScrollBar {}

            Item {
                id: body
                x: Math.max(16, (flick.width - width) / 2)
                y: 16
                width: Math.min(flick.width - 32, 720)
                implicitHeight: screenController.hasGuild ? ownGuild.implicitHeight : startPage.implicitHeight

                GuildStartPage {
                    id: startPage
                    width: parent.width
                    visible: !screenController.hasGuild
                    controller: screenController
                }
                GuildOwnView {
                    id: ownGuild
                    width: parent.width
                    visible: screenController.hasGuild
                    guild: screenController.guild
                    onOpenPlayer: function(name) { screenController.openPlayer(name) }
                }
            }
        }

        PullToRefresh {
            flickable: flick
            enabled: !screenController.loading
            refreshing: screenController.loading
            onRefresh: screenController.refresh()
        }
    }

    // The section asks for the guild once it is first shown, after that frame.
    Timer {
        interval: 0
        running: page.visible
        onTriggered: screenController.start()
    }
}
