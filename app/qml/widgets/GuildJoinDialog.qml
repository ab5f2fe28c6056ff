import QtQuick
import QtQuick.Layouts
import Zelora

// Joining by invite code: one field; "参加" answers with the code, "キャンセル" with nothing.
// Enter in the field does not join: a code is often pasted with a line break after it.
ColumnLayout {
    id: dialog
    spacing: 16

    AppText {
        Layout.fillWidth: true
        plainText: "招待コードで参加"
        color: Theme.colors.onSurface
        font.pixelSize: 22
    }
    AppTextField {
        id: code
        objectName: "joinCodeField"
        Layout.fillWidth: true
        placeholderText: "招待コード"
        Accessible.name: "招待コード"
        Component.onCompleted: forceActiveFocus()
        // Swallowed, so the dialog's default action does not run either.
        Keys.onReturnPressed: function(event) { event.accepted = true }
        Keys.onEnterPressed: function(event) { event.accepted = true }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Item { Layout.fillWidth: true }
        TextButton {
            objectName: "joinCodeCancel"
            text: "キャンセル"
            onClicked: Dialogs.answerCurrent(undefined)
        }
        TextButton {
            objectName: "joinCodeSubmit"
            text: "参加"
            onClicked: Dialogs.answerCurrent(code.text.trim())
        }
    }
}
