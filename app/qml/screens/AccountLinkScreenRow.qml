import QtQuick
import QtQuick.Layouts
import Zelora

// One row of the account link list: the icon (grey when not linked), title and line, and at
// the end a mark (green check, orange warning, in the colour the row gives) or the row's
// button.
Item {
    id: item
    property var row: ({})
    signal activated()

    readonly property bool compact: row.compact === true
    readonly property string mark: row.mark || ""
    readonly property string action: row.action || ""

    objectName: "row_" + (row.kind || "") + "_" + (row.target || "")
    implicitHeight: Math.max(compact ? 56 : 72, content.implicitHeight + 16)

    RowLayout {
        id: content
        anchors { left: parent.left; right: parent.right; leftMargin: 16; rightMargin: 16; verticalCenter: parent.verticalCenter }
        spacing: 16

        Text {
            objectName: "rowIcon"
            Layout.preferredWidth: 24
            text: item.row.icon || ""
            font.family: "Material Icons Outlined"
            font.pixelSize: 24
            horizontalAlignment: Text.AlignHCenter
            color: item.row.muted ? Theme.colors.outline : Theme.colors.onSurfaceVariant
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "rowTitle"
                Layout.fillWidth: true
                text: item.row.title || ""
                color: Theme.colors.onSurface
                font.family: Theme.data.fontFamily
                font.pixelSize: item.compact ? 14 : 16
                elide: Text.ElideRight
            }
            AppText {
                objectName: "rowLine"
                Layout.fillWidth: true
                visible: text.length > 0
                plainText: item.row.line || ""
                color: Theme.colors.onSurfaceVariant
                font.family: Theme.data.fontFamily
                font.pixelSize: item.compact ? 12 : 14
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        Text {
            objectName: "rowMark"
            visible: item.mark.length > 0
            text: item.mark === "warning" ? "warning_amber" : "check_circle"
            font.family: "Material Icons Outlined"
            font.pixelSize: 24
            color: item.row.markColor || "transparent"
        }
        TonalButton {
            objectName: "rowLink"
            visible: item.action === "link"
            text: "連携する"
            onClicked: item.activated()
        }
        TextButton {
            objectName: "rowUnlink"
            visible: item.action === "unlink"
            danger: true
            text: "解除"
            onClicked: item.activated()
        }
    }
}
