import QtQuick
import QtQuick.Layouts
import Zelora

// The e-mail link dialog in the dialog frame: the title, the two fields and the two buttons.
// The controller checks the fields and closes the dialog with its answer.
ColumnLayout {
    id: dialog
    spacing: 16

    EmailLinkDialogController { id: controller }

    AppText {
        objectName: "emailLinkTitle"
        Layout.fillWidth: true
        plainText: "メールアドレスと連携"
        color: Theme.colors.onSurface
        font.family: Theme.data.fontFamily
        font.pixelSize: 22
        wrapMode: Text.Wrap
    }
    SignInField {
        id: email
        objectName: "emailLinkEmail"
        label: "メールアドレス"
        error: controller.emailError
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        onAccepted: password.input.forceActiveFocus()
        Component.onCompleted: input.forceActiveFocus()
    }
    SignInField {
        id: password
        objectName: "emailLinkPassword"
        label: "パスワード（6文字以上）"
        secret: true
        showEye: false
        error: controller.passwordError
        inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        onAccepted: controller.submit(email.text, password.text)
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Item { Layout.fillWidth: true }
        TextButton {
            objectName: "emailLinkCancel"
            text: "キャンセル"
            onClicked: controller.cancel()
        }
        TextButton {
            objectName: "emailLinkSubmit"
            text: "連携する"
            onClicked: controller.submit(email.text, password.text)
        }
    }
}
