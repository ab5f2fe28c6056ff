import QtQuick
import Zelora

// A place on a leaderboard: a trophy for the first three (gold, silver, bronze), any other
// place as its number in bold, in `laterColor` above 3 and the primary colour for 0 or below.
// Centred in its box.
Item {
    id: badge
    property int rank: 0
    property real numberSize: 18
    property real trophySize: 24
    // The outline colour reads at 3:1, enough for large text only (20 px bold and up).
    property color laterColor: Theme.colors.outline
    readonly property bool trophy: badge.rank >= 1 && badge.rank <= 3

    implicitWidth: 32
    implicitHeight: 32
    Accessible.role: Accessible.StaticText
    Accessible.name: badge.rank + "位"

    Text {
        objectName: "rankTrophy"
        anchors.centerIn: parent
        visible: badge.trophy
        text: "emoji_events"
        font.family: "Material Icons Outlined"
        font.pixelSize: badge.trophySize
        color: badge.rank === 1 ? "#FFD700" : badge.rank === 2 ? "#C0C0C0" : "#CD7F32"
    }
    Text {
        objectName: "rankNumber"
        anchors.centerIn: parent
        visible: !badge.trophy
        text: badge.rank
        font.family: Theme.data.fontFamily
        font.pixelSize: badge.numberSize
        font.bold: true
        color: badge.rank > 3 ? badge.laterColor : Theme.colors.primary
    }
}
