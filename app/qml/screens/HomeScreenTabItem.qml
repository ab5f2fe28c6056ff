import QtQuick
import QtQuick.Controls.Basic
import Zelora

// One tab of the bottom bar. The selected tab's symbol sits in the raised circle, so here only
// its label shows; the other tabs show symbol and label at 80 % of the on-primary colour, the
// faintest that keeps 4.5:1 on the primary colour in every scheme.
AbstractButton {
    id: tab
    property var section: ({})
    property bool current: false
    // The ring on the bar: the role made to read on the primary colour.
    property color ink: Theme.colors.onPrimary

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: tab.section.label || ""

    background: Item {
        Rectangle {
            anchors.fill: parent
            color: Theme.colors.onPrimary
            opacity: tab.down ? 0.12 : (tab.hovered || tab.visualFocus) && !tab.current ? 0.06 : 0
        }
        // On the bar's own colour the ring takes the bar's ink.
        FocusRing {
            shown: tab.visualFocus
            inset: true
            shapeRadius: 8
            ringColor: tab.ink
        }
    }

    Text {
        anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: 8 }
        text: tab.section.icon || ""
        font.family: "Material Icons Outlined"
        font.pixelSize: 24
        color: Theme.colors.onPrimary
        opacity: tab.current ? 0 : 0.8
        Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.InOutCubic } }
    }
    Text {
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 8 }
        text: tab.section.label || ""
        font.family: Theme.data.fontFamily
        font.pixelSize: 12
        font.bold: tab.current
        color: Theme.colors.onPrimary
        opacity: tab.current ? 1 : 0.8
        Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.InOutCubic } }
    }
    ActivateOnEnter { target: tab }
}
