import QtQuick
import Zelora

// Title bar without controls: surface background, on-surface text, title centred, with slots
// at both ends. AppBar adds the back arrow; the start page uses this alone, since it is drawn
// before the control styles are loaded.
Rectangle {
    id: bar
    property string title
    property alias leading: leadingSlot.data
    property alias trailing: trailingSlot.data

    implicitHeight: 64
    color: Theme.data.appBarBackground

    Row {
        id: leadingSlot
        anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
    }
    Text {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 2 * Math.max(leadingSlot.width, trailingSlot.width) - 32)
        horizontalAlignment: Theme.data.appBarCenterTitle ? Text.AlignHCenter : Text.AlignLeft
        elide: Text.ElideRight
        text: bar.title
        color: Theme.data.appBarForeground
        font.family: Theme.data.fontFamily
        font.pixelSize: 22
    }
    Row {
        id: trailingSlot
        anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
    }
}
