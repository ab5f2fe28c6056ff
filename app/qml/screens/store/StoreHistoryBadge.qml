import QtQuick
import Zelora

// A state of a history line: its text in small bold type on a rounded filled background.
Rectangle {
    id: badge
    property string text
    property color fill
    property color ink
    implicitWidth: label.implicitWidth + 12
    implicitHeight: 20
    radius: 6
    color: fill
    Text {
        id: label
        anchors.centerIn: parent
        text: badge.text
        color: badge.ink
        font.family: Theme.data.fontFamily
        font.pixelSize: 11
        font.bold: true
    }
}
