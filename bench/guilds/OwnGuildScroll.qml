import QtQuick
import QtQuick.Controls.Basic
import Zelora

// The own-guild view in a Flickable laid out as the guild section lays it out.
Rectangle {
    id: page
    property var guild: ({})
    color: Theme.colors.surface

    Flickable {
        id: flick
        objectName: "scroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}

        Item {
            id: body
            objectName: "body"
            x: Math.max(16, (flick.width - width) / 2)
            y: 16
            width: Math.min(flick.width - 32, 720)
            implicitHeight: ownGuild.implicitHeight

            GuildOwnView {
                id: ownGuild
                width: parent.width
                guild: page.guild
            }
        }
    }
}
