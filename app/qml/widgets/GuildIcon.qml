import QtQuick
import Zelora

// A guild's icon, cropped to fill its square; without an address, or when the picture cannot
// be had, the groups symbol on the highest surface container.
Item {
    id: icon
    property string source
    property real size: 48
    property real radius: 12
    property real symbolSize: 24

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Rectangle {
        objectName: "guildIconPlaceholder"
        anchors.fill: parent
        visible: picture.status !== RoundedImage.Ready
        radius: icon.radius
        color: Theme.colors.surfaceContainerHighest
        Text {
            anchors.centerIn: parent
            text: "groups"
            font.family: "Material Icons Outlined"
            font.pixelSize: icon.symbolSize
            color: Theme.colors.onSurfaceVariant
        }
    }
    RoundedImage {
        id: picture
        objectName: "guildIconPicture"
        anchors.fill: parent
        radius: icon.radius
        decodeSize: Math.round(icon.size * (icon.Screen.devicePixelRatio > 0 ? icon.Screen.devicePixelRatio : 1))
        source: icon.source
        visible: status === RoundedImage.Ready
    }
}
