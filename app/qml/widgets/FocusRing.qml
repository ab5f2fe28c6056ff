import QtQuick
import Zelora

// The keyboard focus ring: 2 px in the theme's primary colour (3:1 or more against every
// surface of the sixteen schemes), drawn 3 px outside its parent, or 2 px inside with `inset`
// where a clipping parent would cut it. `shown` is bound to the control's visualFocus, which
// is only set for focus that came from the keyboard.
Rectangle {
    id: ring
    property bool shown: false
    property bool inset: false
    // The radius of the shape the ring follows.
    property real shapeRadius: 0
    property color ringColor: Theme.colors.primary
    readonly property real offset: inset ? -2 : 3

    objectName: "focusRing"
    x: -offset
    y: -offset
    width: parent ? parent.width + 2 * offset : 0
    height: parent ? parent.height + 2 * offset : 0
    radius: Math.max(0, shapeRadius + offset)
    color: "transparent"
    border.width: 2
    border.color: ring.ringColor
    visible: ring.shown
    z: 100
}
