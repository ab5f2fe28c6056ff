import QtQuick
import QtQuick.Layouts
import Zelora

// One section of the account link list: a divider above all but the first, the bold heading,
// then its rows. A row's button reports the row through `activated`.
ColumnLayout {
    id: section
    property string heading
    property var rows: []
    property bool divided: false
    signal activated(var row)

    spacing: 0

    Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        visible: section.divided
        implicitHeight: 1
        color: Theme.colors.outlineVariant
    }
    Text {
        objectName: "sectionHeading"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 8
        Layout.bottomMargin: 4
        text: section.heading
        color: Theme.colors.primary
        font.family: Theme.data.fontFamily
        font.pixelSize: 14
        font.bold: true
        elide: Text.ElideRight
    }
    Repeater {
        model: section.rows
        delegate: AccountLinkScreenRow {
            required property var modelData
            Layout.fillWidth: true
            row: modelData
        }
        onItemAdded: function(index, item) {
            const added = item as AccountLinkScreenRow
            added.activated.connect(function() { section.activated(added.row) })
        }
    }
}
