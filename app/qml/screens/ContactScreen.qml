import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// How to contact the staff: through a ticket on the community's Discord server.
Rectangle {
    id: page
    color: Theme.colors.surface

    ContactScreenController { id: controller }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "お問い合わせ"
        showBack: true
    }

    Flickable {
        id: flick
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: Math.max(24, (flick.width - width) / 2)
            y: 24
            width: Math.min(flick.width - 48, 720)
            spacing: 16

            AppText {
                Layout.fillWidth: true
                plainText: "窃盗・荒らしの被害報告、サーバーに接続できない等のお問い合わせは、Discordサーバーでのみ受け付けています。お手数ですが以下の手順でお問い合わせください。"
                wrapMode: Text.Wrap
                color: Theme.colors.onSurface
                font.family: Theme.data.fontFamily
                font.pixelSize: 15
                lineHeight: 1.3
            }

            Text {
                Layout.topMargin: 8
                text: "お問い合わせの流れ"
                color: Theme.colors.onSurface
                font.family: Theme.data.fontFamily
                font.pixelSize: 18
                font.bold: true
            }

            Repeater {
                model: ["Discordサーバーに参加する", "「お問い合わせ」でチケットを作成する", "チケットにお問い合わせ内容を記入する"]
                delegate: RowLayout {
                    id: stepRow
                    required property string modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: 12
                    Rectangle {
                        Layout.preferredWidth: 24
                        Layout.preferredHeight: 24
                        radius: 12
                        color: Theme.colors.primary
                        Text {
                            anchors.centerIn: parent
                            text: stepRow.index + 1
                            color: Theme.colors.onPrimary
                            font.family: Theme.data.fontFamily
                            font.pixelSize: 12
                            font.bold: true
                        }
                    }
                    AppText {
                        Layout.fillWidth: true
                        plainText: stepRow.modelData
                        wrapMode: Text.Wrap
                        color: Theme.colors.onSurface
                        font.family: Theme.data.fontFamily
                        font.pixelSize: 15
                    }
                }
            }

            AppText {
                Layout.fillWidth: true
                plainText: "※ チケットは運営チームが確認次第、対応いたします。対応までお待ちください。"
                wrapMode: Text.Wrap
                color: Theme.colors.onSurfaceVariant
                font.family: Theme.data.fontFamily
                font.pixelSize: 12
            }

            FilledButton {
                objectName: "discordButton"
                Layout.fillWidth: true
                Layout.topMargin: 8
                iconName: "forum"
                text: "Discordサーバーに参加"
                onClicked: controller.openDiscord()
            }
        }
    }
}
