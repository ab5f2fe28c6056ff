import QtQuick
import Zelora

// The narrow layout: the selected section over the whole width, the tab bar at the bottom.
Rectangle {
    id: layout
    required property HomeScreenController home
    objectName: "narrowLayout"
    color: Theme.colors.surface

    HomeScreenSections {
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: tabs.top }
        home: layout.home
    }
    HomeScreenTabBar {
        id: tabs
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        sections: layout.home.sections
        selectedIndex: layout.home.selectedIndex
        onSelected: index => layout.home.selectedIndex = index
    }
}
