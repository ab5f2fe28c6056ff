import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// Posting a trade request, inside the dialog frame: what the poster pays ("欲しいもの（支払い）"),
// what they sell ("売りたいもの"), each with a quantity, an optional note, and "投稿する". Enter
// in a one-line field or Ctrl+Enter anywhere posts; Escape cancels, except while posting; a
// press outside cancels only while nothing has been typed. The form scrolls when the window is
// too short for it.
Item {
    id: dialog
    // The dialog frame's padding and some air around it.
    readonly property real roomAbove: 24 * 2 + 48
    implicitHeight: Math.min(form.implicitHeight, Math.max(200, (Window.height > 0 ? Window.height : 800) - roomAbove))

    TradeComposerController { id: controller }
    // While the request is being sent the dialog stays: its answer reloads the board.
    readonly property bool holdOpen: controller.sending
    // Something typed: a stray press outside does not throw it away.
    readonly property bool modified: paymentItem.text.length > 0 || goodsItem.text.length > 0
                                     || note.text.length > 0 || paymentQty.text !== "1" || goodsQty.text !== "1"

    // The dialog frame's Enter, when no control took it.
    function acceptDefault() {
        dialog.submit()
    }
    function submit() {
        controller.submit(paymentItem.text, paymentQty.text, goodsItem.text, goodsQty.text, note.text)
    }

    // After the dialog frame has taken the focus for itself on opening.
    Timer {
        interval: 0
        running: true
        onTriggered: paymentItem.forceActiveFocus()
    }

    Flickable {
        id: flick
        objectName: "tradeComposerScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: form.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        // Dragging the form puts the typing away.
        onMovementStarted: flick.forceActiveFocus()
        KeepFocusVisible { flickable: flick }

        ColumnLayout {
            id: form
            width: flick.width
            spacing: 12
            enabled: !controller.sending

            RowLayout {
                spacing: 8
                Text {
                    text: "swap_horiz"
                    font.family: "Material Icons Outlined"
                    font.pixelSize: 26
                    color: Theme.colors.primary
                }
                Text {
                    objectName: "tradeComposerTitle"
                    text: "取引依頼を投稿"
                    color: Theme.colors.onSurface
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 22
                }
            }

            // Payment side: the offer.
            Rectangle {
                objectName: "tradeComposerPayment"
                Layout.fillWidth: true
                implicitHeight: paymentColumn.implicitHeight + 24
                radius: 16
                color: Theme.colors.surfaceContainer
                border.width: 1
                border.color: Theme.colors.outlineVariant
                ColumnLayout {
                    id: paymentColumn
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 8
                    RowLayout {
                        spacing: 6
                        Text {
                            text: "payments"
                            font.family: "Material Icons Outlined"
                            font.pixelSize: 18
                            color: Theme.colors.onSurfaceVariant
                        }
                        Text {
                            text: "欲しいもの（支払い）"
                            color: Theme.colors.onSurface
                            font.family: Theme.data.fontFamily
                            font.pixelSize: 14
                            font.weight: Font.Medium
                        }
                    }
                    RowLayout {
                        spacing: 8
                        AppTextField {
                            id: paymentItem
                            objectName: "tradePaymentItem"
                            Layout.fillWidth: true
                            Layout.minimumWidth: 0
                            placeholderText: "例：diamond"
                            Accessible.name: "欲しいもの（支払い）"
                        }
                        AppTextField {
                            id: paymentQty
                            objectName: "tradePaymentQty"
                            // About a quarter of the row; the name takes the rest.
                            Layout.preferredWidth: Math.max(88, (parent.width - 8) / 4)
                            text: "1"
                            horizontalAlignment: TextInput.AlignHCenter
                            inputMethodHints: Qt.ImhDigitsOnly
                            validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                            leftPadding: 28
                            rightPadding: 12
                            Accessible.name: "支払いの数量"
                            Text {
                                x: 12
                                y: 15
                                text: "×"
                                color: Theme.colors.onSurfaceVariant
                                font.family: Theme.data.fontFamily
                                font.pixelSize: 16
                            }
                        }
                    }
                }
            }

            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "arrow_downward"
                font.family: "Material Icons Outlined"
                font.pixelSize: 24
                color: Theme.colors.primary
            }

            // Goods side: the want, highlighted.
            Rectangle {
                objectName: "tradeComposerGoods"
                Layout.fillWidth: true
                implicitHeight: goodsColumn.implicitHeight + 24
                radius: 16
                color: Theme.colors.primaryContainer
                ColumnLayout {
                    id: goodsColumn
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 8
                    RowLayout {
                        spacing: 6
                        Text {
                            text: "inventory_2"
                            font.family: "Material Icons Outlined"
                            font.pixelSize: 18
                            color: Theme.colors.onPrimaryContainer
                        }
                        Text {
                            text: "売りたいもの"
                            color: Theme.colors.onPrimaryContainer
                            font.family: Theme.data.fontFamily
                            font.pixelSize: 14
                            font.weight: Font.Medium
                        }
                    }
                    RowLayout {
                        spacing: 8
                        AppTextField {
                            id: goodsItem
                            objectName: "tradeGoodsItem"
                            Layout.fillWidth: true
                            Layout.minimumWidth: 0
                            placeholderText: "例：1000pt"
                            Accessible.name: "売りたいもの"
                        }
                        AppTextField {
                            id: goodsQty
                            objectName: "tradeGoodsQty"
                            // About a quarter of the row; the name takes the rest.
                            Layout.preferredWidth: Math.max(88, (parent.width - 8) / 4)
                            text: "1"
                            horizontalAlignment: TextInput.AlignHCenter
                            inputMethodHints: Qt.ImhDigitsOnly
                            validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                            leftPadding: 28
                            rightPadding: 12
                            Accessible.name: "売りたいものの数量"
                            Text {
                                x: 12
                                y: 15
                                text: "×"
                                color: Theme.colors.onSurfaceVariant
                                font.family: Theme.data.fontFamily
                                font.pixelSize: 16
                            }
                        }
                    }
                }
            }

            Text {
                Layout.topMargin: 4
                text: "メモ（任意）"
                color: Theme.colors.onSurface
                font.family: Theme.data.fontFamily
                font.pixelSize: 14
                font.weight: Font.Medium
            }
            AppTextArea {
                id: note
                objectName: "tradeNoteField"
                Layout.fillWidth: true
                placeholderText: "受け渡し場所や条件など"
                accessibleName: "メモ（任意）"
                minLines: 2
                maxLines: 2
                onSubmitted: dialog.submit()
            }

            FilledButton {
                objectName: "tradeSubmit"
                Layout.fillWidth: true
                Layout.topMargin: 4
                text: "投稿する"
                busy: controller.sending
                enabled: !controller.sending
                onClicked: dialog.submit()
            }
        }
    }
}
