import QtQuick
import QtQuick.Layouts
import Zelora

// The heading "メンバー" and one row per member, in the order received.
ColumnLayout {
    id: list
    property var members: []
    signal openPlayer(string name)
    spacing: 0

    Text {
        Layout.bottomMargin: 8
        text: "メンバー"
        color: Theme.colors.onSurface
        font.family: Theme.data.fontFamily
        font.pixelSize: 16
        font.bold: true
    }
    AppCard {
        Layout.fillWidth: true
        implicitHeight: rows.implicitHeight
        visible: list.members.length > 0
        Column {
            id: rows
            width: parent.width
            Repeater {
                model: list.members
                delegate: GuildMemberRow {
                    required property var modelData
                    width: parent ? parent.width : 0
                    member: modelData
                    onOpenPlayer: function(name) { list.openPlayer(name) }
                }
            }
        }
    }
}
