import QtQuick
import QtQuick.Controls.Basic
import Zelora

// The cards of one tab, 12 apart and centred at most 720 wide, with the tab's empty state
// inside the list (so a pull works on it too) once the list has loaded.
ListView {
    id: list
    property bool loaded: false
    property string emptyIcon
    property string emptyText
    signal openPlayer(string name)
    signal openChat(string name)
    signal toggleFavorite(real tradeId, bool isFavorite)
    signal closeTrade(real tradeId)

    clip: true
    spacing: 12
    topMargin: 12
    // Room for the floating button under the last card.
    bottomMargin: 88
    boundsBehavior: Flickable.DragOverBounds
    activeFocusOnTab: false
    ScrollBar.vertical: ScrollBar {}

    EmptyState {
        objectName: "tradeEmpty"
        y: 96
        width: list.width
        visible: list.loaded && list.count === 0
        icon: list.emptyIcon
        message: list.emptyText
    }

    delegate: Item {
        id: slot
        required property var entry
        readonly property TradeBoardScreenList view: ListView.view as TradeBoardScreenList
        width: ListView.view.width
        height: card.implicitHeight
        TradeBoardScreenCard {
            id: card
            objectName: "tradeCard"
            x: Math.max(16, (slot.width - width) / 2)
            width: Math.min(slot.width - 32, 720)
            entry: slot.entry
            onOpenPlayer: function(name) { slot.view.openPlayer(name) }
            onOpenChat: function(name) { slot.view.openChat(name) }
            onToggleFavorite: function(tradeId, isFavorite) { slot.view.toggleFavorite(tradeId, isFavorite) }
            onCloseTrade: function(tradeId) { slot.view.closeTrade(tradeId) }
        }
    }
}
