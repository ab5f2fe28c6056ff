import QtQuick
import Zelora

// One side of a trade request: the small letter-spaced label, the item name in bold and "×n".
// Collapsed, the name keeps to one line, cut with an ellipsis, with the quantity at its end; a
// click (or Enter or Space) shows the whole name, wrapping, with the quantity on a line of its
// own. The goods side is highlighted: primary container, no border. A faded box (`fade` below 1)
// draws its fill and border at that opacity and its texts in full.
Rectangle {
    id: box
    property string label
    property string itemName
    property string quantityText
    property bool highlighted: false
    property bool expanded: false
    property real fade: 1

    readonly property color textColor: highlighted ? Theme.colors.onPrimaryContainer : Theme.colors.onSurface
    readonly property color labelColor: highlighted ? Theme.colors.onPrimaryContainer : Theme.colors.onSurfaceVariant

    implicitHeight: content.implicitHeight + 20
    radius: 12
    readonly property color fill: highlighted ? Theme.colors.primaryContainer : Theme.colors.surfaceContainerHighest
    color: Qt.rgba(fill.r, fill.g, fill.b, fade)
    border.width: highlighted ? 0 : 1
    border.color: Qt.rgba(Theme.colors.outlineVariant.r, Theme.colors.outlineVariant.g,
                          Theme.colors.outlineVariant.b, fade)

    ClickableArea {
        objectName: "itemBoxToggle"
        radius: box.radius
        layerColor: box.textColor
        text: box.label + " " + box.itemName + " " + box.quantityText
        Accessible.description: box.expanded ? "折りたたむ" : "全体を表示"
        onClicked: box.expanded = !box.expanded
    }

    Item {
        id: content
        x: 12
        y: 10
        width: box.width - 24
        implicitHeight: expandedQuantity.visible ? expandedQuantity.y + expandedQuantity.implicitHeight
                                                 : name.y + Math.max(name.height, quantity.implicitHeight)

        Text {
            id: caption
            objectName: "itemBoxLabel"
            width: parent.width
            text: box.label
            color: box.labelColor
            font.family: Theme.data.fontFamily
            font.pixelSize: 11
            font.letterSpacing: 1.2
            elide: Text.ElideRight
        }
        Text {
            id: name
            objectName: "itemBoxName"
            y: caption.height + 2
            width: box.expanded ? parent.width : Math.min(implicitWidth, parent.width - quantity.implicitWidth - 6)
            text: box.itemName
            textFormat: Text.PlainText
            color: box.textColor
            font.family: Theme.data.fontFamily
            font.pixelSize: 15
            font.bold: true
            wrapMode: box.expanded ? Text.WrapAtWordBoundaryOrAnywhere : Text.NoWrap
            elide: box.expanded ? Text.ElideNone : Text.ElideRight
        }
        // Collapsed: at the end of the name's line.
        Text {
            id: quantity
            objectName: "itemBoxQuantity"
            visible: !box.expanded
            x: name.width + 6
            y: name.y + name.baselineOffset - baselineOffset
            text: box.quantityText
            color: box.textColor
            font.family: Theme.data.fontFamily
            font.pixelSize: 14
        }
        // Expanded: on its own line under the whole name.
        Text {
            id: expandedQuantity
            objectName: "itemBoxQuantityBelow"
            visible: box.expanded
            y: name.y + name.height + 2
            text: box.quantityText
            color: box.textColor
            font.family: Theme.data.fontFamily
            font.pixelSize: 14
        }
    }
}
