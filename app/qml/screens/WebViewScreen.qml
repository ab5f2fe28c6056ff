import QtQuick
import Zelora

// A web page under a title. An address that is not a web page is refused with the error state.
Rectangle {
    id: page
    property string title
    property string url

    color: Theme.colors.surface

    function refresh() {
        if (controller.hasPage)
            webPage.refresh()
        else
            controller.retry()
    }
    Keys.onPressed: function(event) {
        if (event.key === Qt.Key_F5 || (event.key === Qt.Key_R && (event.modifiers & Qt.ControlModifier))) {
            event.accepted = true
            page.refresh()
        }
    }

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

    WebPage {
        id: webPage
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        visible: controller.hasPage
        focus: true
        url: controller.pageUrl
    }

    ErrorState {
        objectName: "refusedView"
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        visible: !controller.hasPage
        message: "このページは開けません"
        onRetry: controller.retry()
    }
}
