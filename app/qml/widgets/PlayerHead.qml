import QtQuick
import Zelora

// A player's head, square, corners of 8. Without a UUID, or when the picture cannot be had,
// a person placeholder of the same size shows. `tappable` makes it react to taps and to Enter
// or Space when Tab has reached it.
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

    // A right-click opens the same as a click: the pop-up of the player.
    TapHandler {
        enabled: head.tappable
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onTapped: head.tapped()
    }
    // A tappable head is a keyboard stop too; only Tab gives it the focus, so the ring is the
    // keyboard's.
    activeFocusOnTab: head.tappable
    Keys.onReturnPressed: if (head.tappable) head.tapped()
    Keys.onEnterPressed: if (head.tappable) head.tapped()
    Keys.onSpacePressed: if (head.tappable) head.tapped()
    FocusRing {
        shown: head.activeFocus && head.tappable
        shapeRadius: 8
    }
    HoverHandler {
        enabled: head.tappable
        cursorShape: Qt.PointingHandCursor
    }
}
