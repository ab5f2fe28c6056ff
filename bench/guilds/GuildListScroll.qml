import QtQuick
import Zelora

// The public guild list over the whole window.
Rectangle {
    id: page
    property var guilds: []
    color: Theme.colors.surface

    GuildList {
        objectName: "scroller"
        anchors.fill: parent
        model: page.guilds
    }
}
