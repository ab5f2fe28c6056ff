import QtQuick
import Zelora

// The side rail of the wide layout: the five sections with their labels always shown, the
// selected one highlighted.
Rectangle {
    id: rail
    property var sections: []
    property int selectedIndex: 0
    signal selected(int index)

    implicitWidth: 88
    width: implicitWidth
    color: Theme.colors.surface

    Column {
        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: 24 }
        spacing: 12

        HomeScreenRailItem {
            objectName: "railItem0"
            width: rail.width
            section: rail.sections[0] || ({})
            current: rail.selectedIndex === 0
            onClicked: rail.selected(0)
        }
        HomeScreenRailItem {
            objectName: "railItem1"
            width: rail.width
            section: rail.sections[1] || ({})
            current: rail.selectedIndex === 1
            onClicked: rail.selected(1)
        }
        HomeScreenRailItem {
            objectName: "railItem2"
            width: rail.width
            section: rail.sections[2] || ({})
            current: rail.selectedIndex === 2
            onClicked: rail.selected(2)
        }
        HomeScreenRailItem {
            objectName: "railItem3"
            width: rail.width
            section: rail.sections[3] || ({})
            current: rail.selectedIndex === 3
            onClicked: rail.selected(3)
        }
        HomeScreenRailItem {
            objectName: "railItem4"
            width: rail.width
            section: rail.sections[4] || ({})
            current: rail.selectedIndex === 4
            onClicked: rail.selected(4)
        }
    }
}
