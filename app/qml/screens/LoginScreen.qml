import QtQuick
import QtQuick.Layouts
import Zelora

// The sign-in choice; the home screen shows it while nobody is signed in.
SignInPage {
    id: page

    LoginScreenController { id: controller }

    Image {
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 96
        Layout.preferredHeight: 96
        source: AppPaths.asset("icon.png")
        sourceSize.width: 192
        sourceSize.height: 192
        fillMode: Image.PreserveAspectFit
    }
    Text {
        Layout.alignment: Qt.AlignHCenter
        text: "ZLRサーバー"
        color: Theme.colors.onSurface
        font.family: Theme.data.fontFamily
        font.pixelSize: 28
        font.bold: true
    }
    Text {
        Layout.alignment: Qt.AlignHCenter
        Layout.bottomMargin: 16
        text: "Zeloraサーバー公式アプリ"
        color: Theme.colors.onSurfaceVariant
        font.family: Theme.data.fontFamily
        font.pixelSize: 16
    }
    FilledButton {
        objectName: "google"
        Layout.fillWidth: true
        text: "Googleでログイン"
        iconName: "login"
        enabled: !controller.busy
        onClicked: controller.signInWithGoogle()
    }
    OutlinedButton {
        objectName: "apple"
        Layout.fillWidth: true
        text: "Appleでログイン（Windowsでは利用できません）"
        enabled: false
    }
    TonalButton {
        objectName: "email"
        Layout.fillWidth: true
        text: "メールアドレスでログイン"
        iconName: "mail"
        enabled: !controller.busy
        onClicked: controller.openEmailLogin()
    }
    OutlinedButton {
        objectName: "anonymous"
        Layout.fillWidth: true
        text: "匿名で始める"
        iconName: "person_outline"
        enabled: !controller.busy
        onClicked: controller.signInAnonymously()
    }
    AppBusyIndicator {
        Layout.alignment: Qt.AlignHCenter
        visible: controller.busy && !controller.waitingForBrowser
        running: visible
    }
    BrowserWaitPanel {
        objectName: "browserWait"
        Layout.fillWidth: true
        visible: controller.waitingForBrowser
        note: "ログインが終わると、自動で次の画面に進みます。"
        onCancelled: controller.cancelBrowserWait()
    }
    AppText {
        Layout.fillWidth: true
        Layout.topMargin: 8
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        plainText: "匿名で始めた場合も、あとからメール/Google/Appleアカウントに\n引き継ぐことができます"
        color: Theme.colors.onSurfaceVariant
        font.family: Theme.data.fontFamily
        font.pixelSize: 12
        lineHeight: 1.3
    }
}
