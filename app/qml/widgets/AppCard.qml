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

    // Three soft layers, widest and faintest last.
    Rectangle {
        visible: card.elevation > 0
        x: 0; y: card.elevation
        width: card.width; height: card.height
        radius: card.radius
        color: Theme.colors.shadow
        opacity: 0.10
    }
    Rectangle {
        visible: card.elevation > 0
        x: -1; y: card.elevation + 0.5
        width: card.width + 2; height: card.height + 1
        radius: card.radius + 1
        color: Theme.colors.shadow
        opacity: 0.06
    }
    Rectangle {
        visible: card.elevation > 0
        x: -2; y: card.elevation + 1
        width: card.width + 4; height: card.height + 2
        radius: card.radius + 2
        color: Theme.colors.shadow
        opacity: 0.03
    }
    Rectangle {
        id: surface
        anchors.fill: parent
        radius: card.radius
        color: card.color
    }
}
