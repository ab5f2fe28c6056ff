import QtQuick
import QtQuick.Controls.Basic
import Zelora

// Turns a card or a picture into a button: fills its parent with the hover and press layers,
// takes the keyboard focus in reading order with the focus ring, and acts on a click, Enter or
// Space. `toolTip` shows on hover and names the button for assistive technology.
AbstractButton {
    id: area
    property real radius: 0
    property color layerColor: Theme.colors.onSurface
    property real hoverOpacity: 0.08
    property real pressOpacity: 0.12
    property bool insetRing: false
    property string toolTip

    anchors.fill: parent
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: toolTip.length > 0 ? toolTip : text
    ToolTip.visible: toolTip.length > 0 && hovered
    ToolTip.delay: 600
    ToolTip.text: toolTip

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: area.radius
            color: area.layerColor
            opacity: !area.enabled ? 0 : area.down ? area.pressOpacity : area.hovered ? area.hoverOpacity : 0
        }
        FocusRing {
            shown: area.visualFocus
            inset: area.insetRing
            shapeRadius: area.radius
        }
    }

    HoverHandler {
        cursorShape: area.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
    ActivateOnEnter { target: area }
}
