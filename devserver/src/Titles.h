#pragma once

#include "Json.h"

#include <cstdint>
#include <optional>
#include <string>

class Database;

// Titles players earn, and the two a player wears on the profile card.
namespace titles {

// How many titles a card shows.
constexpr std::int64_t maxEquipped = 2;

// The categories the client knows, in the order their titles are listed.
inline constexpr const char *knownCategories[] = {"achievement", "monthly_guild", "monthly_point", "role",
                                                  "other"};

// The account's titles: by category (known ones in the order above, then any others by key),
// newest first within a category, then by id. Each: `id`, `name`, `category`, `icon_url` (or
// null), `acquired_at`.
Json owned(Database &db, std::int64_t accountId);

// One title of the account as owned() lists it, if the account has it.
std::optional<Json> ownedOne(Database &db, std::int64_t accountId, std::int64_t titleId);

// The titles on the account's card by slot: `slot`, `title_id`, `name`, `icon_url` (or null).
Json equipped(Database &db, std::int64_t accountId);

} // namespace titles
