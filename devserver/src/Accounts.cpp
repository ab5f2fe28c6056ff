/*
 * Reads account data through Database and shapes it into JSON objects, and creates the account row
 * when a user has none yet. The functions keep no state between calls: database, clock and base
 * URL come from the caller. The two large builders, record and profileCard, run one query per
 * section and call the smaller helpers for points, head pictures, devices and subscription. Both
 * look up the account row first and return an empty object if it is missing, so the later sections
 * can rely on the account existing. Apart from ensure, the SQL here only reads.
 */
#include "Accounts.h"

#include "Clock.h"
#include "Database.h"
#include "Titles.h"

namespace accounts {

std::optional<std::int64_t> findByUid(Database &db, const std::string &uid)
{
    return db.scalar("SELECT id FROM accounts WHERE uid = ?", uid);
}

std::int64_t ensure(Database &db, const Identity &identity, const Clock &clock)
{
    if (const auto id = findByUid(db, identity.uid)) {
        // An identity without an email leaves the stored address alone. IS NOT also compares
        // correctly against NULL, so a row without an address gets one, while an unchanged address
        // causes no write.
        if (!identity.email.empty())
            db.run("UPDATE accounts SET email = ? WHERE id = ? AND email IS NOT ?", identity.email, *id,
                   identity.email);
        return *id;
    }
    // Stays an empty optional when the identity has no email, so the insert is not handed a blank
    // string as an address.
    std::optional<std::string> email;
    if (!identity.email.empty())
        email = identity.email;
    db.run("INSERT INTO accounts (uid, email, created_at) VALUES (?, ?, ?)", identity.uid, email,
           clock.nowIso());
    // Has to follow the insert directly, since another insert through db would change the id
    // reported.
    return db.lastInsertId();
}

bool isBanned(Database &db, std::int64_t accountId)
{
    // An id without a row counts as not banned, so this does not tell whether the account exists.
    return db.scalar("SELECT is_banned FROM accounts WHERE id = ?", accountId).value_or(0) != 0;
}

Json subscription(Database &db, std::int64_t accountId, const Clock &clock)
{
    // These defaults are the whole answer when no subscription is running. The period label is not
    // overwritten below, so it is the same in both cases.
    Json status = {{"is_subscription", false}, {"auto_renew", false}, {"period_label", "1か月"}};
    // The LEFT JOIN keeps the subscription when its target game account has no link; mc_name is
    // then NULL and target_mc_name is left out. Expiry is compared as text, which works only while
    // expires_at is stored in the format nowIso() produces. A subscription expiring exactly now is
    // already over.
    auto st =
        db.prepare("SELECT s.product_id, s.product_name, s.price_coins, s.expires_at, s.auto_renew, "
                   "s.target, s.renew_error,"
                   " m.mc_name FROM subscriptions s"
                   " LEFT JOIN minecraft_links m ON m.account_id = s.account_id AND m.account_type = s.target"
                   " WHERE s.account_id = ? AND s.expires_at > ?");
    st.bindAll(accountId, clock.nowIso());
    if (!st.step())
        return status;
    status["is_subscription"] = true;
    status["product_id"] = st.integer(0);
    status["product_name"] = st.text(1);
    status["price_coins"] = st.integer(2);
    status["expires_at"] = st.text(3);
    status["auto_renew"] = st.integer(4) != 0;
    status["target"] = st.text(5);
    if (const auto error = st.optionalText(6))
        status["renew_error"] = *error;
    if (const auto name = st.optionalText(7))
        status["target_mc_name"] = *name;
    return status;
}

std::string headImageUrl(const std::string &publicBaseUrl, const std::string &mcUuid)
{
    return publicBaseUrl + "/heads/avatar/" + mcUuid + "/128";
}

Json devices(Database &db, std::int64_t accountId, const Clock &clock)
{
    Json active = Json::array();
    Json history = Json::array();
    // The cutoff lies 30 * 86400 = 2592000 seconds back. It is compared with last_seen as text, so
    // both must share one ISO format; a device seen exactly at the cutoff is still active. Rows
    // arrive newest first, and both lists keep that order.
    const std::string activeSince = Clock::toIso(clock.now() - activeDeviceDays * 86400);
    auto st = db.prepare("SELECT udid, platform, first_seen, last_seen FROM devices WHERE account_id = ?"
                         " ORDER BY last_seen DESC");
    st.bind(1, accountId);
    while (st.step()) {
        Json device = {{"udid", st.text(0)},
                       {"platform", st.text(1)},
                       {"first_seen", st.text(2)},
                       {"last_seen", st.text(3)}};
        (st.text(3) >= activeSince ? active : history).push_back(std::move(device));
    }
    return {{"active", active}, {"history", history}};
}

std::int64_t pointBalance(Database &db, std::int64_t accountId, const std::string &target)
{
    // sum() over no rows is NULL, which coalesce turns into 0, so an account without transactions
    // has a balance of 0.
    return db
        .scalar("SELECT coalesce(sum(amount), 0) FROM point_transactions WHERE account_id = ? AND target = ?",
                accountId, target)
        .value_or(0);
}

std::optional<LinkedPlayer> findPlayer(Database &db, const std::string &name)
{
    // The comparison in ORDER BY yields 1 for the exact spelling and 0 otherwise, so DESC puts the
    // exact one first. With an older link "Alex" and a newer "alex", searching "Alex" finds the
    // older one, while "ALEX" matches neither exactly and finds the newer.
    auto st =
        db.prepare("SELECT account_id, account_type, mc_name, mc_uuid FROM minecraft_links"
                   " WHERE mc_name = ? COLLATE NOCASE ORDER BY mc_name = ? DESC, linked_at DESC LIMIT 1");
    // Bound twice: once for the filter, once for the sort.
    st.bindAll(name, name);
    if (!st.step())
        return std::nullopt;
    return LinkedPlayer{st.integer(0), st.text(1), st.text(2), st.text(3)};
}

Json profileCard(Database &db, std::int64_t accountId, const std::string &publicBaseUrl, bool ofAnotherPlayer)
{
    Json card = Json::object();
    {
        auto st = db.prepare("SELECT created_at FROM accounts WHERE id = ?");
        st.bind(1, accountId);
        if (!st.step())
            return card;
        card["card_number"] = accountId;
        card["registered_at"] = st.text(0);
    }
    {
        auto st =
            db.prepare("SELECT account_type, mc_name, mc_uuid FROM minecraft_links WHERE account_id = ?");
        st.bind(1, accountId);
        while (st.step()) {
            // Any type other than "main" is shown as the sub account, which gets a name but no
            // picture.
            if (st.text(0) == "main") {
                card["mc_name"] = st.text(1);
                card["head_image_url"] = headImageUrl(publicBaseUrl, st.text(2));
                if (ofAnotherPlayer)
                    card["main_mc_name"] = st.text(1);
            } else {
                card["sub_mc_name"] = st.text(1);
            }
        }
    }
    // Points of the sub account are not part of this figure.
    card["points"] = pointBalance(db, accountId, "main");

    card["equipped_titles"] = titles::equipped(db, accountId);

    {
        auto st = db.prepare("SELECT g.id, g.name, m.role FROM guild_members m"
                             " JOIN guilds g ON g.id = m.guild_id WHERE m.account_id = ?");
        st.bind(1, accountId);
        // Reads one membership at most; without one the card has no guild key.
        if (st.step()) {
            card["guild"] = {{"name", st.text(1)}, {"role", st.text(2)}};
            if (ofAnotherPlayer)
                card["guild"]["id"] = st.integer(0);
        }
    }
    return card;
}

Json record(Database &db, std::int64_t accountId, const Clock &clock, const std::string &publicBaseUrl)
{
    Json account = Json::object();
    {
        auto st = db.prepare("SELECT uid, is_banned, created_at FROM accounts WHERE id = ?");
        st.bind(1, accountId);
        if (!st.step())
            return account;
        account["uid"] = st.text(0);
        account["is_banned"] = st.integer(1) != 0;
        // Creates the nested card before the head picture and points are added to it further down.
        // Assigning it later would discard them.
        account["profile_card"] = {{"card_number", accountId}, {"registered_at", st.text(2)}};
    }

    Json providers = Json::array();
    {
        auto st = db.prepare("SELECT provider FROM account_providers WHERE account_id = ? ORDER BY position");
        st.bind(1, accountId);
        while (st.step())
            providers.push_back(st.text(0));
    }
    account["providers"] = providers;

    // Keyed by account type, so a second row of the same type would replace the first. Stays an
    // empty object without links.
    Json minecraft = Json::object();
    {
        auto st = db.prepare(
            "SELECT account_type, mc_name, mc_uuid, linked_at FROM minecraft_links WHERE account_id = ?");
        st.bind(1, accountId);
        while (st.step())
            minecraft[st.text(0)] = {
                {"mc_name", st.text(1)}, {"mc_uuid", st.text(2)}, {"linked_at", st.text(3)}};
    }
    account["minecraft"] = minecraft;
    // The picture is built from the main link's UUID, so an account with only a sub link gets no
    // head_image_url.
    if (minecraft.contains("main"))
        account["profile_card"]["head_image_url"] =
            headImageUrl(publicBaseUrl, minecraft["main"]["mc_uuid"].get<std::string>());

    {
        auto st =
            db.prepare("SELECT user_id, name, global_name, supporter_role_granted, role_error, linked_at"
                       " FROM discord_links WHERE account_id = ?");
        st.bind(1, accountId);
        if (st.step()) {
            Json discord = {{"user_id", st.text(0)}, {"name", st.text(1)}, {"linked_at", st.text(5)}};
            if (const auto global = st.optionalText(2))
                discord["global_name"] = *global;
            // Three outcomes reach the client: no key while the column is NULL, otherwise false
            // for 0 and true for any other number.
            if (const auto granted = st.optionalInteger(3))
                discord["supporter_role_granted"] = *granted != 0;
            if (const auto error = st.optionalText(4))
                discord["role_error"] = *error;
            account["discord"] = discord;
        }
    }

    {
        auto st = db.prepare("SELECT g.id, g.name, m.role, g.visibility FROM guild_members m"
                             " JOIN guilds g ON g.id = m.guild_id WHERE m.account_id = ?");
        st.bind(1, accountId);
        if (st.step())
            account["guild"] = {{"id", st.integer(0)},
                                {"name", st.text(1)},
                                {"role", st.text(2)},
                                {"visibility", st.text(3)}};
    }

    account["devices"] = devices(db, accountId, clock);
    account["profile_card"]["points"] = pointBalance(db, accountId, "main");

    Json titles = Json::array();
    {
        // Each title carries its slot number, so the client can place titles even when a slot in
        // between is empty.
        auto st = db.prepare("SELECT e.slot, t.id, t.name, t.icon_url FROM equipped_titles e"
                             " JOIN titles t ON t.id = e.title_id WHERE e.account_id = ? ORDER BY e.slot");
        st.bind(1, accountId);
        while (st.step()) {
            Json title = {{"slot", st.integer(0)}, {"title_id", st.integer(1)}, {"name", st.text(2)}};
            if (const auto icon = st.optionalText(3))
                title["icon_url"] = *icon;
            titles.push_back(std::move(title));
        }
    }
    account["equipped_titles"] = titles;
    // Present for every existing account, with the inactive defaults if nothing is running.
    account["subscription"] = subscription(db, accountId, clock);
    return account;
}

} // namespace accounts
