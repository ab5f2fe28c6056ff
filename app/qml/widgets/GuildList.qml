import QtQuick
import QtQuick.Controls.Basic
import Zelora

// A scrolling list of guild cards, centred at most 720 wide; a card reports its guild's id.
// Model entries: {id, name, detail, iconUrl, memberCountText, scoreText, rank, hasRank, scoreRows}.
ListView {
    id: list
    signal guildClicked(real id)

    clip: true
    spacing: 8
    topMargin: 8
    bottomMargin: 16
    ScrollBar.vertical: ScrollBar {}

    delegate: Item {
        id: slot
        required property var modelData
        width: ListView.view.width
        height: card.implicitHeight
        GuildCard {
            id: card
            x: Math.max(16, (slot.width - width) / 2)
            width: Math.min(slot.width - 32, 720)
            name: slot.modelData.name ?? ""
            detail: slot.modelData.detail ?? ""
            iconUrl: slot.modelData.iconUrl ?? ""
            memberCountText: slot.modelData.memberCountText ?? ""
            scoreText: slot.modelData.scoreText ?? ""
            rank: slot.modelData.rank ?? 0
            hasRank: slot.modelData.hasRank === true
            scoreRows: slot.modelData.scoreRows ?? []
            onClicked: (slot.ListView.view as GuildList).guildClicked(slot.modelData.id)
        }
    }
}
