import QtQuick
import QtQuick.Layouts
import Zelora

// The user's own guild: header, description, scores, board and members.
ColumnLayout {
    id: view
    // GuildViews::guild
    property var guild: ({})
    signal openPlayer(string name)
    spacing: 16

    RowLayout {
        Layout.fillWidth: true
        spacing: 16
        GuildIcon {
            objectName: "ownGuildIcon"
            size: 72
            radius: 16
            symbolSize: 40
            source: view.guild.iconUrl ?? ""
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            AppText {
                objectName: "ownGuildName"
                Layout.fillWidth: true
                plainText: view.guild.name ?? ""
                font.pixelSize: 20
                font.bold: true
            }
            RoleChip {
                objectName: "ownGuildChip"
                text: (view.guild.visibilityLabel ?? "") + " ・ " + (view.guild.memberCountText ?? "")
            }
        }
    }
    AppText {
        objectName: "ownGuildDetail"
        Layout.fillWidth: true
        visible: (view.guild.detail ?? "").length > 0
        plainText: view.guild.detail ?? ""
    }
    GuildScoreCard {
        Layout.fillWidth: true
        visible: view.guild.hasScores === true
        totalText: view.guild.totalText ?? ""
        rows: view.guild.scoreRows ?? []
    }
    AppCard {
        objectName: "boardCard"
        Layout.fillWidth: true
        implicitHeight: boardColumn.implicitHeight + 32
        ColumnLayout {
            id: boardColumn
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 8
            Text {
                text: "掲示板"
                color: Theme.colors.onSurface
                font.family: Theme.data.fontFamily
                font.pixelSize: 16
                font.bold: true
            }
            MarkdownView {
                objectName: "boardView"
                Layout.fillWidth: true
                visible: view.guild.hasBoard === true
                markdown: view.guild.board ?? ""
            }
            Text {
                objectName: "boardEmpty"
                visible: view.guild.hasBoard !== true
                text: "書き込みなし"
                color: Theme.colors.onSurfaceVariant
                font.family: Theme.data.fontFamily
                font.pixelSize: 14
            }
        }
    }
    GuildMemberList {
        Layout.fillWidth: true
        members: view.guild.members ?? []
        onOpenPlayer: function(name) { view.openPlayer(name) }
    }
}
