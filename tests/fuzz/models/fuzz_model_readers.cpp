// The record readers as they meet the backend's answers: the account (with its links, devices,
// titles, card and membership), the server status, the announcements, the player look-up, the
// guild records and the profile cards with what their views make of them, point bookings,
// gift codes, store products and coin history lines with their labels, leaderboard entries and
// titles, album posts and trade requests with their labels.
// Input: a JSON text. Every reader either reads the object or refuses it with JsonParseError;
// nothing else may leave it. Objects nested one level down are read too (wrapped answers).
#include "FuzzInput.h"
#include "models/Account.h"
#include "models/Chat.h"
#include "models/GiftCode.h"
#include "models/Guild.h"
#include "models/PlayerInfo.h"
#include "models/PlayerTitle.h"
#include "models/PointTransaction.h"
#include "models/Post.h"
#include "models/ProfileCard.h"
#include "models/Ranking.h"
#include "models/ServerStatus.h"
#include "models/Store.h"
#include "models/Trade.h"
#include "utils/JsonReader.h"
#include "widgets/PlayerCardView.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>
#include <cstdint>
#include <cstdlib>

namespace {

// Runs one reader; a refusal is a JsonParseError and nothing else.
template<class Read> void attempt(Read read)
{
    try {
        read();
    } catch (const JsonParseError &e) {
        if (QByteArray(e.what()).isEmpty())
            std::abort(); // a refusal names the record and the key
    }
}

void readAll(const QJsonObject &object)
{
    attempt([&] {
        const Account a = Account::fromJson(object);
        (void)a.isAnonymous();
        (void)a.linkOf(QStringLiteral("main"));
        (void)a.linkOf(QStringLiteral("sub"));
        (void)a.subscription.expiresAtLabel();
        if (a.discord)
            (void)a.discord->displayName();
    });
    attempt([&] { (void)SubscriptionStatus::fromJson(object).expiresAtLabel(); });
    attempt([&] { (void)DiscordLink::fromJson(object).displayName(); });
    attempt([&] { (void)ServerStatus::fromJson(object).isOnline(); });
    attempt([&] {
        for (const QJsonObject &item : JsonReader(object, "announcements").objects("announcements"))
            (void)Announcement::fromJson(item).publishedAtLabel();
    });
    attempt([&] { (void)Announcement::fromJson(object).publishedAtLabel(); });
    attempt([&] { (void)PlayerInfo::fromJson(object); });
    attempt([&] {
        const Guild g = Guild::fromJson(object);
        (void)g.memberCountText();
        (void)g.canManage();
        if (g.scores)
            (void)GuildLabels::subScore(g.scores->activity), (void)GuildLabels::fill(g.scores->size),
                (void)GuildLabels::total(g.scores->total);
        for (const GuildMember &m : g.members)
            (void)GuildLabels::role(m.role);
    });
    attempt([&] { (void)Guild::optionalFrom(object, "MyGuild"); });
    attempt([&] {
        for (const PointTransaction &t : PointTransactionPage::fromJson(object).transactions)
            (void)t.title(), (void)t.amountLabel(), (void)t.timestampLabel();
    });
    attempt([&] {
        const PointTransaction t = PointTransaction::fromJson(object);
        (void)t.timestampLabel();
        (void)t.amountLabel();
    });
    attempt([&] { (void)GiftCodeResult::fromJson(object).itemLabel(); });
    attempt([&] {
        for (const GiftCodeHistoryEntry &e : GiftCodeHistory::fromJson(object).history)
            (void)e.itemLabel(), (void)e.detailLabel();
    });
    attempt([&] {
        const QList<StoreProduct> products = StoreProduct::listFromJson(object);
        for (const StoreSection &section : storeSections(products))
            for (const StoreProduct &p : section.products)
                (void)p.cardPriceText(), (void)p.detailPriceText(), (void)p.categoryLabel();
    });
    attempt([&] { (void)StoreProduct::fromJson(object).detailPriceText(); });
    attempt([&] {
        for (const CoinHistoryEntry &e : CoinHistoryPage::fromJson(object).history)
            (void)e.amountLabel(), (void)e.occurredAtLabel(), (void)e.subtitle();
    });
    attempt([&] { (void)GuildSearchResult::fromJson(object); });
    attempt([&] { (void)GuildInvite::fromJson(object); });
    attempt([&] { (void)GuildScores::fromJson(object); });
    attempt([&] { (void)PlayerCardView::face(PlayerProfileCard::fromSelf(ProfileCard::fromJson(object))); });
    attempt([&] {
        for (const QJsonObject &item : JsonReader(object, "rankings").objects("rankings")) {
            attempt([&] { (void)ActivityRankingEntry::fromJson(item); });
            attempt([&] { (void)PointRankingEntry::fromJson(item); });
            attempt([&] {
                const GuildRankingEntry g = GuildRankingEntry::fromJson(item);
                if (g.scores)
                    (void)GuildLabels::total(g.scores->total), (void)GuildLabels::fill(g.scores->economy);
                (void)GuildLabels::total(g.score);
            });
        }
    });
    attempt([&] { (void)GuildRankingEntry::fromJson(object); });
    attempt([&] {
        for (const QJsonObject &item : JsonReader(object, "titles").objects("titles")) {
            const PlayerTitle t = PlayerTitle::fromJson(item);
            (void)t.categoryHeading(), (void)t.acquiredLabel();
        }
    });
    attempt([&] {
        for (const QJsonObject &item : JsonReader(object, "equipped_titles").objects("equipped_titles"))
            (void)EquippedTitle::fromJson(item);
    });
    attempt([&] {
        // A poll's answer applied to a window the way the conversation screen does it.
        const ChatFetch fetch = chatFetchFromJson(object);
        const QList<ChatMessage> current = _parseMessages(object, "current");
        if (const auto *delta = std::get_if<ChatDelta>(&fetch))
            (void)(chatFingerprint(delta->applyTo(current)) == delta->fingerprint);
        (void)fingerprintOf(fetch);
    });
    attempt([&] {
        for (const QJsonObject &item : JsonReader(object, "conversations").objects("conversations"))
            (void)ChatConversation::fromJson(item);
    });
    attempt([&] { (void)chatFingerprint(ChatHistoryPage::fromJson(object).messages); });
    attempt([&] {
        const PlayerProfileCard card = PlayerProfileCard::fromJson(object);
        (void)PlayerCardView::face(card);
        (void)card.actionName(QStringLiteral("typed"));
    });
    attempt([&] {
        // A tap on the heart of every post, both ways.
        for (const Post &p : PostPage::fromJson(object).posts) {
            (void)p.createdAtLabel();
            (void)p.copyWith(qint64(p.likeCount) + 1, true);
            (void)p.copyWith(qint64(p.likeCount) - 1, false);
        }
    });
    attempt([&] { (void)Post::fromJson(object).createdAtLabel(); });
    attempt([&] {
        for (const TradeRequest &t : TradeSearchResult::fromJson(object).trades)
            (void)t.statusBadge(), (void)t.postedAtLabel();
    });
    attempt([&] {
        const TradeRequest t = TradeRequest::fromJson(object);
        (void)t.statusBadge(), (void)t.postedAtLabel();
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput::silenceQtMessages();
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!doc.isObject())
        return 0;
    const QJsonObject object = doc.object();
    readAll(object);
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it->isObject())
            readAll(it->toObject());
    return 0;
}
