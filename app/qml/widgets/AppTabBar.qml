import QtQuick
import QtQuick.Controls.Basic
import Zelora

// Primary tabs: labels over a 3 px primary indicator, a 1 px divider below.
// `labels` gives the tabs; `currentIndex` is the selected one. Each tab is a keyboard stop;
// Left and Right move between them, Enter or Space selects.
TabBar {
    id: bar
    property var labels: []
    implicitHeight: 48

    background: Rectangle {
        color: Theme.colors.surface
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: Theme.colors.surfaceVariant
        }
    }

    Repeater {
        model: bar.labels
        delegate: TabButton {
            id: tab
            required property int index
            required property string modelData
            objectName: "tab" + index
            text: modelData
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            // Along the tabs of this bar only.
            Keys.onLeftPressed: tab.focusNeighbour(false)
            Keys.onRightPressed: tab.focusNeighbour(true)

            function focusNeighbour(forward) {
                const next = tab.nextItemInFocusChain(forward)
                if (next && next.parent === tab.parent && next.x < tab.x !== forward)
                    next.forceActiveFocus(Qt.TabFocusReason)
            }
            font.family: Theme.data.fontFamily
            font.pixelSize: 14
            font.weight: Font.Medium
            contentItem: Text {
                text: tab.text
                font: tab.font
                color: tab.checked ? Theme.colors.primary : Theme.colors.onSurfaceVariant
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            background: Rectangle {
                color: "transparent"
                Rectangle {
                    anchors.fill: parent
                    color: Theme.colors.onSurface
                    opacity: tab.down ? 0.12 : tab.hovered ? 0.08 : 0
                }
                Rectangle {
                    visible: tab.checked
                    anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom }
                    width: Math.min(parent.width - 16, Math.max(24, tab.contentItem.implicitWidth))
                    height: 3
                    radius: 1.5
                    color: Theme.colors.primary
                }
                FocusRing {
                    shown: tab.visualFocus
                    inset: true
                    shapeRadius: 4
                }
            }
            ActivateOnEnter { target: tab }
        }
    }
}
