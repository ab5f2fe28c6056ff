import QtQuick
import Zelora

// A chosen picture in the new-post form: 64 by 64, cropped, corners of 8, with a small remove
// button at its top-right corner.
Item {
    id: thumb
    required property int index
    required property url modelData
    // Device pixels the picture is decoded for.
    property int decodeSize: 64
    signal removeClicked(int index)

    objectName: "composerThumb"
    width: 64
    height: 64

    RoundedImage {
        objectName: "composerThumbImage"
        anchors.fill: parent
        radius: 8
        decodeSize: thumb.decodeSize
        source: thumb.modelData
    }
    // A dark disc under the white cross reads on any picture.
    Rectangle {
        anchors { right: parent.right; top: parent.top; margins: 2 }
        width: 24
        height: 24
        radius: 12
        color: "#99000000"
        IconButton {
            objectName: "composerRemove"
            anchors.fill: parent
            implicitWidth: 24
            implicitHeight: 24
            padding: 2
            iconName: "close"
            iconSize: 16
            iconColor: "white"
            toolTip: "この写真を外す"
            onClicked: thumb.removeClicked(thumb.index)
        }
    }
}
