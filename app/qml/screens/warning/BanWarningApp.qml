import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// The ban notice: a fixed dark page with the way to contact the community.
Rectangle {
    id: page
    color: "#212121"

    BanWarningAppController { id: controller }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, 560)
        spacing: 0

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "block"
            font.family: "Material Icons Outlined"
            font.pixelSize: 96
            color: "#ef5350"
        }
        Item { Layout.preferredHeight: 24 }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "アカウント利用停止中"
            color: "white"
            font.family: Theme.data.fontFamily
            font.pointSize: 24
            font.bold: true
        }
        Item { Layout.preferredHeight: 16 }
        AppText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            plainText: "このアカウントは利用停止されています。\n心当たりがない場合や異議申し立ては、公式Discordサーバーまでご連絡ください。"
            color: Qt.rgba(1, 1, 1, 0.7)
            font.family: Theme.data.fontFamily
            font.pixelSize: 15
            lineHeight: 1.3
        }
        Item { Layout.preferredHeight: 32 }
        Button {
            id: contact
            Layout.alignment: Qt.AlignHCenter
            leftPadding: 24
            rightPadding: 24
            topPadding: 12
            bottomPadding: 12
            onClicked: controller.contactDiscord()
            contentItem: Row {
                spacing: 8
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "forum"
                    font.family: "Material Icons Outlined"
                    font.pixelSize: 20
                    color: Theme.colors.onPrimary
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Discordへ問い合わせ"
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 15
                    color: Theme.colors.onPrimary
                }
            }
            background: Rectangle {
                radius: 24
                color: Theme.colors.primary
                Rectangle {
                    anchors.fill: parent
                    radius: parent.radius
                    color: Theme.colors.onPrimary
                    opacity: contact.down ? 0.12 : contact.hovered ? 0.08 : 0
                }
            }
        }
    }
}
