import QtQuick
import Zelora

// Card: elevation 1, corners of 16. The shadow is drawn with plain translucent rectangles so
// every renderer (offscreen, software, Direct3D) shows the same thing without shaders.
Item {
    id: card
    default property alias content: surface.data
    property color color: Theme.colors.surfaceContainerLow
    property int radius: Theme.data.cardRadius
    property int elevation: Theme.data.cardElevation

    Repeater {
        model: card.elevation > 0 ? 3 : 0
        Rectangle {
            required property int index
            x: -index
            y: card.elevation + index * 0.5
            width: card.width + 2 * index
            height: card.height + index
            radius: card.radius + index
            color: Theme.colors.shadow
            opacity: [0.10, 0.06, 0.03][index]
        }
    }
    Rectangle {
        id: surface
        anchors.fill: parent
        radius: card.radius
        color: card.color
    }
}
