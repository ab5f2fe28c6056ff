import QtQuick
import QtQuick.Layouts
import Zelora

// One entry of the titles list: a category heading, or a title with its check box, the medal,
// the name and "取得日: …". The whole title row is one check box: a click, Enter or Space
// toggles it.
Item {
    id: row
    // {heading} or {id, name, dateText}
    property var entry: ({})
    // The chosen title numbers; the box is ticked when this title is among them.
    property var chosenIds: []
    readonly property bool isHeading: (row.entry.heading ?? "").length > 0
    readonly property bool chosen: !row.isHeading && row.chosenIds.indexOf(row.entry.id) !== -1
    signal toggled(real id)

    function focusToggle() {
        toggle.forceActiveFocus(Qt.TabFocusReason)
    }

    implicitHeight: row.isHeading ? heading.implicitHeight + 20 : Math.max(56, title.implicitHeight + 16)

    Text {
        id: heading
        objectName: "titlesHeading"
        visible: row.isHeading
        x: 4
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 6
        text: row.entry.heading ?? ""
        color: Theme.colors.primary
        font.family: Theme.data.fontFamily
        font.pixelSize: 14
        font.bold: true
    }

    AppCard {
        anchors.fill: parent
        visible: !row.isHeading
        elevation: 0
        radius: 12

        RowLayout {
            id: title
            x: 8
            width: parent.width - 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            Text {
                objectName: "titleCheck"
                text: row.chosen ? "check_box" : "check_box_outline_blank"
                font.family: "Material Icons Outlined"
                font.pixelSize: 24
                color: row.chosen ? Theme.colors.primary : Theme.colors.onSurfaceVariant
            }
            Text {
                text: "military_tech"
                font.family: "Material Icons Outlined"
                font.pixelSize: 24
                color: Theme.colors.primary
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "titleName"
                    Layout.fillWidth: true
                    text: row.entry.name ?? ""
                    color: Theme.colors.onSurface
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 15
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "titleDate"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: row.entry.dateText ?? ""
                    color: Theme.colors.onSurfaceVariant
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 12
                }
            }
        }

        ClickableArea {
            id: toggle
            objectName: "titleToggle"
            radius: 12
            text: row.entry.name ?? ""
            Accessible.role: Accessible.CheckBox
            Accessible.checkable: true
            Accessible.checked: row.chosen
            onClicked: row.toggled(row.entry.id)
        }
    }
}
