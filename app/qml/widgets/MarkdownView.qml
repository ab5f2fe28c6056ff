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
        focusColor: Theme.colors.primaryContainer
    }

    // Links are keyboard stops: Tab and Shift+Tab step through them (then on to the next
    // control), Enter or Space opens the marked one. The view shows the ring meanwhile.
    activeFocusOnTab: controller.linkCount > 0
    onActiveFocusChanged: controller.focusedLink = view.activeFocus ? Math.max(0, controller.focusedLink) : -1
    Keys.onTabPressed: function(event) {
        event.accepted = controller.stepLink((event.modifiers & Qt.ShiftModifier) ? -1 : 1)
    }
    Keys.onBacktabPressed: function(event) { event.accepted = controller.stepLink(-1) }
    Keys.onReturnPressed: controller.openFocusedLink()
    Keys.onEnterPressed: controller.openFocusedLink()
    Keys.onSpacePressed: controller.openFocusedLink()

    FocusRing {
        shown: view.activeFocus && controller.focusedLink >= 0
        shapeRadius: 4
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
