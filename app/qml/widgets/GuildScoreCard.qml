import QtQuick
import QtQuick.Layouts
import Zelora

// The guild score: the heading with the overall score, then the five bars.
AppCard {
    id: card
    property string totalText
    property var rows: []
    implicitHeight: content.implicitHeight + 32

    ColumnLayout {
        id: content
        x: 16
        y: 16
        width: card.width - 32
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: "ギルドスコア"
                color: Theme.colors.onSurface
                font.family: Theme.data.fontFamily
                font.pixelSize: 16
                font.bold: true
            }
            Text {
                objectName: "scoreTotal"
                text: card.totalText
                color: Theme.colors.primary
                font.family: Theme.data.fontFamily
                font.pixelSize: 24
                font.bold: true
            }
        }
        GuildScoreBars {
            Layout.fillWidth: true
            rows: card.rows
        }
    }
}
