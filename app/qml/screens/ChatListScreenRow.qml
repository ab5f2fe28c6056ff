import QtQuick
import QtQuick.Layouts
import Zelora

// A conversation in the list: the other player's head (40), the name and the last message on
// one line, the time and the unread count at the right, a 1 px divider under it. A row whose
// player has unlinked Minecraft cannot be opened.
Item {
    id: row
    required property int index
    required property var modelData
    signal opened(int row)

    readonly property bool canOpen: modelData.canOpen === true
    readonly property int unread: modelData.unread

    implicitHeight: 72
    height: implicitHeight

    ClickableArea {
        objectName: "chatRow"
        enabled: row.canOpen
        insetRing: true
        toolTip: ""
        text: row.modelData.title
        onClicked: row.opened(row.index)
    }

    RowLayout {
        anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
        spacing: 16

        PlayerHead {
            uuid: row.modelData.peerUuid
            size: 40
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "chatRowTitle"
                Layout.fillWidth: true
                text: row.modelData.title
                color: Theme.colors.onSurface
                font.family: Theme.data.fontFamily
                font.pixelSize: 16
                elide: Text.ElideRight
            }
            Text {
                objectName: "chatRowSubtitle"
                Layout.fillWidth: true
                text: row.modelData.subtitle
                color: Theme.colors.onSurfaceVariant
                font.family: Theme.data.fontFamily
                font.pixelSize: 14
                maximumLineCount: 1
                textFormat: Text.PlainText
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
            }
        }
        ColumnLayout {
            spacing: 4
            Text {
                objectName: "chatRowTime"
                Layout.alignment: Qt.AlignRight
                text: row.modelData.timeText
                color: Theme.colors.onSurfaceVariant
                font.family: Theme.data.fontFamily
                font.pixelSize: 11
            }
            Rectangle {
                objectName: "chatRowUnread"
                Layout.alignment: Qt.AlignRight
                visible: row.unread > 0
                implicitWidth: Math.max(20, badgeText.implicitWidth + 12)
                implicitHeight: 20
                radius: 10
                color: Theme.colors.primary
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: row.unread > 999 ? "999+" : String(row.unread)
                    color: Theme.colors.onPrimary
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 12
                    font.bold: true
                }
            }
        }
    }

    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 1
        color: Theme.colors.outlineVariant
    }
}
