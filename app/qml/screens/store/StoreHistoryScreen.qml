import QtQuick
import QtQuick.Layouts
import Zelora

// The coin balance and the coin history: coins received and perks redeemed, page by page.
// Pulling down (or F5) loads from the first page again, the balance first.
Rectangle {
    id: page
    color: Theme.colors.surface

    StoreHistoryScreenController { id: controller }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "履歴"
        showBack: true
    }

    ScreenBackground {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        CoinBalanceBanner {
            id: banner
            x: Math.max(16, (parent.width - width) / 2)
            y: 16
            width: Math.min(parent.width - 32, 720)
            balanceText: controller.balanceText
        }

        Item {
            id: body
            anchors { left: parent.left; right: parent.right; top: banner.bottom; bottom: parent.bottom; topMargin: 4 }

            AppBusyIndicator {
                anchors.centerIn: parent
                width: 40
                height: 40
                running: !controller.loaded
                visible: running
            }

            StoreHistoryList {
                id: list
                objectName: "historyList"
                anchors.fill: parent
                visible: controller.loaded
                model: controller.model
                hasMore: controller.hasMore
                loading: controller.loading
                onEntryClicked: function(index) { controller.openEntry(index) }
                onMoreClicked: controller.loadMore()
            }

            EmptyState {
                objectName: "historyEmpty"
                anchors.fill: parent
                visible: controller.loaded && list.count === 0
                icon: "receipt_long"
                message: "履歴がありません"
            }

            PullToRefresh {
                flickable: list
                refreshing: controller.refreshing
                onRefresh: controller.refresh()
            }
        }
    }

    Timer {
        interval: 0
        running: true
        onTriggered: controller.start()
    }
}
