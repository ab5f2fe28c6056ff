import QtQuick
import QtQuick.Layouts
import Zelora

// The five sub-scores as bars: label, a rounded bar filled to the score (clamped to 0..100)
// and the score without decimals. `compact` only makes everything smaller.
ColumnLayout {
    id: bars
    // [{label, fill, valueText}]
    property var rows: []
    property bool compact: false
    spacing: 0

    Repeater {
        // The flag travels with each row: a delegate sees only its own data.
        model: bars.rows.map(function(row) {
            return { label: row.label, fill: row.fill, valueText: row.valueText, compact: bars.compact }
        })
        delegate: RowLayout {
            id: row
            required property var modelData
            Layout.fillWidth: true
            Layout.topMargin: row.modelData.compact ? 2 : 3
            Layout.bottomMargin: row.modelData.compact ? 2 : 3
            spacing: 8
            Text {
                Layout.preferredWidth: row.modelData.compact ? 44 : 56
                text: row.modelData.label
                color: row.modelData.compact ? Theme.colors.onSurfaceVariant : Theme.colors.onSurface
                font.family: Theme.data.fontFamily
                font.pixelSize: row.modelData.compact ? 11 : 14
                elide: Text.ElideRight
            }
            Rectangle {
                objectName: "scoreBar"
                Layout.fillWidth: true
                Layout.preferredHeight: row.modelData.compact ? 5 : 8
                radius: 4
                color: Theme.colors.surfaceContainerHighest
                Rectangle {
                    objectName: "scoreBarFill"
                    width: parent.width * row.modelData.fill
                    height: parent.height
                    radius: 4
                    color: Theme.colors.primary
                }
            }
            Text {
                objectName: "scoreValue"
                Layout.preferredWidth: row.modelData.compact ? 32 : 48
                horizontalAlignment: Text.AlignRight
                text: row.modelData.valueText
                color: row.modelData.compact ? Theme.colors.onSurfaceVariant : Theme.colors.onSurface
                font.family: Theme.data.fontFamily
                font.pixelSize: row.modelData.compact ? 11 : 14
            }
        }
    }
}
