import QtQuick
import QtQuick.Layouts
import Zelora

// Offer to save an anonymous account with a sign-in method, so that it survives a change of
// device.
AppCard {
    id: card
    required property PlayerScreenController controller
    color: Theme.colors.secondaryContainer
    implicitHeight: content.implicitHeight + 32

    ColumnLayout {
        id: content
        x: 16
        y: 16
        width: card.width - 32
        spacing: 8

        AppText {
            Layout.fillWidth: true
            plainText: "アカウントを保存しましょう"
            color: Theme.colors.onSecondaryContainer
            font.family: Theme.data.fontFamily
            font.pixelSize: 16
            font.bold: true
            wrapMode: Text.Wrap
        }
        AppText {
            Layout.fillWidth: true
            plainText: "匿名アカウントのままだと端末変更時にデータを引き継げません。"
            color: Theme.colors.onSecondaryContainer
            font.family: Theme.data.fontFamily
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        Flow {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 8
            FilledButton {
                objectName: "saveGoogle"
                text: "Googleで保存"
                iconName: "account_circle"
                onClicked: card.controller.saveWithGoogle()
            }
            FilledButton {
                objectName: "saveApple"
                text: "Appleで保存"
                iconName: "phone_iphone"
                onClicked: card.controller.saveWithApple()
            }
            OutlinedButton {
                objectName: "saveEmail"
                text: "メールで保存"
                iconName: "mail"
                onClicked: card.controller.saveWithEmail()
            }
        }
    }
}
