import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// The point balance and bookings of the selected game account. Pulling down (or F5) loads
// from the first page again; "さらに読み込む" adds the next page.
Rectangle {
    id: page
    color: Theme.colors.surface

    PointsScreenController { id: controller }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "ポイント残高・履歴"
        showBack: true
    }

    ScreenBackground {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        Flickable {
            id: flick
            objectName: "pointsScroll"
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

                SegmentedButtons {
                    objectName: "pointsAccountSelector"
                    Layout.fillWidth: true
                    labels: ["メイン", "サブ"]
                    currentIndex: controller.accountTypeIndex
                    onActivated: function(index) { controller.selectAccountType(index) }
                }

                AppCard {
                    Layout.fillWidth: true
                    implicitHeight: balance.implicitHeight + 40
                    ColumnLayout {
                        id: balance
                        x: 20
                        y: 20
                        width: parent.width - 40
                        spacing: 4
                        Text {
                            text: "現在の残高"
                            color: Theme.colors.onSurfaceVariant
                            font.family: Theme.data.fontFamily
                            font.pixelSize: 14
                        }
                        Text {
                            objectName: "pointsBalance"
                            text: controller.balanceText
                            color: Theme.colors.primary
                            font.family: Theme.data.fontFamily
                            font.pixelSize: 32
                            font.bold: true
                        }
                    }
                }

                Text {
                    text: "履歴"
                    color: Theme.colors.onSurface
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 16
                    font.bold: true
                }

                EmptyState {
                    objectName: "pointsEmpty"
                    Layout.fillWidth: true
                    visible: controller.showEmpty
                    icon: "receipt_long"
                    message: "履歴はまだありません"
                }

                AppCard {
                    Layout.fillWidth: true
                    visible: controller.rows.length > 0
                    implicitHeight: rows.implicitHeight
                    Column {
                        id: rows
                        width: parent.width
                        Repeater {
                            model: controller.rows
                            delegate: PointsScreenRow {
                                required property var modelData
                                required property int index
                                width: parent ? parent.width : 0
                                entry: modelData
                                first: index === 0
                            }
                        }
                    }
                }

                TextButton {
                    objectName: "pointsMore"
                    Layout.alignment: Qt.AlignHCenter
                    visible: controller.hasNext
                    enabled: !controller.loading
                    text: "さらに読み込む"
                    onClicked: controller.loadMore()
                }

                AppBusyIndicator {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 32
                    Layout.preferredHeight: 32
                    running: controller.loading
                    visible: running
                }
            }
        }

        PullToRefresh {
            flickable: flick
            refreshing: controller.loading
            onRefresh: controller.refresh()
        }
    }

    Timer {
        interval: 0
        running: true
        onTriggered: controller.start()
    }
}
