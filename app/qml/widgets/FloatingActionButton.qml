import QtQuick
import QtQuick.Controls.Basic
import Zelora

// The floating action button: 56 px, corners of 16, the primary container colour with one
// Material icon. `toolTip` doubles as its accessible name. Message bars keep clear of it.
AbstractButton {
    id: fab
    property string iconName
    property string toolTip

    implicitWidth: 56
    implicitHeight: 56
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: toolTip
    ToolTip.visible: toolTip.length > 0 && hovered
    ToolTip.delay: 600
    ToolTip.text: toolTip
    MessageBarPlacement.keepClear: true

    contentItem: Text {
        text: fab.iconName
        font.family: "Material Icons Outlined"
        font.pixelSize: 24
        color: Theme.colors.onPrimaryContainer
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: 16
        color: Theme.colors.primaryContainer
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.colors.onPrimaryContainer
            opacity: fab.down ? 0.12 : fab.hovered ? 0.08 : 0
        }
        FocusRing {
            shown: fab.visualFocus
            shapeRadius: parent.radius
        }
    }
}
