import QtQuick
import QtQuick.Layouts
import Zelora

// One announcement in the dialog frame: its title, the Markdown body scrolling at the dialog's
// full width, and "閉じる".
ColumnLayout {
    id: dialog
    property string title
    property string content
    spacing: 16

    // Enter in the dialog closes it, as "閉じる" does.
    function acceptDefault() {
        Dialogs.answerCurrent(null)
    }

    AppText {
        id: heading
        objectName: "announcementTitle"
        Layout.fillWidth: true
        plainText: dialog.title
        color: Theme.colors.onSurface
        font.family: Theme.data.fontFamily
        font.pixelSize: 16
        font.bold: true
        wrapMode: Text.Wrap
    }
    Flickable {
        id: scroller
        objectName: "announcementScroll"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(markdown.implicitHeight, 420)
        contentWidth: width
        contentHeight: markdown.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        MarkdownView {
            id: markdown
            objectName: "announcementBody"
            width: scroller.width
            markdown: dialog.content
            titlePixelSize: heading.font.pixelSize
        }
    }
    TextButton {
        objectName: "announcementClose"
        Layout.alignment: Qt.AlignRight
        text: "閉じる"
        onClicked: Dialogs.answerCurrent(null)
    }
}
