import QtQuick
import QtQuick.Layouts
import Zelora

// Password reset: the form, then the notice that the mail went out.
SignInPage {
    id: page
    title: "パスワードの再設定"
    initialFocus: email.input

    PasswordResetScreenController { id: controller }

    // The form.
    AppText {
        visible: !controller.sent
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        plainText: "登録済みのメールアドレスを入力してください。\nパスワード再設定用のリンクを送信します。"
        color: Theme.colors.onSurfaceVariant
        font.family: Theme.data.fontFamily
        font.pixelSize: 14
        lineHeight: 1.3
    }
    SignInField {
        id: email
        objectName: "email"
        visible: !controller.sent
        label: "メールアドレス"
        error: controller.emailError
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        onAccepted: controller.submit(email.text)
    }
    FilledButton {
        objectName: "submit"
        visible: !controller.sent
        Layout.fillWidth: true
        text: "再設定メールを送信"
        busy: controller.busy
        onClicked: controller.submit(email.text)
    }

    // The sent notice.
    Text {
        visible: controller.sent
        Layout.alignment: Qt.AlignHCenter
        text: "mark_email_read"
        font.family: "Material Icons Outlined"
        font.pixelSize: 72
        color: Theme.colors.primary
    }
    AppText {
        objectName: "sentText"
        visible: controller.sent
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        plainText: controller.sentText
        color: Theme.colors.onSurface
        font.family: Theme.data.fontFamily
        font.pixelSize: 15
        lineHeight: 1.3
    }
    FilledButton {
        objectName: "backToLogin"
        visible: controller.sent
        Layout.alignment: Qt.AlignHCenter
        text: "ログイン画面に戻る"
        // The form's field goes away with the form: the focus moves on to the one action left.
        onVisibleChanged: if (visible) forceActiveFocus()
        onClicked: controller.backToLogin()
    }
}
