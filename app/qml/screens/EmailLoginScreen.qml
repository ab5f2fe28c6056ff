import QtQuick
import QtQuick.Layouts
import Zelora

// E-mail sign-in form.
SignInPage {
    id: page
    title: "メールアドレスでログイン"
    initialFocus: email.input

    EmailLoginScreenController { id: controller }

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
        label: "パスワード"
        secret: true
        error: controller.passwordError
        inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        onAccepted: controller.submit(email.text, password.text)
    }
    TextButton {
        Layout.alignment: Qt.AlignRight
        text: "パスワードをお忘れですか？"
        enabled: !controller.busy
        onClicked: controller.openPasswordReset()
    }
    FilledButton {
        objectName: "submit"
        Layout.fillWidth: true
        text: "ログイン"
        busy: controller.busy
        onClicked: controller.submit(email.text, password.text)
    }
    TextButton {
        Layout.alignment: Qt.AlignHCenter
        text: "アカウントをお持ちでない方はこちら（新規登録）"
        enabled: !controller.busy
        onClicked: controller.openRegister()
    }
}
