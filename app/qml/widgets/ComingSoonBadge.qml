import QtQuick
import Zelora

// The one mark of a feature that is not in the application yet: a small "準備中" pill, kept at
// full contrast while the control beside it is dimmed.
Rectangle {
    id: badge
    objectName: "comingSoon"
    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: Theme.colors.surfaceContainerHighest
    Accessible.role: Accessible.StaticText
    Accessible.name: label.text

    Text {
        id: label
        anchors.centerIn: parent
        text: "準備中"
        color: Theme.colors.onSurfaceVariant
        font.family: Theme.data.fontFamily
        font.pixelSize: 11
        font.weight: Font.Medium
    }
}
