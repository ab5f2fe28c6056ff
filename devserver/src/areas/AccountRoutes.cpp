/*
 * Handles the signed-in player's account: registering it with its device, showing it, and linking
 * or unlinking Minecraft and Discord accounts. The handlers that write validate their input, work
 * inside a Transaction and commit before they answer; a refusal is thrown as an ApiError ahead of
 * the commit. Minecraft linking consumes a one-time code and respects a waiting time that
 * unlinking starts. Discord linking takes two requests, joined by a random state: the app asks for
 * a URL, then the browser opens it.
 */
#include "Areas.h"

#include "../Accounts.h"
#include "../Context.h"

#include <algorithm>
#include <cctype>

namespace {

// Measured from the latest unlinking of a Minecraft account, not from its linking.
constexpr std::int64_t linkCooldownSeconds = 24 * 3600;
constexpr std::int64_t discordStateSeconds = 10 * 60;

// Works from ctx.identity and lets accounts::ensure supply the account id, where the other
// signed-in handlers here use ctx.accountId. A ban does not stop the call; it is reported in the
// answer.
void syncAccount(Context &ctx)
{
    const Json &body = ctx.body();
    const auto udid = field::requiredString(body, "udid", 128);
    const auto platform = field::optionalString(body, "platform", 32).value_or("unknown");
    std::vector<std::string> providers;
    // A missing field and an explicit null both leave the list empty, which later means "no
    // change". The limit of 8 applies before duplicates are dropped.
    if (const auto it = body.find("providers"); it != body.end() && !it->is_null()) {
        if (!it->is_array() || it->size() > 8)
            throw ApiError::validation("providers は文字列の配列で指定してください");
        for (const auto &entry : *it) {
            // The type test must stay first, because get<std::string>() throws a JSON error of its
            // own on other types.
            if (!entry.is_string() || entry.get<std::string>().empty()
                || entry.get<std::string>().size() > 32)
                throw ApiError::validation("providers は文字列の配列で指定してください");
            const auto name = entry.get<std::string>();
            // The first mention wins and keeps its place: a, b, a is stored as a at position 0 and
            // b at position 1.
            if (std::find(providers.begin(), providers.end(), name) == providers.end())
                providers.push_back(name);
        }
    }

    Transaction tx(ctx.db);
    const auto accountId = accounts::ensure(ctx.db, ctx.identity, ctx.clock);
    const auto now = ctx.clock.nowIso();
    // A device already known to the account keeps its first_seen; just the platform and last_seen
    // move on.
    ctx.db.run(
        "INSERT INTO devices (account_id, udid, platform, first_seen, last_seen) VALUES (?, ?, ?, ?, ?)"
        " ON CONFLICT (account_id, udid) DO UPDATE SET platform = excluded.platform, last_seen = "
        "excluded.last_seen",
        accountId, udid, platform, now, now);
    // An empty list says nothing new; keep what we know.
    if (!providers.empty()) {
        // The new list replaces the old one as a whole, so providers no longer named disappear and
        // positions start again at 0.
        ctx.db.run("DELETE FROM account_providers WHERE account_id = ?", accountId);
        for (size_t i = 0; i < providers.size(); ++i)
            ctx.db.run("INSERT INTO account_providers (account_id, position, provider) VALUES (?, ?, ?)",
                       accountId, static_cast<std::int64_t>(i), providers[i]);
    }
    const bool banned = accounts::isBanned(ctx.db, accountId);
    tx.commit();
    ctx.ok({{"account_id", accountId}, {"is_banned", banned}});
}

void me(Context &ctx)
{
    ctx.ok(accounts::record(ctx.db, ctx.accountId, ctx.clock, ctx.services.settings.publicBaseUrl));
}

// Makes a typed code comparable with the stored one: " ab12\n" becomes "AB12".
std::string normalizedCode(std::string code)
{
    const auto first = code.find_first_not_of(" \t\r\n");
    const auto last = code.find_last_not_of(" \t\r\n");
    // For text made of blanks alone, `first` is npos and substr would throw, hence the separate
    // case.
    code = first == std::string::npos ? std::string() : code.substr(first, last - first + 1);
    // The unsigned char parameter matters, since toupper is undefined for negative values, which
    // bytes above 0x7F can be as plain char.
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return code;
}

// Passes four checks in turn: a live code, a free main or sub slot, a Minecraft account nobody
// holds, and the waiting time. The code is marked as used only after all of them, so a refused
// player can try again with it until it expires.
void linkMinecraft(Context &ctx)
{
    const Json &body = ctx.body();
    const auto code = normalizedCode(field::requiredString(body, "otp_code", 64));
    const auto type = field::oneOf(body, "account_type", {"main", "sub"});
    const auto now = ctx.clock.now();
    const auto nowIso = Clock::toIso(now);

    Transaction tx(ctx.db);
    // Times are compared as text, which relies on Clock::toIso writing a form that sorts in time
    // order.
    auto st = ctx.db.prepare(
        "SELECT mc_uuid, mc_name FROM link_codes WHERE code = ? AND used_at IS NULL AND expires_at > ?");
    st.bindAll(code, nowIso);
    if (!st.step())
        throw ApiError(400, "invalid_otp", "コードが無効か、有効期限が切れています");
    const auto uuid = st.text(0);
    const auto name = st.text(1);

    if (ctx.db.scalar("SELECT 1 FROM minecraft_links WHERE account_id = ? AND account_type = ?",
                      ctx.accountId, type))
        throw ApiError(409, "already_linked", "すでに連携されています");
    // Both cases are conflicts, but the error code tells the player whether the other slot of the
    // same account or somebody else holds it.
    if (const auto owner = ctx.db.scalar("SELECT account_id FROM minecraft_links WHERE mc_uuid = ?", uuid)) {
        if (*owner == ctx.accountId)
            throw ApiError(409, "already_linked", "このマイクラアカウントはすでに連携されています");
        throw ApiError(409, "uuid_taken", "このマイクラアカウントは他のアカウントで使用中です");
    }
    // Looks at the Minecraft uuid alone, so the wait also binds a different account that tries to
    // link it. Unlinked 23 hours ago is refused; exactly 24 hours ago passes, as the comparison is
    // strict.
    if (ctx.db.scalar("SELECT 1 FROM minecraft_unlinks WHERE mc_uuid = ? AND unlinked_at > ?", uuid,
                      Clock::toIso(now - linkCooldownSeconds)))
        throw ApiError(409, "cooldown", "連携解除から24時間は再登録できません");

    ctx.db.run("INSERT INTO minecraft_links (account_id, account_type, mc_uuid, mc_name, linked_at) VALUES "
               "(?, ?, ?, ?, ?)",
               ctx.accountId, type, uuid, name, nowIso);
    // Shares the transaction with the insert above, so a link and its spent code are saved
    // together.
    ctx.db.run("UPDATE link_codes SET used_at = ? WHERE code = ?", nowIso, code);
    tx.commit();
    ctx.ok({{"account_type", type}, {"mc_name", name}, {"mc_uuid", uuid}, {"linked_at", nowIso}});
}

void unlinkMinecraft(Context &ctx)
{
    const auto type = field::oneOf(ctx.body(), "account_type", {"main", "sub"});
    Transaction tx(ctx.db);
    auto st = ctx.db.prepare(
        "SELECT mc_uuid, mc_name FROM minecraft_links WHERE account_id = ? AND account_type = ?");
    st.bindAll(ctx.accountId, type);
    if (!st.step())
        throw ApiError(404, "target_not_linked", "マイクラアカウントが連携されていません");
    // Read before the delete, because the minecraft_unlinks row needs them. That row is what
    // linkMinecraft checks for the waiting time.
    const auto uuid = st.text(0);
    const auto name = st.text(1);
    ctx.db.run("DELETE FROM minecraft_links WHERE account_id = ? AND account_type = ?", ctx.accountId, type);
    ctx.db.run("INSERT INTO minecraft_unlinks (account_id, account_type, mc_uuid, mc_name, unlinked_at) "
               "VALUES (?, ?, ?, ?, ?)",
               ctx.accountId, type, uuid, name, ctx.clock.nowIso());
    tx.commit();
    ctx.ok(Json::object());
}

// First half of the Discord link: stores a state that ties the coming browser visit to this
// account and returns the URL carrying it.
void startDiscordLink(Context &ctx)
{
    if (ctx.db.scalar("SELECT 1 FROM discord_links WHERE account_id = ?", ctx.accountId))
        throw ApiError(409, "already_linked", "すでに連携されています");
    const auto state = randomToken(32, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    Transaction tx(ctx.db);
    // Drops this account's earlier states, so just the newest URL works, and clears out expired
    // ones of all accounts on the way.
    ctx.db.run("DELETE FROM discord_link_states WHERE account_id = ? OR expires_at <= ?", ctx.accountId,
               ctx.clock.nowIso());
    ctx.db.run("INSERT INTO discord_link_states (state, account_id, expires_at) VALUES (?, ?, ?)", state,
               ctx.accountId, Clock::toIso(ctx.clock.now() + discordStateSeconds));
    tx.commit();
    // The state consists of letters and digits, so it can go into the URL without escaping.
    ctx.ok(
        {{"authorize_url", ctx.services.settings.publicBaseUrl + "/oauth/discord/authorize?state=" + state}});
}

// Escapes both values itself; callers pass plain text, not markup.
std::string page(const std::string &title, const std::string &text)
{
    return "<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"utf-8\"><title>" + htmlEscape(title)
           + "</title></head><body style=\"font-family:sans-serif;margin:3em\"><h1>" + htmlEscape(title)
           + "</h1><p>" + htmlEscape(text) + "</p></body></html>";
}

// Opened in the browser: stands in for Discord's consent page and its callback in one step.
void completeDiscordLink(Context &ctx)
{
    const auto state = ctx.query("state").value_or("");
    Transaction tx(ctx.db);
    // The browser request is not signed in, so the stored state is what tells which account to
    // link.
    const auto accountId =
        ctx.db.scalar("SELECT account_id FROM discord_link_states WHERE state = ? AND expires_at > ?", state,
                      ctx.clock.nowIso());
    if (state.empty() || !accountId) {
        ctx.html(400, page("Discord連携",
                           "このリンクは無効か、有効期限が切れています。アプリからやり直してください。"));
        return;
    }
    // Makes the URL good for one visit. The delete is committed together with the new link.
    ctx.db.run("DELETE FROM discord_link_states WHERE state = ?", state);
    // Eighteen digits in all; the fixed 1 rules out a leading zero.
    const auto userId = "1" + randomToken(17, "0123456789");
    std::string name = "zelora_user" + std::to_string(*accountId);
    std::optional<std::string> globalName;
    // "main" sorts before "sub", so the main game account's name is preferred. With no linked
    // account the global name stays NULL.
    auto st =
        ctx.db.prepare("SELECT mc_name FROM minecraft_links WHERE account_id = ? ORDER BY account_type");
    st.bind(1, *accountId);
    if (st.step())
        globalName = st.text(0);
    // If the account already has a link, it is overwritten, but supporter_role_granted keeps its
    // old value.
    ctx.db.run("INSERT INTO discord_links (account_id, user_id, name, global_name, supporter_role_granted, "
               "linked_at)"
               " VALUES (?, ?, ?, ?, 0, ?) ON CONFLICT (account_id) DO UPDATE SET user_id = excluded.user_id,"
               " name = excluded.name, global_name = excluded.global_name, linked_at = excluded.linked_at",
               *accountId, userId, name, globalName, ctx.clock.nowIso());
    tx.commit();
    ctx.html(200, page("Discord連携",
                       "Discordアカウント「" + name + "」を連携しました。アプリに戻ってください。"));
}

void unlinkDiscord(Context &ctx)
{
    Transaction tx(ctx.db);
    ctx.db.run("DELETE FROM discord_links WHERE account_id = ?", ctx.accountId);
    // Refers to the delete just above, so no other statement may come between them.
    if (ctx.db.changes() == 0)
        throw ApiError(404, "not_found", "Discordアカウントは連携されていません");
    tx.commit();
    ctx.ok(Json::object());
}

} // namespace

void addAccountRoutes(Router &router)
{
    router.add("POST", "/auth/sync", Access::Sync, syncAccount);
    router.add("GET", "/account/me", Access::Account, me);
    router.add("POST", "/account/links/minecraft", Access::Account, linkMinecraft);
    router.add("DELETE", "/account/links/minecraft", Access::Account, unlinkMinecraft);
    router.add("POST", "/account/links/discord/authorize", Access::Account, startDiscordLink);
    router.add("DELETE", "/account/links/discord", Access::Account, unlinkDiscord);
    // Opened by a browser without a sign-in, hence public access and errors shown as HTML.
    router.add("GET", "/oauth/discord/authorize", Access::Public, completeDiscordLink, ErrorStyle::Html);
}
