import QtQuick
import QtQuick.Layouts
import Zelora

// One page of the introduction: the symbol, the title and the text, centred.
Item {
    id: pageItem
    property var page: ({})

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 520)
        spacing: 16

        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: 120
            text: pageItem.page.icon || ""
            font.family: "Material Icons Outlined"
            font.pixelSize: 120
            color: Theme.colors.primary
            verticalAlignment: Text.AlignVCenter
        }
        AppText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            plainText: pageItem.page.title || ""
            color: Theme.colors.onSurface
            font.family: Theme.data.fontFamily
            font.pointSize: 24
            font.bold: true
        }
        AppText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            plainText: pageItem.page.text || ""
            color: Theme.colors.onSurfaceVariant
            font.family: Theme.data.fontFamily
            font.pixelSize: 16
            lineHeight: 1.4
        }
    }
}
