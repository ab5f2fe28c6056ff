import QtQuick
import QtWebEngine
import Zelora

// An embedded web page. The web view is made a moment after the element first shows, behind a
// progress indicator, because making the first one stalls the window briefly. A failed load
// shows the application's own error state with "再試行" (the engine's error page is off), or,
// with `showsFailure` false, is left to the screen through `failed()`. Escape, and the refresh
// keys the page does not use, go on to the screen as if the element had the focus: Escape
// leaves a pushed screen even while the page has the focus; where nothing takes it, the focus
// moves back out of the page.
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
    // Asked before each navigation step of the view, function(url, mainFrame): false refuses
    // the step and the address is loaded afresh as a new navigation.
    property var allowNavigation: null
    // The view once made; kept until the element goes.
    property var view: null
    signal failed()
    // A navigation of the view ended, loaded or failed.
    signal loadEnded()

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

    // Escape never reaches the page: while the focus is in it, the key goes to the screen (a
    // pushed screen closes), or where nothing takes it the focus moves back out of the page.
    function leave() {
        if (pageState.passKeyUp(webPage, Qt.Key_Escape, Qt.NoModifier))
            return
        const previous = webPage.nextItemInFocusChain(false)
        if (previous)
            previous.forceActiveFocus(Qt.BacktabFocusReason)
    }
    Shortcut {
        sequence: "Escape"
        enabled: webPage.activeFocus && webPage.view !== null
        onActivated: webPage.leave()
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
            if (pageState.passKeyUp(webPage, event.key, event.modifiers)) {
                event.accepted = true
                return
            }
            event.accepted = true
            if (event.key === Qt.Key_Escape)
                webPage.leave()
            else
                webPage.refresh()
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
                if (info.status === WebEngineView.LoadSucceededStatus || info.status === WebEngineView.LoadFailedStatus)
                    webPage.loadEnded()
                pageState.loadingChanged(info.status, info.url, info.errorCode, info.errorDomain)
            }
            onNavigationRequested: function(request) {
                if (webPage.allowNavigation && !webPage.allowNavigation(request.url, request.isMainFrame)) {
                    pageState.redirectStopped(request.url)
                    request.reject()
                }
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
        running: webPage.visible && webPage.view === null && String(webPage.url) !== ""
        onTriggered: {
            const properties = webPage.ownProfile ? { profile: profileComponent.createObject(webPage) } : {}
            const made = webComponent.createObject(holder, properties)
            webPage.view = made
            if (webPage.prepare && !webPage.prepare(made))
                return
            made.url = webPage.url
        }
    }
    onUrlChanged: if (webPage.view && String(webPage.url) !== "") webPage.view.url = webPage.url
}
