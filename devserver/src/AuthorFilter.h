#pragma once

#include <cstdint>
#include <optional>

class Context;

// Whose entries a community list shows (album posts, trade requests), from its queries: with
// "mine" ("1" or "true") the caller's own; otherwise with a non-empty "mc_name" that player's
// account's (either game account, matched as player look-ups are); otherwise everyone's.
// "mine" other than 1, 0, true or false is refused with 400 "validation".
struct AuthorFilter
{
    std::optional<std::int64_t> account; // nothing: everyone's
    bool nobody = false;                 // a name no player has: the list is empty
};

AuthorFilter authorFilter(Context &ctx);
