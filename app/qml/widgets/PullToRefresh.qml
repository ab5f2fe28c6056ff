import QtQuick
import Zelora

// Pull-to-refresh for a list: dragging `flickable` down past its top by `threshold` pixels,
// or F5 or Ctrl+R while the list is on view and not covered (a covered screen is disabled),
// emits `refresh()`. `refreshing` (bound to the screen's busy flag) shows the spinner and
// blocks a second refresh.
Item {
    id: pull
    property Flickable flickable
    property bool refreshing: false
    property real threshold: 72
    signal refresh()

    anchors.fill: flickable
    z: 10

    readonly property real pulled: flickable ? Math.max(0, -(flickable.contentY - flickable.originY) - flickable.topMargin) : 0
    property bool armed: false

    function trigger() {
        if (!pull.refreshing)
            pull.refresh()
    }

    Connections {
        target: pull.flickable
        function onDraggingChanged() {
            if (!pull.flickable)
                return
            if (pull.flickable.dragging)
                pull.armed = false
            else if (pull.armed) {
                pull.armed = false
                pull.trigger()
            }
        }
        function onContentYChanged() {
            if (pull.flickable && pull.flickable.dragging && pull.pulled >= pull.threshold)
                pull.armed = true
        }
    }

    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: pull.visible && pull.enabled
        onActivated: pull.trigger()
    }

    // Tab walks through the list: the focused entry scrolls into view.
    KeepFocusVisible { flickable: pull.flickable }

    Rectangle {
        objectName: "pullIndicator"
        anchors.horizontalCenter: parent.horizontalCenter
        y: pull.refreshing ? 16 : Math.min(pull.pulled, pull.threshold) - height
        width: 40
        height: 40
        radius: 20
        visible: pull.refreshing || pull.pulled > 0
        color: Theme.colors.surfaceContainerHigh
        Text {
            anchors.centerIn: parent
            visible: !pull.refreshing
            text: "refresh"
            rotation: 360 * Math.min(1, pull.pulled / pull.threshold)
            font.family: "Material Icons Outlined"
            font.pixelSize: 24
            color: Theme.colors.primary
            opacity: Math.min(1, pull.pulled / pull.threshold)
        }
        AppBusyIndicator {
            anchors.centerIn: parent
            width: 24
            height: 24
            running: pull.refreshing
            visible: running
        }
    }
}
