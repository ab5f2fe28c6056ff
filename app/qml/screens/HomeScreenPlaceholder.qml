import QtQuick
import Zelora

// A section whose screen is not part of the application yet: its title bar and a short
// "準備中" notice under its symbol.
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
        EmptyState {
            objectName: "comingSoonState"
            anchors.fill: parent
            icon: placeholder.iconName
            message: "準備中\nこの機能は今後のアップデートで使えるようになります"
        }
    }
}
