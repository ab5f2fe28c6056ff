#pragma once

#include "utils/PhraseModel.h"

#include <QString>

class QTextDocument;

// Japanese line breaking by phrase. Qt may end a line between any two Japanese characters,
// which splits words ("オス/スメ"). A WORD JOINER (U+2060) between two characters forbids a
// line break there, so joining the characters of each phrase leaves breaks only between
// phrases. The joiners are for display only: text that is copied, sent or edited never
// carries them.
namespace JapanesePhrases {

inline constexpr char16_t joiner = 0x2060;
// A last phrase this short (closing punctuation included) stays on the line of the phrase
// before it, so a paragraph never ends on a lone "す。".
inline constexpr int shortestLastPhrase = 4;

// The text with joiners inside its phrases, decided by `model`; every character of the text
// is kept as it was. A text without Japanese, spaces and line breaks keep Qt's own rules.
QString joined(const QString &text, const PhraseModel &model);
// The same with the model built into the application; the text as it is when that model
// cannot be read.
QString joined(const QString &text);
// The text as it was before joining.
QString withoutJoiners(QString text);

// Joins the phrases of every paragraph of a rich-text document in place, formats kept.
void joinDocument(QTextDocument &document);

// The model built into the application, read on first use; null when it cannot be read.
const PhraseModel *builtInModel();

} // namespace JapanesePhrases
