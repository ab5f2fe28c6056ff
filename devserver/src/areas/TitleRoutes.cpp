#include "Areas.h"

#include "../Context.h"
#include "../Titles.h"

#include <algorithm>
#include <limits>
#include <vector>

// Titles: the ones a player owns, and the choice of the two worn on the profile card.
namespace {

void myTitles(Context &ctx)
{
    ctx.ok({{"titles", titles::owned(ctx.db, ctx.accountId)}});
}

// `title_ids` in slot order: at most two, each once, each a title the player owns. An empty
// list takes every title off the card. A refusal changes nothing.
void setEquipped(Context &ctx)
{
    const Json &body = ctx.body();
    const auto it = body.find("title_ids");
    if (it == body.end() || !it->is_array())
        throw ApiError::validation("title_ids は称号番号の配列で指定してください");
    if (std::any_of(it->begin(), it->end(), [](const Json &id) { return !id.is_number_integer(); }))
        throw ApiError::validation("title_ids は称号番号の配列で指定してください");
    if (static_cast<std::int64_t>(it->size()) > titles::maxEquipped)
        throw ApiError::validation("称号は最大" + std::to_string(titles::maxEquipped) + "つまで設定できます");

    std::vector<std::int64_t> ids;
    for (const auto &id : *it) {
        // A number past the range of ids names no title.
        if (id.is_number_unsigned() && id.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max())
            throw ApiError::notFound("獲得していない称号は設定できません");
        ids.push_back(id.get<std::int64_t>());
    }
    if (ids.size() == 2 && ids[0] == ids[1])
        throw ApiError::validation("同じ称号は1つのスロットにだけ設定できます");
    for (const auto id : ids) {
        if (!ctx.db.scalar("SELECT 1 FROM account_titles WHERE account_id = ? AND title_id = ?",
                           ctx.accountId, id))
            throw ApiError::notFound("獲得していない称号は設定できません");
    }

    Transaction tx(ctx.db);
    ctx.db.run("DELETE FROM equipped_titles WHERE account_id = ?", ctx.accountId);
    for (size_t slot = 0; slot < ids.size(); ++slot)
        ctx.db.run("INSERT INTO equipped_titles (account_id, slot, title_id) VALUES (?, ?, ?)", ctx.accountId,
                   static_cast<std::int64_t>(slot + 1), ids[slot]);
    tx.commit();
    ctx.ok({{"equipped_titles", titles::equipped(ctx.db, ctx.accountId)}});
}

} // namespace

void addTitleRoutes(Router &router)
{
    router.add("GET", "/account/titles", Access::Account, myTitles);
    router.add("PUT", "/account/profile-card/titles", Access::Account, setEquipped);
}
