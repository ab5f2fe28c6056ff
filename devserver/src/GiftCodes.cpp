/*
 * Trims and checks gift codes, stores new ones and renders them as JSON. The functions do not call
 * each other: create() neither trims nor validates, so a caller has to do both first. The database
 * assigns the id that create() returns and object() takes.
 */
#include "GiftCodes.h"

#include "ApiError.h"
#include "Database.h"

#include <cctype>

namespace giftcodes {

std::string trimBlanks(const std::string &text)
{
    // The UTF-8 bytes of the ideographic space, compared as a unit because std::isspace looks at
    // one byte at a time.
    static const std::string ideographicSpace = "\xE3\x80\x80";
    size_t begin = 0;
    size_t end = text.size();
    // Each pass removes one blank of either kind, so mixed runs go too. For " A " begin stops at 1
    // and end at 2, leaving "A". If all is blank, begin meets end and the result is empty.
    for (;;) {
        if (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
            ++begin;
        else if (begin + ideographicSpace.size() <= end
                 && text.compare(begin, ideographicSpace.size(), ideographicSpace) == 0)
            begin += ideographicSpace.size();
        else
            break;
    }
    for (;;) {
        if (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
            --end;
        else if (end >= begin + ideographicSpace.size()
                 && text.compare(end - ideographicSpace.size(), ideographicSpace.size(), ideographicSpace)
                        == 0)
            end -= ideographicSpace.size();
        else
            break;
    }
    return text.substr(begin, end - begin);
}

bool isValidCode(const std::string &code)
{
    if (code.empty() || code.size() > maxCodeLength)
        return false;
    for (const char c : code) {
        // The cast matters: a negative char passed to std::isalnum is undefined behaviour.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return false;
    }
    return true;
}

std::int64_t create(Database &db, const NewCode &code, const std::string &now)
{
    // With SUMMER2026 stored, "summer2026" is found here and refused.
    if (db.scalar("SELECT 1 FROM gift_codes WHERE code = ? COLLATE NOCASE", code.code))
        throw ApiError(409, "gift_code_exists", "同じギフトコードがすでにあります");
    db.run("INSERT INTO gift_codes (code, name, description, item, qty, starts_at, ends_at, max_redemptions,"
           " created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
           code.code, code.name, code.description, code.item, code.qty, code.startsAt, code.endsAt,
           code.maxRedemptions, now);
    // Must follow the INSERT directly, since another insert on the connection would change the
    // answer.
    return db.lastInsertId();
}

Json object(Database &db, std::int64_t id)
{
    auto st = db.prepare("SELECT g.id, g.code, g.name, g.description, g.item, g.qty, g.starts_at, g.ends_at,"
                         " g.max_redemptions,"
                         " (SELECT count(*) FROM gift_code_redemptions r WHERE r.gift_code_id = g.id)"
                         " FROM gift_codes g WHERE g.id = ?");
    st.bindAll(id);
    // An unknown id gives JSON null, not an error.
    if (!st.step())
        return nullptr;
    const auto optionalText = [&](int column) -> Json {
        if (const auto value = st.optionalText(column))
            return *value;
        return nullptr;
    };
    // Stays null when the code has no limit on redemptions.
    Json cap = nullptr;
    if (const auto value = st.optionalInteger(8))
        cap = *value;
    return {{"id", st.integer(0)},          {"code", st.text(1)},
            {"name", st.text(2)},           {"description", optionalText(3)},
            {"item", st.text(4)},           {"qty", st.integer(5)},
            {"starts_at", optionalText(6)}, {"ends_at", optionalText(7)},
            {"max_redemptions", cap},       {"redemptions", st.integer(9)}};
}

} // namespace giftcodes
