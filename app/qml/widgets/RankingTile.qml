import QtQuick
import QtQuick.Layouts
import Zelora

// A leaderboard row: the place in a 32-wide box (places after the third in the
// on-surface-variant colour), the player's head (28; a tap, Enter or Space on it opens the
// player's pop-up), the name cut with an ellipsis, and the value in bold at the end. A highlighted row (the user's own game account) lies on the primary container
// colour at 40 %. A right-click anywhere on the row opens the pop-up too.
Item {
    id: tile
    property int rank: 0
    property string name
    property string valueText
    property string uuid
    property bool highlighted: false
    signal openPlayer()

    implicitHeight: 52

    Rectangle {
        objectName: "rankingHighlight"
        anchors.fill: parent
        visible: tile.highlighted
        color: Theme.colors.primaryContainer
        opacity: 0.4
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 16
        spacing: 12
        RankBadge {
            objectName: "rankBadge"
            rank: tile.rank
            // 18 px is not large text: the outline colour would read below 4.5:1.
            laterColor: Theme.colors.onSurfaceVariant
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
        }
        PlayerHead {
            objectName: "rankingHead"
            uuid: tile.uuid
            size: 28
            tappable: tile.name.length > 0
            Accessible.role: Accessible.Button
            Accessible.name: tile.name
            onTapped: tile.openPlayer()
        }
        Text {
            objectName: "rankingName"
            Layout.fillWidth: true
            text: tile.name
            color: Theme.colors.onSurface
            font.family: Theme.data.fontFamily
            font.pixelSize: 15
            elide: Text.ElideRight
        }
        Text {
            objectName: "rankingValue"
            text: tile.valueText
            color: Theme.colors.primary
            font.family: Theme.data.fontFamily
            font.pixelSize: 15
            font.bold: true
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        enabled: tile.name.length > 0
        onTapped: tile.openPlayer()
    }
}
