import QtQuick
import Zelora

// Text that wraps. Set `plainText`: `text` carries it with word joiners inside its Japanese
// phrases, so lines end between phrases ("オススメ" is never split) and a paragraph does not
// end on a lone "す。". The joiners are only drawn; nothing can copy them from a Text.
Text {
    property string plainText

    text: Phrases.join(plainText)
    wrapMode: Text.Wrap
    color: Theme.colors.onSurface
    font.family: Theme.data.fontFamily
    font.pixelSize: 14
    Accessible.name: plainText
}
