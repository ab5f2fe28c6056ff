#pragma once

#include "Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Clock;
class Database;

// Direct messages between two accounts. A conversation belongs to the pair of accounts, not to
// their Minecraft players, so it outlives an unlink; players only name the accounts: a message
// sent to either of an account's players reaches that account, and the account is shown by its
// main player (its sub player when it has no main one).
namespace chat {

// A window without a start: the newest messages.
constexpr std::int64_t windowSize = 50;
// A window from a start runs to the newest message but never holds more than this; past it the
// start moves forward.
constexpr std::int64_t maxWindow = 400;
constexpr std::int64_t historyPage = 30;
constexpr std::size_t maxBodyChars = 2000;

struct Message
{
    std::int64_t id = 0;
    std::int64_t senderAccountId = 0;
    std::string body;
    std::string sentAt;
};

Json toJson(const Message &message);

// "0" for an empty window, else "count:firstId:lastId" over the window oldest first.
std::string fingerprint(const std::vector<Message> &window);

// The window fingerprint a client says it holds.
struct Known
{
    std::int64_t count = 0;
    std::int64_t firstId = 0;
    std::int64_t lastId = 0;
};
// Nothing when the text is no fingerprint.
std::optional<Known> parseFingerprint(const std::string &text);

// A message of the conversation whose id lies in the range a client's window spans.
struct RangeRow
{
    std::int64_t id = 0;
    bool deleted = false;
};

struct Delta
{
    std::vector<Message> added;
    std::vector<std::int64_t> removedIds;
};

// The difference that turns the client's window (described by `known`) into `window`, or nothing
// when the client's window cannot be told for sure. `range` holds every message of the
// conversation, deleted ones included, with an id from known.firstId to known.lastId, in id order.
std::optional<Delta> reconcile(const std::vector<Message> &window, const std::vector<RangeRow> &range,
                               const Known &known);

// The account a Minecraft UUID is linked to now, main or sub.
std::optional<std::int64_t> accountOfPlayer(Database &db, const std::string &mcUuid);

// The player an account is shown by: its main one, else its sub one.
struct Player
{
    std::string mcUuid;
    std::string mcName;
};
std::optional<Player> playerOf(Database &db, std::int64_t accountId);

// Sends a message from `senderAccountId` as the body {to_mc_uuid, body} asks and answers its id.
// Refusals are those of the API.
std::int64_t send(Database &db, const Clock &clock, std::int64_t senderAccountId, const Json &request);

// The account's conversations, newest first, as the conversation list shows them.
Json conversations(Database &db, std::int64_t accountId);

// The window of the conversation with `peer`, answered as unchanged, as a difference from the
// client's window or whole; reading it marks the peer's messages read. `wrongDelta` turns an
// unchanged or difference answer into one that does not add up (fault injection).
Json poll(Database &db, std::int64_t accountId, std::int64_t peer, std::optional<std::int64_t> fromId,
          const std::optional<std::string> &known, bool wrongDelta);

// Up to a page of messages before `beforeId`, oldest first.
Json history(Database &db, std::int64_t accountId, std::int64_t peer, std::int64_t beforeId);

// Deletes one of the account's own messages; it stays behind as a tombstone without its text.
void remove(Database &db, const Clock &clock, std::int64_t accountId, std::int64_t messageId);

} // namespace chat
