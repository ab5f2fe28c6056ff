import QtQuick
import Zelora

// The side rail of the wide layout: the five sections with their labels always shown, the
// selected one highlighted. Up and Down move the keyboard focus along it; Enter or Space
// chooses.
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
            id: item0
            objectName: "railItem0"
            width: rail.width
            section: rail.sections[0] || ({})
            current: rail.selectedIndex === 0
            onClicked: rail.selected(0)
            Keys.onUpPressed: rail.focusItem(-1)
            Keys.onDownPressed: rail.focusItem(1)
        }
        HomeScreenRailItem {
            id: item1
            objectName: "railItem1"
            width: rail.width
            section: rail.sections[1] || ({})
            current: rail.selectedIndex === 1
            onClicked: rail.selected(1)
            Keys.onUpPressed: rail.focusItem(0)
            Keys.onDownPressed: rail.focusItem(2)
        }
        HomeScreenRailItem {
            id: item2
            objectName: "railItem2"
            width: rail.width
            section: rail.sections[2] || ({})
            current: rail.selectedIndex === 2
            onClicked: rail.selected(2)
            Keys.onUpPressed: rail.focusItem(1)
            Keys.onDownPressed: rail.focusItem(3)
        }
        HomeScreenRailItem {
            id: item3
            objectName: "railItem3"
            width: rail.width
            section: rail.sections[3] || ({})
            current: rail.selectedIndex === 3
            onClicked: rail.selected(3)
            Keys.onUpPressed: rail.focusItem(2)
            Keys.onDownPressed: rail.focusItem(4)
        }
        HomeScreenRailItem {
            id: item4
            objectName: "railItem4"
            width: rail.width
            section: rail.sections[4] || ({})
            current: rail.selectedIndex === 4
            onClicked: rail.selected(4)
            Keys.onUpPressed: rail.focusItem(3)
            Keys.onDownPressed: rail.focusItem(5)
        }
    }

    function focusItem(index) {
        const items = [item0, item1, item2, item3, item4]
        if (index >= 0 && index < items.length)
            items[index].forceActiveFocus(Qt.TabFocusReason)
    }
}
