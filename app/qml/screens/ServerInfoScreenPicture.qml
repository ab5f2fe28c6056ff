import QtQuick
import Zelora

// A picture button with corners of 8, as tall as its picture's shape asks (3:1 until loaded).
RoundedImage {
    id: picture
    signal clicked()
    height: width / (aspectRatio > 0 ? aspectRatio : 3)
    radius: 8

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: picture.clicked()
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: "white"
            opacity: area.pressed ? 0.16 : area.containsMouse ? 0.08 : 0
        }
    }
}
