import QtQuick
import Zelora

// The bottom tab bar of the narrow layout: the primary colour, the selected tab raised into a
// circle that slides to the chosen tab. Symbols and labels are in the on-primary colour, the
// other tabs' at 80 %: white, or 60 % white, on a dark scheme's pastel primary reads at 1.4:1.
// Left and Right move the keyboard focus along it; Enter or Space chooses.
Item {
    id: bar
    property var sections: []
    property int selectedIndex: 0
    signal selected(int index)

    readonly property real tabWidth: width / Math.max(1, sections.length)
    readonly property int circleSize: 56
    readonly property color ink: Theme.colors.onPrimary

    implicitHeight: 64
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        color: Theme.colors.primary
    }

    // The raised circle, ringed in the page colour so it stands out of the bar.
    Rectangle {
        id: circle
        objectName: "tabCircle"
        width: bar.circleSize + 8
        height: width
        radius: width / 2
        y: -bar.circleSize / 2 + 4
        x: bar.tabWidth * bar.selectedIndex + (bar.tabWidth - width) / 2
        color: Theme.colors.surface
        Behavior on x {
            NumberAnimation { duration: 300; easing.type: Easing.InOutCubic }
        }

        Rectangle {
            anchors.centerIn: parent
            width: bar.circleSize
            height: width
            radius: width / 2
            color: Theme.colors.primary
            Text {
                anchors.centerIn: parent
                text: bar.sections.length > bar.selectedIndex ? bar.sections[bar.selectedIndex].icon : ""
                font.family: "Material Icons Outlined"
                font.pixelSize: 28
                color: bar.ink
            }
        }
    }

    Row {
        anchors.fill: parent
        HomeScreenTabItem {
            id: tab0
            objectName: "tab0"
            width: bar.tabWidth
            height: bar.height
            section: bar.sections[0] || ({})
            current: bar.selectedIndex === 0
            onClicked: bar.selected(0)
            Keys.onLeftPressed: bar.focusTab(-1)
            Keys.onRightPressed: bar.focusTab(1)
        }
        HomeScreenTabItem {
            id: tab1
            objectName: "tab1"
            width: bar.tabWidth
            height: bar.height
            section: bar.sections[1] || ({})
            current: bar.selectedIndex === 1
            onClicked: bar.selected(1)
            Keys.onLeftPressed: bar.focusTab(0)
            Keys.onRightPressed: bar.focusTab(2)
        }
        HomeScreenTabItem {
            id: tab2
            objectName: "tab2"
            width: bar.tabWidth
            height: bar.height
            section: bar.sections[2] || ({})
            current: bar.selectedIndex === 2
            onClicked: bar.selected(2)
            Keys.onLeftPressed: bar.focusTab(1)
            Keys.onRightPressed: bar.focusTab(3)
        }
        HomeScreenTabItem {
            id: tab3
            objectName: "tab3"
            width: bar.tabWidth
            height: bar.height
            section: bar.sections[3] || ({})
            current: bar.selectedIndex === 3
            onClicked: bar.selected(3)
            Keys.onLeftPressed: bar.focusTab(2)
            Keys.onRightPressed: bar.focusTab(4)
        }
        HomeScreenTabItem {
            id: tab4
            objectName: "tab4"
            width: bar.tabWidth
            height: bar.height
            section: bar.sections[4] || ({})
            current: bar.selectedIndex === 4
            onClicked: bar.selected(4)
            Keys.onLeftPressed: bar.focusTab(3)
            Keys.onRightPressed: bar.focusTab(5)
        }
    }

    function focusTab(index) {
        const tabs = [tab0, tab1, tab2, tab3, tab4]
        if (index >= 0 && index < tabs.length)
            tabs[index].forceActiveFocus(Qt.TabFocusReason)
    }
}
