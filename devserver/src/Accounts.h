#pragma once

#include "Json.h"
#include "TokenVerifier.h"

#include <cstdint>
#include <optional>
#include <string>

class Clock;
class Database;

// Account rows shared by several areas.
namespace accounts {

// The account of a Firebase user, created on first sight.
std::int64_t ensure(Database &db, const Identity &identity, const Clock &clock);
std::optional<std::int64_t> findByUid(Database &db, const std::string &uid);
bool isBanned(Database &db, std::int64_t accountId);

// The whole account record the client reads from "/account/me". Picture addresses
// start with `publicBaseUrl`.
Json record(Database &db, std::int64_t accountId, const Clock &clock, const std::string &publicBaseUrl);

// Address of a player's head picture on this server.
std::string headImageUrl(const std::string &publicBaseUrl, const std::string &mcUuid);
Json subscription(Database &db, std::int64_t accountId, const Clock &clock);

// A device counts as signed in while it synced within this many days.
constexpr std::int64_t activeDeviceDays = 30;

// The account's devices as the record shows them: {"active": [...], "history": [...]}.
Json devices(Database &db, std::int64_t accountId, const Clock &clock);

// Point balance of one of the account's game accounts ("main" or "sub").
std::int64_t pointBalance(Database &db, std::int64_t accountId, const std::string &target);

// A game account linked to some account.
struct LinkedPlayer
{
    std::int64_t accountId = 0;
    std::string accountType;
    std::string mcName;
    std::string mcUuid;
};

// The linked game account of that Minecraft name. Letter case is ignored, as Minecraft does;
// when several links differ only in case (a renamed player), the exact spelling wins, then
// the newest link.
std::optional<LinkedPlayer> findPlayer(Database &db, const std::string &name);

// The account's profile card: card number, game account names, main point balance, head
// picture, equipped titles and guild. A card shown to other players (`ofAnotherPlayer`) also
// names the main game account and the guild's id.
Json profileCard(Database &db, std::int64_t accountId, const std::string &publicBaseUrl,
                 bool ofAnotherPlayer);

} // namespace accounts
