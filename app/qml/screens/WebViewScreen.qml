import QtQuick
import QtWebEngine
import Zelora

// A web page under a title. The web view is made a moment after the screen shows, behind a
// progress indicator, because making the first one stalls the window briefly.
Rectangle {
    id: page
    property string title
    property string url

    // Made once, on first show; kept until the screen goes.
    property var webView: null

    color: Theme.colors.surface

    WebViewScreenController {
        id: controller
        address: page.url
    }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: page.title
        showBack: true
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
            running: controller.hasPage && page.webView === null
            onTriggered: page.webView = webComponent.createObject(body, { url: controller.pageUrl })
        }
    }
}
