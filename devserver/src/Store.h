#pragma once

#include "Json.h"

#include <cstdint>
#include <optional>
#include <string>

class Clock;
class Database;

// The perk store: its catalogue, the coin history and the renewal of memberships.
namespace store {

// A product in the client's shape; pictures are addresses under `publicBaseUrl`.
std::optional<Json> product(Database &db, std::int64_t id, const std::string &publicBaseUrl);
// The whole catalogue, by category, then display order, then id.
Json products(Database &db, const std::string &publicBaseUrl);

// Address and picture of a product that has one.
std::string pictureUrl(const std::string &publicBaseUrl, std::int64_t productId);
std::optional<std::string> picturePng(Database &db, std::int64_t productId);

// One line of the coin history in the client's shape.
Json historyEntry(Database &db, std::int64_t entryId, const std::string &publicBaseUrl);

// Books the renewals that have fallen due by the clock, as the store's renewal run does at each
// period end: a renewing membership bought in the store is charged its price from the coin
// balance and runs for another period, with a renewal line in the coin history; when the
// balance is short it stops renewing with renew_error "insufficient_coins" and ends.
void renewDue(Database &db, const Clock &clock);

// A membership period when the product does not say.
constexpr std::int64_t defaultPeriodDays = 30;

} // namespace store
