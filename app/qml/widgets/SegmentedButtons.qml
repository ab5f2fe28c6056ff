import QtQuick
import Zelora

// Segmented buttons: one choice among a few labels; the selected segment is filled with the
// secondary container and shows a check. `activated(index)` fires on a user's choice; the
// owner keeps the value and binds `currentIndex` to it, so the selection always shows the
// owner's state (a refused choice springs back).
Item {
    id: group
    property var labels: []
    property int currentIndex: 0
    signal activated(int index)

    readonly property int count: labels.length
    property int hoveredIndex: -1
    property int pressedIndex: -1

    implicitHeight: 40
    implicitWidth: Math.max(96 * count, 48)

    function indexAt(x) {
        return count > 0 ? Math.max(0, Math.min(count - 1, Math.floor(x / (width / count)))) : -1
    }

    // The pill's surface, so the labels read on any backdrop.
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.colors.surface
    }

    Item {
        anchors.fill: parent

        Row {
            anchors.fill: parent
            Repeater {
                // Everything a segment shows comes in its model entry.
                model: group.labels.map(function(label, i) {
                    return { label: label, index: i, selected: i === group.currentIndex,
                             first: i === 0, last: i === group.count - 1,
                             layer: i === group.pressedIndex ? 0.12 : i === group.hoveredIndex ? 0.08 : 0,
                             width: group.width / Math.max(1, group.count), height: group.height }
                })
                delegate: Item {
                    id: segment
                    required property var modelData
                    objectName: "segment" + modelData.index
                    width: modelData.width
                    height: modelData.height
                    // The fill is a pill cut to the segment: round only where the group ends.
                    clip: true
                    Rectangle {
                        x: segment.modelData.first ? 0 : -segment.height
                        width: segment.width + (segment.modelData.first ? 0 : segment.height)
                               + (segment.modelData.last ? 0 : segment.height)
                        height: segment.height
                        radius: segment.height / 2
                        color: segment.modelData.selected ? Theme.colors.secondaryContainer : "transparent"
                        Rectangle {
                            anchors.fill: parent
                            radius: parent.radius
                            color: Theme.colors.onSurface
                            opacity: segment.modelData.layer
                        }
                    }
                    Rectangle {
                        visible: !segment.modelData.first
                        width: 1
                        height: parent.height
                        color: Theme.colors.outline
                    }
                    Row {
                        anchors.centerIn: parent
                        spacing: 6
                        Text {
                            visible: segment.modelData.selected
                            anchors.verticalCenter: parent.verticalCenter
                            text: "check"
                            font.family: "Material Icons Outlined"
                            font.pixelSize: 18
                            color: Theme.colors.onSecondaryContainer
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: segment.modelData.label
                            color: segment.modelData.selected ? Theme.colors.onSecondaryContainer : Theme.colors.onSurface
                            font.family: Theme.data.fontFamily
                            font.pixelSize: 14
                            font.weight: Font.Medium
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: "transparent"
        border.width: 1
        border.color: Theme.colors.outline
    }

    HoverHandler {
        id: hover
        onPointChanged: group.hoveredIndex = hovered ? group.indexAt(point.position.x) : -1
        onHoveredChanged: if (!hovered) group.hoveredIndex = -1
    }
    TapHandler {
        onPressedChanged: group.pressedIndex = pressed ? group.indexAt(point.position.x) : -1
        onTapped: function(eventPoint) {
            const i = group.indexAt(eventPoint.position.x)
            if (i < 0 || !group.enabled)
                return
            group.activated(i)
        }
    }
}
