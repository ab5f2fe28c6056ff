import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// The user's own page: saving an anonymous account, the game account in use, the way to the
// personal features, the appearance settings. Pulling the list down reloads the account.
Item {
    id: page

    PlayerScreenController { id: controller }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "プレイヤー"
        trailing: [
            IconButton {
                objectName: "signOutAction"
                iconName: "logout"
                iconColor: Theme.data.appBarForeground
                toolTip: "ログアウト"
                onClicked: controller.confirmSignOut()
            }
        ]
    }

    ScreenBackground {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        Flickable {
            id: flick
            objectName: "playerScroll"
            anchors.fill: parent
            contentWidth: width
            contentHeight: column.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.DragOverBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: column
                x: Math.max(16, (flick.width - width) / 2)
                y: 16
                width: Math.min(flick.width - 32, 720)
                spacing: 16

                PlayerScreenSaveCard {
                    objectName: "saveCard"
                    Layout.fillWidth: true
                    visible: controller.showSaveCard
                    controller: controller
                }

                SegmentedButtons {
                    objectName: "accountTypeSelector"
                    Layout.fillWidth: true
                    labels: ["メイン", "サブ"]
                    currentIndex: controller.accountTypeIndex
                    onActivated: function(index) { controller.selectAccountType(index) }
                }

                PlayerScreenAccountCard {
                    objectName: "accountCard"
                    Layout.fillWidth: true
                    controller: controller
                }

                AppCard {
                    Layout.fillWidth: true
                    Layout.preferredHeight: rows.implicitHeight
                    Column {
                        id: rows
                        width: parent.width
                        Repeater {
                            model: controller.rows
                            delegate: PlayerScreenNavigationRow {
                                required property var modelData
                                required property int index
                                objectName: "row" + index
                                width: parent ? parent.width : 0
                                title: modelData.title
                                iconName: modelData.icon
                                enabled: modelData.enabled
                            }
                            onItemAdded: function(index, item) {
                                (item as PlayerScreenNavigationRow).clicked.connect(function() { controller.openRow(index) })
                            }
                        }
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: Theme.colors.outlineVariant
                }

                // On a card, so the chips and labels read on the backdrop in both brightnesses.
                AppCard {
                    Layout.fillWidth: true
                    Layout.preferredHeight: appearance.implicitHeight + 32
                    PlayerScreenAppearance {
                        id: appearance
                        x: 16
                        y: 16
                        width: parent.width - 32
                        controller: controller
                    }
                }
            }
        }

        PullToRefresh {
            flickable: flick
            refreshing: controller.refreshing
            onRefresh: controller.refresh()
        }
    }
}
