import QtQuick
import QtQuick.Layouts
import Zelora

// Shown while a sign-in waits for the user in the system browser: what to do there, and a
// way out. "キャンセル" and Escape both end the wait. The cancel button takes the focus when
// the panel appears, so Escape reaches it without a click first.
AppCard {
    id: panel
    property string note
    signal cancelled()

    implicitHeight: content.implicitHeight + 40
    color: Theme.colors.surfaceContainerHigh

    Keys.onEscapePressed: function(event) {
        event.accepted = true
        panel.cancelled()
    }
    onVisibleChanged: if (panel.visible) cancelButton.forceActiveFocus()
    Component.onCompleted: if (panel.visible) cancelButton.forceActiveFocus()

    ColumnLayout {
        id: content
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            AppBusyIndicator {
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                Layout.alignment: Qt.AlignTop
                running: panel.visible
            }
            Text {
                objectName: "browserWaitText"
                Layout.fillWidth: true
                text: "ブラウザでログインを完了してください"
                wrapMode: Text.Wrap
                color: Theme.colors.onSurface
                font.family: Theme.data.fontFamily
                font.pixelSize: 16
                font.bold: true
            }
        }
        Text {
            Layout.fillWidth: true
            visible: panel.note.length > 0
            text: panel.note
            wrapMode: Text.Wrap
            color: Theme.colors.onSurfaceVariant
            font.family: Theme.data.fontFamily
            font.pixelSize: 12
            lineHeight: 1.3
        }
        OutlinedButton {
            id: cancelButton
            objectName: "cancelBrowserWait"
            Layout.alignment: Qt.AlignRight
            text: "キャンセル"
            onClicked: panel.cancelled()
        }
    }
}
