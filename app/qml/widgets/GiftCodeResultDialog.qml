import QtQuick
import QtQuick.Layouts
import Zelora

// What a redeemed gift code gave, in the dialog frame; "閉じる" (or Enter) closes it.
ColumnLayout {
    id: dialog
    property string itemLabel
    property string description
    property bool granted: false
    spacing: 12

    function acceptDefault() { Dialogs.answerCurrent(true) }

    AppText {
        Layout.fillWidth: true
        plainText: "ギフトを受け取りました"
        font.pixelSize: 22
    }
    Text {
        Layout.alignment: Qt.AlignHCenter
        text: "redeem"
        font.family: "Material Icons Outlined"
        font.pixelSize: 64
        color: Theme.colors.primary
    }
    AppText {
        objectName: "giftResultItem"
        Layout.fillWidth: true
        plainText: dialog.itemLabel
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 20
        font.bold: true
    }
    AppText {
        Layout.fillWidth: true
        visible: dialog.description.length > 0
        plainText: dialog.description
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 14
    }
    AppText {
        objectName: "giftResultDelivery"
        Layout.fillWidth: true
        plainText: dialog.granted ? "マイクラサーバーのメインアカウントへ付与しました"
                                  : "サーバーへの受け渡しに失敗しました。アイテムは後ほど自動で付与されます"
        horizontalAlignment: Text.AlignHCenter
        color: Theme.colors.onSurfaceVariant
        font.pixelSize: 12
    }
    RowLayout {
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        TextButton {
            objectName: "giftResultClose"
            text: "閉じる"
            onClicked: Dialogs.answerCurrent(true)
        }
    }
}
