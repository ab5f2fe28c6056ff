import QtQuick
import QtQuick.Controls.Basic
import Zelora

// The coin history's cards, 12 apart and centred at most 720 wide, with the footer that loads
// the next page while the backend has more.
ListView {
    id: list
    property bool hasMore: false
    property bool loading: false
    signal entryClicked(int index)
    signal moreClicked()

    clip: true
    spacing: 12
    topMargin: 12
    bottomMargin: 16
    boundsBehavior: Flickable.DragOverBounds
    ScrollBar.vertical: ScrollBar {}

    delegate: Item {
        id: slot
        required property var entry
        required property int index
        width: ListView.view.width
        height: card.implicitHeight
        StoreHistoryCard {
            id: card
            x: Math.max(16, (slot.width - width) / 2)
            width: Math.min(slot.width - 32, 720)
            entry: slot.entry
            onClicked: (slot.ListView.view as StoreHistoryList).entryClicked(slot.index)
        }
    }

    footer: Item {
        id: footer
        readonly property StoreHistoryList view: ListView.view as StoreHistoryList
        width: ListView.view.width
        height: footer.view && footer.view.hasMore ? 64 : 0
        visible: footer.view && footer.view.hasMore
        TextButton {
            objectName: "historyMore"
            anchors.centerIn: parent
            visible: footer.view && !footer.view.loading
            text: "さらに読み込む"
            onClicked: footer.view.moreClicked()
        }
        AppBusyIndicator {
            anchors.centerIn: parent
            width: 32
            height: 32
            running: footer.view !== null && footer.view.loading
            visible: running
        }
    }
}
