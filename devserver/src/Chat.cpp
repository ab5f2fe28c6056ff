#include "Chat.h"

#include "ApiError.h"
#include "Clock.h"
#include "Database.h"
#include "GiftCodes.h"

#include <algorithm>
#include <limits>

namespace chat {
namespace {

// A conversation's key: its two accounts, the smaller id first.
struct Pair
{
    std::int64_t low = 0;
    std::int64_t high = 0;
};

Pair pairOf(std::int64_t a, std::int64_t b)
{
    return {std::min(a, b), std::max(a, b)};
}

// Code points of text the JSON reader has already checked to be UTF-8.
std::size_t codePoints(const std::string &text)
{
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Messages that are not deleted, with ids in [fromId, beforeId): the newest `limit`, oldest first.
std::vector<Message> shownMessages(Database &db, Pair pair, std::int64_t fromId, std::int64_t beforeId,
                                   std::int64_t limit)
{
    auto st = db.prepare("SELECT id, sender_account_id, body, sent_at FROM chat_messages"
                         " WHERE low_account_id = ? AND high_account_id = ? AND deleted_at IS NULL"
                         " AND id >= ? AND id < ? ORDER BY id DESC LIMIT ?");
    st.bindAll(pair.low, pair.high, fromId, beforeId, limit);
    std::vector<Message> messages;
    while (st.step())
        messages.push_back({st.integer(0), st.integer(1), st.text(2), st.text(3)});
    std::reverse(messages.begin(), messages.end());
    return messages;
}

bool hasShownBefore(Database &db, Pair pair, std::int64_t id)
{
    return db
        .scalar("SELECT 1 FROM chat_messages WHERE low_account_id = ? AND high_account_id = ?"
                " AND deleted_at IS NULL AND id < ? LIMIT 1",
                pair.low, pair.high, id)
        .has_value();
}

std::vector<RangeRow> rangeRows(Database &db, Pair pair, std::int64_t firstId, std::int64_t lastId)
{
    auto st =
        db.prepare("SELECT id, deleted_at IS NOT NULL FROM chat_messages"
                   " WHERE low_account_id = ? AND high_account_id = ? AND id BETWEEN ? AND ? ORDER BY id");
    st.bindAll(pair.low, pair.high, firstId, lastId);
    std::vector<RangeRow> rows;
    while (st.step())
        rows.push_back({st.integer(0), st.integer(1) != 0});
    return rows;
}

Json messagesJson(const std::vector<Message> &messages)
{
    Json list = Json::array();
    for (const auto &m : messages)
        list.push_back(toJson(m));
    return list;
}

bool isDecimal(const std::string &text)
{
    return !text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

Json toJson(const Message &message)
{
    return {{"id", message.id},
            {"sender_account_id", message.senderAccountId},
            {"body", message.body},
            {"sent_at", message.sentAt}};
}

std::string fingerprint(const std::vector<Message> &window)
{
    if (window.empty())
        return "0";
    return std::to_string(window.size()) + ":" + std::to_string(window.front().id) + ":"
           + std::to_string(window.back().id);
}

std::optional<Known> parseFingerprint(const std::string &text)
{
    if (text == "0")
        return Known{};
    const auto first = text.find(':');
    const auto second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos)
        return std::nullopt;
    const auto count = text.substr(0, first);
    const auto firstId = text.substr(first + 1, second - first - 1);
    const auto lastId = text.substr(second + 1);
    if (!isDecimal(count) || !isDecimal(firstId) || !isDecimal(lastId))
        return std::nullopt;
    Known known{std::stoll(count), std::stoll(firstId), std::stoll(lastId)};
    if (known.count < 1 || known.firstId > known.lastId)
        return std::nullopt;
    return known;
}

// How a client's window is recovered from its fingerprint "count:first:last".
//
// The client holds a window it got from this server earlier (whole, or through differences
// that it checked against the fingerprint): every message of the conversation with an id from
// `first` to `last` that was not deleted at that time. Ids only grow, so no message has been
// added inside that range since; messages can only have been deleted, and deleted messages stay
// as tombstones. Of the range's rows now, the shown ones were certainly in the client's window,
// and each tombstone may or may not have been (deleted before or after the client read it).
// So the client's window lies between "the shown ones" and "all of them", and its count says
// where: equal to the shown ones, it is exactly them; otherwise it held some of the tombstones,
// and listing all of them as removed is right, because removing an id the client does not hold
// changes nothing. A count outside those bounds, or a first or last id that is no message of this
// conversation, means the window is not one this server gave: answer the whole window.
//
// The new window must also begin where the client's shown messages begin: a window whose start
// moved (a window of the newest messages, or one that hit its cap) is answered whole, since a
// difference cannot tell the client that older messages now exist. Then the client's window
// minus the removed ids is the new window's messages up to `last`, and the added messages are
// the new window's messages after `last`, so the result has the new window's fingerprint.
std::optional<Delta> reconcile(const std::vector<Message> &window, const std::vector<RangeRow> &range,
                               const Known &known)
{
    if (known.count < 1 || range.empty() || range.front().id != known.firstId
        || range.back().id != known.lastId)
        return std::nullopt;
    std::vector<std::int64_t> shown;
    std::vector<std::int64_t> tombstones;
    for (const auto &row : range)
        (row.deleted ? tombstones : shown).push_back(row.id);
    if (known.count < static_cast<std::int64_t>(shown.size())
        || known.count > static_cast<std::int64_t>(range.size()))
        return std::nullopt;
    std::size_t kept = 0;
    for (; kept < window.size() && window[kept].id <= known.lastId; ++kept) {
        if (kept >= shown.size() || window[kept].id != shown[kept])
            return std::nullopt;
    }
    if (kept != shown.size())
        return std::nullopt;
    Delta delta;
    delta.added.assign(window.begin() + static_cast<std::ptrdiff_t>(kept), window.end());
    if (known.count != static_cast<std::int64_t>(shown.size()))
        delta.removedIds = std::move(tombstones);
    return delta;
}

std::optional<std::int64_t> accountOfPlayer(Database &db, const std::string &mcUuid)
{
    return db.scalar("SELECT account_id FROM minecraft_links WHERE mc_uuid = ?", mcUuid);
}

std::optional<Player> playerOf(Database &db, std::int64_t accountId)
{
    auto st = db.prepare("SELECT mc_uuid, mc_name FROM minecraft_links WHERE account_id = ?"
                         " ORDER BY account_type = 'main' DESC LIMIT 1");
    st.bind(1, accountId);
    if (!st.step())
        return std::nullopt;
    return Player{st.text(0), st.text(1)};
}

std::int64_t send(Database &db, const Clock &clock, std::int64_t senderAccountId, const Json &request)
{
    const auto to = request.find("to_mc_uuid");
    if (to == request.end() || !to->is_string() || to->get<std::string>().empty())
        throw ApiError::validation("to_mc_uuid を指定してください");
    const auto body = request.find("body");
    if (body == request.end() || !body->is_string())
        throw ApiError::validation("body は文字列で指定してください");
    const auto text = giftcodes::trimBlanks(body->get<std::string>());
    if (text.empty())
        throw ApiError::validation("メッセージを入力してください");
    if (codePoints(text) > maxBodyChars)
        throw ApiError::validation("メッセージは" + std::to_string(maxBodyChars) + "文字までです");
    if (!playerOf(db, senderAccountId))
        throw ApiError::validation("メッセージを送るにはマイクラアカウントの連携が必要です");
    const auto uuid = to->get<std::string>();
    const auto peer = uuid.size() > 64 ? std::nullopt : accountOfPlayer(db, uuid);
    if (!peer)
        throw ApiError(404, "player_not_found", "プレイヤーが見つかりません");
    if (*peer == senderAccountId)
        throw ApiError::validation("自分自身にはメッセージを送れません");
    const auto pair = pairOf(senderAccountId, *peer);
    db.run("INSERT INTO chat_messages (low_account_id, high_account_id, sender_account_id, body, sent_at)"
           " VALUES (?, ?, ?, ?, ?)",
           pair.low, pair.high, senderAccountId, text, clock.nowIso());
    return db.lastInsertId();
}

Json conversations(Database &db, std::int64_t accountId)
{
    struct Row
    {
        std::int64_t peer;
        std::int64_t lastId;
    };
    std::vector<Row> rows;
    {
        auto st = db.prepare(
            "SELECT CASE WHEN low_account_id = ? THEN high_account_id ELSE low_account_id END AS peer, "
            "max(id)"
            " FROM chat_messages WHERE (low_account_id = ? OR high_account_id = ?) AND deleted_at IS NULL"
            " GROUP BY peer ORDER BY max(id) DESC");
        st.bindAll(accountId, accountId, accountId);
        while (st.step())
            rows.push_back({st.integer(0), st.integer(1)});
    }
    Json list = Json::array();
    for (const auto &row : rows) {
        const auto pair = pairOf(accountId, row.peer);
        auto last = db.prepare("SELECT body, sent_at FROM chat_messages WHERE id = ?");
        last.bind(1, row.lastId);
        last.step();
        const auto unread = db.scalar(
            "SELECT count(*) FROM chat_messages WHERE low_account_id = ? AND high_account_id = ?"
            " AND sender_account_id = ? AND deleted_at IS NULL AND id > coalesce((SELECT last_read_id"
            " FROM chat_reads WHERE account_id = ? AND peer_account_id = ?), 0)",
            pair.low, pair.high, row.peer, accountId, row.peer);
        const auto player = playerOf(db, row.peer);
        list.push_back({{"peer_mc_uuid", player ? Json(player->mcUuid) : Json()},
                        {"peer_mc_name", player ? Json(player->mcName) : Json()},
                        {"last_message", last.text(0)},
                        {"last_sent_at", last.text(1)},
                        {"unread", unread.value_or(0)}});
    }
    return list;
}

Json poll(Database &db, std::int64_t accountId, std::int64_t peer, std::optional<std::int64_t> fromId,
          const std::optional<std::string> &known, bool wrongDelta)
{
    constexpr auto noEnd = std::numeric_limits<std::int64_t>::max();
    const auto pair = pairOf(accountId, peer);
    const auto window = fromId ? shownMessages(db, pair, *fromId, noEnd, maxWindow)
                               : shownMessages(db, pair, 0, noEnd, windowSize);
    const auto print = fingerprint(window);

    std::optional<Delta> delta;
    Json answer;
    if (known && *known == print) {
        answer = {{"unchanged", true}, {"fingerprint", print}};
        if (wrongDelta && !window.empty())
            delta = Delta{};
    } else if (const auto client = known ? parseFingerprint(*known) : std::nullopt;
               client && client->count > 0 && client->count <= maxWindow) {
        delta = reconcile(window, rangeRows(db, pair, client->firstId, client->lastId), *client);
    }
    if (delta) {
        if (wrongDelta) {
            // Repeat the newest message; with no message left, keep what the client should drop.
            if (window.empty())
                delta->removedIds.clear();
            else
                delta->added.push_back(window.back());
        }
        answer = {{"fingerprint", print},
                  {"added", messagesJson(delta->added)},
                  {"removed_ids", delta->removedIds}};
    } else if (answer.is_null()) {
        const auto start = window.empty() ? fromId.value_or(0) : window.front().id;
        answer = {{"fingerprint", print},
                  {"messages", messagesJson(window)},
                  {"has_more", hasShownBefore(db, pair, start)}};
    }

    // Whatever the answer, the client now shows the conversation: the peer's messages are read.
    if (const auto newest = db.scalar("SELECT max(id) FROM chat_messages WHERE low_account_id = ?"
                                      " AND high_account_id = ? AND sender_account_id = ?",
                                      pair.low, pair.high, peer))
        db.run("INSERT INTO chat_reads (account_id, peer_account_id, last_read_id) VALUES (?, ?, ?)"
               " ON CONFLICT (account_id, peer_account_id) DO UPDATE SET"
               " last_read_id = max(last_read_id, excluded.last_read_id)",
               accountId, peer, *newest);
    return answer;
}

Json history(Database &db, std::int64_t accountId, std::int64_t peer, std::int64_t beforeId)
{
    const auto pair = pairOf(accountId, peer);
    const auto page = shownMessages(db, pair, 0, beforeId, historyPage);
    return {{"messages", messagesJson(page)},
            {"has_more", !page.empty() && hasShownBefore(db, pair, page.front().id)}};
}

void remove(Database &db, const Clock &clock, std::int64_t accountId, std::int64_t messageId)
{
    const auto sender = db.scalar("SELECT sender_account_id FROM chat_messages WHERE id = ?"
                                  " AND deleted_at IS NULL AND (low_account_id = ? OR high_account_id = ?)",
                                  messageId, accountId, accountId);
    if (!sender)
        throw ApiError::notFound("メッセージが見つかりません");
    if (*sender != accountId)
        throw ApiError::forbidden("削除できるのは自分のメッセージだけです");
    db.run("UPDATE chat_messages SET deleted_at = ?, body = '' WHERE id = ?", clock.nowIso(), messageId);
}

} // namespace chat
