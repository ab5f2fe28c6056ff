import QtQuick
import QtQuick.Controls.Basic
import Zelora

// Segmented buttons: one choice among a few labels; the selected segment is filled with the
// secondary container and shows a check. `activated(index)` fires on a user's choice; the
// owner keeps the value and binds `currentIndex` to it, so the selection always shows the
// owner's state (a refused choice springs back). Every segment is a keyboard stop; Left and
// Right move between them, Enter or Space chooses.
Item {
    id: group
    property var labels: []
    property int currentIndex: 0
    signal activated(int index)

    readonly property int count: labels.length

    implicitHeight: 40
    implicitWidth: Math.max(96 * count, 48)

    // The pill's surface, so the labels read on any backdrop.
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.colors.surface
    }

    Row {
        anchors.fill: parent
        Repeater {
            id: segments
            // Everything a segment shows comes in its model entry.
            model: group.labels.map(function(label, i) {
                return { label: label, index: i, selected: i === group.currentIndex,
                         first: i === 0, last: i === group.count - 1,
                         width: group.width / Math.max(1, group.count), height: group.height }
            })
            delegate: AbstractButton {
                id: segment
                required property var modelData
                readonly property bool selected: modelData.selected
                readonly property bool first: modelData.first
                readonly property bool last: modelData.last
                objectName: "segment" + modelData.index
                width: modelData.width
                height: modelData.height
                text: modelData.label
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.RadioButton
                Accessible.checked: selected
                // Along the segments of this group only.
                Keys.onLeftPressed: segment.focusNeighbour(false)
                Keys.onRightPressed: segment.focusNeighbour(true)

                function focusNeighbour(forward) {
                    const next = segment.nextItemInFocusChain(forward)
                    if (next && next.parent === segment.parent && next.x < segment.x !== forward)
                        next.forceActiveFocus(Qt.TabFocusReason)
                }

                // The fill is a pill cut to the segment: round only where the group ends.
                background: Item {
                    clip: true
                    Rectangle {
                        x: segment.first ? 0 : -segment.height
                        width: segment.width + (segment.first ? 0 : segment.height)
                               + (segment.last ? 0 : segment.height)
                        height: segment.height
                        radius: segment.height / 2
                        color: segment.selected ? Theme.colors.secondaryContainer : "transparent"
                        Rectangle {
                            anchors.fill: parent
                            radius: parent.radius
                            color: Theme.colors.onSurface
                            opacity: segment.down ? 0.12 : segment.hovered ? 0.08 : 0
                        }
                    }
                    Rectangle {
                        visible: !segment.first
                        width: 1
                        height: parent.height
                        color: Theme.colors.outline
                    }
                    FocusRing {
                        shown: segment.visualFocus
                        inset: true
                        shapeRadius: segment.first || segment.last ? segment.height / 2 : 4
                    }
                }
                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, parent.width)
                        spacing: 6
                        Text {
                            visible: segment.selected
                            anchors.verticalCenter: parent.verticalCenter
                            text: "check"
                            font.family: "Material Icons Outlined"
                            font.pixelSize: 18
                            color: Theme.colors.onSecondaryContainer
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, segment.width - (segment.selected ? 40 : 16))
                            text: segment.text
                            color: segment.selected ? Theme.colors.onSecondaryContainer : Theme.colors.onSurface
                            font.family: Theme.data.fontFamily
                            font.pixelSize: 14
                            font.weight: Font.Medium
                            elide: Text.ElideRight
                        }
                    }
                }
                ActivateOnEnter { target: segment }
            }
            onItemAdded: function(index, item) {
                const segment = item as AbstractButton
                segment.clicked.connect(function() { group.activated(index) })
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
}
