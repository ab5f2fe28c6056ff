import QtQuick
import QtWebEngine
import Zelora

// The world map section. The web view is made a moment after the section first shows, behind
// a progress indicator, and then kept, so the map keeps its position.
Rectangle {
    id: page
    // Made once, on first show; kept until the screen goes.
    property var webView: null

    color: Theme.colors.surface

    MapScreenController { id: controller }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "マップ"
    }

    Item {
        id: body
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        AppBusyIndicator {
            anchors.centerIn: parent
            running: page.webView === null
            visible: running
        }

        Component {
            id: webComponent
            WebEngineView {
                objectName: "webView"
                anchors.fill: parent
            }
        }

        Timer {
            interval: 30
            running: page.visible && page.webView === null
            onTriggered: page.webView = webComponent.createObject(body, { url: controller.pageUrl })
        }
    }
}
