import QtQuick
import QtQuick.Layouts
import Zelora

// A labelled form field of the sign-in screens; its message shows under the box. A secret
// field hides its text until the eye button shows it.
ColumnLayout {
    id: field
    property string label
    property string error
    property bool secret: false
    property bool revealed: false
    property bool showEye: secret
    property alias text: input.text
    property alias inputMethodHints: input.inputMethodHints
    property alias input: input
    signal accepted()

    Layout.fillWidth: true
    spacing: 4

    Text {
        text: field.label
        color: input.activeFocus ? Theme.colors.primary : Theme.colors.onSurfaceVariant
        font.family: Theme.data.fontFamily
        font.pixelSize: 13
        Layout.leftMargin: 4
    }
    AppTextField {
        id: input
        objectName: "field"
        Layout.fillWidth: true
        Accessible.name: field.label
        errorText: field.error
        echoMode: field.secret && !field.revealed ? TextInput.Password : TextInput.Normal
        rightPadding: field.showEye ? 52 : 16
        onAccepted: field.accepted()

        IconButton {
            visible: field.showEye
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.top: parent.top
            anchors.topMargin: 6
            iconName: field.revealed ? "visibility_off" : "visibility"
            toolTip: field.revealed ? "パスワードを隠す" : "パスワードを表示"
            // Reached with Tab after the field; a click leaves the focus in the field.
            focusPolicy: Qt.TabFocus
            onClicked: field.revealed = !field.revealed
        }
    }
}
