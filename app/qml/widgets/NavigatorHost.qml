import QtQuick
import QtQuick.Controls.Basic
import Zelora

// Shows the navigator's screens above the home screen. While any is open an opaque layer
// covers the home screen and takes its input, so the home screen stays as it was underneath.
Item {
    id: host
    anchors.fill: parent
    // StackView does not tell when clear() empties it (depth and busy change without a
    // notification), so the layer counts the screens itself and stays up for the last one's
    // exit transition.
    property int screens: 0
    property bool closingLast: false
    visible: host.screens > 0 || host.closingLast

    Rectangle {
        anchors.fill: parent
        color: Theme.colors.surface
        // Swallows presses, wheels and hovers meant for the covered home screen.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: function(wheel) { wheel.accepted = true }
        }
    }

    StackView {
        id: stack
        objectName: "navigatorStack"
        anchors.fill: parent
        focus: true
        // Escape goes back one screen, as the title bar's back arrow does.
        Keys.onEscapePressed: function(event) {
            if (stack.depth > 0 && !stack.busy) {
                event.accepted = true
                Navigator.pop()
            }
        }

        pushEnter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200; easing.type: Easing.OutCubic }
            NumberAnimation { property: "x"; from: 32; to: 0; duration: 200; easing.type: Easing.OutCubic }
        }
        pushExit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 }
        }
        popEnter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 }
        }
        popExit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150 }
            NumberAnimation { property: "x"; from: 0; to: 32; duration: 150; easing.type: Easing.InCubic }
        }
    }

    // Longer than the pop exit transition.
    Timer {
        id: lastClosed
        interval: 200
        onTriggered: host.closingLast = false
    }

    Connections {
        target: Navigator
        function onPushRequested(id, screen, args) {
            const component = Navigator.component(screen, host)
            const item = component ? stack.push(component, args) : null
            if (!item) {
                Navigator.discard(id)
                return
            }
            host.screens = stack.depth
            item.forceActiveFocus()
        }
        function onPopRequested() {
            if (stack.depth > 1) {
                stack.pop()
                host.screens = stack.depth
            } else {
                host.closingLast = true
                host.screens = 0
                stack.clear(StackView.PopTransition)
                lastClosed.restart()
            }
        }
    }
}
