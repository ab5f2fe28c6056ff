import QtQuick
import Zelora

// The five sections, created together and kept alive side by side; only the selected one is
// visible, so each keeps its scroll position, data and typed text while another is shown.
Item {
    id: sections
    required property HomeScreenController home
    readonly property int selectedIndex: home.selectedIndex

    ChatListScreen {
        objectName: "section0"
        anchors.fill: parent
        visible: sections.selectedIndex === 0
    }

    // The map's web engine is costly: it starts when the map is first shown, then stays.
    Item {
        id: map
        objectName: "section1"
        anchors.fill: parent
        visible: sections.selectedIndex === 1
        property bool opened: false
        onVisibleChanged: if (visible) opened = true
        Component.onCompleted: if (visible) opened = true

        Loader {
            objectName: "mapLoader"
            anchors.fill: parent
            active: map.opened
            sourceComponent: map.opened ? sections.home.optionalScreen(sections.home.mapScreen) : null
        }
    }

    ServerInfoScreen {
        objectName: "section2"
        anchors.fill: parent
        visible: sections.selectedIndex === 2
    }
    GuildScreen {
        objectName: "section3"
        anchors.fill: parent
        visible: sections.selectedIndex === 3
    }
    PlayerScreen {
        objectName: "section4"
        anchors.fill: parent
        visible: sections.selectedIndex === 4
    }
}
