import QtQuick
import QtQuick.Controls.Basic
import Zelora

// One destination of the side rail: the symbol in a pill, highlighted when current, and the
// label underneath.
AbstractButton {
    id: destination
    property var section: ({})
    property bool current: false

    implicitWidth: 88
    implicitHeight: 56
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: destination.section.label || ""
    background: Item {}

    Rectangle {
        id: pill
        anchors.horizontalCenter: parent.horizontalCenter
        width: 56
        height: 32
        radius: 16
        color: destination.current ? Theme.colors.secondaryContainer : "transparent"
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.colors.onSurface
            opacity: destination.down ? 0.12 : destination.hovered ? 0.08 : 0
        }
        FocusRing {
            shown: destination.visualFocus
            shapeRadius: pill.radius
        }
        Text {
            anchors.centerIn: parent
            text: destination.section.icon || ""
            font.family: "Material Icons Outlined"
            font.pixelSize: 24
            color: destination.current ? Theme.colors.onSecondaryContainer : Theme.colors.onSurfaceVariant
        }
    }
    Text {
        anchors { horizontalCenter: parent.horizontalCenter; top: pill.bottom; topMargin: 4 }
        text: destination.section.label || ""
        font.family: Theme.data.fontFamily
        font.pixelSize: 12
        font.bold: destination.current
        color: destination.current ? Theme.colors.onSurface : Theme.colors.onSurfaceVariant
    }
    ActivateOnEnter { target: destination }
}
