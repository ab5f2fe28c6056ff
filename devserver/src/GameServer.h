#pragma once

#include "Json.h"

#include <cstdint>
#include <optional>

class Clock;
class Database;

// What this server knows of the game server: whether it can hand items to players right now.
// While it cannot, grants wait and are delivered later.
namespace gameserver {

// Reachable unless switched off through the control API.
bool reachable(Database &db);
void setReachable(Database &db, bool reachable);

// Delivers the grants that are waiting, as the game server does when it picks them up again:
// gift-code items of accounts that have a main game account now, and perks redeemed in the store. Only those
// of one account when `accountId` is given. Answers how many of each kind went out.
Json deliverPending(Database &db, const Clock &clock, std::optional<std::int64_t> accountId);

} // namespace gameserver
