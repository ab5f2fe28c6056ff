import QtQuick
import Zelora

// "By completing payment you agree to …": the two pages are links in the primary colour,
// underlined, with a hand cursor over them. Each link is a keyboard stop: Tab and Shift+Tab
// step through them (then on to the next control), Enter or Space opens the marked one, which
// shows the focus ring around the text and the link in bold.
Text {
    id: links
    signal privacyPolicyClicked()
    signal donationTermsClicked()

    // The link the keyboard is on: 0 the privacy policy, 1 the donation terms, -1 none.
    property int focusedLink: -1
    readonly property var targets: ["privacy", "terms"]

    function open(link) {
        if (link === "privacy")
            links.privacyPolicyClicked()
        else if (link === "terms")
            links.donationTermsClicked()
    }
    function anchor(index, label) {
        const marked = index === links.focusedLink && links.activeFocus
        return "<a href=\"" + links.targets[index] + "\">" + (marked ? "<b>" + label + "</b>" : label) + "</a>"
    }
    function step(delta) {
        const next = links.focusedLink + delta
        if (next < 0 || next >= links.targets.length)
            return false
        links.focusedLink = next
        return true
    }

    objectName: "legalLinks"
    textFormat: Text.RichText
    wrapMode: Text.Wrap
    color: Theme.colors.onSurfaceVariant
    linkColor: Theme.colors.primary
    font.family: Theme.data.fontFamily
    font.pixelSize: 12
    text: "※ 決済完了をもって、" + anchor(0, "プライバシーポリシー") + "・" + anchor(1, "寄付に関する規約")
          + "に同意したものとみなします。"
    onLinkActivated: function(link) { links.open(link) }

    activeFocusOnTab: true
    onActiveFocusChanged: {
        if (!links.activeFocus)
            links.focusedLink = -1
        else if (links.focusedLink < 0)
            links.focusedLink = 0
    }
    Keys.onTabPressed: function(event) { event.accepted = links.step(1) }
    Keys.onBacktabPressed: function(event) { event.accepted = links.step(-1) }
    Keys.onReturnPressed: links.open(links.targets[Math.max(0, links.focusedLink)])
    Keys.onEnterPressed: links.open(links.targets[Math.max(0, links.focusedLink)])
    Keys.onSpacePressed: links.open(links.targets[Math.max(0, links.focusedLink)])

    FocusRing {
        shown: links.activeFocus && links.focusedLink >= 0
        shapeRadius: 4
    }

    HoverHandler {
        objectName: "legalLinksHover"
        cursorShape: links.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
