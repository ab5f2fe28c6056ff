import QtQuick
import Zelora

// Title bar: surface background, on-surface text, title centred. `showBack` adds the back
// arrow, which closes the screen through the navigator unless `popOnBack` is false (the
// screen then handles `backClicked` itself).
Rectangle {
    id: bar
    property string title
    property bool showBack: false
    property bool popOnBack: true
    property alias leading: leadingSlot.data
    property alias trailing: trailingSlot.data
    signal backClicked()

    implicitHeight: 64
    color: Theme.data.appBarBackground

    Row {
        id: leadingSlot
        anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
        IconButton {
            objectName: "appBarBack"
            visible: bar.showBack
            iconName: "arrow_back"
            iconColor: Theme.data.appBarForeground
            toolTip: "戻る"
            onClicked: {
                bar.backClicked()
                if (bar.popOnBack)
                    Navigator.pop()
            }
        }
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
