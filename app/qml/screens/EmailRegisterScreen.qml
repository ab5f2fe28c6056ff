import QtQuick
import QtQuick.Layouts
import Zelora

// E-mail registration form.
SignInPage {
    id: page
    title: "新規登録"
    initialFocus: email.input

    EmailRegisterScreenController { id: controller }

    AppText {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        plainText: "登録後、入力したメールアドレスに確認メールを送信します。\nメール内のリンクを開いて認証を完了してください。"
        color: Theme.colors.onSurfaceVariant
        font.family: Theme.data.fontFamily
        font.pixelSize: 14
        lineHeight: 1.3
    }
    SignInField {
        id: email
        objectName: "email"
        label: "メールアドレス"
        error: controller.emailError
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        onAccepted: password.input.forceActiveFocus()
    }
    SignInField {
        id: password
        objectName: "password"
        label: "パスワード（6文字以上）"
        secret: true
        error: controller.passwordError
        inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        onAccepted: confirmation.input.forceActiveFocus()
    }
    SignInField {
        id: confirmation
        objectName: "confirmation"
        label: "パスワード（確認）"
        secret: true
        // The eye button of the password field shows and hides both.
        revealed: password.revealed
        showEye: false
        error: controller.confirmationError
        inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        onAccepted: controller.submit(email.text, password.text, confirmation.text)
    }
    FilledButton {
        objectName: "submit"
        Layout.fillWidth: true
        Layout.topMargin: 8
        text: "登録する"
        busy: controller.busy
        onClicked: controller.submit(email.text, password.text, confirmation.text)
    }
}
