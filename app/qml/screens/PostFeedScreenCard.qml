import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// One album post as a card, at most 720 wide and centred: the author's head (36; opens the
// player pop-up unless the author has unlinked Minecraft), the name in bold, the time, a delete
// button on the user's own posts; the text; the pictures in a strip 160 high (each opens the
// full-screen viewer there); the heart and the like count. Every button, picture and the head
// are Tab stops and act on Enter or Space.
Item {
    id: row
    required property var entry
    required property int index
    // The named image cache of the pictures.
    property string imageCache
    signal likeClicked(real id)
    signal deleteClicked(real id)
    signal authorClicked(string name)
    signal pictureClicked(real id, int index)

    readonly property bool liked: entry.likedByMe === true
    readonly property bool linked: entry.authorName !== null && entry.authorName !== undefined
    // Replaced only when the addresses change: a like updates the entry, and the pictures must
    // not be made (and decoded) again for it.
    property var pictures: []
    function syncPictures() {
        const urls = row.entry.imageUrls || []
        if (JSON.stringify(urls) !== JSON.stringify(row.pictures))
            row.pictures = urls
    }
    onEntryChanged: syncPictures()
    Component.onCompleted: syncPictures()
    readonly property real pixelRatio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    // Pink that reads at 4.5:1 on the card: a deeper one on light cards, a lighter one on dark.
    readonly property color pink: Theme.dark ? "#F06292" : "#C2185B"

    function openPicture(index) { row.pictureClicked(row.entry.id, index) }

    implicitHeight: card.height
    height: implicitHeight

    AppCard {
        id: card
        objectName: "postCard"
        width: Math.min(row.width - 32, 720)
        height: column.implicitHeight + 32
        anchors.horizontalCenter: parent.horizontalCenter

        ColumnLayout {
            id: column
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                PlayerHead {
                    objectName: "postHead"
                    uuid: row.entry.authorUuid
                    size: 36
                    tappable: row.linked
                    Accessible.role: Accessible.Button
                    Accessible.name: row.linked ? row.entry.authorName : ""
                    onTapped: row.authorClicked(row.entry.authorName)
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        objectName: "postAuthor"
                        Layout.fillWidth: true
                        text: row.linked ? row.entry.authorName : "（連携解除済み）"
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.colors.onSurface
                        font.family: Theme.data.fontFamily
                        font.pixelSize: 15
                        font.bold: true
                    }
                    Text {
                        objectName: "postTime"
                        visible: text.length > 0
                        text: row.entry.timeLabel
                        color: Theme.colors.onSurfaceVariant
                        font.family: Theme.data.fontFamily
                        font.pixelSize: 11
                    }
                }
                IconButton {
                    objectName: "postDelete"
                    visible: row.entry.canDelete === true
                    implicitWidth: 32
                    implicitHeight: 32
                    padding: 6
                    iconName: "delete_outline"
                    iconSize: 20
                    toolTip: "投稿を削除"
                    onClicked: row.deleteClicked(row.entry.id)
                }
            }

            AppText {
                objectName: "postBody"
                Layout.fillWidth: true
                visible: plainText.length > 0
                plainText: row.entry.body
                textFormat: Text.PlainText
                color: Theme.colors.onSurface
                font.pixelSize: 15
                lineHeight: 1.3
            }

            Flickable {
                id: strip
                objectName: "postPictures"
                Layout.fillWidth: true
                Layout.preferredHeight: 160
                visible: row.pictures.length > 0
                contentWidth: pictureRow.width
                contentHeight: 160
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                // Only a strip wider than the card moves; otherwise the wheel scrolls the feed.
                interactive: contentWidth > width
                clip: true
                ScrollBar.horizontal: ScrollBar {
                    policy: strip.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
                }

                // Tab onto a picture outside the strip's view: bring it in.
                function reveal(item) {
                    if (item.x < strip.contentX)
                        strip.contentX = item.x
                    else if (item.x + item.width > strip.contentX + strip.width)
                        strip.contentX = Math.min(item.x + item.width - strip.width, strip.contentWidth - strip.width)
                }

                Row {
                    id: pictureRow
                    spacing: 8
                    Repeater {
                        // Everything a picture needs travels in its entry.
                        model: row.pictures.map(function(url) {
                            return { url: url, cache: row.imageCache, count: row.pictures.length,
                                     decodeSize: Math.round(160 * row.pixelRatio) }
                        })
                        delegate: PostFeedScreenPicture {}
                        onItemAdded: function(index, item) {
                            item.activated.connect(row.openPicture)
                            item.focused.connect(strip.reveal)
                        }
                    }
                }
            }

            RowLayout {
                spacing: 4
                Layout.leftMargin: -6
                IconButton {
                    objectName: "postLike"
                    implicitWidth: 32
                    implicitHeight: 32
                    padding: 6
                    iconName: row.liked ? "favorite" : "favorite_border"
                    iconFont: row.liked ? "Material Icons" : "Material Icons Outlined"
                    iconSize: 20
                    iconColor: row.liked ? row.pink : Theme.colors.onSurfaceVariant
                    toolTip: row.liked ? "いいねを取り消す" : "いいね"
                    onClicked: row.likeClicked(row.entry.id)
                }
                Text {
                    objectName: "postLikeCount"
                    text: String(row.entry.likeCount)
                    color: row.liked ? row.pink : Theme.colors.onSurfaceVariant
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 13
                    font.bold: row.liked
                }
            }
        }
    }
}
