import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// Any guild, read-only: icon, name, member count, goal, scores and members. A failed load
// shows its text; pulling down or F5 loads again from there too.
Rectangle {
    id: page
    property real guildId: 0
    color: Theme.colors.surface

    GuildDetailScreenController {
        id: controller
        guildId: page.guildId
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
            running: !controller.hasError && !controller.hasGuild
            visible: running
        }

        Flickable {
            id: flick
            objectName: "guildDetailScroll"
            anchors.fill: parent
            visible: controller.hasError || controller.hasGuild
            contentWidth: width
            contentHeight: Math.max(height + 1, body.implicitHeight + 32)
            clip: true
            boundsBehavior: Flickable.DragOverBounds
            ScrollBar.vertical: ScrollBar {}

            AppText {
                objectName: "guildDetailError"
                visible: controller.hasError
                x: 32
                width: flick.width - 64
                y: Math.max(16, (flick.height - height) / 2)
                plainText: controller.errorText
                horizontalAlignment: Text.AlignHCenter
            }

            ColumnLayout {
                id: body
                visible: !controller.hasError && controller.hasGuild
                x: Math.max(16, (flick.width - width) / 2)
                y: 16
                width: Math.min(flick.width - 32, 720)
                spacing: 16
                readonly property var guild: controller.guild

                GuildIcon {
                    Layout.alignment: Qt.AlignHCenter
                    size: 96
                    radius: 24
                    symbolSize: 48
                    source: body.guild.iconUrl ?? ""
                }
                AppText {
                    objectName: "detailName"
                    Layout.fillWidth: true
                    plainText: body.guild.name ?? ""
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 22
                    font.bold: true
                }
                Text {
                    objectName: "detailMemberCount"
                    Layout.alignment: Qt.AlignHCenter
                    text: body.guild.memberCountPlain ?? ""
                    color: Theme.colors.onSurfaceVariant
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 14
                }
                AppCard {
                    Layout.fillWidth: true
                    visible: (body.guild.detail ?? "").length > 0
                    implicitHeight: goal.implicitHeight + 32
                    ColumnLayout {
                        id: goal
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 8
                        Text {
                            text: "活動目標"
                            color: Theme.colors.onSurface
                            font.family: Theme.data.fontFamily
                            font.pixelSize: 16
                            font.bold: true
                        }
                        AppText {
                            Layout.fillWidth: true
                            plainText: body.guild.detail ?? ""
                        }
                    }
                }
                AppCard {
                    Layout.fillWidth: true
                    visible: body.guild.hasScores === true
                    implicitHeight: bars.implicitHeight + 32
                    GuildScoreBars {
                        id: bars
                        x: 16
                        y: 16
                        width: parent.width - 32
                        rows: body.guild.scoreRows ?? []
                    }
                }
                GuildMemberList {
                    Layout.fillWidth: true
                    members: body.guild.members ?? []
                    onOpenPlayer: function(name) { controller.openPlayer(name) }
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
