import QtQuick
import Zelora

// The floating message bar near the bottom of the window. What it shows, in which order and
// for how long comes from MessageBars; a tap dismisses it.
Item {
    id: host
    anchors.fill: parent
    z: 1000

    Rectangle {
        id: bar
        objectName: "snackBar"
        readonly property bool shown: MessageBars.showing
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: shown ? 24 : -height
        width: Math.min(host.width - 32, Math.max(label.implicitWidth + 32, 344))
        height: label.implicitHeight + 28
        radius: 4
        color: Theme.colors.inverseSurface
        opacity: shown ? 1 : 0
        visible: opacity > 0

        Behavior on opacity { NumberAnimation { duration: 150 } }
        Behavior on anchors.bottomMargin { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }

        Text {
            id: label
            objectName: "snackBarText"
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            text: MessageBars.current
            color: Theme.colors.inverseOnSurface
            font.family: Theme.data.fontFamily
            font.pixelSize: 14
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }

        TapHandler {
            onTapped: MessageBars.dismiss()
        }
    }
}
