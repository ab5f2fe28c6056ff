import QtQuick
import QtQuick.Layouts
import Zelora

// One guild member: head (opens the player pop-up when the member has a Minecraft name), name
// or "（未連携）", and the role chip. A right-click on the head or the name opens the pop-up too.
Item {
    id: row
    // {accountId, mcName, mcUuid, title, linked, roleLabel}
    property var member: ({})
    signal openPlayer(string mcName)

    implicitHeight: 56

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 16
        PlayerHead {
            objectName: "memberHead"
            uuid: row.member.mcUuid ?? ""
            size: 40
            tappable: row.member.linked === true
            onTapped: row.openPlayer(row.member.mcName)
        }
        Text {
            objectName: "memberName"
            Layout.fillWidth: true
            text: row.member.title ?? ""
            color: Theme.colors.onSurface
            font.family: Theme.data.fontFamily
            font.pixelSize: 16
            elide: Text.ElideRight
        }
        RoleChip {
            text: row.member.roleLabel ?? ""
        }
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        enabled: row.member.linked === true
        onTapped: row.openPlayer(row.member.mcName)
    }
}
