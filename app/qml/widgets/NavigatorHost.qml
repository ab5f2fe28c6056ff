import QtQuick
import QtQuick.Controls.Basic
import Zelora

// Shows the navigator's screens above the home screen. While any is open an opaque layer
// covers the home screen and takes its input, so the home screen stays as it was underneath.
// A screen takes the keyboard focus when it opens: its `initialFocus` item (a form's first
// field) when it names one, else the screen itself, so Escape and typing reach it at once.
// Closing a screen gives the focus back to whatever had it when the screen was opened.
Item {
    id: host
    anchors.fill: parent
    // StackView does not tell when clear() empties it (depth and busy change without a
    // notification), so the layer counts the screens itself and stays up for the last one's
    // exit transition.
    property int screens: 0
    property bool closingLast: false
    // Per open screen, the item that had the focus before it and whether that came from the
    // keyboard.
    property var returnFocus: []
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
        // Scrolling keys nothing on the screen used scroll its page.
        Keys.onPressed: function(event) {
            event.accepted = stack.currentItem !== null && KeyScroll.scroll(stack.currentItem, event.key, event.modifiers)
        }

        // Once a transition has ended the screen on top has the focus, on its first field when
        // it has one, unless the user has already moved it within the screen.
        onBusyChanged: {
            const top = stack.currentItem
            const window = host.Window.window
            if (stack.busy || !top || !window)
                return
            const focused = window.activeFocusItem
            if (!top.activeFocus || focused === top)
                host.focusScreen(top)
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

    Timer {
        id: focusBack
        property var back: null
        interval: 0
        onTriggered: host.restoreFocus(focusBack.back)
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
            const window = host.Window.window
            const before = window ? window.activeFocusItem : null
            const component = Navigator.component(screen, host)
            const item = component ? stack.push(component, args) : null
            if (!item) {
                Navigator.discard(id)
                return
            }
            host.returnFocus.push({ item: before, keyboard: host.fromKeyboard(before) })
            host.screens = stack.depth
            host.focusScreen(item)
        }
        function onPopRequested() {
            const back = host.returnFocus.pop()
            // After the navigator has re-enabled what the closed screen covered.
            if (back && back.item) {
                focusBack.back = back
                focusBack.restart()
            }
            // The closing screen takes no input during its exit, and its shortcuts (F5) give
            // way to the screen it uncovers at once.
            if (stack.currentItem)
                stack.currentItem.enabled = false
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

    function focusScreen(item) {
        const first = item.initialFocus
        if (first && first.visible && first.enabled)
            first.forceActiveFocus()
        else
            item.forceActiveFocus()
    }

    // Controls tell keyboard focus apart; a plain item only ever gets it from Tab.
    function fromKeyboard(item) {
        return item !== null && item.visualFocus !== false
    }

    function restoreFocus(back) {
        if (back.item && back.item.visible && back.item.enabled)
            back.item.forceActiveFocus(back.keyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }
}
