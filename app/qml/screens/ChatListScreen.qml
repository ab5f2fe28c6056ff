import QtQuick
import QtQuick.Controls.Basic
import Zelora

// The conversations, a section of the home screen: one row per other player with the last
// message, its time and the unread count. The button at the bottom right starts a new one by
// Minecraft name. Pulling down (or F5) loads again, and so does closing a conversation.
Item {
    id: page

    ChatListScreenController { id: controller }
    Component.onCompleted: controller.start()

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "チャット"
    }

    ScreenBackground {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        AppBusyIndicator {
            objectName: "chatListLoading"
            anchors.centerIn: parent
            running: !controller.loaded
            visible: running
        }

        ListView {
            id: list
            objectName: "chatListView"
            anchors.fill: parent
            visible: controller.loaded
            model: controller.rows
            clip: true
            boundsBehavior: Flickable.DragOverBounds
            activeFocusOnTab: false
            bottomMargin: 88
            ScrollBar.vertical: ScrollBar {}

            // Inside the list, so that pulling it down works on the empty state too.
            EmptyState {
                objectName: "chatListEmpty"
                y: 120
                width: list.width
                visible: controller.loaded && controller.rows.length === 0
                icon: "chat_bubble_outline"
                message: "まだ会話がありません。\n右下のボタンから新しいメッセージを送ってみましょう。"
            }

            delegate: ChatListScreenRow {
                width: ListView.view.width
                onOpened: function(row) { controller.openRoom(row) }
            }
        }

        PullToRefresh {
            flickable: list
            refreshing: controller.loading
            onRefresh: controller.refresh()
        }

        FloatingActionButton {
            objectName: "chatNewConversation"
            anchors { right: parent.right; bottom: parent.bottom; margins: 16 }
            iconName: "add_comment"
            toolTip: "新しいメッセージ"
            onClicked: controller.startNewConversation()
        }
    }
}
