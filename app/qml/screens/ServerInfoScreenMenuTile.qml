import QtQuick
import Zelora

// One menu tile: a square card with its symbol over its label, a button for the pointer and
// the keyboard. Screens not built yet are dimmed, marked "準備中" and do not react.
AppCard {
    id: card
    // {label, icon, enabled}
    property var tile: ({})
    signal clicked()

    height: width

    Column {
        anchors.centerIn: parent
        opacity: card.tile.enabled ? 1 : 0.38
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
    ComingSoonBadge {
        anchors { top: parent.top; right: parent.right; margins: 6 }
        visible: card.tile.enabled !== true
    }
    ClickableArea {
        enabled: card.tile.enabled === true
        radius: card.radius
        text: card.tile.label || ""
        onClicked: card.clicked()
    }
}
