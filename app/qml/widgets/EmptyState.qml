import QtQuick
import Zelora

// Placeholder for an empty list: centred in its space with 32 px margins, the symbol (64 px,
// on-surface-variant: outline-variant reads at 1.6:1 on the surface, the outline under 3:1 over
// the background picture), 16 px, then the message (centred, on-surface-variant; may hold line
// breaks).
Item {
    id: state
    property string icon
    property string message
    implicitWidth: column.implicitWidth + 64
    implicitHeight: column.implicitHeight + 64

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.max(0, state.width - 64)
        spacing: 16
        Text {
            objectName: "emptyStateIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            text: state.icon
            font.family: "Material Icons Outlined"
            font.pixelSize: 64
            color: Theme.colors.onSurfaceVariant
        }
        AppText {
            objectName: "emptyStateMessage"
            width: parent.width
            plainText: state.message
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.colors.onSurfaceVariant
            font.family: Theme.data.fontFamily
            font.pixelSize: 14
            lineHeight: 1.3
        }
    }
}
