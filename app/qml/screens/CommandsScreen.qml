import QtQuick
import QtQuick.Controls.Basic
import Zelora

// The in-game commands page.
Rectangle {
    id: page
    color: Theme.colors.surface

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "コマンド"
        showBack: true
    }

    ScreenBackground {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        Flickable {
            id: flick
            anchors.fill: parent
            contentHeight: commands.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            CommandsContent {
                id: commands
                x: Math.max(16, (flick.width - width) / 2)
                y: 16
                width: Math.min(flick.width - 32, 900)
            }
        }
    }
}
