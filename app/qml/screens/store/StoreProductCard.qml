import QtQuick
import QtQuick.Layouts
import Zelora

// A product on the store shelf: its picture (or a symbol), the name on one line, the price and,
// for the membership held now, "加入中". The whole card opens the product.
AppCard {
    id: card
    property real productId: 0
    property string name
    property string priceText
    property string imageUrl
    property string icon: "card_giftcard"
    property bool held: false
    signal clicked()

    radius: 16

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: pictureArea
            Layout.fillWidth: true
            Layout.fillHeight: true

            Rectangle {
                objectName: "productPlaceholder"
                anchors.fill: parent
                visible: picture.status !== RoundedImage.Ready
                radius: card.radius
                color: Theme.colors.surfaceContainerHighest
                // Square off the lower corners: the picture meets the text below.
                Rectangle {
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                    height: card.radius
                    color: parent.color
                }
                Text {
                    anchors.centerIn: parent
                    text: card.imageUrl.length > 0 && picture.status === RoundedImage.Error ? "broken_image" : card.icon
                    font.family: "Material Icons Outlined"
                    font.pixelSize: Math.max(24, Math.min(pictureArea.width, pictureArea.height) * 0.4)
                    color: Theme.colors.onSurfaceVariant
                }
            }
            RoundedImage {
                id: picture
                objectName: "productPicture"
                anchors.fill: parent
                radius: card.radius
                visible: status === RoundedImage.Ready
                source: card.imageUrl
                // Decoded once at the size it is shown, not at its full resolution.
                decodeSize: Math.round(Math.max(width, height) * (card.Screen.devicePixelRatio > 0 ? card.Screen.devicePixelRatio : 1))
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 10
            spacing: 2
            AppText {
                Layout.fillWidth: true
                plainText: card.name
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.colors.onSurface
                font.family: Theme.data.fontFamily
                font.pixelSize: 14
                font.bold: true
            }
            AppText {
                Layout.fillWidth: true
                plainText: card.priceText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.colors.primary
                font.family: Theme.data.fontFamily
                font.pixelSize: 12
                font.bold: true
            }
            // The line is kept on every card, so pictures line up across a row.
            AppText {
                objectName: "productHeld"
                Layout.preferredHeight: 16
                opacity: card.held ? 1 : 0
                plainText: card.held ? "加入中" : ""
                color: Theme.colors.tertiary
                font.family: Theme.data.fontFamily
                font.pixelSize: 12
                font.bold: true
            }
        }
    }

    ClickableArea {
        objectName: "productCardButton"
        radius: card.radius
        text: card.name
        onClicked: card.clicked()
    }
}
