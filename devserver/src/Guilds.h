#pragma once

#include "Json.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

class Database;

// Guild rows as the client reads them, shared by the guild area, profile cards and the
// control API.
namespace guilds {

// A private guild holds at most this many members; a public one has no cap.
constexpr std::int64_t privateMemberCap = 10;

struct Membership
{
    std::int64_t guildId = 0;
    std::string role;
};
std::optional<Membership> membershipOf(Database &db, std::int64_t accountId);
// The account's role in that guild, if it is a member of it.
std::optional<std::string> roleIn(Database &db, std::int64_t guildId, std::int64_t accountId);

// Master first, then officers, then members, each by the time they joined.
Json members(Database &db, std::int64_t guildId);

// The guild as one object. `viewer` is the calling account: a member of the guild also gets
// its `board` and `role`. Without `withMembers` (lists) there is no member list and no board.
std::optional<Json> object(Database &db, std::int64_t guildId, const std::string &publicBaseUrl,
                           std::optional<std::int64_t> viewer, bool withMembers = true);

// Public guilds whose name holds `query` (letter case of Latin letters ignored), best score
// first, then by id; one page of `pageSize` and whether another follows.
Json search(Database &db, const std::string &query, std::int64_t page, std::int64_t pageSize,
            const std::string &publicBaseUrl);

// Icon files that no guild names any more (after a reset, a failed write) are removed.
void pruneIcons(Database &db, const std::filesystem::path &iconDir);

} // namespace guilds
