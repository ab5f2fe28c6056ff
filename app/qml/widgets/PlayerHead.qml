import QtQuick
import Zelora

// A player's head, square, corners of 8. Without a UUID, or when the picture cannot be had,
// a person placeholder of the same size shows. `tappable` makes it react to taps.
Item {
    id: head
    property string uuid
    property real size: 28
    property bool tappable: false
    signal tapped()

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    PlayerHeadController {
        id: controller
        uuid: head.uuid
        size: head.size
        pixelRatio: head.Screen.devicePixelRatio > 0 ? head.Screen.devicePixelRatio : 1
    }

    Rectangle {
        objectName: "headPlaceholder"
        anchors.fill: parent
        visible: picture.status !== RoundedImage.Ready
        radius: 8
        color: Theme.colors.surfaceContainerHighest
        Text {
            anchors.centerIn: parent
            text: "person"
            font.family: "Material Icons Outlined"
            font.pixelSize: Math.max(1, head.size * 0.6)
            color: Theme.colors.onSurfaceVariant
        }
    }

    RoundedImage {
        id: picture
        objectName: "headPicture"
        anchors.fill: parent
        radius: 8
        cache: controller.cache
        decodeSize: controller.decodeSize
        source: controller.source
        visible: status === RoundedImage.Ready
    }

    TapHandler {
        enabled: head.tappable
        onTapped: head.tapped()
    }
    HoverHandler {
        enabled: head.tappable
        cursorShape: Qt.PointingHandCursor
    }
}
