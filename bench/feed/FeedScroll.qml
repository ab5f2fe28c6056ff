import QtQuick
import Zelora

// The album screen over the whole window, on everyone's posts.
Rectangle {
    color: Theme.colors.surface

    PostFeedScreen {
        anchors.fill: parent
    }
}
