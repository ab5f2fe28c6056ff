import QtQuick
import QtQuick.Controls.Basic
import Zelora

// The photo album: everyone's posts, the user's own (`mine`) or one player's (`mcName`), as
// cards on the screen background. The next page loads as the list comes within 200 of its
// end; pulling down (or F5, Ctrl+R) loads from the first page. The edit button writes a post.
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

    // The list near its end (or not filling the window yet): the next page.
    function loadIfNearEnd() {
        if (!controller.hasNext || controller.loading || list.count === 0)
            return
        const end = list.originY + list.contentHeight + list.bottomMargin - list.height
        if (list.contentY >= end - 200)
            controller.loadMore()
    }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: controller.title
        showBack: true
    }

    ScreenBackground {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        ListView {
            id: list
            objectName: "postList"
            anchors.fill: parent
            model: controller.model
            clip: true
            spacing: 12
            topMargin: 12
            bottomMargin: controller.canCompose ? 88 : 16
            boundsBehavior: Flickable.DragOverBounds
            activeFocusOnTab: false
            ScrollBar.vertical: ScrollBar {}
            onContentYChanged: page.loadIfNearEnd()
            onContentHeightChanged: Qt.callLater(page.loadIfNearEnd)
            onHeightChanged: Qt.callLater(page.loadIfNearEnd)

            // Inside the list, so that pulling it down works on the empty state too.
            EmptyState {
                objectName: "postEmpty"
                y: 120
                width: list.width
                visible: !controller.showsList
                icon: "photo_library"
                message: controller.emptyText
            }

            delegate: PostFeedScreenCard {
                width: ListView.view.width
                imageCache: controller.imageCache
                onLikeClicked: function(id) { controller.toggleLike(id) }
                onDeleteClicked: function(id) { controller.deletePost(id) }
                onAuthorClicked: function(name) { controller.openPlayer(name) }
                onPictureClicked: function(id, index) { controller.openPicture(id, index) }
            }

            footer: Item {
                width: ListView.view.width
                height: footerSpinner.running ? 64 : 0
                AppBusyIndicator {
                    id: footerSpinner
                    objectName: "postMoreLoading"
                    anchors.centerIn: parent
                    width: 32
                    height: 32
                    running: controller.loading && !controller.refreshing
                    visible: running
                }
            }
        }

        Connections {
            target: controller
            function onChanged() { Qt.callLater(page.loadIfNearEnd) }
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
            toolTip: "投稿する"
            onClicked: controller.openComposer()
        }
    }
}
