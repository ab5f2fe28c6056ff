/*
 * Reads an account's titles as JSON, both the ones it owns and the ones it wears. The full list
 * and the single lookup build on one SELECT and one row reader, so an entry looks the same from
 * either.
 */
#include "Titles.h"

#include "Database.h"

namespace titles {

namespace {

// Columns read by ownedRow(), in that order.
constexpr const char *ownedSelect =
    "SELECT t.id, t.name, t.category, t.icon_url, a.acquired_at FROM account_titles a"
    " JOIN titles t ON t.id = a.title_id WHERE a.account_id = ?";

Json ownedRow(const Statement &st)
{
    const auto icon = st.optionalText(3);
    return {{"id", st.integer(0)},
            {"name", st.text(1)},
            {"category", st.text(2)},
            {"icon_url", icon ? Json(*icon) : Json(nullptr)},
            {"acquired_at", st.text(4)}};
}

} // namespace

Json owned(Database &db, std::int64_t accountId)
{
    // The CASE repeats the order of knownCategories in the header, so the two must change
    // together. Unknown categories all get 5 and are then sorted by their key.
    auto st = db.prepare(std::string(ownedSelect)
                         + " ORDER BY CASE t.category WHEN 'achievement' THEN 0 WHEN 'monthly_guild' THEN 1"
                           " WHEN 'monthly_point' THEN 2 WHEN 'role' THEN 3 WHEN 'other' THEN 4 ELSE 5 END,"
                           " t.category, a.acquired_at DESC, t.id");
    st.bind(1, accountId);
    Json list = Json::array();
    while (st.step())
        list.push_back(ownedRow(st));
    return list;
}

std::optional<Json> ownedOne(Database &db, std::int64_t accountId, std::int64_t titleId)
{
    auto st = db.prepare(std::string(ownedSelect) + " AND t.id = ?");
    // The account comes first because its placeholder is already in ownedSelect. A title that does
    // not exist and one the account lacks both give nothing.
    st.bindAll(accountId, titleId);
    if (!st.step())
        return std::nullopt;
    return ownedRow(st);
}

Json equipped(Database &db, std::int64_t accountId)
{
    // Only equipped_titles and titles are joined, so ownership is not looked at here.
    auto st = db.prepare("SELECT e.slot, t.id, t.name, t.icon_url FROM equipped_titles e"
                         " JOIN titles t ON t.id = e.title_id WHERE e.account_id = ? ORDER BY e.slot");
    st.bind(1, accountId);
    Json list = Json::array();
    while (st.step()) {
        const auto icon = st.optionalText(3);
        list.push_back({{"slot", st.integer(0)},
                        {"title_id", st.integer(1)},
                        {"name", st.text(2)},
                        {"icon_url", icon ? Json(*icon) : Json(nullptr)}});
    }
    return list;
}

} // namespace titles
