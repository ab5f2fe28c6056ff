import QtQuick
import QtQuick.Layouts
import Zelora

// A failure in place of a screen's content: centred, the error symbol (96 px), the message and
// a filled "再試行" button with the refresh symbol, which emits `retry()`.
Item {
    id: state
    property string message
    signal retry()

    implicitWidth: column.implicitWidth + 48
    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.max(0, Math.min(state.width - 48, 480))
        spacing: 16

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "error_outline"
            font.family: "Material Icons Outlined"
            font.pixelSize: 96
            color: Theme.colors.error
        }
        AppText {
            objectName: "errorStateMessage"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            plainText: state.message
            color: Theme.colors.onSurface
            font.family: Theme.data.fontFamily
            font.pixelSize: 16
        }
        FilledButton {
            objectName: "retryButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 140
            iconName: "refresh"
            text: "再試行"
            onClicked: state.retry()
        }
    }
}
