import QtQuick
import QtQuick.Controls.Basic
import Zelora

// One conversation, polled every 15 seconds while open. The chat picture lies faintly behind
// the messages. F5 (or Ctrl+R) asks for news at once.
Rectangle {
    id: page
    property string peerUuid
    property string peerName
    // Typing goes to the input as soon as the conversation opens.
    property Item initialFocus: chatView.field.area
    color: Theme.colors.surface

    ChatRoomScreenController {
        id: controller
        peerUuid: page.peerUuid
        peerName: page.peerName
    }
    Component.onCompleted: controller.start()

    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: page.enabled && page.visible
        onActivated: controller.refresh()
    }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: page.peerName
        showBack: true
    }

    Item {
        objectName: "chatBody"
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        Image {
            objectName: "chatBackground"
            anchors.fill: parent
            source: AppPaths.picture("images/chat_3.png")
            fillMode: Image.Stretch
            opacity: Theme.dark ? 0.10 : 0.16
            asynchronous: true
        }

        AppBusyIndicator {
            objectName: "chatLoading"
            anchors.centerIn: parent
            running: controller.loading
            visible: running
        }

        ChatView {
            id: chatView
            objectName: "chatView"
            anchors.fill: parent
            visible: !controller.loading
            model: controller.messages
            input: controller.input
            peerUuid: page.peerUuid
            peerName: page.peerName
            canLoadEarlier: controller.canLoadEarlier
            loadingEarlier: controller.loadingEarlier
            sending: controller.sending
            onSendRequested: function(text) { controller.send(text) }
            onLoadEarlierRequested: controller.loadEarlier()
            onDeleteRequested: function(id) { controller.confirmDelete(id) }
            onPeerClicked: controller.openPeer()
        }
    }
}
