import QtQuick
import QtQuick.Layouts
import Zelora

// One line of the coin history: thumbnail, title, category, where it went, when, its badges
// and the signed amount. A line with a product opens that product.
AppCard {
    id: card
    property var entry: ({})
    readonly property bool opens: entry.opens === true
    readonly property color depositColor: Theme.dark ? "#4CAF50" : "#2E7D32"
    signal clicked()

    radius: 16
    implicitHeight: row.implicitHeight + 24

    RowLayout {
        id: row
        x: 12
        y: 12
        width: card.width - 24
        spacing: 12

        Item {
            Layout.preferredWidth: 56
            Layout.preferredHeight: 56
            Layout.alignment: Qt.AlignTop
            Rectangle {
                objectName: "historyIcon"
                anchors.fill: parent
                visible: thumbnail.status !== RoundedImage.Ready
                radius: 12
                color: card.entry.deposit === true ? Theme.colors.primaryContainer : Theme.colors.surfaceContainerHighest
                Text {
                    anchors.centerIn: parent
                    text: card.entry.icon ?? "card_giftcard"
                    font.family: "Material Icons Outlined"
                    font.pixelSize: 28
                    color: card.entry.deposit === true ? Theme.colors.onPrimaryContainer : Theme.colors.outline
                }
            }
            RoundedImage {
                id: thumbnail
                anchors.fill: parent
                radius: 12
                visible: status === RoundedImage.Ready
                source: card.entry.imageUrl ?? ""
                decodeSize: Math.round(56 * (card.Screen.devicePixelRatio > 0 ? card.Screen.devicePixelRatio : 1))
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            AppText {
                Layout.fillWidth: true
                plainText: card.entry.title ?? ""
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Theme.colors.onSurface
                font.family: Theme.data.fontFamily
                font.pixelSize: 14
                font.bold: true
            }
            AppText {
                Layout.fillWidth: true
                visible: plainText.length > 0
                plainText: card.entry.categoryLabel ?? ""
                wrapMode: Text.Wrap
                color: Theme.colors.onSurfaceVariant
                font.family: Theme.data.fontFamily
                font.pixelSize: 12
            }
            AppText {
                Layout.fillWidth: true
                plainText: card.entry.subtitle ?? ""
                wrapMode: Text.Wrap
                color: Theme.colors.onSurfaceVariant
                font.family: Theme.data.fontFamily
                font.pixelSize: 12
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                AppText {
                    height: 20
                    verticalAlignment: Text.AlignVCenter
                    plainText: card.entry.timeLabel ?? ""
                    color: Theme.colors.onSurfaceVariant
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 12
                }
                StoreHistoryBadge {
                    objectName: "renewalBadge"
                    visible: card.entry.renewal === true
                    text: "自動更新"
                    fill: Theme.colors.tertiaryContainer
                    ink: Theme.colors.onTertiaryContainer
                }
                StoreHistoryBadge {
                    objectName: "pendingBadge"
                    visible: card.entry.pending === true
                    text: "付与処理中"
                    fill: Theme.colors.secondaryContainer
                    ink: Theme.colors.onSecondaryContainer
                }
                StoreHistoryBadge {
                    objectName: "refundedBadge"
                    visible: card.entry.refunded === true
                    text: "返金済み"
                    fill: Theme.colors.errorContainer
                    ink: Theme.colors.onErrorContainer
                }
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop | Qt.AlignRight
            spacing: 0
            AppText {
                objectName: "historyAmount"
                Layout.alignment: Qt.AlignRight
                plainText: card.entry.amountLabel ?? ""
                color: card.entry.amountKind === "refunded" ? Theme.colors.onSurfaceVariant
                     : card.entry.amountKind === "deposit" ? card.depositColor : Theme.colors.primary
                font.strikeout: card.entry.amountKind === "refunded"
                font.family: Theme.data.fontFamily
                font.pixelSize: 16
                font.bold: true
            }
            AppText {
                Layout.alignment: Qt.AlignRight
                plainText: "コイン"
                color: Theme.colors.onSurfaceVariant
                font.family: Theme.data.fontFamily
                font.pixelSize: 12
            }
        }
    }

    ClickableArea {
        objectName: "historyCardButton"
        radius: card.radius
        enabled: card.opens
        text: card.entry.title ?? ""
        onClicked: card.clicked()
    }
}
