import QtQuick
import QtQuick.Layouts
import Zelora

// One booking: the direction's symbol, the title over the Japan-time stamp, and the signed
// amount in the direction's colour.
Item {
    id: row
    // {title, timeLabel, amountLabel, outgoing, shop}
    property var entry: ({})
    property bool first: false
    // Readable on every scheme: the lighter green only where the background is dark.
    readonly property color incomingColor: Theme.dark ? "#4CAF50" : "#2E7D32"
    readonly property color tone: row.entry.outgoing === true ? Theme.colors.error : row.incomingColor

    implicitHeight: 64

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 16; rightMargin: 16 }
        visible: !row.first
        height: 1
        color: Theme.colors.outlineVariant
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 16
        Text {
            text: row.entry.shop === true ? "storefront" : row.entry.outgoing === true ? "north_east" : "south_west"
            font.family: "Material Icons Outlined"
            font.pixelSize: 24
            color: row.tone
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "pointsRowTitle"
                Layout.fillWidth: true
                text: row.entry.title ?? ""
                color: Theme.colors.onSurface
                font.family: Theme.data.fontFamily
                font.pixelSize: 15
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                visible: text.length > 0
                text: row.entry.timeLabel ?? ""
                color: Theme.colors.onSurfaceVariant
                font.family: Theme.data.fontFamily
                font.pixelSize: 12
            }
        }
        Text {
            objectName: "pointsRowAmount"
            text: row.entry.amountLabel ?? ""
            color: row.tone
            font.family: Theme.data.fontFamily
            font.pixelSize: 16
            font.bold: true
        }
    }
}
