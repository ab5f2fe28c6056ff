import QtQuick
import QtQuick.Controls.Basic
import Zelora

// The photo album: everyone's posts, the user's own (`mine`) or one player's (`mcName`), as
// cards on the screen background; the next page loads as the list comes within 200 of its end.
// Pulling down (or F5, Ctrl+R) loads from the first page. The edit button writes a post.
Item {
    id: page
    property bool mine: false
    property string mcName

    PostFeedScreenController {
        id: controller
        mine: page.mine
        mcName: page.mcName
    }
    Component.onCompleted: controller.start()

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: controller.title
        showBack: true
    }

    ScreenBackground {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        PostFeedScreenList {
            id: list
            objectName: "postList"
            anchors.fill: parent
            model: controller.model
            bottomMargin: controller.canCompose ? 88 : 16
            hasMore: controller.hasNext
            loading: controller.loading
            imageCache: controller.imageCache
            onMoreRequested: controller.loadMore()
            onLikeClicked: function(id) { controller.toggleLike(id) }
            onDeleteClicked: function(id) { controller.deletePost(id) }
            onAuthorClicked: function(name) { controller.openPlayer(name) }
            onPictureClicked: function(id, index) { controller.openPicture(id, index) }
        }

        // Over the list, which still takes the drags through it: pulling down works here too.
        EmptyState {
            objectName: "postEmpty"
            anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: 120 }
            visible: !controller.showsList
            icon: "photo_library"
            message: controller.emptyText
        }

        AppBusyIndicator {
            objectName: "postFirstLoading"
            anchors.centerIn: parent
            running: controller.loading && list.count === 0
            visible: running
        }

        PullToRefresh {
            flickable: list
            refreshing: controller.refreshing && list.count > 0
            onRefresh: controller.refresh()
        }

        FloatingActionButton {
            objectName: "postCompose"
            visible: controller.canCompose
            anchors { right: parent.right; bottom: parent.bottom; margins: 16 }
            iconName: "edit"
            toolTip: "新しい投稿"
            onClicked: controller.openComposer()
        }
    }
}
