import QtQuick
import QtQuick.Controls.Basic
import Zelora

// Common shape of the Material buttons: a pill with an optional leading icon, a state layer
// for hover and press, and a busy form that swaps the label for a small spinner.
Button {
    id: button
    property string iconName
    property bool busy: false
    property color containerColor: "transparent"
    property color contentColor: Theme.colors.primary
    property color outlineColor: "transparent"
    readonly property color disabledContent: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.38)
    readonly property color shownContent: button.enabled && !button.busy ? button.contentColor : button.disabledContent

    leftPadding: iconName.length > 0 ? Theme.data.buttonPaddingHorizontal - 8 : Theme.data.buttonPaddingHorizontal
    rightPadding: Theme.data.buttonPaddingHorizontal
    topPadding: Theme.data.buttonPaddingVertical
    bottomPadding: Theme.data.buttonPaddingVertical
    font.family: Theme.data.fontFamily
    font.pixelSize: 14
    font.weight: Font.Medium
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    // The label stays centred however wide the button is laid out.
    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        implicitHeight: Math.max(children[0].implicitHeight, 20)
        Row {
            anchors.centerIn: parent
            spacing: 8
            opacity: button.busy ? 0 : 1
            Text {
                visible: button.iconName.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: button.iconName
                font.family: "Material Icons Outlined"
                font.pixelSize: 18
                color: button.shownContent
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                font: button.font
                color: button.shownContent
            }
        }
    }

    background: Rectangle {
        implicitHeight: 40
        implicitWidth: 64
        radius: Theme.data.buttonRadius
        color: !button.enabled && button.containerColor.a > 0
               ? Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.12)
               : button.containerColor
        border.width: button.outlineColor.a > 0 ? 1 : 0
        border.color: button.enabled ? button.outlineColor : Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.12)
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: button.contentColor
            opacity: !button.enabled ? 0 : button.down ? 0.12 : button.hovered ? 0.08 : 0
        }
        FocusRing {
            shown: button.visualFocus
            shapeRadius: parent.radius
        }
        AppBusyIndicator {
            anchors.centerIn: parent
            visible: button.busy
            running: button.busy
            width: 20
            height: 20
            color: button.contentColor
        }
    }

    ActivateOnEnter { target: button }
}
