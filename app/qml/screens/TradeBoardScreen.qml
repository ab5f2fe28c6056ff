import QtQuick
import QtQuick.Layouts
import Zelora

// The trade board: everyone's open requests with a favourites tab, or (`mine`, `mcName`) the
// requests of one author, every status and no tabs. The filters search on Enter or the search
// button; pulling a list down, F5 or Ctrl+R loads the tab on view again.
Rectangle {
    id: page
    property bool mine: false
    property string mcName
    property Item initialFocus: paymentField
    color: Theme.colors.surface

    TradeBoardScreenController {
        id: controller
        mine: page.mine
        mcName: page.mcName
    }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: controller.title
        showBack: true
    }

    AppTabBar {
        id: tabs
        objectName: "tradeTabs"
        anchors { left: parent.left; right: parent.right; top: bar.bottom }
        visible: controller.showsTabs
        labels: ["掲示板", "お気に入り"]
        currentIndex: controller.currentTab
        onCurrentIndexChanged: controller.currentTab = currentIndex
    }

    ScreenBackground {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom
                  top: controller.showsTabs ? tabs.bottom : bar.bottom }

        Item {
            id: boardTab
            objectName: "tradeBoardTab"
            anchors.fill: parent
            visible: !controller.showsTabs || controller.currentTab === 0

            RowLayout {
                id: filters
                objectName: "tradeFilters"
                x: Math.max(16, (parent.width - width) / 2)
                y: 12
                width: Math.min(parent.width - 32, 720)
                spacing: 8

                AppTextField {
                    id: paymentField
                    objectName: "tradePaymentFilter"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    placeholderText: "支払い"
                    Accessible.name: "支払い"
                    leftPadding: 44
                    inputMethodHints: Qt.ImhNoPredictiveText
                    onTextChanged: controller.paymentFilter = text
                    onAccepted: controller.search()
                    Text {
                        x: 12
                        y: 14
                        text: "payments"
                        font.family: "Material Icons Outlined"
                        font.pixelSize: 22
                        color: Theme.colors.onSurfaceVariant
                    }
                }
                AppTextField {
                    id: goodsField
                    objectName: "tradeGoodsFilter"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    placeholderText: "商品"
                    Accessible.name: "商品"
                    leftPadding: 44
                    inputMethodHints: Qt.ImhNoPredictiveText
                    onTextChanged: controller.goodsFilter = text
                    onAccepted: controller.search()
                    Text {
                        x: 12
                        y: 14
                        text: "inventory_2"
                        font.family: "Material Icons Outlined"
                        font.pixelSize: 22
                        color: Theme.colors.onSurfaceVariant
                    }
                }
                Rectangle {
                    Layout.preferredWidth: 52
                    Layout.preferredHeight: 52
                    Layout.alignment: Qt.AlignTop
                    radius: Theme.data.fieldRadius
                    color: Theme.colors.primary
                    Text {
                        anchors.centerIn: parent
                        text: "search"
                        font.family: "Material Icons Outlined"
                        font.pixelSize: 24
                        color: Theme.colors.onPrimary
                    }
                    ClickableArea {
                        objectName: "tradeSearchButton"
                        radius: parent.radius
                        layerColor: Theme.colors.onPrimary
                        toolTip: "検索"
                        onClicked: controller.search()
                    }
                }
            }

            TradeBoardScreenList {
                id: boardList
                objectName: "tradeBoardList"
                anchors { left: parent.left; right: parent.right; top: filters.bottom; bottom: parent.bottom }
                model: controller.boardModel
                loaded: controller.boardLoaded
                emptyIcon: "swap_horiz"
                emptyText: controller.boardEmptyText
                // Dragging the list puts the filters' typing away.
                onMovementStarted: if (paymentField.activeFocus || goodsField.activeFocus) boardList.forceActiveFocus()
                onOpenPlayer: function(name) { controller.openPlayer(name) }
                onOpenChat: function(name) { controller.openChat(name) }
                onToggleFavorite: function(tradeId, isFavorite) { controller.toggleFavorite(tradeId, isFavorite) }
                onCloseTrade: function(tradeId) { controller.closeTrade(tradeId) }
            }
            AppBusyIndicator {
                objectName: "tradeBoardLoading"
                anchors.centerIn: boardList
                running: !controller.boardLoaded
                visible: running
            }
            PullToRefresh {
                flickable: boardList
                onRefresh: controller.search()
            }
        }

        Item {
            id: favoritesTab
            objectName: "tradeFavoritesTab"
            anchors.fill: parent
            visible: controller.showsTabs && controller.currentTab === 1

            TradeBoardScreenList {
                id: favoritesList
                objectName: "tradeFavoritesList"
                anchors.fill: parent
                model: controller.favoritesModel
                loaded: controller.favoritesLoaded
                emptyIcon: "star_border"
                emptyText: controller.favoritesEmptyText
                onOpenPlayer: function(name) { controller.openPlayer(name) }
                onOpenChat: function(name) { controller.openChat(name) }
                onToggleFavorite: function(tradeId, isFavorite) { controller.toggleFavorite(tradeId, isFavorite) }
            }
            AppBusyIndicator {
                objectName: "tradeFavoritesLoading"
                anchors.centerIn: parent
                running: favoritesTab.visible && !controller.favoritesLoaded
                visible: running
            }
            PullToRefresh {
                flickable: favoritesList
                onRefresh: controller.loadFavorites()
            }
        }

        FloatingActionButton {
            objectName: "tradeCompose"
            anchors { right: parent.right; bottom: parent.bottom; margins: 16 }
            visible: controller.canCompose
            iconName: "add"
            label: "依頼を投稿"
            onClicked: controller.openComposer()
        }
    }

    // The first search once the screen is on view.
    Timer {
        interval: 0
        running: true
        onTriggered: controller.start()
    }
}
