import QtQuick
import QtQuick.Layouts
import Zelora

// One way on from the start page: icon, title and subtitle; the whole card is a button.
AppCard {
    id: card
    property string iconName
    property string title
    property string subtitle
    signal clicked()

    implicitHeight: row.implicitHeight + 32

    RowLayout {
        id: row
        x: 16
        y: 16
        width: card.width - 32
        spacing: 16
        Text {
            text: card.iconName
            font.family: "Material Icons Outlined"
            font.pixelSize: 28
            color: Theme.colors.primary
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            AppText {
                Layout.fillWidth: true
                plainText: card.title
                font.pixelSize: 16
                font.bold: true
            }
            AppText {
                Layout.fillWidth: true
                plainText: card.subtitle
                color: Theme.colors.onSurfaceVariant
                font.pixelSize: 13
            }
        }
        Text {
            text: "chevron_right"
            font.family: "Material Icons Outlined"
            font.pixelSize: 24
            color: Theme.colors.onSurfaceVariant
        }
    }
    ClickableArea {
        radius: card.radius
        text: card.title
        onClicked: card.clicked()
    }
}
