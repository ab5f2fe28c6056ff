#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Rules for text that players type: guild names, post texts, trade items and notes.
namespace text {

// Number of code points of valid UTF-8 text, or nothing for bytes that are not UTF-8.
std::optional<size_t> codePoints(const std::string &text);

// Without blanks at either end, the ideographic space included.
std::string trimmed(std::string text);

// Control characters; line breaks and tabs count only when they are not `allowLineBreaks`.
bool hasControl(const std::string &text, bool allowLineBreaks);

// Trimmed text of at most `maxChars` code points; empty when it is blank. Anything else is
// refused with 400 "validation", naming `what`.
std::string checked(const std::string &raw, const char *what, size_t maxChars, bool multiline);

} // namespace text
