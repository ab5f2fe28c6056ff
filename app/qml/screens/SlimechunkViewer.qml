import QtQuick
import Zelora
import Zelora.Web

// The slime-chunk finder, a backend page that knows the user by the ID token sent with its
// first request. The page gets a profile of its own so no other page's requests are touched.
// Every failure (the token, handing it to the page, loading the page) shows the one error
// state, whose "再試行" starts again with a fresh token.
Rectangle {
    id: page
    // The screen's state; a test may hand in its own.
    property SlimechunkViewerController controller: SlimechunkViewerController {}

    color: Theme.colors.surface

    // F5: the page again, with a token of its own (a plain reload would carry none).
    function refresh() { page.controller.refresh() }
    Keys.onPressed: function(event) {
        if (event.key === Qt.Key_F5 || (event.key === Qt.Key_R && (event.modifiers & Qt.ControlModifier))) {
            event.accepted = true
            page.refresh()
        }
    }

    // The web module's half: puts the token on the view's own profile, and reports a redirect
    // it stopped so that the page is loaded there afresh.
    FirstRequestAuthorizer {
        id: authorizer
        onRedirectStopped: function(url) {
            if (pageLoader.item)
                pageLoader.item.reissue(url)
        }
    }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "スライムチャンク"
        showBack: true
    }

    Item {
        id: body
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        AppBusyIndicator {
            objectName: "tokenIndicator"
            anchors.centerIn: parent
            running: page.controller.state === SlimechunkViewerController.Waiting
            visible: running
        }

        ErrorState {
            objectName: "failedView"
            anchors.fill: parent
            visible: page.controller.state === SlimechunkViewerController.Failed
            message: page.controller.failureText
            onRetry: page.controller.retry()
        }

        // A new page, with a new profile, for every token.
        Loader {
            id: pageLoader
            anchors.fill: parent
            focus: true
            active: page.controller.state === SlimechunkViewerController.Page
            sourceComponent: WebPage {
                ownProfile: true
                showsFailure: false
                focus: true
            }
            onLoaded: {
                const web = pageLoader.item as WebPage
                // The header is in place before the first request leaves.
                web.prepare = function(view) { return page.controller.attachProfile(view.profile, authorizer) }
                web.allowNavigation = function(url, mainFrame) { return authorizer.allowsNavigation(url, mainFrame) }
                web.loadEnded.connect(authorizer.navigationEnded)
                web.failed.connect(page.controller.pageFailed)
                web.url = page.controller.pageUrl
            }
        }
    }
}
