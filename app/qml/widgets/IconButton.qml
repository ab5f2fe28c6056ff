import QtQuick
import QtQuick.Controls.Basic
import Zelora

// Round 40 px icon button showing one Material icon; `toolTip` doubles as its accessible name.
ToolButton {
    id: button
    property string iconName
    property color iconColor: Theme.colors.onSurfaceVariant
    property string toolTip
    property int iconSize: 24
    // The filled set ("Material Icons") for the few icons whose filled form means something.
    property string iconFont: "Material Icons Outlined"
    // The icon's own colour reads on whatever the button sits on, so the ring takes it too.
    property color ringColor: iconColor

    implicitWidth: 40
    implicitHeight: 40
    padding: 8
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: toolTip
    ToolTip.visible: toolTip.length > 0 && hovered
    ToolTip.delay: 600
    ToolTip.text: toolTip

    contentItem: Text {
        text: button.iconName
        font.family: button.iconFont
        font.pixelSize: button.iconSize
        color: button.enabled ? button.iconColor : Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.38)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Item {
        implicitWidth: 40
        implicitHeight: 40
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: button.iconColor
            opacity: !button.enabled ? 0 : button.down ? 0.12 : button.hovered ? 0.08 : 0
        }
        FocusRing {
            shown: button.visualFocus
            inset: true
            shapeRadius: width / 2
            ringColor: button.ringColor
        }
    }
    ActivateOnEnter { target: button }
}
