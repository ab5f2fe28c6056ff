import QtQuick
import Zelora

// The wide layout: the rail, a 1 px divider, and the selected section centred, at most 900 px
// wide, over a backdrop that fills the rest of the window.
Rectangle {
    id: layout
    required property HomeScreenController home
    objectName: "wideLayout"
    color: Theme.colors.surface
    // The height of the sections' title bars (AppTitleBar).
    readonly property int titleBarHeight: 64

    HomeScreenRail {
        id: rail
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        sections: layout.home.sections
        selectedIndex: layout.home.selectedIndex
        onSelected: index => layout.home.selectedIndex = index
    }
    Rectangle {
        id: divider
        anchors { left: rail.right; top: parent.top; bottom: parent.bottom }
        width: 1
        color: Theme.colors.outlineVariant
    }
    Item {
        id: area
        anchors { left: divider.right; right: parent.right; top: parent.top; bottom: parent.bottom }
        // Below the sections' title bars, across the whole area; the sections leave theirs out.
        ScreenBackground {
            objectName: "wideBackdrop"
            anchors { fill: parent; topMargin: layout.titleBarHeight }
        }
        HomeScreenSections {
            readonly property bool backdropBehind: true
            anchors { top: parent.top; bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
            width: Math.min(area.width, layout.home.maxContentWidth)
            home: layout.home
        }
    }
}
