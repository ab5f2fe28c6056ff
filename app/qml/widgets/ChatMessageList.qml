import QtQuick
import QtQuick.Controls.Basic
import Zelora

// The message list of a chat view: row 0 (the newest) at the bottom. Tab reaches it; Up and
// Down move through the messages, End and Home go to the newest and the oldest, the menu key
// or Delete asks to delete an own message, Ctrl+C copies the selection or the whole message.
ListView {
    id: list
    property string peerUuid
    signal deleteRequested(real messageId)
    signal menuRequested(real messageId, Item at, real x, real y)
    signal peerClicked()
    // Home was pressed: the oldest message is on view.
    signal earlierRequested()

    verticalLayoutDirection: ListView.BottomToTop
    spacing: 6
    clip: true
    topMargin: 8
    bottomMargin: 8
    activeFocusOnTab: true
    keyNavigationEnabled: true
    currentIndex: -1
    highlightFollowsCurrentItem: false
    boundsBehavior: Flickable.StopAtBounds
    cacheBuffer: 800
    reuseItems: true
    Accessible.role: Accessible.List
    ScrollBar.vertical: ScrollBar {}

    onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0

    Keys.onPressed: function(event) {
        const row = list.currentItem as ChatBubble
        if (event.key === Qt.Key_End) {
            list.currentIndex = 0
            list.positionViewAtBeginning()
            event.accepted = true
        } else if (event.key === Qt.Key_Home) {
            list.currentIndex = list.count - 1
            list.positionViewAtEnd()
            list.earlierRequested()
            event.accepted = true
        } else if (row && event.key === Qt.Key_Menu) {
            row.openMenu()
            event.accepted = true
        } else if (row && event.key === Qt.Key_Delete) {
            if (row.mine)
                list.deleteRequested(row.messageId)
            event.accepted = true
        } else if (row && event.matches(StandardKey.Copy)) {
            row.copyText()
            event.accepted = true
        }
    }

    delegate: ChatBubble {
        readonly property ChatMessageList messageList: ListView.view as ChatMessageList
        x: 12
        width: messageList ? messageList.width - 24 : 0
        peerUuid: messageList ? messageList.peerUuid : ""
        current: ListView.isCurrentItem
        showFocus: messageList ? messageList.activeFocus : false
        onDeleteRequested: function(id) { if (messageList) messageList.deleteRequested(id) }
        onMenuRequested: function(id, at, x, y) { if (messageList) messageList.menuRequested(id, at, x, y) }
        onPeerClicked: if (messageList) messageList.peerClicked()
    }
}
