import QtQuick
import QtQuick.Layouts
import Zelora

// One category of the store: the heading between two short rules, the category's description
// and its products in a grid of `columns` columns, 12 apart, cells 0.78 as wide as high.
ColumnLayout {
    id: section
    property string title
    property string description
    property var products: []
    property int columns: 2
    signal productClicked(real id)

    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Rectangle { Layout.preferredWidth: 28; Layout.preferredHeight: 2; color: Theme.colors.outlineVariant }
        AppText {
            objectName: "sectionTitle"
            plainText: section.title
            color: Theme.colors.onSurface
            font.family: Theme.data.fontFamily
            font.pixelSize: 16
            font.bold: true
        }
        Rectangle { Layout.preferredWidth: 28; Layout.preferredHeight: 2; color: Theme.colors.outlineVariant }
        Item { Layout.fillWidth: true }
    }

    AppText {
        Layout.fillWidth: true
        visible: section.description.length > 0
        plainText: section.description
        wrapMode: Text.Wrap
        color: Theme.colors.onSurfaceVariant
        font.family: Theme.data.fontFamily
        font.pixelSize: 12
    }

    Grid {
        id: grid
        objectName: "productGrid"
        Layout.fillWidth: true
        Layout.topMargin: 4
        columns: section.columns
        rowSpacing: 12
        columnSpacing: 12
        readonly property real cellWidth: Math.floor((width - (columns - 1) * columnSpacing) / Math.max(1, columns))

        Repeater {
            model: section.products
            delegate: StoreProductCard {
                required property var modelData
                productId: modelData.id
                name: modelData.name
                priceText: modelData.priceText
                imageUrl: modelData.imageUrl
                icon: modelData.icon
                held: modelData.held === true
            }
            onItemAdded: function(index, item) {
                const card = item as StoreProductCard
                card.width = Qt.binding(function() { return grid.cellWidth })
                card.height = Qt.binding(function() { return grid.cellWidth / 0.78 })
                card.clicked.connect(function() { section.productClicked(card.productId) })
            }
        }
    }
}
