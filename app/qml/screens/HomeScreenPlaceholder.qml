import QtQuick
import Zelora

// A section whose screen is not part of the application yet: its title bar and symbol only.
Item {
    id: placeholder
    property string label
    property string iconName

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: placeholder.label
    }
    ScreenBackground {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        Text {
            anchors.centerIn: parent
            text: placeholder.iconName
            font.family: "Material Icons Outlined"
            font.pixelSize: 64
            color: Theme.colors.outlineVariant
        }
    }
}
