import QtQuick
import Zelora

// One picture of a post's strip: 160 high, as wide as its shape asks within 120 to 284 (cropped
// beyond), corners of 12, decoded for the shown size only. A button: click, Enter or Space.
Item {
    id: picture
    required property int index
    // {url, cache, decodeSize, count}
    required property var modelData
    signal activated(int index)
    signal focused(Item item)

    objectName: "postPicture"
    height: 160
    width: Math.round(Math.max(120, Math.min(284, 160 * (image.aspectRatio > 0 ? image.aspectRatio : 1))))

    Rectangle {
        anchors.fill: parent
        radius: 12
        visible: image.status !== RoundedImage.Ready
        color: Theme.colors.surfaceContainerHighest
        Text {
            anchors.centerIn: parent
            text: image.status === RoundedImage.Error ? "broken_image" : "image"
            font.family: "Material Icons Outlined"
            font.pixelSize: 32
            color: Theme.colors.onSurfaceVariant
        }
    }
    RoundedImage {
        id: image
        objectName: "postPictureImage"
        anchors.fill: parent
        radius: 12
        cache: picture.modelData.cache
        decodeSize: picture.modelData.decodeSize
        source: picture.modelData.url
    }
    ClickableArea {
        objectName: "postPictureButton"
        radius: 12
        text: "画像 " + (picture.index + 1) + " / " + picture.modelData.count
        onClicked: picture.activated(picture.index)
        onActiveFocusChanged: if (activeFocus) picture.focused(picture)
    }
}
