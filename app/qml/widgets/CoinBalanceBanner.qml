import QtQuick
import QtQuick.Layouts
import Zelora

// The coin balance banner of the donation, store and history pages: a wide rounded panel
// shaded from the primary to the tertiary container colour, a giving hand and the balance in bold.
Rectangle {
    id: banner
    property string balanceText

    implicitHeight: row.implicitHeight + 40
    radius: 16
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: Theme.colors.primaryContainer }
        GradientStop { position: 1; color: Theme.colors.tertiaryContainer }
    }

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 20; rightMargin: 20 }
        spacing: 16

        Text {
            text: "volunteer_activism"
            font.family: "Material Icons Outlined"
            font.pixelSize: 36
            color: Theme.colors.onPrimaryContainer
        }
        AppText {
            objectName: "balanceText"
            Layout.fillWidth: true
            plainText: banner.balanceText
            wrapMode: Text.Wrap
            color: Theme.colors.onPrimaryContainer
            font.family: Theme.data.fontFamily
            font.pixelSize: 22
            font.bold: true
        }
    }
}
