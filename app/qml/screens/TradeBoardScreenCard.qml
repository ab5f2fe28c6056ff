import QtQuick
import QtQuick.Layouts
import Zelora

// One trade request: the author's head and name (or "（連携解除済み）") with the posting time,
// the status badge when it is no longer open, the chat and favourite buttons; the payment and
// goods boxes with an arrow between them; the note; "取引を終了する" for the author's own open
// request on the board. A request that is not open is faded: its head, the fills of its boxes
// and note and the arrow are drawn at the entry's opacity (55 %), while its texts, its badge
// and its buttons stay as they are, so they keep their contrast.
AppCard {
    id: card
    // A row of the board or favourites model.
    property var entry: ({})
    signal openPlayer(string name)
    signal openChat(string name)
    signal toggleFavorite(real tradeId, bool isFavorite)
    signal closeTrade(real tradeId)

    readonly property bool linked: typeof entry.authorName === "string"
    readonly property bool favorite: entry.isFavorite === true
    readonly property real fade: entry.opacity ?? 1

    implicitHeight: content.implicitHeight + 32

    ColumnLayout {
        id: content
        objectName: "tradeCardContent"
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            PlayerHead {
                objectName: "tradeAuthorHead"
                uuid: card.entry.authorUuid ?? ""
                size: 34
                opacity: card.fade
                tappable: card.linked
                // The name beside it is the keyboard's way to the same pop-up.
                activeFocusOnTab: false
                onTapped: card.openPlayer(card.entry.authorName)
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                // The name's own width, at most the column's, so only the name reacts.
                Item {
                    Layout.fillWidth: true
                    implicitHeight: authorName.implicitHeight
                    Text {
                        id: authorName
                        objectName: "tradeAuthorName"
                        width: Math.min(implicitWidth, parent.width)
                        text: card.linked ? card.entry.authorName : "（連携解除済み）"
                        textFormat: Text.PlainText
                        color: Theme.colors.onSurface
                        font.family: Theme.data.fontFamily
                        font.pixelSize: 15
                        font.bold: true
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        ClickableArea {
                            objectName: "tradeAuthorButton"
                            enabled: card.linked
                            radius: 4
                            text: authorName.text
                            onClicked: card.openPlayer(card.entry.authorName)
                        }
                    }
                }
                Text {
                    objectName: "tradePostedAt"
                    visible: text.length > 0
                    text: card.entry.postedAt ?? ""
                    color: Theme.colors.onSurfaceVariant
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 12
                }
            }
            Rectangle {
                objectName: "tradeStatusBadge"
                visible: (card.entry.statusBadge ?? "").length > 0
                implicitWidth: badgeText.implicitWidth + 16
                implicitHeight: badgeText.implicitHeight + 6
                radius: height / 2
                color: card.entry.statusBadge === "取引終了" ? Theme.colors.secondaryContainer
                                                          : Theme.colors.errorContainer
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: card.entry.statusBadge ?? ""
                    color: card.entry.statusBadge === "取引終了" ? Theme.colors.onSecondaryContainer
                                                              : Theme.colors.onErrorContainer
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 12
                    font.weight: Font.Medium
                }
            }
            IconButton {
                objectName: "tradeChat"
                visible: card.entry.canChat === true
                iconName: "mail"
                iconColor: Theme.colors.primary
                toolTip: "チャットを開く"
                onClicked: card.openChat(card.entry.authorName)
            }
            IconButton {
                objectName: "tradeFavorite"
                iconName: card.favorite ? "star" : "star_border"
                // The amber the star is known by; on light schemes an outline in a deeper
                // amber keeps its shape visible against the pale card.
                iconColor: card.favorite ? "#FFB300" : Theme.colors.outline
                ringColor: Theme.colors.primary
                toolTip: card.entry.favoriteTooltip ?? ""
                onClicked: card.toggleFavorite(card.entry.id, card.favorite)
                Text {
                    objectName: "tradeFavoriteEdge"
                    anchors.centerIn: parent
                    visible: card.favorite && !Theme.dark
                    text: "star_border"
                    font.family: "Material Icons Outlined"
                    font.pixelSize: 24
                    color: "#A66D00"
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            TradeBoardScreenItemBox {
                objectName: "tradePayment"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                label: "支払い"
                itemName: card.entry.offerItem ?? ""
                quantityText: card.entry.offerQtyText ?? ""
                fade: card.fade
            }
            Rectangle {
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: 28
                implicitHeight: 28
                radius: 14
                opacity: card.fade
                color: Theme.colors.secondaryContainer
                Text {
                    anchors.centerIn: parent
                    text: "arrow_forward"
                    font.family: "Material Icons Outlined"
                    font.pixelSize: 18
                    color: Theme.colors.onSecondaryContainer
                }
            }
            TradeBoardScreenItemBox {
                objectName: "tradeGoods"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                label: "商品"
                itemName: card.entry.wantItem ?? ""
                quantityText: card.entry.wantQtyText ?? ""
                highlighted: true
                fade: card.fade
            }
        }

        Rectangle {
            objectName: "tradeNote"
            Layout.fillWidth: true
            visible: (card.entry.note ?? "").length > 0
            implicitHeight: noteRow.implicitHeight + 20
            radius: 12
            color: Qt.rgba(Theme.colors.surfaceContainer.r, Theme.colors.surfaceContainer.g,
                           Theme.colors.surfaceContainer.b, card.fade)
            RowLayout {
                id: noteRow
                x: 12
                y: 10
                width: parent.width - 24
                spacing: 8
                Text {
                    Layout.alignment: Qt.AlignTop
                    text: "sticky_note_2"
                    font.family: "Material Icons Outlined"
                    font.pixelSize: 18
                    color: Theme.colors.onSurfaceVariant
                    opacity: card.fade
                }
                AppText {
                    objectName: "tradeNoteText"
                    Layout.fillWidth: true
                    plainText: card.entry.note ?? ""
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    color: Theme.colors.onSurface
                }
            }
        }

        TextButton {
            objectName: "tradeClose"
            Layout.alignment: Qt.AlignRight
            visible: card.entry.canClose === true
            iconName: "check_circle"
            text: "取引を終了する"
            onClicked: card.closeTrade(card.entry.id)
        }
    }
}
