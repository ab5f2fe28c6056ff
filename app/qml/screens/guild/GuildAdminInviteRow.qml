import QtQuick
import QtQuick.Layouts
import Zelora

// One invite code of the administration panel: the code as selectable text, its expiry, and
// the copy and delete buttons.
Item {
    id: row
    // {code, expiryText}
    property var invite: ({})
    signal copyRequested(string code)
    signal revokeRequested(string code)

    implicitHeight: Math.max(48, texts.implicitHeight + 12)

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 16
        Text {
            text: "key"
            font.family: "Material Icons Outlined"
            font.pixelSize: 20
            color: Theme.colors.onSurfaceVariant
        }
        ColumnLayout {
            id: texts
            Layout.fillWidth: true
            spacing: 0
            // Selectable with the mouse, so a part of it can be copied too.
            TextEdit {
                objectName: "inviteCode"
                Layout.fillWidth: true
                text: row.invite.code ?? ""
                readOnly: true
                selectByMouse: true
                activeFocusOnTab: false
                wrapMode: TextEdit.WrapAnywhere
                color: Theme.colors.onSurface
                selectionColor: Theme.colors.primary
                selectedTextColor: Theme.colors.onPrimary
                font.family: Theme.data.fontFamily
                font.pixelSize: 16
                font.letterSpacing: 1
            }
            Text {
                objectName: "inviteExpiry"
                Layout.fillWidth: true
                text: row.invite.expiryText ?? ""
                color: Theme.colors.onSurfaceVariant
                font.family: Theme.data.fontFamily
                font.pixelSize: 12
                elide: Text.ElideRight
            }
        }
        Row {
            IconButton {
                objectName: "inviteCopy"
                iconName: "content_copy"
                iconSize: 20
                toolTip: "コピー"
                onClicked: row.copyRequested(row.invite.code ?? "")
            }
            IconButton {
                objectName: "inviteRevoke"
                iconName: "delete"
                iconSize: 20
                toolTip: "削除"
                onClicked: row.revokeRequested(row.invite.code ?? "")
            }
        }
    }
}
