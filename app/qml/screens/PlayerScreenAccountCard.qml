import QtQuick
import QtQuick.Layouts
import Zelora

// The selected game account: head, name (or "未連携"), which account it is, and its balance
// once loaded.
AppCard {
    id: card
    required property PlayerScreenController controller
    implicitHeight: 56 + 32

    RowLayout {
        x: 16
        y: 16
        width: card.width - 32
        height: 56
        spacing: 16

        PlayerHead {
            objectName: "accountHead"
            uuid: card.controller.mcUuid
            size: 56
            tappable: card.controller.linked
            onTapped: card.controller.openPlayer()
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                objectName: "accountName"
                Layout.fillWidth: true
                text: card.controller.mcName
                color: Theme.colors.onSurface
                font.family: Theme.data.fontFamily
                font.pixelSize: 18
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
                // The name opens the same pop-up as the head, also with a right-click.
                TapHandler {
                    enabled: card.controller.linked
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onTapped: card.controller.openPlayer()
                }
                HoverHandler {
                    enabled: card.controller.linked
                    cursorShape: Qt.PointingHandCursor
                }
            }
            Text {
                Layout.fillWidth: true
                text: card.controller.accountLabel
                color: Theme.colors.onSurfaceVariant
                font.family: Theme.data.fontFamily
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }
        ColumnLayout {
            objectName: "balance"
            visible: card.controller.hasBalance
            spacing: 2
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "savings"
                font.family: "Material Icons Outlined"
                font.pixelSize: 22
                color: Theme.colors.primary
            }
            Text {
                objectName: "balanceLabel"
                Layout.alignment: Qt.AlignHCenter
                text: card.controller.balanceLabel
                color: Theme.colors.primary
                font.family: Theme.data.fontFamily
                font.pixelSize: 16
                font.bold: true
            }
        }
    }
}
