/*
 * Cleans and checks typed text. checked() runs the whole path: it trims, counts code points, which
 * also proves the bytes are UTF-8, looks for control characters and then applies the length limit,
 * throwing a validation error on failure.
 */
#include "Text.h"

#include "ApiError.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace text {

std::optional<size_t> codePoints(const std::string &text)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++count) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        std::uint32_t value = 0;
        // The lead byte gives the sequence length and the top bits of the value. E3 81 82 starts
        // with 3, becomes 0x3042 and counts as one. Bytes 80 to C1 and F5 upwards cannot start a
        // character.
        if (c < 0x80) {
            length = 1;
            value = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            value = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            value = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            value = c & 0x07;
        } else {
            return std::nullopt;
        }
        // Must come before the loop below, which would otherwise read past the end of a cut-off
        // sequence.
        if (i + length > text.size())
            return std::nullopt;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            value = (value << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point.
        if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF))
            || (value >= 0xD800 && value <= 0xDFFF))
            return std::nullopt;
        i += length;
    }
    return count;
}

std::string trimmed(std::string text)
{
    // The UTF-8 bytes of U+3000. One blank is cut per pass, so mixed runs of ASCII and wide blanks
    // disappear too.
    const std::string wide = "\xE3\x80\x80";
    while (true) {
        if (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
            text.erase(0, 1);
        else if (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
            text.pop_back();
        else if (text.starts_with(wide))
            text.erase(0, wide.size());
        else if (text.ends_with(wide))
            text.erase(text.size() - wide.size());
        else
            return text;
    }
}

bool hasControl(const std::string &text, bool allowLineBreaks)
{
    // Going byte by byte is enough, since every byte of a multi-byte UTF-8 character is 0x80 or
    // higher.
    return std::any_of(text.begin(), text.end(), [&](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        if (allowLineBreaks && (c == '\n' || c == '\r' || c == '\t'))
            return false;
        return c < 0x20 || c == 0x7F;
    });
}

std::string checked(const std::string &raw, const char *what, size_t maxChars, bool multiline)
{
    // Trimming first keeps outer blanks out of the length and drops line breaks at the ends even
    // for single-line text.
    auto text = trimmed(raw);
    const auto length = codePoints(text);
    if (!length || hasControl(text, multiline))
        throw ApiError::validation(std::string(what) + " に使えない文字が含まれています");
    if (*length > maxChars)
        throw ApiError::validation(std::string(what) + " は" + std::to_string(maxChars) + "文字までです");
    return text;
}

} // namespace text
