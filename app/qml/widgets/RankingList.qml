import QtQuick
import QtQuick.Controls.Basic
import Zelora

// A scrolling leaderboard of players, centred at most 720 wide; a row asks for the pop-up of
// its player. Model entries: {rank, mcName, mcUuid, valueText, highlighted}.
ListView {
    id: list
    signal playerClicked(string mcName)

    clip: true
    topMargin: 8
    bottomMargin: 16
    boundsBehavior: Flickable.DragOverBounds
    ScrollBar.vertical: ScrollBar {}

    delegate: Item {
        id: slot
        required property var modelData
        width: ListView.view.width
        height: tile.implicitHeight
        RankingTile {
            id: tile
            x: Math.max(16, (slot.width - width) / 2)
            width: Math.min(slot.width - 32, 720)
            rank: slot.modelData.rank ?? 0
            name: slot.modelData.mcName ?? ""
            uuid: slot.modelData.mcUuid ?? ""
            valueText: slot.modelData.valueText ?? ""
            highlighted: slot.modelData.highlighted === true
            onOpenPlayer: (slot.ListView.view as RankingList).playerClicked(slot.modelData.mcName)
        }
    }
}
