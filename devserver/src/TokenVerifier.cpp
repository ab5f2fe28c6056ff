/*
 * Turns a three-part token into an Identity, or reports in `error` the first check that failed.
 * The header and claims parts each pass through base64url decoding and JSON parsing, and the
 * claims are then tested for issuer, audience, expiry and subject in that order. The small claim
 * readers return nothing for a missing or wrongly typed field, so malformed input ends in a
 * refusal and not in an exception.
 */
#include "TokenVerifier.h"

#include "Json.h"

#include <array>
#include <cmath>
#include <limits>

std::optional<std::string> base64UrlDecode(std::string_view text)
{
    // Built once, on the first call. Bytes outside the alphabet keep -1, which makes the decoder
    // refuse the whole text.
    static const std::array<int, 256> table = [] {
        std::array<int, 256> t{};
        t.fill(-1);
        const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        for (size_t i = 0; i < alphabet.size(); ++i)
            t[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
        // Accept the standard alphabet too; some encoders emit it.
        t[static_cast<unsigned char>('+')] = 62;
        t[static_cast<unsigned char>('/')] = 63;
        return t;
    }();
    while (!text.empty() && text.back() == '=')
        text.remove_suffix(1);
    // A single left-over character carries 6 bits, too few for a byte, so no valid encoding has
    // this length.
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    unsigned buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const int v = table[static_cast<unsigned char>(c)];
        if (v < 0)
            return std::nullopt;
        // `bits` counts the bits not yet written out; older ones above them are masked off. For
        // "TWE" (19, 22, 4), the first two characters give 77 and the third gives 97, so the
        // result is "Ma" and the last 2 bits are dropped.
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

std::string base64UrlEncode(std::string_view bytes)
{
    static const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (const char c : bytes) {
        buffer = (buffer << 8) | static_cast<unsigned char>(c);
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out.push_back(alphabet[(buffer >> bits) & 0x3F]);
        }
    }
    // Pads the remaining 2 or 4 bits with zeros on the right and adds no '='. The byte 77 gives 19
    // and then 16, so "TQ".
    if (bits > 0)
        out.push_back(alphabet[(buffer << (6 - bits)) & 0x3F]);
    return out;
}

namespace {
std::optional<Json> decodePart(std::string_view part)
{
    const auto raw = base64UrlDecode(part);
    if (!raw)
        return std::nullopt;
    // The final false makes a parse error come back as a discarded value instead of an exception.
    // Arrays and plain values are refused because the claims are looked up by key.
    Json value = Json::parse(*raw, nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}

// A NumericDate claim as whole seconds. Values outside the 64-bit range are refused here:
// converting them would be undefined.
std::optional<std::int64_t> integerClaim(const Json &claims, const char *key)
{
    const auto it = claims.find(key);
    if (it == claims.end())
        return std::nullopt;
    // Has to come before the next test, which is also true for unsigned numbers; 2^63 would then
    // turn negative.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (it->is_number_integer())
        return it->get<std::int64_t>();
    if (it->is_number_float()) {
        // 2^63 is exactly representable; anything at or beyond it is not an int64.
        const double value = it->get<double>();
        constexpr double limit = 9223372036854775808.0;
        if (!std::isfinite(value) || value >= limit || value < -limit)
            return std::nullopt;
        // The fraction is cut off: 1000.9 becomes 1000.
        return static_cast<std::int64_t>(value);
    }
    return std::nullopt;
}

// A claim or header field that must be text.
std::optional<std::string> textClaim(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}
} // namespace

std::optional<Identity> TokenVerifier::verify(std::string_view token, std::int64_t now,
                                              std::string &error) const
{
    const auto firstDot = token.find('.');
    // A missing first dot is passed on as npos, because npos + 1 would wrap to 0 and restart the
    // search. Exactly two dots are accepted.
    const auto secondDot = firstDot == std::string_view::npos ? firstDot : token.find('.', firstDot + 1);
    if (secondDot == std::string_view::npos || token.find('.', secondDot + 1) != std::string_view::npos) {
        error = "malformed token";
        return std::nullopt;
    }
    const auto header = decodePart(token.substr(0, firstDot));
    const auto claims = decodePart(token.substr(firstDot + 1, secondDot - firstDot - 1));
    if (!header || !claims) {
        error = "malformed token";
        return std::nullopt;
    }
    if (textClaim(*header, "alg") != "none" || secondDot + 1 != token.size()) {
        error = "unsupported token algorithm";
        return std::nullopt;
    }
    // Comparing as JSON makes a missing claim, read as null, or one of another type simply
    // unequal.
    if (claims->value("iss", Json()) != Json("https://securetoken.google.com/" + _projectId)) {
        error = "wrong issuer";
        return std::nullopt;
    }
    if (claims->value("aud", Json()) != Json(_projectId)) {
        error = "wrong audience";
        return std::nullopt;
    }
    const auto exp = integerClaim(*claims, "exp");
    if (!exp) {
        error = "token has no valid expiry";
        return std::nullopt;
    }
    // The expiry second itself is already too late: with exp 1000, a `now` of 999 passes and 1000
    // does not.
    if (*exp <= now) {
        error = "token expired";
        return std::nullopt;
    }
    const auto sub = claims->find("sub");
    // The type test must precede get<std::string>(), which throws on other types. The limit of 128
    // counts bytes.
    if (sub == claims->end() || !sub->is_string() || sub->get<std::string>().empty()
        || sub->get<std::string>().size() > 128) {
        error = "token has no subject";
        return std::nullopt;
    }
    Identity identity;
    identity.uid = sub->get<std::string>();
    // Email and provider are optional: when absent or not text, the field keeps its default and
    // the token is still accepted.
    if (const auto email = claims->find("email"); email != claims->end() && email->is_string())
        identity.email = email->get<std::string>();
    if (const auto firebase = claims->find("firebase"); firebase != claims->end() && firebase->is_object()) {
        if (const auto provider = firebase->find("sign_in_provider");
            provider != firebase->end() && provider->is_string())
            identity.signInProvider = provider->get<std::string>();
    }
    return identity;
}
