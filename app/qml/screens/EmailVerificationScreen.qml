import QtQuick
import QtQuick.Layouts
import Zelora

// Shown by the home screen while the address waits for its verification.
SignInPage {
    id: page

    EmailVerificationScreenController { id: controller }

    Text {
        Layout.alignment: Qt.AlignHCenter
        text: "mail"
        font.family: "Material Icons Outlined"
        font.pixelSize: 72
        color: Theme.colors.primary
    }
    AppText {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        plainText: "メールアドレスの確認が必要です"
        color: Theme.colors.onSurface
        font.family: Theme.data.fontFamily
        font.pixelSize: 22
        font.bold: true
    }
    AppText {
        objectName: "message"
        Layout.fillWidth: true
        Layout.bottomMargin: 8
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        plainText: controller.message
        color: Theme.colors.onSurfaceVariant
        font.family: Theme.data.fontFamily
        font.pixelSize: 15
        lineHeight: 1.3
    }
    FilledButton {
        objectName: "check"
        Layout.fillWidth: true
        text: "確認状態を更新"
        iconName: "refresh"
        enabled: !controller.busy
        onClicked: controller.check()
    }
    TonalButton {
        objectName: "resend"
        Layout.fillWidth: true
        text: "確認メールを再送信"
        iconName: "send"
        enabled: !controller.busy
        onClicked: controller.resend()
    }
    OutlinedButton {
        objectName: "signOut"
        Layout.fillWidth: true
        text: "ログアウト"
        iconName: "logout"
        enabled: !controller.busy
        onClicked: controller.signOut()
    }
    // Keeps its place so the buttons do not jump at every quiet check.
    Item {
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 40
        Layout.preferredHeight: 40
        AppBusyIndicator {
            anchors.fill: parent
            visible: controller.busy
            running: controller.busy
        }
    }
}
