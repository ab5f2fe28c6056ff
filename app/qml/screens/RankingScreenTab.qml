import QtQuick
import Zelora

// One leaderboard tab: a spinner until its first load has ended, then its list, or its empty
// text over the (still pullable) empty list. Pulling the list down, or F5 while the tab is on
// view, loads this tab again.
Item {
    id: pane
    required property RankingTab tab
    signal openGuild(real id)
    signal openPlayer(string mcName)

    readonly property Flickable list: pane.tab.guilds ? guildList : playerList

    AppBusyIndicator {
        objectName: "rankingLoading"
        anchors.centerIn: parent
        running: !pane.tab.loaded
        visible: running
    }

    EmptyState {
        objectName: "rankingEmpty"
        anchors.fill: parent
        visible: pane.tab.showEmpty
        icon: pane.tab.emptyIcon
        message: pane.tab.emptyText
    }

    GuildList {
        id: guildList
        objectName: "rankingGuildList"
        anchors.fill: parent
        visible: pane.tab.guilds && pane.tab.loaded
        boundsBehavior: Flickable.DragOverBounds
        model: pane.tab.guilds ? pane.tab.rows : []
        onGuildClicked: function(id) { pane.openGuild(id) }
    }

    RankingList {
        id: playerList
        objectName: "rankingPlayerList"
        anchors.fill: parent
        visible: !pane.tab.guilds && pane.tab.loaded
        model: pane.tab.guilds ? [] : pane.tab.rows
        onPlayerClicked: function(mcName) { pane.openPlayer(mcName) }
    }

    PullToRefresh {
        flickable: pane.list
        visible: pane.tab.loaded
        refreshing: pane.tab.loading
        onRefresh: pane.tab.refresh()
    }
}
