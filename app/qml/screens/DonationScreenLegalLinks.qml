import QtQuick
import Zelora

// "By completing payment you agree to …": the two pages are links in the primary colour,
// underlined, with a hand cursor over them.
Text {
    id: links
    signal privacyPolicyClicked()
    signal donationTermsClicked()

    objectName: "legalLinks"
    textFormat: Text.StyledText
    wrapMode: Text.Wrap
    color: Theme.colors.onSurfaceVariant
    linkColor: Theme.colors.primary
    font.family: Theme.data.fontFamily
    font.pixelSize: 12
    text: "※ 決済完了をもって、<a href=\"privacy\">プライバシーポリシー</a>・<a href=\"terms\">寄付に関する規約</a>に同意したものとみなします。"
    onLinkActivated: function(link) {
        if (link === "privacy")
            links.privacyPolicyClicked()
        else if (link === "terms")
            links.donationTermsClicked()
    }

    HoverHandler {
        objectName: "legalLinksHover"
        cursorShape: links.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
