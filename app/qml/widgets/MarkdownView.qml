import QtQuick
import Zelora

// Markdown shown in place with the theme's text styles. It does not scroll by itself; put it
// in a scrolling area where needed. Text is not selectable; links open in the browser.
Text {
    id: view
    // The Markdown text (Item already has a `data` property).
    property string markdown
    // The size of the title above the text; headings stay smaller than it. 0: none.
    property int titlePixelSize: 0

    MarkdownViewController {
        id: controller
        data: view.markdown
        fontFamily: Theme.data.fontFamily
        fontPixelSize: view.font.pixelSize
        textColor: Theme.colors.onSurface
        linkColor: Theme.colors.primary
        ruleColor: Theme.colors.outlineVariant
        codeBackground: Theme.colors.surfaceContainerHighest
        titlePixelSize: view.titlePixelSize
    }

    textFormat: Text.RichText
    text: controller.html
    wrapMode: Text.Wrap
    color: Theme.colors.onSurface
    font.family: Theme.data.fontFamily
    font.pixelSize: 14
    onLinkActivated: function(link) { controller.openLink(link) }

    HoverHandler {
        cursorShape: view.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
