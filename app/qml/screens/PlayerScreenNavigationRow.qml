import QtQuick
import QtQuick.Controls.Basic
import Zelora

// One way to a personal feature: icon, title and an arrow. A disabled row is dimmed.
AbstractButton {
    id: row
    property string title
    property string iconName

    implicitHeight: 56
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: row.title

    background: Rectangle {
        color: Theme.colors.onSurface
        opacity: !row.enabled ? 0 : row.down ? 0.12 : row.hovered || row.visualFocus ? 0.08 : 0
    }
    contentItem: Item {
        opacity: row.enabled ? 1 : 0.38
        Text {
            id: icon
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            text: row.iconName
            font.family: "Material Icons Outlined"
            font.pixelSize: 24
            color: Theme.colors.primary
        }
        Text {
            anchors { left: icon.right; leftMargin: 16; right: arrow.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
            text: row.title
            color: Theme.colors.onSurface
            font.family: Theme.data.fontFamily
            font.pixelSize: 16
            elide: Text.ElideRight
        }
        Text {
            id: arrow
            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            text: "chevron_right"
            font.family: "Material Icons Outlined"
            font.pixelSize: 24
            color: Theme.colors.onSurfaceVariant
        }
    }
}
