import QtQuick
import Zelora

// A picture button with corners of 8, a keyboard stop like any button, as tall as its picture's shape asks (3:1 until loaded).
RoundedImage {
    id: picture
    // What the picture says, for the tooltip and assistive technology.
    property string label
    signal clicked()
    height: width / (aspectRatio > 0 ? aspectRatio : 3)
    radius: 8

    ClickableArea {
        radius: 8
        layerColor: "white"
        pressOpacity: 0.16
        toolTip: picture.label
        onClicked: picture.clicked()
    }
}
