import QtQuick
import QtQuick.Layouts
import QtWebEngine
import Zelora
import Zelora.Web

// The slime-chunk finder, a backend page that knows the user by the ID token sent with its
// first request. The page gets a profile of its own so no other page's requests are touched.
Rectangle {
    id: page
    property var webView: null

    color: Theme.colors.surface

    SlimechunkViewerController { id: controller }
    // The web module's half: puts the token on the view's own profile.
    FirstRequestAuthorizer { id: authorizer }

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
            running: controller.state === SlimechunkViewerController.Waiting
                     || (controller.state === SlimechunkViewerController.Page && page.webView === null)
            visible: running
        }

        ColumnLayout {
            objectName: "failedView"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 480)
            visible: controller.state === SlimechunkViewerController.Failed
            spacing: 16

            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "error_outline"
                font.family: "Material Icons Outlined"
                font.pixelSize: 96
                color: Theme.colors.error
            }
            AppText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                plainText: "認証情報を取得できませんでした"
                color: Theme.colors.onSurface
                font.family: Theme.data.fontFamily
                font.pixelSize: 16
            }
            FilledButton {
                objectName: "retryButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 140
                iconName: "refresh"
                text: "再試行"
                onClicked: controller.retry()
            }
        }

        Component {
            id: webComponent
            WebEngineView {
                objectName: "webView"
                anchors.fill: parent
                // Its own profile: the token header can only ever touch this view's requests.
                profile: WebEngineProfile {}
            }
        }

        Timer {
            interval: 30
            running: controller.state === SlimechunkViewerController.Page && page.webView === null
            onTriggered: {
                const view = webComponent.createObject(body)
                // The header is in place before the first request leaves.
                if (controller.attachProfile(view.profile, authorizer))
                    view.url = controller.pageUrl
                page.webView = view
            }
        }
    }
}
