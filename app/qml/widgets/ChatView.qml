import QtQuick
import QtQuick.Controls.Basic
import Zelora

// A conversation: the messages newest at the bottom and the input bar under them. The list
// stays at the newest message while new ones arrive unless the user has scrolled up; then a
// "新しいメッセージ" button leads back down. Scrolling to the oldest message asks for earlier
// ones while `canLoadEarlier` holds. Enter sends, Shift+Enter starts a new line.
// Keyboard: Tab reaches the list; Up and Down (or Page Up/Down) move through the messages,
// the menu key or Delete asks to delete an own message, Ctrl+C copies the selection or the
// whole message; End goes to the newest message.
Item {
    id: chat
    property ChatViewModel model
    property ChatInput input
    property string peerUuid
    property string peerName
    property bool canLoadEarlier: false
    property bool loadingEarlier: false
    property bool sending: false
    signal sendRequested(string text)
    signal loadEarlierRequested()
    signal deleteRequested(real messageId)
    signal peerClicked()

    readonly property alias list: list
    readonly property alias field: field
    // Within 48 px of the newest message.
    readonly property bool pinned: list.contentHeight <= list.height
                                   || (list.contentY + list.height >= list.contentHeight + list.originY - 48)
    property real seenNewestId: 0
    readonly property bool unseen: chat.model !== null && chat.model.newestId > chat.seenNewestId

    function send() {
        const text = field.text
        if (text.trim().length === 0)
            return
        // The screen receives the text and the input is emptied at once.
        chat.input.clear()
        field.text = ""
        chat.sendRequested(text)
        list.positionViewAtBeginning()
    }

    function askEarlier() {
        if (chat.canLoadEarlier && !chat.loadingEarlier && list.count > 0)
            chat.loadEarlierRequested()
    }

    onPinnedChanged: if (pinned && model) seenNewestId = model.newestId
    Connections {
        target: chat.model
        function onNewestIdChanged() {
            if (chat.pinned || chat.seenNewestId === 0)
                chat.seenNewestId = chat.model.newestId
        }
    }
    Connections {
        target: chat.input
        function onTextChanged() {
            if (field.text !== chat.input.text)
                field.text = chat.input.text
        }
        function onRestored() {
            field.area.cursorPosition = field.area.length
        }
    }

    ChatMessageList {
        id: list
        objectName: "chatList"
        anchors { left: parent.left; right: parent.right; top: earlierBar.bottom; bottom: inputBar.top }
        model: chat.model
        peerUuid: chat.peerUuid
        Accessible.name: chat.peerName

        onAtYBeginningChanged: if (atYBeginning && !dragging) chat.askEarlier()
        onMovementEnded: if (atYBeginning) chat.askEarlier()
        onCurrentIndexChanged: if (currentIndex >= 0 && currentIndex === count - 1) chat.askEarlier()
        onDeleteRequested: function(id) { chat.deleteRequested(id) }
        onMenuRequested: function(id, at, x, y) {
            menu.messageId = id
            menu.popup(at, x, y)
        }
        onPeerClicked: chat.peerClicked()
        onEarlierRequested: chat.askEarlier()
    }

    // Above the list while older messages can be had: a spinner while they load, otherwise a
    // button (for the keyboard; scrolling to the top asks by itself).
    Item {
        id: earlierBar
        objectName: "chatEarlierBar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        visible: chat.loadingEarlier || (chat.canLoadEarlier && list.count > 0)
        height: visible ? 48 : 0
        AppBusyIndicator {
            objectName: "chatLoadingEarlier"
            anchors.centerIn: parent
            width: 28
            height: 28
            running: chat.loadingEarlier
            visible: running
        }
        TonalButton {
            objectName: "chatLoadEarlier"
            anchors.centerIn: parent
            visible: !chat.loadingEarlier
            text: "以前のメッセージを読み込む"
            onClicked: chat.askEarlier()
        }
    }

    // One menu for every message (own messages only ask for it).
    Menu {
        id: menu
        objectName: "chatMessageMenu"
        property real messageId: 0
        padding: 4
        background: Rectangle {
            implicitWidth: 160
            radius: 4
            color: Theme.colors.surfaceContainer
            border.width: 1
            border.color: Theme.colors.outlineVariant
        }
        MenuItem {
            id: deleteItem
            objectName: "chatDeleteItem"
            text: "削除"
            onTriggered: chat.deleteRequested(menu.messageId)
            contentItem: Text {
                leftPadding: 8
                text: deleteItem.text
                color: Theme.colors.onSurface
                font.family: Theme.data.fontFamily
                font.pixelSize: 14
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitHeight: 40
                color: deleteItem.highlighted ? Theme.colors.surfaceContainerHighest : "transparent"
            }
        }
    }

    FilledButton {
        objectName: "chatJumpToNewest"
        anchors { horizontalCenter: parent.horizontalCenter; bottom: inputBar.top; bottomMargin: 12 }
        visible: !chat.pinned && chat.unseen
        text: "新しいメッセージ"
        onClicked: {
            list.positionViewAtBeginning()
            chat.seenNewestId = chat.model.newestId
        }
    }

    Rectangle {
        id: inputBar
        objectName: "chatInputBar"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: Math.max(field.implicitHeight, 48) + 16
        color: Theme.colors.surface

        AppTextArea {
            id: field
            objectName: "chatInput"
            anchors { left: parent.left; right: sendButton.visible ? sendButton.left : parent.right
                      verticalCenter: parent.verticalCenter; leftMargin: 12; rightMargin: sendButton.visible ? 4 : 12 }
            placeholderText: "メッセージを入力"
            accessibleName: "メッセージを入力"
            maxLines: 5
            enterSubmits: true
            onTextChanged: if (chat.input && chat.input.text !== text) chat.input.text = text
            onSubmitted: chat.send()
        }

        IconButton {
            id: sendButton
            objectName: "chatSend"
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            visible: field.text.length > 0
            iconName: "send"
            iconColor: Theme.colors.primary
            toolTip: "送信"
            onClicked: chat.send()
        }
    }
}
