import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// The frame of the sign-in screens: a title bar when titled, and the content centred, at most
// 400 px wide, in a scrollable column.
Rectangle {
    id: page
    property string title
    // The field that takes the keyboard focus when the page opens (a form's first field).
    property Item initialFocus: null
    default property alias content: column.data
    color: Theme.colors.surface

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        visible: page.title.length > 0
        height: visible ? implicitHeight : 0
        title: page.title
        showBack: true
    }

    Flickable {
        id: flick
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 48)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        KeepFocusVisible { flickable: flick }

        ColumnLayout {
            id: column
            width: Math.min(flick.width - 48, 400)
            x: (flick.width - width) / 2
            y: Math.max(24, (flick.height - implicitHeight) / 2)
            spacing: 16
        }
    }
}
