import QtQuick
import QtQuick.Layouts
import Zelora

// A guild summary that opens the guild: rank badge, icon, name, description, member count,
// score and, with sub-scores, the compact bars. The whole card is one button.
AppCard {
    id: card
    property string name
    property string detail
    property string iconUrl
    property string memberCountText
    property string scoreText
    // 0: no badge.
    property int rank: 0
    property bool hasRank: false
    property var scoreRows: []
    signal clicked()

    radius: 16
    implicitHeight: content.implicitHeight + 24

    ColumnLayout {
        id: content
        x: 12
        y: 12
        width: card.width - 24
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            RankBadge {
                objectName: "rankBadge"
                visible: card.hasRank
                rank: card.rank
                numberSize: 20
                trophySize: 28
                Layout.preferredWidth: 36
                Layout.preferredHeight: 36
                Layout.rightMargin: -4
            }
            GuildIcon {
                size: 48
                radius: 12
                source: card.iconUrl
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "guildCardName"
                    Layout.fillWidth: true
                    text: card.name
                    color: Theme.colors.onSurface
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 16
                    font.bold: true
                    elide: Text.ElideRight
                }
                Text {
                    Layout.fillWidth: true
                    visible: card.detail.length > 0
                    text: card.detail
                    color: Theme.colors.onSurfaceVariant
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 12
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                Text {
                    visible: card.memberCountText.length > 0
                    text: card.memberCountText
                    color: Theme.colors.onSurfaceVariant
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 12
                }
            }
            Text {
                visible: card.scoreText.length > 0
                text: card.scoreText
                color: Theme.colors.primary
                font.family: Theme.data.fontFamily
                font.pixelSize: 18
                font.bold: true
            }
        }
        GuildScoreBars {
            Layout.fillWidth: true
            visible: card.scoreRows.length > 0
            compact: true
            rows: card.scoreRows
        }
    }

    ClickableArea {
        objectName: "guildCardButton"
        radius: card.radius
        text: card.name
        onClicked: card.clicked()
    }
}
