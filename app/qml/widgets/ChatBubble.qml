import QtQuick
import QtQuick.Controls.Basic
import Zelora

// One message of a chat view: the day heading when the message is the first of its day, then
// the bubble (own messages at the right in the primary colour, the other player's at the left
// in the surface-container-highest colour behind their head) with the time beside it. The
// text can be selected with the mouse and copied. A long press, a right click (a menu with
// "削除") or the menu key on an own message asks to delete it.
Item {
    id: bubble
    required property int index
    required property real messageId
    required property bool mine
    required property string text
    required property string timeText
    required property string dayText
    required property string fullTime
    property string peerUuid
    property bool current: false
    property bool showFocus: false
    signal deleteRequested(real messageId)
    // A right click or the menu key on an own message: the view shows its menu at `x`, `y`
    // of `at`.
    signal menuRequested(real messageId, Item at, real x, real y)
    signal peerClicked()

    readonly property real maxBubbleWidth: Math.max(120, Math.min(width * 0.72, 560))

    implicitHeight: column.implicitHeight + 4
    // A row taken back for another message starts without the old selection.
    ListView.onReused: textItem.deselect()

    Column {
        id: column
        width: parent.width
        spacing: 6

        Item {
            width: parent.width
            height: day.visible ? day.height + 10 : 0
            visible: bubble.dayText.length > 0
            Rectangle {
                id: day
                objectName: "chatDaySeparator"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 6
                width: dayLabel.implicitWidth + 20
                height: dayLabel.implicitHeight + 6
                radius: height / 2
                color: Theme.colors.surfaceContainerHighest
                Text {
                    id: dayLabel
                    anchors.centerIn: parent
                    text: bubble.dayText
                    color: Theme.colors.onSurfaceVariant
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 12
                }
            }
        }

        Item {
            id: line
            width: parent.width
            height: Math.max(body.height, bubble.mine ? 0 : 35)

            PlayerHead {
                objectName: "chatPeerHead"
                visible: !bubble.mine
                x: 0
                y: Math.max(0, body.height - height)
                uuid: bubble.peerUuid
                size: 35
                tappable: true
                activeFocusOnTab: false
                Accessible.role: Accessible.Button
                onTapped: bubble.peerClicked()
            }

            Rectangle {
                id: body
                objectName: "chatBubble"
                x: bubble.mine ? line.width - width : 35 + 8
                width: Math.min(bubble.maxBubbleWidth, textItem.implicitWidth + 24)
                height: textItem.implicitHeight + 16
                radius: 16
                color: bubble.mine ? Theme.colors.primary : Theme.colors.surfaceContainerHighest

                TextEdit {
                    id: textItem
                    objectName: "chatBubbleText"
                    x: 12
                    y: 8
                    width: body.width - 24
                    text: bubble.text
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    activeFocusOnPress: false
                    wrapMode: TextEdit.Wrap
                    color: bubble.mine ? Theme.colors.onPrimary : Theme.colors.onSurfaceVariant
                    selectionColor: bubble.mine ? Theme.colors.onPrimary : Theme.colors.primary
                    selectedTextColor: bubble.mine ? Theme.colors.primary : Theme.colors.onPrimary
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 15
                    Accessible.role: Accessible.StaticText
                    Accessible.name: bubble.text
                }

                FocusRing {
                    shown: bubble.current && bubble.showFocus
                    shapeRadius: body.radius
                }

                TapHandler {
                    onLongPressed: if (bubble.mine) bubble.deleteRequested(bubble.messageId)
                }
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: function(eventPoint) {
                        if (bubble.mine)
                            bubble.menuRequested(bubble.messageId, body, eventPoint.position.x, eventPoint.position.y)
                    }
                }
            }

            Text {
                objectName: "chatTime"
                anchors.bottom: body.bottom
                x: bubble.mine ? body.x - width - 6 : body.x + body.width + 6
                text: bubble.timeText
                color: Theme.colors.onSurfaceVariant
                font.family: Theme.data.fontFamily
                font.pixelSize: 11
                ToolTip.visible: timeHover.hovered
                ToolTip.delay: 600
                ToolTip.text: bubble.fullTime
                HoverHandler { id: timeHover }
            }
        }
    }

    function openMenu() {
        if (bubble.mine)
            bubble.menuRequested(bubble.messageId, body, body.width / 2, body.height / 2)
    }

    // Ctrl+C: the selection, or else the whole message.
    function copyText() {
        if (textItem.selectedText.length > 0)
            textItem.copy()
        else {
            textItem.selectAll()
            textItem.copy()
            textItem.deselect()
        }
    }
}
