/*
 * Puts the server's data into a wanted state on request: accounts, coins, points, titles, guild
 * scores, gift codes, the clock. A handler finds its account or guild from the path, reads the
 * JSON body through the field helpers, and reports bad input by throwing ApiError. It then writes
 * with bound SQL and answers with the state read back or the values it stored. Changes that must
 * stand or fall together share a Transaction, which is committed before the answer is built. Times
 * come from ctx.clock, so an offset set through the clock route shifts the timestamps and expiry
 * times written after it.
 */
#include "Areas.h"

#include "../Accounts.h"
#include "../Context.h"
#include "../GameServer.h"
#include "../GiftCodes.h"
#include "../Guilds.h"
#include "../Migrations.h"
#include "../Posts.h"
#include "../Seed.h"
#include "../Store.h"
#include "../Titles.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// Ten minutes, 600 in seconds; issueLinkCode adds it to the clock's present time to get
// expires_at.
constexpr std::int64_t linkCodeSeconds = 10 * 60;

// The length counts bytes with the dot included, so a 16-character name with the prefix makes
// exactly 17. The dot passes at index 0 and nowhere else: ".Steve_1" is accepted, "Steve.1" is
// refused.
bool validMinecraftName(const std::string &name)
{
    // Java names, plus the "." prefix that Bedrock players get through the proxy.
    if (name.empty() || name.size() > 17)
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        // isalnum is undefined for negative values other than EOF, and a plain char may be
        // negative for bytes above 0x7F, hence the cast.
        const auto c = static_cast<unsigned char>(name[i]);
        if (!(std::isalnum(c) || c == '_' || (i == 0 && c == '.')))
            return false;
    }
    return true;
}

// Builds the 36-character text form 8-4-4-4-12 of a version 4 UUID. The third group is a fixed "4"
// plus three random digits, and the fourth starts with 8, 9, a or b, which are the digits the
// standard's variant bits allow there.
std::string randomUuid()
{
    const std::string hex = "0123456789abcdef";
    auto uuid = randomToken(8, hex) + "-" + randomToken(4, hex) + "-4" + randomToken(3, hex) + "-"
                + randomToken(1, "89ab") + randomToken(3, hex) + "-" + randomToken(12, hex);
    return uuid;
}

// What the game server does when a player joins for the first time.
void issueLinkCode(Context &ctx)
{
    const Json &body = ctx.body();
    const auto name = field::requiredString(body, "mc_name", 32);
    if (!validMinecraftName(name))
        throw ApiError::validation("mc_name はマイクラのプレイヤー名で指定してください");
    // An id sent by the caller is used as it stands. The lookup and the random id below come into
    // play only when mc_uuid is absent.
    auto uuid = field::optionalString(body, "mc_uuid", 36);
    if (!uuid) {
        // The same player keeps the same id across codes.
        auto st = ctx.db.prepare("SELECT mc_uuid FROM minecraft_links WHERE mc_name = ? UNION ALL"
                                 " SELECT mc_uuid FROM link_codes WHERE mc_name = ? LIMIT 1");
        st.bindAll(name, name);
        // A row from either table is enough to reuse its id. A new id is made only for a name
        // found in neither the links nor the earlier codes.
        uuid = st.step() ? st.text(0) : randomUuid();
    }
    // Six characters from an alphabet without 0, O, 1 and I, so that a code copied from the screen
    // is not misread.
    const auto code = randomToken(6, "ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    const auto expires = Clock::toIso(ctx.clock.now() + linkCodeSeconds);
    ctx.db.run(
        "INSERT INTO link_codes (code, mc_uuid, mc_name, created_at, expires_at) VALUES (?, ?, ?, ?, ?)",
        code, *uuid, name, ctx.clock.nowIso(), expires);
    ctx.ok({{"code", code}, {"mc_name", name}, {"mc_uuid", *uuid}, {"expires_at", expires}});
}

// Stores one status for the whole server, replacing the previous one rather than merging with it:
// a request without players writes an empty list, even if names were stored before.
void setServerStatus(Context &ctx)
{
    const Json &body = ctx.body();
    const auto status = field::requiredString(body, "status", 32);
    Json players = Json::array();
    // Absent and null both mean an empty list. A list of more than 500 names, an entry that is not
    // a string, or a name longer than 32 bytes refuses the whole request, since nothing has been
    // written yet.
    if (const auto it = body.find("players"); it != body.end() && !it->is_null()) {
        if (!it->is_array() || it->size() > 500)
            throw ApiError::validation("players は文字列の配列で指定してください");
        for (const auto &p : *it) {
            if (!p.is_string() || p.get<std::string>().size() > 32)
                throw ApiError::validation("players は文字列の配列で指定してください");
            players.push_back(p);
        }
    }
    // Without online_count the length of the list is used, so three names give 3. A sent count
    // wins and need not match the list: 120 with three names is stored as 120 and three names.
    const auto count =
        field::optionalInteger(body, "online_count").value_or(static_cast<std::int64_t>(players.size()));
    if (count < 0)
        throw ApiError::validation("online_count は0以上です");
    // The fixed id 1 keeps the table at a single row for this handler; the insert replaces it each
    // time.
    ctx.db.run("INSERT OR REPLACE INTO server_status (id, status, online_count, players) VALUES (1, ?, ?, ?)",
               status, count, dumpJson(players));
    ctx.ok({{"status", status}, {"online_count", count}, {"players", players}});
}

// Turns the {uid} of the path into the account's row id. Handlers under /dev/accounts/{uid} call
// it first, so an unknown uid ends in a 404 before the body is read or a row is changed.
std::int64_t accountOf(Context &ctx)
{
    const auto id = accounts::findByUid(ctx.db, ctx.param("uid"));
    if (!id)
        throw ApiError(404, "account_not_found", "アカウントが見つかりません");
    return *id;
}

// Gives an account a membership, as a store purchase would.
void setSubscription(Context &ctx)
{
    const auto id = accountOf(ctx);
    const Json &body = ctx.body();
    const auto target = field::oneOf(body, "target", {"main", "sub"});
    // Negative days are allowed, which makes a membership that has already run out: -1 puts
    // expires_at 86400 seconds in the past. The default of 30 puts it 2592000 seconds ahead.
    const auto days = field::optionalInteger(body, "days").value_or(30);
    if (days < -3650 || days > 3650)
        throw ApiError::validation("days は -3650 から 3650 までです");
    const auto productId = field::optionalInteger(body, "product_id").value_or(1);
    const auto name = field::optionalString(body, "product_name", 100).value_or("メンバーシップ");
    const auto price = field::optionalInteger(body, "price_coins").value_or(500);
    const auto autoRenew = field::optionalBool(body, "auto_renew").value_or(false);
    const auto renewError = field::optionalString(body, "renew_error", 200);
    // OR REPLACE removes the conflicting row and inserts a new one, so a column that is not listed
    // here, such as store_renewal, goes back to its default instead of keeping its former value.
    // refundCoins looks at that column.
    ctx.db.run(
        "INSERT OR REPLACE INTO subscriptions (account_id, product_id, product_name, price_coins, target,"
        " expires_at, auto_renew, renew_error) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        id, productId, name, price, target, Clock::toIso(ctx.clock.now() + days * 86400), autoRenew,
        renewError);
    ctx.ok(accounts::subscription(ctx.db, id, ctx.clock));
}

// Deleting where there is no membership is no error: the answer is the subscription state read
// after the delete, the same either way.
void clearSubscription(Context &ctx)
{
    const auto id = accountOf(ctx);
    ctx.db.run("DELETE FROM subscriptions WHERE account_id = ?", id);
    ctx.ok(accounts::subscription(ctx.db, id, ctx.clock));
}

// Books points for one of the account's game accounts, as the game server does. The sign of
// `amount` says which way the points went; the optional `direction` names the kind of
// booking ("purchase", "sale", "sent", "received") and must agree with that sign.
void addPoints(Context &ctx)
{
    const auto id = accountOf(ctx);
    const Json &body = ctx.body();
    const auto target = field::oneOf(body, "target", {"main", "sub"});
    const auto amount = field::optionalInteger(body, "amount");
    // Zero is refused because a booking without a sign would have no way it went. The bounds of a
    // thousand million apply in both directions.
    if (!amount || *amount == 0 || *amount < -1000000000 || *amount > 1000000000)
        throw ApiError::validation("amount は0以外の整数で指定してください");
    const auto reason = field::optionalString(body, "reason", 200).value_or("運営による付与");
    const auto direction = field::optionalString(body, "direction", 16);
    // The field is read twice: first as optional, so that leaving it out is fine, then through
    // oneOf, which limits a value that is present to the four kinds.
    if (direction) {
        const auto kind = field::oneOf(body, "direction", {"purchase", "sale", "sent", "received"});
        const bool outgoing = kind == "purchase" || kind == "sent";
        // "purchase" and "sent" need a negative amount, "sale" and "received" a positive one. With
        // "sale" and -50, outgoing is false while the amount is below zero, so the two differ and
        // the request is refused; "purchase" with -50 passes.
        if (outgoing != (*amount < 0))
            throw ApiError::validation("amount の符号が direction と合いません");
    }
    const auto peerName = field::optionalString(body, "peer_name", 64);
    const auto peerUuid = field::optionalString(body, "peer_uuid", 64);
    // Points are booked by adding a line; no stored balance is updated here. The answer asks
    // pointBalance for the new figure of the same account and target.
    ctx.db.run("INSERT INTO point_transactions (account_id, target, amount, reason, occurred_at, direction,"
               " peer_name, peer_uuid) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
               id, target, *amount, reason, ctx.clock.nowIso(), direction, peerName, peerUuid);
    ctx.ok({{"points", accounts::pointBalance(ctx.db, id, target)}});
}

// Sets the account's coin balance, as a booked payment or a purchase would change it.
void setCoins(Context &ctx)
{
    const auto id = accountOf(ctx);
    // Unlike depositCoins, this overwrites the balance and adds no line to the coin history, so
    // the history need not add up to the balance afterwards.
    const auto balance = field::optionalInteger(ctx.body(), "balance");
    // The client reads numbers as doubles: stay where every integer is exact.
    if (!balance || *balance < 0 || *balance > 9007199254740991LL)
        throw ApiError::validation("balance は0以上の整数で指定してください");
    ctx.db.run("UPDATE accounts SET coins = ? WHERE id = ?", *balance, id);
    ctx.ok({{"balance", *balance}});
}

// Books coins received, as a payment on the web billing page ("in_app_purchase") or a grant by
// the staff (no source) does: the balance grows and the coin history gets a deposit line.
void depositCoins(Context &ctx)
{
    const auto id = accountOf(ctx);
    const Json &body = ctx.body();
    const auto amount = field::optionalInteger(body, "amount");
    // The lower bound of 1 keeps this route to deposits; taking coins away goes through
    // refundCoins or setCoins.
    if (!amount || *amount < 1 || *amount > 1000000000)
        throw ApiError::validation("amount は1から1000000000までの整数で指定してください");
    const auto source = field::optionalString(body, "source", 32);
    if (source && *source != "in_app_purchase")
        throw ApiError::validation("source は in_app_purchase か null で指定してください");
    const auto productId = field::optionalInteger(body, "product_id");
    std::optional<std::string> productName;
    // The product must exist and be a coin top-up, so the id of a membership or another kind of
    // product gives a 404. Its name is kept for the title of the history line; the amount still
    // comes from the body.
    if (productId) {
        auto st = ctx.db.prepare("SELECT name FROM store_products WHERE id = ? AND kind = 'coin_topup'");
        st.bindAll(*productId);
        if (!st.step())
            throw ApiError::notFound("コインチャージの商品が見つかりません");
        productName = st.text(0);
    }
    // The title is picked in steps: the one in the body, else the product's name, else a standard
    // text that depends on whether a source was given.
    const auto title = field::optionalString(body, "title", 100)
                           .value_or(productName.value_or(source ? "コインチャージ" : "運営からの付与"));
    // The new balance and its history line are written in one transaction, so that coins are not
    // added without a line to explain them.
    Transaction tx(ctx.db);
    // The upper limit is part of the update itself, so the check and the addition see the same
    // balance. With a balance of 9007199254740990, an amount of 1 still fits and 2 matches no row.
    ctx.db.run("UPDATE accounts SET coins = coins + ? WHERE id = ? AND coins + ? <= 9007199254740991",
               *amount, id, *amount);
    // accountOf has already found the account, so no changed row means that the limit was in the
    // way.
    if (ctx.db.changes() == 0)
        throw ApiError::validation("残高が上限を超えます");
    ctx.db.run(
        "INSERT INTO coin_history (account_id, type, product_id, title, amount, status, source, occurred_at)"
        " VALUES (?, 'deposit', ?, ?, ?, 'granted', ?, ?)",
        id, productId, title, *amount, source, ctx.clock.nowIso());
    // The id must be taken right after the insert, because another insert on the connection would
    // replace it.
    const auto entry = ctx.db.lastInsertId();
    tx.commit();
    ctx.ok({{"balance", ctx.db.scalar("SELECT coins FROM accounts WHERE id = ?", id).value_or(0)},
            {"entry", store::historyEntry(ctx.db, entry, ctx.services.settings.publicBaseUrl)}});
}

// What the staff do for a refund: a redemption gives its coins back (a refunded membership
// ends), a deposit takes them away again. The line stays, marked "refunded".
void refundCoins(Context &ctx)
{
    const auto id = accountOf(ctx);
    const auto entryId = ctx.idParam("id");
    auto st = ctx.db.prepare("SELECT type, amount, status, product_id, is_subscription FROM coin_history"
                             " WHERE id = ? AND account_id = ?");
    // Filtering by account as well as by id makes another account's line a 404 instead of
    // refunding it against this balance.
    st.bindAll(entryId, id);
    if (!st.step())
        throw ApiError::notFound("履歴が見つかりません");
    // A second refund is refused here; otherwise the same amount would be booked back twice.
    if (st.text(2) == "refunded")
        throw ApiError(409, "already_refunded", "すでに返金済みです");
    const auto amount = st.integer(1);
    const auto productId = st.optionalInteger(3);
    const bool membership = st.integer(4) != 0;

    Transaction tx(ctx.db);
    // The line's amount is signed: taking it back is subtracting it.
    ctx.db.run("UPDATE accounts SET coins = coins - ? WHERE id = ? AND coins - ? >= 0", amount, id, amount);
    // Coins from the deposit that are already spent end up here with a 409. The throw comes before
    // the status is changed, so the line stays as it was.
    if (ctx.db.changes() == 0)
        throw ApiError(409, "insufficient_coins", "コインが不足しているため返金を取り消せません");
    ctx.db.run("UPDATE coin_history SET status = 'refunded' WHERE id = ?", entryId);
    // Only the line that paid for the running period ends the membership; an older one is just
    // money back.
    if (membership && productId)
        ctx.db.run("DELETE FROM subscriptions WHERE account_id = ? AND product_id = ? AND store_renewal = 1"
                   " AND NOT EXISTS (SELECT 1 FROM coin_history WHERE account_id = ? AND is_subscription = 1"
                   "   AND id > ?)",
                   id, *productId, id, entryId);
    tx.commit();
    ctx.ok({{"balance", ctx.db.scalar("SELECT coins FROM accounts WHERE id = ?", id).value_or(0)},
            {"entry", store::historyEntry(ctx.db, entryId, ctx.services.settings.publicBaseUrl)}});
}

// Records a device of the account as last seen some days ago, so that the device history
// can be filled without waiting.
void addDevice(Context &ctx)
{
    const auto id = accountOf(ctx);
    const Json &body = ctx.body();
    const auto udid = field::requiredString(body, "udid", 128);
    const auto platform = field::optionalString(body, "platform", 32).value_or("windows");
    // The age is counted back from the clock in whole days of 86400 seconds: 3 puts the visit
    // 259200 seconds before now. A visit in the future is ruled out by refusing negative values.
    const auto days = field::optionalInteger(body, "last_seen_days_ago").value_or(0);
    if (days < 0 || days > 3650)
        throw ApiError::validation("last_seen_days_ago は0から3650までです");
    const auto seen = Clock::toIso(ctx.clock.now() - days * 86400);
    // For a known udid, last_seen is overwritten, even with an older time, and first_seen can only
    // move back. If a device was first seen 5 days ago, sending 10 sets both to 10 days ago, while
    // sending 2 changes last_seen and leaves first_seen at 5 days. This keeps first_seen from
    // ending up later than last_seen.
    ctx.db.run(
        "INSERT INTO devices (account_id, udid, platform, first_seen, last_seen) VALUES (?, ?, ?, ?, ?)"
        " ON CONFLICT (account_id, udid) DO UPDATE SET platform = excluded.platform,"
        " last_seen = excluded.last_seen, first_seen = min(first_seen, excluded.last_seen)",
        id, udid, platform, seen, seen);
    ctx.ok(accounts::devices(ctx.db, id, ctx.clock));
}

// Serves both ban routes: POST passes true and DELETE passes false. It sets the flag outright, so
// repeating a request changes nothing further.
void setBan(Context &ctx, bool banned)
{
    const auto id = accountOf(ctx);
    ctx.db.run("UPDATE accounts SET is_banned = ? WHERE id = ?", banned, id);
    ctx.ok({{"account_id", id}, {"is_banned", banned}});
}

void reset(Context &ctx)
{
    // The body may be left out altogether, and then the data is seeded. Only an explicit false
    // gives a database without the seed data.
    const bool seed = field::optionalBool(ctx.optionalBody(), "seed").value_or(true);
    // Clearing and filling share one transaction. If seeding throws halfway, the commit is not
    // reached, so the wipe does not stand alone.
    Transaction tx(ctx.db);
    clearAllData(ctx.db);
    if (seed)
        seedDatabase(ctx.db, ctx.clock, ctx.services.settings.publicBaseUrl, ctx.services.guildIconDir,
                     ctx.services.postImageDir);
    else
        markSeeded(ctx.db);
    tx.commit();
    // Old icons and pictures go only once the new data is in: a failed reset keeps what it had.
    guilds::pruneIcons(ctx.db, ctx.services.guildIconDir);
    // Like the files on disk, the chat faults are not covered by the database transaction, so they
    // too are cleared only after the commit.
    ctx.services.chatFaults.clear();
    posts::pruneImages(ctx.db, ctx.services.postImageDir);
    ctx.ok({{"seeded", seed}});
}

// Content defaults to empty text and published_at to the present time of the clock. The channel
// must be one of the three names, and the answer carries just the new row's id.
void addAnnouncement(Context &ctx)
{
    const Json &body = ctx.body();
    const auto channel = field::oneOf(body, "channel", {"admin", "shop", "event"});
    const auto title = field::requiredString(body, "title", 200);
    const auto content = field::optionalString(body, "content", 20000).value_or("");
    const auto published = field::optionalString(body, "published_at", 40).value_or(ctx.clock.nowIso());
    ctx.db.run("INSERT INTO announcements (channel, title, content, published_at) VALUES (?, ?, ?, ?)",
               channel, title, content, published);
    ctx.ok({{"id", ctx.db.lastInsertId()}});
}

// Gives the guild as the answer to a control request. It passes nullopt where guildFor in the
// guild routes passes the caller's account, since these requests act on a guild without being a
// member of it.
Json guildObject(Context &ctx, std::int64_t guildId)
{
    const auto guild = guilds::object(ctx.db, guildId, ctx.services.settings.publicBaseUrl, std::nullopt);
    if (!guild)
        throw ApiError::notFound("ギルドが見つかりません");
    return *guild;
}

// What the moderators do when they approve a guild: it becomes public and loses its cap.
void approveGuild(Context &ctx)
{
    const auto id = ctx.idParam("id");
    // SQLite counts a matched row as changed even when the value stays the same. Approving a
    // public guild again therefore succeeds, and a count of zero means that the id is unknown.
    ctx.db.run("UPDATE guilds SET visibility = 'public' WHERE id = ?", id);
    if (ctx.db.changes() == 0)
        throw ApiError::notFound("ギルドが見つかりません");
    ctx.ok(guildObject(ctx, id));
}

// Scores as the nightly evaluation stores them; `total` defaults to the mean of the five.
void setGuildScores(Context &ctx)
{
    const auto id = ctx.idParam("id");
    // The guild is looked up first so that an unknown id is a 404, whatever the body holds.
    if (!ctx.db.scalar("SELECT 1 FROM guilds WHERE id = ?", id))
        throw ApiError::notFound("ギルドが見つかりません");
    const Json &body = ctx.body();
    // Reads one score as a finite number from 0 to 1000000. With `required` set, a missing or null
    // key throws, so the result may be dereferenced without a check; without it, the same key
    // gives nullopt.
    const auto score = [&](const char *key, bool required) -> std::optional<double> {
        const auto it = body.find(key);
        if (it == body.end() || it->is_null()) {
            if (required)
                throw ApiError::validation(std::string(key) + " を指定してください");
            return std::nullopt;
        }
        if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0
            || it->get<double>() > 1000000)
            throw ApiError::validation(std::string(key) + " は0以上の数で指定してください");
        return it->get<double>();
    };
    // The five are read in this order, so a body with several bad scores is refused for the first
    // of them.
    const double size = *score("size", true), safety = *score("safety", true),
                 activity = *score("activity", true), history = *score("history", true),
                 economy = *score("economy", true);
    // Scores of 80, 90, 70, 60 and 100 add up to 400, which gives a total of 80. A total in the
    // body is stored as sent and need not equal that mean.
    const double total = score("total", false).value_or((size + safety + activity + history + economy) / 5);
    ctx.db.run(
        "INSERT OR REPLACE INTO guild_scores (guild_id, total, size, safety, activity, history, economy,"
        " updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        id, total, size, safety, activity, history, economy, ctx.clock.nowIso());
    ctx.ok(guildObject(ctx, id));
}

// The guild is checked separately because the delete cannot tell an unknown guild from one without
// scores. Clearing scores that are not there succeeds.
void clearGuildScores(Context &ctx)
{
    const auto id = ctx.idParam("id");
    if (!ctx.db.scalar("SELECT 1 FROM guilds WHERE id = ?", id))
        throw ApiError::notFound("ギルドが見つかりません");
    ctx.db.run("DELETE FROM guild_scores WHERE guild_id = ?", id);
    ctx.ok(guildObject(ctx, id));
}

// The loader runs inside one transaction, so a failure partway does not commit half of the
// fixture. Its summary is returned unchanged.
void loadBenchmark(Context &ctx)
{
    Transaction tx(ctx.db);
    auto summary = loadGuildBenchmark(ctx.db, ctx.clock, ctx.services.guildIconDir);
    tx.commit();
    ctx.ok(summary);
}

// A time of the control API's bodies: null or absent is none, anything else a client time.
std::optional<std::string> optionalTime(const Json &body, const char *key)
{
    const auto text = field::optionalString(body, key, 40);
    if (!text)
        return std::nullopt;
    // The text is parsed and written again by Clock::toIso, so a time sent with an offset is
    // stored in the server's own form. That lets the callers compare stored times with each other
    // as text.
    const auto seconds = Clock::fromClientTime(*text);
    if (!seconds)
        throw ApiError::validation(std::string(key) + " は 2030-01-01T09:00:00+09:00 の形で指定してください");
    return Clock::toIso(*seconds);
}

// What the staff do when they prepare a campaign: a code, the item it gives, an optional
// redemption window and an optional cap on redemptions.
void createGiftCode(Context &ctx)
{
    const Json &body = ctx.body();
    giftcodes::NewCode code;
    code.code = field::requiredString(body, "code", giftcodes::maxCodeLength);
    // redeem runs the same isValidCode before its lookup, so a code that failed here could not be
    // redeemed either.
    if (!giftcodes::isValidCode(code.code))
        throw ApiError::validation("code は英数字と - _ の64文字までで指定してください");
    code.name = field::requiredString(body, "name", 100);
    code.description = field::optionalString(body, "description", 1000);
    code.item = field::requiredString(body, "item", 100);
    code.qty = field::optionalInteger(body, "qty").value_or(1);
    if (code.qty < 1 || code.qty > 1000000)
        throw ApiError::validation("qty は1以上の整数で指定してください");
    code.startsAt = optionalTime(body, "starts_at");
    code.endsAt = optionalTime(body, "ends_at");
    // An equal start and end is refused too. In redeem the start belongs to the window and the end
    // does not, so such a window would hold no moment at all.
    if (code.startsAt && code.endsAt && *code.endsAt <= *code.startsAt)
        throw ApiError::validation("ends_at は starts_at より後にしてください");
    // Absent means no cap. Zero is accepted and makes a code that redeem reports as exhausted at
    // once, because a count of 0 already reaches it.
    code.maxRedemptions = field::optionalInteger(body, "max_redemptions");
    if (code.maxRedemptions && *code.maxRedemptions < 0)
        throw ApiError::validation("max_redemptions は0以上の整数で指定してください");
    const auto id = giftcodes::create(ctx.db, code, ctx.clock.nowIso());
    ctx.ok(giftcodes::object(ctx.db, id));
}

// Chat activity as the community's counters report it, for the leaderboards. Either score may
// be sent alone; the other keeps its value.
void setActivity(Context &ctx)
{
    const auto id = accountOf(ctx);
    const Json &body = ctx.body();
    // Keeps an absent score as an empty optional instead of turning it into 0; the SQL below needs
    // the difference to know which column to leave alone.
    const auto score = [&](const char *key) {
        const auto value = field::optionalInteger(body, key);
        if (value && (*value < 0 || *value > 1000000000))
            throw ApiError::validation(std::string(key) + " は0から1000000000までの整数で指定してください");
        return value;
    };
    const auto text = score("text_chat");
    const auto voice = score("voice_chat");
    if (!text && !voice)
        throw ApiError::validation("text_chat か voice_chat を指定してください");
    // A first row gets 0 for a score that was not sent. On conflict the sent values are bound
    // again, because excluded.voice_chat would already hold that 0. With 10 and 20 stored and only
    // text_chat 50 sent, coalesce(50, 10) gives 50 and coalesce(NULL, 20) keeps 20.
    ctx.db.run("INSERT INTO activity_scores (account_id, text_chat, voice_chat, updated_at)"
               " VALUES (?, coalesce(?, 0), coalesce(?, 0), ?) ON CONFLICT (account_id) DO UPDATE SET"
               " text_chat = coalesce(?, text_chat), voice_chat = coalesce(?, voice_chat),"
               " updated_at = excluded.updated_at",
               id, text, voice, ctx.clock.nowIso(), text, voice);
    auto st = ctx.db.prepare("SELECT text_chat, voice_chat FROM activity_scores WHERE account_id = ?");
    st.bind(1, id);
    // The row was written just above, so the step finds it. It is read back because the answer
    // shows both scores, including one that was not sent.
    st.step();
    ctx.ok({{"text_chat", st.integer(0)}, {"voice_chat", st.integer(1)}});
}

// Compares with explicit ranges instead of the cctype functions, so the result does not depend on
// the locale. Capitals are refused rather than folded, and empty text fails.
bool validCategory(const std::string &category)
{
    return !category.empty() && std::all_of(category.begin(), category.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// What the staff do when a player earns a title: an existing one by `title_id`, or one named
// by `name` and `category` (made when no title of that name and category exists yet). A
// title the player already has keeps its first date (`granted` false).
void grantTitle(Context &ctx)
{
    const auto id = accountOf(ctx);
    const Json &body = ctx.body();
    const auto titleId = field::optionalInteger(body, "title_id");
    const auto name = field::optionalString(body, "name", 64);
    const auto category = field::optionalString(body, "category", 32);
    // The two are equal when both are given or neither is, so this one comparison refuses both
    // cases.
    if (titleId.has_value() == name.has_value())
        throw ApiError::validation("title_id か name のどちらか一方を指定してください");
    if (titleId && category)
        throw ApiError::validation("category は name と一緒に指定してください");
    if (category && !validCategory(*category))
        throw ApiError::validation("category は英小文字・数字・_ で指定してください");
    if (name && name->find_first_not_of(" \t\r\n") == std::string::npos)
        throw ApiError::validation("name を入力してください");
    const auto acquired = optionalTime(body, "acquired_at").value_or(ctx.clock.nowIso());

    // A title made on the way and the grant that needs it are committed together, so a failed
    // grant leaves no title that nobody asked for.
    Transaction tx(ctx.db);
    std::int64_t title = 0;
    if (titleId) {
        if (!ctx.db.scalar("SELECT 1 FROM titles WHERE id = ?", *titleId))
            throw ApiError::notFound("称号が見つかりません");
        title = *titleId;
    } else {
        const auto kind = category.value_or("other");
        // Titles with the same name in different categories are different titles. If the pair
        // exists more than once, the lowest id is taken, so repeated requests end at the same
        // title.
        const auto existing = ctx.db.scalar(
            "SELECT id FROM titles WHERE name = ? AND category = ? ORDER BY id LIMIT 1", *name, kind);
        if (existing) {
            title = *existing;
        } else {
            ctx.db.run("INSERT INTO titles (name, category) VALUES (?, ?)", *name, kind);
            title = ctx.db.lastInsertId();
        }
    }
    // OR IGNORE leaves an existing grant and its acquired_at untouched and reports no changed row,
    // which is what `granted` is read from. The count must be read before another statement
    // writes.
    ctx.db.run("INSERT OR IGNORE INTO account_titles (account_id, title_id, acquired_at) VALUES (?, ?, ?)",
               id, title, acquired);
    const bool granted = ctx.db.changes() > 0;
    tx.commit();
    // Whether the grant was new or already there, the account owns the title at this point, so the
    // result is dereferenced without a check.
    auto answer = *titles::ownedOne(ctx.db, id, title);
    answer["granted"] = granted;
    ctx.ok(answer);
}

// Takes a title away; it leaves the card too, and a title in the second slot moves up.
void revokeTitle(Context &ctx)
{
    const auto id = accountOf(ctx);
    const auto title = ctx.idParam("id");
    // The removal and the move on the card are one unit, so the card is not committed with an
    // empty first slot and a filled second one.
    Transaction tx(ctx.db);
    ctx.db.run("DELETE FROM account_titles WHERE account_id = ? AND title_id = ?", id, title);
    if (ctx.db.changes() == 0)
        throw ApiError::notFound("この称号は持っていません");
    // This has to follow the delete, as it moves slot 2 up only when slot 1 is free by then. No
    // statement here deletes from equipped_titles; the update counts on that row having gone with
    // the account_titles row. If the title was in slot 2 or not on the card, nothing moves.
    ctx.db.run("UPDATE equipped_titles SET slot = 1 WHERE account_id = ? AND slot = 2"
               " AND NOT EXISTS (SELECT 1 FROM equipped_titles WHERE account_id = ? AND slot = 1)",
               id, id);
    tx.commit();
    ctx.ok({{"titles", titles::owned(ctx.db, id)}, {"equipped_titles", titles::equipped(ctx.db, id)}});
}

void getGameServer(Context &ctx)
{
    ctx.ok({{"reachable", gameserver::reachable(ctx.db)}});
}

// Switches whether items can be handed to players now; grants made while off wait.
void setGameServer(Context &ctx)
{
    const auto reachable = field::optionalBool(ctx.body(), "reachable");
    // There is no default: a missing value is an error, so an empty body cannot flip the switch by
    // accident.
    if (!reachable)
        throw ApiError::validation("reachable を指定してください");
    gameserver::setReachable(ctx.db, *reachable);
    getGameServer(ctx);
}

// What the game server does when it picks up the grants that waited for it.
void deliverPending(Context &ctx)
{
    std::optional<std::int64_t> account;
    // The uid comes from the optional body, not from the path, so accountOf does not fit here.
    // Without one, `account` stays empty and is handed on that way; an unknown uid is a 404
    // instead of being taken for no uid.
    if (const auto uid = field::optionalString(ctx.optionalBody(), "uid", 128)) {
        account = accounts::findByUid(ctx.db, *uid);
        if (!account)
            throw ApiError(404, "account_not_found", "アカウントが見つかりません");
    }
    Transaction tx(ctx.db);
    auto delivered = gameserver::deliverPending(ctx.db, ctx.clock, account);
    tx.commit();
    ctx.ok(delivered);
}

// Gives the shifted time together with the offset behind it. setClock ends here too, so both
// routes answer in the same shape.
void getClock(Context &ctx)
{
    ctx.ok({{"now", ctx.clock.nowIso()}, {"offset_seconds", ctx.clock.offset()}});
}

// The offset is limited to ten years of 365 days either way, 315360000 seconds. Zero is accepted.
// Moving the clock ahead lets expiry be tried without waiting: 600 seconds take a fresh link code
// to its expires_at.
void setClock(Context &ctx)
{
    const auto offset = field::optionalInteger(ctx.body(), "offset_seconds");
    if (!offset || *offset < -10LL * 365 * 86400 || *offset > 10LL * 365 * 86400)
        throw ApiError::validation("offset_seconds を指定してください");
    ctx.clock.setOffset(*offset);
    getClock(ctx);
}

void health(Context &ctx)
{
    ctx.ok({{"ok", true}, {"project_id", ctx.services.settings.projectId}});
}

} // namespace

// Binds the handlers to their paths, each with Access::Dev. The names in braces must match what
// the handlers ask for: accountOf reads "uid", and the guild, title and refund handlers read "id".
// The two ban routes use lambdas because setBan takes a second argument that a handler does not
// have.
void addDevRoutes(Router &router)
{
    router.add("GET", "/dev/health", Access::Dev, health);
    router.add("POST", "/dev/link-codes", Access::Dev, issueLinkCode);
    router.add("PUT", "/dev/server-status", Access::Dev, setServerStatus);
    router.add("POST", "/dev/accounts/{uid}/ban", Access::Dev, [](Context &ctx) { setBan(ctx, true); });
    router.add("DELETE", "/dev/accounts/{uid}/ban", Access::Dev, [](Context &ctx) { setBan(ctx, false); });
    router.add("PUT", "/dev/accounts/{uid}/subscription", Access::Dev, setSubscription);
    router.add("DELETE", "/dev/accounts/{uid}/subscription", Access::Dev, clearSubscription);
    router.add("POST", "/dev/accounts/{uid}/points", Access::Dev, addPoints);
    router.add("PUT", "/dev/accounts/{uid}/coins", Access::Dev, setCoins);
    router.add("POST", "/dev/accounts/{uid}/coin-deposits", Access::Dev, depositCoins);
    router.add("POST", "/dev/accounts/{uid}/coin-history/{id}/refund", Access::Dev, refundCoins);
    router.add("POST", "/dev/accounts/{uid}/devices", Access::Dev, addDevice);
    router.add("PUT", "/dev/accounts/{uid}/activity", Access::Dev, setActivity);
    router.add("POST", "/dev/accounts/{uid}/titles", Access::Dev, grantTitle);
    router.add("DELETE", "/dev/accounts/{uid}/titles/{id}", Access::Dev, revokeTitle);
    router.add("POST", "/dev/announcements", Access::Dev, addAnnouncement);
    router.add("POST", "/dev/guilds/{id}/approve", Access::Dev, approveGuild);
    router.add("PUT", "/dev/guilds/{id}/scores", Access::Dev, setGuildScores);
    router.add("DELETE", "/dev/guilds/{id}/scores", Access::Dev, clearGuildScores);
    router.add("POST", "/dev/fixtures/guild-benchmark", Access::Dev, loadBenchmark);
    router.add("POST", "/dev/gift-codes", Access::Dev, createGiftCode);
    router.add("GET", "/dev/game-server", Access::Dev, getGameServer);
    router.add("PUT", "/dev/game-server", Access::Dev, setGameServer);
    router.add("POST", "/dev/game-server/deliveries", Access::Dev, deliverPending);
    router.add("POST", "/dev/reset", Access::Dev, reset);
    router.add("GET", "/dev/clock", Access::Dev, getClock);
    router.add("PUT", "/dev/clock", Access::Dev, setClock);
}
