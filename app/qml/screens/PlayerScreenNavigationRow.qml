import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// One way to a personal feature: icon, title and an arrow. A disabled row is dimmed.
AbstractButton {
    id: row
    property string title
    property string iconName

    implicitHeight: 56
    leftPadding: 16
    rightPadding: 16
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: row.title

    background: Rectangle {
        color: Theme.colors.onSurface
        opacity: !row.enabled ? 0 : row.down ? 0.12 : row.hovered || row.visualFocus ? 0.08 : 0
    }
    contentItem: RowLayout {
        spacing: 16
        opacity: row.enabled ? 1 : 0.38
        Text {
            text: row.iconName
            font.family: "Material Icons Outlined"
            font.pixelSize: 24
            color: Theme.colors.primary
        }
        Text {
            Layout.fillWidth: true
            text: row.title
            color: Theme.colors.onSurface
            font.family: Theme.data.fontFamily
            font.pixelSize: 16
            elide: Text.ElideRight
        }
        Text {
            text: "chevron_right"
            font.family: "Material Icons Outlined"
            font.pixelSize: 24
            color: Theme.colors.onSurfaceVariant
        }
    }
}
