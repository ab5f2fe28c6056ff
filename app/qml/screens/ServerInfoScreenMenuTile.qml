import QtQuick
import Zelora

// One menu tile: a square card with its symbol over its label. Screens not built yet are
// dimmed and do not react.
AppCard {
    id: card
    // {label, icon, enabled}
    property var tile: ({})
    signal clicked()

    height: width
    opacity: card.tile.enabled ? 1 : 0.38

    Column {
        anchors.centerIn: parent
        width: parent.width - 8
        spacing: 6
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: card.tile.icon || ""
            font.family: "Material Icons Outlined"
            font.pixelSize: 32
            color: Theme.colors.primary
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: card.tile.label || ""
            color: Theme.colors.onSurface
            font.family: Theme.data.fontFamily
            font.pixelSize: 12
            elide: Text.ElideRight
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: card.tile.enabled === true
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.clicked()
        Rectangle {
            anchors.fill: parent
            radius: card.radius
            color: Theme.colors.onSurface
            opacity: area.pressed ? 0.12 : area.containsMouse ? 0.08 : 0
        }
    }
}
