import QtQuick
import QtQuick.Layouts
import Zelora

// The four leaderboards as tabs (guilds, points, text chat, voice chat). A tab loads when it
// is first shown and keeps its list; Ctrl+Tab and Ctrl+Shift+Tab move between the tabs.
Rectangle {
    id: page
    color: Theme.colors.surface

    RankingScreenController { id: controller }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "ランキング"
        showBack: true
    }

    AppTabBar {
        id: tabs
        objectName: "rankingTabs"
        anchors { left: parent.left; right: parent.right; top: bar.bottom }
        labels: controller.tabLabels
        currentIndex: controller.currentTab
        onCurrentIndexChanged: controller.currentTab = currentIndex
    }

    ScreenBackground {
        anchors { left: parent.left; right: parent.right; top: tabs.bottom; bottom: parent.bottom }

        StackLayout {
            anchors.fill: parent
            currentIndex: controller.currentTab

            RankingScreenTab {
                objectName: "rankingTab0"
                tab: controller.guildTab
                onOpenGuild: function(id) { controller.openGuild(id) }
            }
            RankingScreenTab {
                objectName: "rankingTab1"
                tab: controller.pointTab
                onOpenPlayer: function(mcName) { controller.openPlayer(mcName) }
            }
            RankingScreenTab {
                objectName: "rankingTab2"
                tab: controller.textChatTab
                onOpenPlayer: function(mcName) { controller.openPlayer(mcName) }
            }
            RankingScreenTab {
                objectName: "rankingTab3"
                tab: controller.voiceChatTab
                onOpenPlayer: function(mcName) { controller.openPlayer(mcName) }
            }
        }
    }

    Shortcut {
        sequences: ["Ctrl+Tab"]
        enabled: page.enabled
        onActivated: controller.nextTab()
    }
    Shortcut {
        sequences: ["Ctrl+Shift+Tab", "Ctrl+Shift+Backtab"]
        enabled: page.enabled
        onActivated: controller.previousTab()
    }

    Timer {
        interval: 0
        running: true
        onTriggered: controller.start()
    }
}
