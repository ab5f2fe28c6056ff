/*
 * Turns the query parameters mine and mc_name into an author filter; an affirmative mine wins, and
 * mc_name is then not read.
 */
#include "AuthorFilter.h"

#include "Accounts.h"
#include "Context.h"

AuthorFilter authorFilter(Context &ctx)
{
    const auto mine = ctx.query("mine");
    if (mine && *mine != "0" && *mine != "false") {
        if (*mine != "1" && *mine != "true")
            throw ApiError::validation("mine は 1 か 0 で指定してください");
        return {ctx.accountId, false};
    }
    const auto name = ctx.query("mc_name");
    if (!name || name->empty())
        return {};
    const auto player = accounts::findPlayer(ctx.db, *name);
    // An unknown name must stay distinct from an absent one, which returns the default filter.
    if (!player)
        return {std::nullopt, true};
    return {player->accountId, false};
}
