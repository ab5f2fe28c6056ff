import QtQuick
import Zelora

// A small label chip: a role, a visibility with the member count.
Rectangle {
    id: chip
    property string text
    implicitWidth: label.implicitWidth + 16
    implicitHeight: 24
    radius: 8
    color: "transparent"
    border.width: 1
    border.color: Theme.colors.outline
    Text {
        id: label
        anchors.centerIn: parent
        text: chip.text
        color: Theme.colors.onSurfaceVariant
        font.family: Theme.data.fontFamily
        font.pixelSize: 12
    }
}
