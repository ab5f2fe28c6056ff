import QtQuick
import Zelora

// The floating message bar. What it shows and for how long comes from MessageBars; where it
// goes, clear of the screen's main action, from MessageBarPlacement. A click dismisses it and
// resting the pointer on it keeps it.
Item {
    id: host
    anchors.fill: parent
    z: 1000

    MessageBarPlacement {
        id: placement
        host: host
        barWidth: bar.width
        barHeight: bar.height
        active: bar.shown
    }

    Rectangle {
        id: bar
        objectName: "snackBar"
        readonly property bool shown: MessageBars.showing
        // Kept while the bar fades out, so its text does not vanish before it does.
        property string text
        x: placement.x
        y: shown ? placement.y : host.height
        width: Math.min(host.width - 32, Math.max(label.implicitWidth + 32, 344), 560)
        height: label.implicitHeight + 28
        radius: 4
        color: Theme.colors.inverseSurface
        opacity: shown ? 1 : 0
        visible: opacity > 0

        Accessible.role: Accessible.AlertMessage
        Accessible.name: bar.text

        onShownChanged: if (bar.shown) bar.text = MessageBars.current
        Connections {
            target: MessageBars
            function onChanged() {
                if (MessageBars.showing)
                    bar.text = MessageBars.current
            }
        }

        Behavior on opacity { NumberAnimation { duration: 150 } }
        Behavior on y { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }

        Text {
            id: label
            objectName: "snackBarText"
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            text: bar.text
            color: Theme.colors.inverseOnSurface
            font.family: Theme.data.fontFamily
            font.pixelSize: 14
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }

        HoverHandler {
            id: hover
            onHoveredChanged: MessageBars.setHovered(hover.hovered)
        }
        TapHandler {
            onTapped: MessageBars.dismiss()
        }
    }
}
