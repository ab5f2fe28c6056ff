import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// Redeeming a gift code and the redemption history. Pulling down (or F5) loads the history
// again.
Rectangle {
    id: page
    color: Theme.colors.surface
    property Item initialFocus: field

    GiftCodeScreenController { id: controller }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "ギフトコード"
        showBack: true
    }

    ScreenBackground {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        AppBusyIndicator {
            anchors.centerIn: parent
            running: controller.firstLoad
            visible: running
        }

        Flickable {
            id: flick
            objectName: "giftScroll"
            anchors.fill: parent
            visible: !controller.firstLoad
            contentWidth: width
            contentHeight: Math.max(height + 1, column.implicitHeight + 32)
            clip: true
            boundsBehavior: Flickable.DragOverBounds
            ScrollBar.vertical: ScrollBar {}
            onMovementStarted: if (field.activeFocus) flick.forceActiveFocus()

            ColumnLayout {
                id: column
                x: Math.max(16, (flick.width - width) / 2)
                y: 16
                width: Math.min(flick.width - 32, 640)
                spacing: 16

                AppCard {
                    Layout.fillWidth: true
                    implicitHeight: input.implicitHeight + 32
                    ColumnLayout {
                        id: input
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 12
                        AppText {
                            Layout.fillWidth: true
                            plainText: "イベントやキャンペーンで配布されたギフトコードを入力すると、アイテムを受け取れます。"
                            color: Theme.colors.onSurfaceVariant
                            font.pixelSize: 13
                        }
                        AppTextField {
                            id: field
                            objectName: "giftCodeField"
                            Layout.fillWidth: true
                            placeholderText: "ギフトコード"
                            Accessible.name: "ギフトコード"
                            leftPadding: 48
                            showCounter: true
                            counterLimit: controller.codeLimit
                            inputMethodHints: Qt.ImhPreferUppercase | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                            text: controller.code
                            // Blanks go at once, typed or pasted; the cursor stays where it was.
                            onTextEdited: {
                                const cursor = field.cursorPosition
                                const before = field.text.length
                                controller.code = field.text
                                field.cursorPosition = Math.max(0, Math.min(field.text.length, cursor - (before - field.text.length)))
                            }
                            onAccepted: controller.redeem()
                            Text {
                                x: 14
                                y: 14
                                text: "confirmation_number"
                                font.family: "Material Icons Outlined"
                                font.pixelSize: 24
                                color: Theme.colors.onSurfaceVariant
                            }
                        }
                        FilledButton {
                            objectName: "giftRedeem"
                            Layout.fillWidth: true
                            iconName: "redeem"
                            text: "引き換える"
                            busy: controller.redeeming
                            enabled: !controller.redeeming
                            onClicked: controller.redeem()
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            Text {
                                Layout.alignment: Qt.AlignTop
                                text: "info"
                                font.family: "Material Icons Outlined"
                                font.pixelSize: 18
                                color: Theme.colors.onSurfaceVariant
                            }
                            AppText {
                                Layout.fillWidth: true
                                plainText: "アイテムはメインアカウントに連携したマイクラアカウントへ付与されます。同じコードは1アカウントにつき1回だけ引き換えられます。"
                                color: Theme.colors.onSurfaceVariant
                                font.pixelSize: 12
                            }
                        }
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: Theme.colors.outlineVariant
                }

                Text {
                    text: "引き換え履歴"
                    color: Theme.colors.onSurface
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 16
                    font.bold: true
                }
                Text {
                    objectName: "giftHistoryEmpty"
                    visible: controller.history.length === 0
                    text: "まだ履歴がありません"
                    color: Theme.colors.onSurfaceVariant
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 14
                }
                AppCard {
                    Layout.fillWidth: true
                    visible: controller.history.length > 0
                    implicitHeight: rows.implicitHeight
                    Column {
                        id: rows
                        width: parent.width
                        Repeater {
                            model: controller.history
                            delegate: GiftCodeScreenRow {
                                required property var modelData
                                width: parent ? parent.width : 0
                                entry: modelData
                            }
                        }
                    }
                }
            }
        }

        PullToRefresh {
            flickable: flick
            refreshing: controller.refreshing && !controller.firstLoad
            onRefresh: controller.refresh()
        }
    }

    Timer {
        interval: 0
        running: true
        onTriggered: controller.start()
    }
}
