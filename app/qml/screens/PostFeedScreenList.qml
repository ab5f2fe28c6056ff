import QtQuick
import QtQuick.Controls.Basic
import Zelora

// The album's cards, 12 apart. Coming within 200 of the end asks for the next page
// (`moreRequested`) while the backend has more; the footer holds the spinner of that load, or
// "さらに読み込む" when a page could not be had. Cards are made only near the view.
ListView {
    id: list
    property bool hasMore: false
    property bool loading: false
    // The named image cache of the cards' pictures.
    property string imageCache
    signal moreRequested()
    signal likeClicked(real id)
    signal deleteClicked(real id)
    signal authorClicked(string name)
    signal pictureClicked(real id, int index)

    clip: true
    spacing: 12
    topMargin: 12
    boundsBehavior: Flickable.DragOverBounds
    activeFocusOnTab: false
    ScrollBar.vertical: ScrollBar {}

    // Called on scrolling and when the content grows (a page arrived, or it does not fill the
    // view yet); not on a failed load, which would otherwise be retried at once, again and again.
    function loadIfNearEnd() {
        if (!list.hasMore || list.loading || list.count === 0)
            return
        const end = list.originY + list.contentHeight + list.bottomMargin - list.height
        if (list.contentY >= end - 200)
            list.moreRequested()
    }
    onContentYChanged: list.loadIfNearEnd()
    onContentHeightChanged: checkLater.restart()
    onHeightChanged: checkLater.restart()
    // Once the layout has settled.
    Timer {
        id: checkLater
        interval: 0
        onTriggered: list.loadIfNearEnd()
    }

    delegate: PostFeedScreenCard {
        id: card
        width: ListView.view.width
        imageCache: (ListView.view as PostFeedScreenList).imageCache
        onLikeClicked: function(id) { (card.ListView.view as PostFeedScreenList).likeClicked(id) }
        onDeleteClicked: function(id) { (card.ListView.view as PostFeedScreenList).deleteClicked(id) }
        onAuthorClicked: function(name) { (card.ListView.view as PostFeedScreenList).authorClicked(name) }
        onPictureClicked: function(id, index) { (card.ListView.view as PostFeedScreenList).pictureClicked(id, index) }
    }

    // The same height while there is more, loading or not, so a failed load does not move the
    // end and set off another.
    footer: Item {
        id: footer
        readonly property PostFeedScreenList view: ListView.view as PostFeedScreenList
        width: ListView.view.width
        height: footer.view && footer.view.hasMore && footer.view.count > 0 ? 64 : 0
        visible: height > 0
        TextButton {
            objectName: "postMore"
            anchors.centerIn: parent
            visible: footer.view !== null && !footer.view.loading
            text: "さらに読み込む"
            onClicked: footer.view.moreRequested()
        }
        AppBusyIndicator {
            objectName: "postMoreLoading"
            anchors.centerIn: parent
            width: 32
            height: 32
            running: footer.view !== null && footer.view.loading
            visible: running
        }
    }
}
