import QtQuick
import QtQuick.Layouts
import Zelora

// The start page without a guild: the invitation and the four ways on.
ColumnLayout {
    id: start
    required property GuildScreenController controller
    spacing: 12

    Text {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 16
        text: "groups"
        font.family: "Material Icons Outlined"
        font.pixelSize: 96
        color: Theme.colors.outlineVariant
    }
    AppText {
        Layout.fillWidth: true
        Layout.bottomMargin: 8
        plainText: "ギルドに参加しよう"
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 20
        font.bold: true
    }
    GuildStartCard {
        objectName: "startSearch"
        Layout.fillWidth: true
        iconName: "search"
        title: "ギルドを探す"
        subtitle: "公開ギルドを検索・閲覧"
        onClicked: start.controller.openSearch()
    }
    GuildStartCard {
        objectName: "startJoin"
        Layout.fillWidth: true
        iconName: "key"
        title: "招待コードで参加"
        subtitle: "公開・プライベートとも参加は招待コードのみ"
        onClicked: start.controller.joinByCode()
    }
    GuildStartCard {
        objectName: "startFound"
        Layout.fillWidth: true
        iconName: "add_business"
        title: "ギルドを設立"
        subtitle: "設立直後はプライベート（最大10人・ランキング非掲載）"
        onClicked: start.controller.found()
    }
    GuildStartCard {
        objectName: "startLookup"
        Layout.fillWidth: true
        iconName: "person_search"
        title: "プレイヤー検索"
        subtitle: "プレイヤー名・所属ギルド・ポイント・登録日などを調べる"
        onClicked: start.controller.lookUp()
    }
}
