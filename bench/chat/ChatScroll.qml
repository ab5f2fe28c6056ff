import QtQuick
import Zelora

// The conversation view over the whole window, as the conversation screen shows it.
Rectangle {
    id: page
    property ChatViewModel messages
    property ChatInput input
    color: Theme.colors.surface

    ChatView {
        anchors.fill: parent
        model: page.messages
        input: page.input
        peerUuid: "00000000-0000-4000-8000-000000000001"
        peerName: "Peer_Player"
    }
}
