import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// One redemption: the item, the code with the time, and whether the item has reached the game.
Item {
    id: row
    // {itemLabel, detailLabel, granted}
    property var entry: ({})
    readonly property color grantedColor: Theme.dark ? "#4CAF50" : "#2E7D32"
    implicitHeight: 56

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12
        Text {
            text: "redeem"
            font.family: "Material Icons Outlined"
            font.pixelSize: 22
            color: Theme.colors.primary
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: row.entry.itemLabel ?? ""
                color: Theme.colors.onSurface
                font.family: Theme.data.fontFamily
                font.pixelSize: 14
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                text: row.entry.detailLabel ?? ""
                color: Theme.colors.onSurfaceVariant
                font.family: Theme.data.fontFamily
                font.pixelSize: 12
                elide: Text.ElideRight
            }
        }
        Text {
            objectName: "giftGranted"
            visible: row.entry.granted === true
            text: "check_circle"
            font.family: "Material Icons Outlined"
            font.pixelSize: 22
            color: row.grantedColor
        }
        Text {
            id: pending
            objectName: "giftPending"
            visible: row.entry.granted !== true
            text: "schedule"
            font.family: "Material Icons Outlined"
            font.pixelSize: 22
            color: Theme.colors.onSurfaceVariant
            Accessible.name: "付与待ち（自動で再送されます）"
            HoverHandler { id: pendingHover }
            ToolTip.visible: pendingHover.hovered
            ToolTip.delay: 400
            ToolTip.text: "付与待ち（自動で再送されます）"
        }
    }
}
