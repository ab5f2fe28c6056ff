import QtQuick
import Zelora

// The world map section. The web view is made when the section first shows and then kept, so
// the map keeps its position.
Rectangle {
    id: page

    color: Theme.colors.surface

    function refresh() { webPage.refresh() }
    Keys.onPressed: function(event) {
        if (event.key === Qt.Key_F5 || (event.key === Qt.Key_R && (event.modifiers & Qt.ControlModifier))) {
            event.accepted = true
            page.refresh()
        }
    }

    MapScreenController { id: controller }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "マップ"
    }

    WebPage {
        id: webPage
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        url: controller.pageUrl
    }
}
