import QtQuick
import QtWebEngine
import Zelora

// An embedded web page. The web view is made a moment after the element first shows, behind a
// progress indicator, because making the first one stalls the window briefly. A failed load
// shows the application's own error state with "再試行" (the engine's error page is off), or,
// with `showsFailure` false, is left to the screen through `failed()`. Keys the page does not
// use go on to the screen as if the element had the focus: Escape leaves a pushed screen even
// while the page has the focus; where nothing takes it, the focus moves back out of the page.
FocusScope {
    id: webPage
    // What to load: set before the view is made, or changed later.
    property url url
    // A profile of the view's own, so that nothing done to it touches other pages.
    property bool ownProfile: false
    // Called with the new view before its first load; when it returns false nothing is loaded
    // (the screen shows why).
    property var prepare: null
    property bool showsFailure: true
    // The view once made; kept until the element goes.
    property var view: null
    signal failed()

    // Loads `target` as a fresh navigation (a redirect that was stopped to keep a header from
    // another origin).
    function reissue(target) { pageState.redirectStopped(target) }
    // F5: the failed address again, or the page shown.
    function refresh() {
        if (pageState.failed)
            pageState.retry()
        else if (webPage.view)
            webPage.view.reload()
    }

    WebPageController {
        id: pageState
        onLoadRequested: function(target) {
            if (webPage.view)
                webPage.view.url = target
        }
        onLoadFailed: webPage.failed()
    }

    AppBusyIndicator {
        objectName: "webPageIndicator"
        anchors.centerIn: parent
        running: webPage.view === null || pageState.retrying
        visible: running
    }

    ErrorState {
        objectName: "failedView"
        anchors.fill: parent
        visible: webPage.showsFailure && pageState.failed
        message: pageState.failureText
        onRetry: pageState.retry()
    }

    Item {
        id: holder
        anchors.fill: parent
        visible: !pageState.failed
        // The page hands back the keys it did not use; Escape and refreshing belong to the screen.
        Keys.onPressed: function(event) {
            const refreshKey = event.key === Qt.Key_F5
                             || (event.key === Qt.Key_R && (event.modifiers & Qt.ControlModifier))
            if (event.key !== Qt.Key_Escape && !refreshKey)
                return
            if (WebPageController.passKeyUp(webPage, event.key, event.modifiers)) {
                event.accepted = true
                return
            }
            if (event.key === Qt.Key_Escape) {
                event.accepted = true
                const previous = webPage.nextItemInFocusChain(false)
                if (previous)
                    previous.forceActiveFocus(Qt.BacktabFocusReason)
            } else {
                event.accepted = true
                webPage.refresh()
            }
        }
    }

    Component {
        id: webComponent
        WebEngineView {
            objectName: "webView"
            anchors.fill: parent
            focus: true
            settings.errorPageEnabled: false
            onLoadingChanged: function(info) {
                pageState.loadingChanged(info.status, info.url, info.errorCode, info.errorDomain)
            }
            onRenderProcessTerminated: function(terminationStatus, exitCode) {
                if (terminationStatus !== WebEngineView.NormalTerminationStatus)
                    pageState.pageProcessEnded(url)
            }
        }
    }
    Component {
        id: profileComponent
        WebEngineProfile {}
    }

    Timer {
        interval: 30
        running: webPage.visible && webPage.view === null && webPage.url.toString() !== ""
        onTriggered: {
            const properties = webPage.ownProfile ? { profile: profileComponent.createObject(webPage) } : {}
            const made = webComponent.createObject(holder, properties)
            webPage.view = made
            if (webPage.prepare && !webPage.prepare(made))
                return
            made.url = webPage.url
        }
    }
    onUrlChanged: if (webPage.view && webPage.url.toString() !== "") webPage.view.url = webPage.url
}
