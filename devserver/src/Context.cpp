/*
 * Gives handlers checked access to one request and sets its response. The JSON body is parsed on
 * first use and kept, so later reads get the same object. Path, query and field readers convert
 * text or JSON values and throw ApiError on input they refuse, so a handler goes on only with
 * usable values. The free functions at the end escape text for HTML and URLs and make random
 * tokens.
 */
#include "Context.h"

#include <httplib.h>

#include <iterator>
#include <random>

const Json &Context::optionalBody()
{
    // A blank body fills the cache with an empty object, so body() returns that instead of
    // refusing the request.
    if (!_body && req.body.find_first_not_of(" \t\r\n") == std::string::npos)
        _body = Json::object();
    return body();
}

const Json &Context::body()
{
    if (_body)
        return *_body;
    // Checked before parsing, so an oversized body costs no parse; exactly 65536 bytes still pass.
    if (req.body.size() > maxJsonBytes)
        throw ApiError(413, "validation", "リクエストが大きすぎます");
    if (req.body.empty())
        throw ApiError::validation("リクエスト本文がありません");
    // With exceptions switched off, a syntax error comes back as a discarded value and can be
    // answered as a validation error.
    Json parsed = Json::parse(req.body, nullptr, false);
    if (parsed.is_discarded())
        throw ApiError::validation("JSONとして読めません");
    if (!parsed.is_object())
        throw ApiError::validation("JSONオブジェクトが必要です");
    // Stored only after all checks, so a refused body is never cached.
    _body = std::move(parsed);
    return *_body;
}

bool Context::isForm() const
{
    return req.is_multipart_form_data();
}

const std::string *Context::formPart(const std::string &name) const
{
    const auto [first, last] = req.files.equal_range(name);
    if (first == last)
        return nullptr;
    if (std::next(first) != last)
        throw ApiError::validation(name + " が複数あります");
    // Points into the request, so it must not be used after the request is gone.
    return &first->second.content;
}

const std::string &Context::param(const std::string &name) const
{
    return _params.at(name);
}

std::int64_t Context::idParam(const std::string &name) const
{
    const auto &text = param(name);
    // Eighteen digits at most reach 999999999999999999, which fits in 64 bits, so stoll cannot
    // overflow.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        throw ApiError::notFound("対象が見つかりません");
    return std::stoll(text);
}

std::optional<std::string> Context::query(const std::string &name) const
{
    if (!req.has_param(name.c_str()))
        return std::nullopt;
    return req.get_param_value(name.c_str());
}

std::int64_t Context::pageQuery() const
{
    constexpr std::int64_t maxPage = 1000000;
    const auto text = query("page").value_or("1");
    // "page=" without a value is refused here, since the default replaces only an absent query.
    // Seven digits can still exceed the limit: 9999999 passes here and fails the range check
    // below.
    if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos)
        throw ApiError::validation("page は1以上の整数で指定してください");
    const auto page = std::stoll(text);
    if (page < 1 || page > maxPage)
        throw ApiError::validation("page は1以上の整数で指定してください");
    return page;
}

std::string Context::header(const std::string &name) const
{
    return req.get_header_value(name.c_str());
}

std::string Context::remoteAddress() const
{
    return req.remote_addr;
}

void Context::json(int status, const Json &value)
{
    res.status = status;
    res.set_content(dumpJson(value), "application/json; charset=utf-8");
}

void Context::html(int status, const std::string &page)
{
    res.status = status;
    res.set_content(page, "text/html; charset=utf-8");
}

void Context::redirect(const std::string &location)
{
    res.status = 302;
    res.set_header("Location", location);
    res.set_content("", "text/plain");
}

namespace field {
namespace {
// Treats an explicit null like a missing key, for all the readers below. The pointer refers into
// the object, which must outlive it.
const Json *find(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}
} // namespace

std::optional<std::string> optionalString(const Json &object, const char *key, size_t maxLength)
{
    const Json *value = find(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw ApiError::validation(std::string(key) + " は文字列で指定してください");
    auto text = value->get<std::string>();
    // Counts bytes, not characters: at three bytes each, 341 Japanese characters fit in the
    // default 1024.
    if (text.size() > maxLength)
        throw ApiError::validation(std::string(key) + " が長すぎます");
    return text;
}

std::string requiredString(const Json &object, const char *key, size_t maxLength)
{
    auto text = optionalString(object, key, maxLength);
    // Text of blanks alone counts as missing, but other text is returned untrimmed.
    if (!text || text->find_first_not_of(" \t\r\n") == std::string::npos)
        throw ApiError::validation(std::string(key) + " を指定してください");
    return *text;
}

// The match is exact, including case, and the field is required.
std::string oneOf(const Json &object, const char *key, std::initializer_list<const char *> allowed)
{
    const auto text = requiredString(object, key, 64);
    for (const char *candidate : allowed) {
        if (text == candidate)
            return text;
    }
    throw ApiError::validation(std::string(key) + " の値が正しくありません");
}

std::optional<std::int64_t> optionalInteger(const Json &object, const char *key)
{
    const Json *value = find(object, key);
    if (!value)
        return std::nullopt;
    // Goes by the JSON type, not the value: 1 passes, while 1.0 and "1" are refused.
    if (!value->is_number_integer())
        throw ApiError::validation(std::string(key) + " は整数で指定してください");
    return value->get<std::int64_t>();
}

std::optional<bool> optionalBool(const Json &object, const char *key)
{
    const Json *value = find(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        throw ApiError::validation(std::string(key) + " は真偽値で指定してください");
    return value->get<bool>();
}
} // namespace field

// Each input character is handled once, so the & of an added entity is not escaped again. Both
// quote characters are covered, so the result fits attribute values in either style.
std::string htmlEscape(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::string urlEncode(const std::string &text)
{
    static const char *hex = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Bytes above 0x7F may be negative as plain char, which isalnum does not allow and which
        // would spoil the table index below.
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(c);
        } else {
            // Works byte by byte: a space becomes %20, and the UTF-8 bytes E3 81 82 become
            // %E3%81%82.
            out.push_back('%');
            out.push_back(hex[u >> 4]);
            out.push_back(hex[u & 0x0F]);
        }
    }
    return out;
}

std::string randomToken(size_t length, const std::string &alphabet)
{
    static thread_local std::random_device device;
    // Both bounds are inclusive, hence size() - 1; the alphabet must not be empty, or the
    // subtraction wraps around.
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
        out.push_back(alphabet[pick(device)]);
    return out;
}
