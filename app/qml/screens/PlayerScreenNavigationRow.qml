import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// One way to a personal feature: icon, title and an arrow. A row whose screen is not built yet
// is dimmed and marked "準備中".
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

    background: Item {
        Rectangle {
            anchors.fill: parent
            color: Theme.colors.onSurface
            opacity: !row.enabled ? 0 : row.down ? 0.12 : row.hovered ? 0.08 : 0
        }
        FocusRing {
            shown: row.visualFocus
            inset: true
            shapeRadius: 4
        }
    }
    contentItem: RowLayout {
        spacing: 16
        Text {
            opacity: row.enabled ? 1 : 0.38
            text: row.iconName
            font.family: "Material Icons Outlined"
            font.pixelSize: 24
            color: Theme.colors.primary
        }
        Text {
            Layout.fillWidth: true
            opacity: row.enabled ? 1 : 0.38
            text: row.title
            color: Theme.colors.onSurface
            font.family: Theme.data.fontFamily
            font.pixelSize: 16
            elide: Text.ElideRight
        }
        ComingSoonBadge {
            visible: !row.enabled
        }
        Text {
            visible: row.enabled
            text: "chevron_right"
            font.family: "Material Icons Outlined"
            font.pixelSize: 24
            color: Theme.colors.onSurfaceVariant
        }
    }
    ActivateOnEnter { target: row }
}
