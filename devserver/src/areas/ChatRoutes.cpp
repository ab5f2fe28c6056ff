/*
 * Puts the chat functions behind HTTP routes. The player routes find the other side through
 * peerOf, check the ids in the query and leave the conversation itself to the chat namespace. The
 * development routes send through that same chat::send as another account, or read, replace and
 * clear the shared chatFaults settings.
 */
#include "Areas.h"

#include "../Accounts.h"
#include "../Chat.h"
#include "../Context.h"

#include <cmath>
#include <random>

// Direct messages between players, and the control routes that let a test make the other side
// talk or the network misbehave.
namespace {

// The conversation's other account, named by the `peer_mc_uuid` query.
std::int64_t peerOf(Context &ctx)
{
    // Gives an account id that exists and differs from the caller's, so the handlers need no
    // checks of their own.
    const auto uuid = ctx.query("peer_mc_uuid");
    if (!uuid || uuid->empty())
        throw ApiError::validation("peer_mc_uuid を指定してください");
    // An overlong uuid skips the lookup and is answered as an unknown player.
    const auto peer = uuid->size() > 64 ? std::nullopt : chat::accountOfPlayer(ctx.db, *uuid);
    if (!peer)
        throw ApiError(404, "player_not_found", "プレイヤーが見つかりません");
    if (*peer == ctx.accountId)
        throw ApiError::validation("自分自身との会話はありません");
    return *peer;
}

// An absent query gives nullopt, and the caller decides whether that is allowed: messages accepts
// it, history refuses it.
std::optional<std::int64_t> idQuery(Context &ctx, const char *key)
{
    const auto text = ctx.query(key);
    if (!text)
        return std::nullopt;
    // Eighteen digits stay below the 64-bit limit of about 9.2e18, so stoll cannot overflow.
    // Allowing digits alone also shuts out signs and blanks.
    if (text->empty() || text->size() > 18 || text->find_first_not_of("0123456789") != std::string::npos)
        throw ApiError::validation(std::string(key) + " は0以上の整数で指定してください");
    return std::stoll(*text);
}

void conversations(Context &ctx)
{
    ctx.ok({{"conversations", chat::conversations(ctx.db, ctx.accountId)}});
}

// The poll runs in a transaction that is committed before the answer goes out. ctx.wrongDelta is
// passed through to chat::poll untouched.
void messages(Context &ctx)
{
    const auto peer = peerOf(ctx);
    const auto fromId = idQuery(ctx, "from_id");
    const auto known = ctx.query("known");
    Transaction tx(ctx.db);
    auto answer = chat::poll(ctx.db, ctx.accountId, peer, fromId, known, ctx.wrongDelta);
    tx.commit();
    ctx.ok(answer);
}

void history(Context &ctx)
{
    const auto peer = peerOf(ctx);
    const auto before = idQuery(ctx, "before_id");
    if (!before)
        throw ApiError::validation("before_id を指定してください");
    ctx.ok(chat::history(ctx.db, ctx.accountId, peer, *before));
}

void send(Context &ctx)
{
    ctx.ok({{"id", chat::send(ctx.db, ctx.clock, ctx.accountId, ctx.body())}});
}

void removeMessage(Context &ctx)
{
    chat::remove(ctx.db, ctx.clock, ctx.accountId, ctx.idParam("id"));
    ctx.ok(Json::object());
}

// What the other player's client does when it sends a message.
void sendAs(Context &ctx)
{
    // The sender comes from the path instead of the sign-in; from there on the message takes the
    // same way as in send.
    const auto sender = accounts::findByUid(ctx.db, ctx.param("uid"));
    if (!sender)
        throw ApiError(404, "account_not_found", "アカウントが見つかりません");
    ctx.ok({{"id", chat::send(ctx.db, ctx.clock, *sender, ctx.body())}});
}

// Without settings it shows the defaults with active false and a null seed, which differs from a
// chosen seed of 0.
Json faultsJson(const std::optional<FaultInjector::Settings> &settings)
{
    const auto s = settings.value_or(FaultInjector::Settings{});
    return {{"active", settings.has_value()},
            {"delay_ms", s.delayMs},
            {"drop_rate", s.dropRate},
            {"error_rate", s.errorRate},
            {"wrong_delta_rate", s.wrongDeltaRate},
            {"seed", settings ? Json(static_cast<std::int64_t>(s.seed)) : Json()}};
}

// Reads a probability; a missing or null field counts as 0. Both ends are allowed, so 1 is
// accepted.
double rate(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return 0;
    // The type test guards the get<double>() calls after it, and isfinite is needed because NaN
    // would pass both range comparisons.
    if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0
        || it->get<double>() > 1)
        throw ApiError::validation(std::string(key) + " は0から1までの数で指定してください");
    return it->get<double>();
}

void getFaults(Context &ctx)
{
    ctx.ok(faultsJson(ctx.services.chatFaults.settings()));
}

// Replaces the chat routes' faults; a field left out is no fault of that kind. Without a
// seed one is drawn, and answered, so a run can be replayed.
void setFaults(Context &ctx)
{
    // Every field is checked before set is called, so a refused request leaves the current faults
    // in place.
    const Json &body = ctx.body();
    FaultInjector::Settings settings;
    settings.delayMs = field::optionalInteger(body, "delay_ms").value_or(0);
    if (settings.delayMs < 0 || settings.delayMs > 30000)
        throw ApiError::validation("delay_ms は0から30000までの整数で指定してください");
    settings.dropRate = rate(body, "drop_rate");
    settings.errorRate = rate(body, "error_rate");
    settings.wrongDeltaRate = rate(body, "wrong_delta_rate");
    const auto seed = field::optionalInteger(body, "seed");
    if (seed && *seed < 0)
        throw ApiError::validation("seed は0以上の整数で指定してください");
    // A drawn seed is an unsigned int, which also fits the signed 64-bit number that faultsJson
    // writes.
    settings.seed = seed ? static_cast<std::uint64_t>(*seed) : std::random_device()();
    ctx.services.chatFaults.set(settings);
    // Answers with the settings now in force, including a drawn seed.
    getFaults(ctx);
}

void clearFaults(Context &ctx)
{
    ctx.services.chatFaults.clear();
    getFaults(ctx);
}

} // namespace

// The routes under /dev are registered with Access::Dev, the others with Access::Account, which
// supplies the ctx.accountId their handlers use.
void addChatRoutes(Router &router)
{
    router.add("GET", "/chat/conversations", Access::Account, conversations);
    router.add("GET", "/chat/messages", Access::Account, messages);
    router.add("GET", "/chat/messages/history", Access::Account, history);
    router.add("POST", "/chat/messages", Access::Account, send);
    router.add("DELETE", "/chat/messages/{id}", Access::Account, removeMessage);
    router.add("POST", "/dev/accounts/{uid}/chat-messages", Access::Dev, sendAs);
    router.add("GET", "/dev/faults/chat", Access::Dev, getFaults);
    router.add("POST", "/dev/faults/chat", Access::Dev, setFaults);
    router.add("DELETE", "/dev/faults/chat", Access::Dev, clearFaults);
}
