import QtQuick
import QtQuick.Layouts
import Zelora

// One member of the administration panel: head, name or "（未連携）", role, and the role and
// kick buttons where the viewer may use them.
Item {
    id: row
    // {accountId, title, mcUuid, roleLabel, canChangeRole, canKick}
    property var member: ({})
    signal changeRoleRequested(real accountId)
    signal kickRequested(real accountId)

    implicitHeight: 56

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 16
        PlayerHead {
            objectName: "adminMemberHead"
            uuid: row.member.mcUuid ?? ""
            size: 32
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "adminMemberName"
                Layout.fillWidth: true
                text: row.member.title ?? ""
                color: Theme.colors.onSurface
                font.family: Theme.data.fontFamily
                font.pixelSize: 16
                elide: Text.ElideRight
            }
            Text {
                objectName: "adminMemberRole"
                Layout.fillWidth: true
                text: row.member.roleLabel ?? ""
                color: Theme.colors.onSurfaceVariant
                font.family: Theme.data.fontFamily
                font.pixelSize: 12
            }
        }
        Row {
            visible: row.member.canChangeRole === true || row.member.canKick === true
            IconButton {
                objectName: "memberRoleButton"
                visible: row.member.canChangeRole === true
                iconName: "manage_accounts"
                iconSize: 20
                toolTip: "ロール変更"
                onClicked: row.changeRoleRequested(row.member.accountId)
            }
            IconButton {
                objectName: "memberKickButton"
                visible: row.member.canKick === true
                iconName: "person_remove"
                iconSize: 20
                toolTip: "追放"
                onClicked: row.kickRequested(row.member.accountId)
            }
        }
    }
}
