#pragma once

#include "Json.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class Clock;
class Database;

// The trade board: requests naming an item to be paid ("offer") for an item on sale ("want"),
// each with a quantity, and the favourites players keep.
namespace trades {

constexpr size_t maxItemChars = 100;
constexpr size_t maxNoteChars = 1000;
constexpr std::int64_t maxQuantity = 2147483647;
constexpr std::int64_t pageSize = 50;
constexpr size_t maxFilterChars = 100;

// Text as searches compare it: Latin letters in lower case, and full-width letters, digits and
// signs as their ASCII forms, so that "ＤＩＡ" finds "diamond". Kana and kanji stay as written.
std::string searchKey(const std::string &text);

struct Search
{
    std::string offer; // a part of the item paid, any letter case; empty matches every request
    std::string want;  // a part of the item on sale, likewise
    bool openOnly = true;
    std::optional<std::int64_t> author;
    std::int64_t page = 1;
};

// Newest first, `pageSize` a page: {"trades": [...], "has_next": bool}, as `viewer` sees them.
Json search(Database &db, const Search &search, std::int64_t viewer);

// The viewer's favourites that are still open, the latest starred first.
Json favorites(Database &db, std::int64_t viewer);

std::optional<Json> object(Database &db, std::int64_t tradeId, std::int64_t viewer);

// Forty requests of the seeded players, open, closed and withdrawn, and a few favourites.
// Needs the seeded accounts. The caller holds the transaction.
void seed(Database &db, const Clock &clock);

} // namespace trades
