#pragma once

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
#include "utils/OrderedJsonObject.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// The one client of the community backend. Endpoint methods build a path, a query or a body,
// call one request function and read the returned object. Every request function yields the
// answer's JSON object (empty when the body is empty or not an object) or throws one of the
// AppException kinds, nothing else.
class ApiService : public QObject
{
    Q_OBJECT

public:
    // Ordered text pairs: query items, form fields, file parts (name -> local path).
    using Pairs = QList<std::pair<QString, QString>>;
    using FileArrays = QList<std::pair<QString, QStringList>>;

    static constexpr std::chrono::milliseconds defaultAnswerTimeout{15000};

    static ApiService &instance();
    // Puts another client in the shared one's place (tests, a stack on other ports); nullptr
    // restores the shared one.
    static void setInstance(ApiService *service);

    // `answerTimeout` limits only the wait for the start of an answer (status line and headers).
    explicit ApiService(QString baseUrl, std::chrono::milliseconds answerTimeout = defaultAnswerTimeout,
                        QObject *parent = nullptr);
    ~ApiService() override;

    QNetworkAccessManager *network() const { return _network; }

    // Where this client's requests get their ID token. By default the signed-in user's from
    // AuthService; a second client in the same process can speak for another user.
    using IdTokenSource = std::function<QCoro::Task<QString>()>;
    void setIdTokenSource(IdTokenSource source) { _idTokenSource = std::move(source); }

    // Account and links (ApiAccountEndpoints.cpp).
    QCoro::Task<Account> getMe();
    QCoro::Task<QJsonObject> authSync(QString udid, QStringList providers);
    QCoro::Task<QJsonObject> linkMinecraft(QString otpCode, QString accountType);
    QCoro::Task<> unlinkMinecraft(QString accountType);
    QCoro::Task<QString> startDiscordLink();
    QCoro::Task<> unlinkDiscord();

    // Coins and membership (ApiStoreEndpoints.cpp).
    QCoro::Task<qint64> getCoinBalance();
    QCoro::Task<SubscriptionStatus> getSubscription();
    QCoro::Task<SubscriptionStatus> setSubscriptionAutoRenew(bool enabled);
    // The perk store and the coin history. `redeemStoreProduct` yields the reply unchanged;
    // `page` counts from 1.
    QCoro::Task<QList<StoreProduct>> getStoreProducts();
    QCoro::Task<StoreProduct> getStoreProduct(qint64 productId);
    QCoro::Task<QJsonObject> redeemStoreProduct(qint64 productId, QString target, bool autoRenew);
    QCoro::Task<CoinHistoryPage> getCoinHistory(int page);

    // Server status and announcements (ApiServerEndpoints.cpp).
    QCoro::Task<ServerStatus> getServerStatus();
    QCoro::Task<QList<Announcement>> getAnnouncements(QString channel);

    // Players and points (ApiPlayerEndpoints.cpp).
    QCoro::Task<PlayerInfo> getPlayer(QString name);
    QCoro::Task<qint64> getPointsBalance(QString accountType);
    // `page` counts from 1.
    QCoro::Task<PointTransactionPage> getPointsTransactions(QString accountType, int page);

    // Gift codes (ApiPlayerEndpoints.cpp). The history is always its first page.
    QCoro::Task<GiftCodeResult> redeemGiftCode(QString code);
    QCoro::Task<GiftCodeHistory> getGiftCodeHistory();

    // Guilds (ApiGuildEndpoints.cpp). Nothing from getMyGuild when the user has no guild.
    QCoro::Task<std::optional<Guild>> getMyGuild();
    QCoro::Task<Guild> getGuild(qint64 guildId);
    // Always page 1; `text` comes trimmed and is left out when empty.
    QCoro::Task<GuildSearchResult> searchGuilds(QString text);
    QCoro::Task<QList<GuildMember>> getGuildMembers(qint64 guildId);
    QCoro::Task<QList<GuildInvite>> getInvites(qint64 guildId);
    QCoro::Task<std::optional<Guild>> joinGuildByCode(QString code);
    QCoro::Task<QJsonObject> createGuild(QString detail, std::optional<QString> iconPath, QString name);
    QCoro::Task<Guild> updateGuild(qint64 guildId, QString detail, std::optional<QString> iconPath,
                                   std::optional<QString> name);
    // Sent exactly as typed; "" clears the board.
    QCoro::Task<> updateGuildBoard(qint64 guildId, QString board);
    // Invites never expire; "" when the answer has no code.
    QCoro::Task<QString> createInvite(qint64 guildId);
    QCoro::Task<> revokeInvite(qint64 guildId, QString code);
    QCoro::Task<> kickMember(qint64 guildId, qint64 accountId);
    // "master" hands the master role over; the previous master becomes an officer.
    QCoro::Task<> changeMemberRole(qint64 guildId, qint64 accountId, QString role);
    QCoro::Task<> leaveGuild(qint64 guildId);
    QCoro::Task<> disbandGuild(qint64 guildId);

    // Profile cards (ApiGuildEndpoints.cpp); names and Discord ids are one path segment.
    QCoro::Task<ProfileCard> getProfileCard();
    QCoro::Task<PlayerProfileCard> getPlayerProfileCard(QString name);
    QCoro::Task<PlayerProfileCard> getPlayerProfileCardByDiscordId(QString discordId);

    // Leaderboards, always their first page, and titles (ApiRankingEndpoints.cpp).
    QCoro::Task<QList<GuildRankingEntry>> getGuildRanking();
    QCoro::Task<QList<PointRankingEntry>> getPointRanking();
    QCoro::Task<QList<ActivityRankingEntry>> getTcRanking();
    QCoro::Task<QList<ActivityRankingEntry>> getVcRanking();
    QCoro::Task<QList<PlayerTitle>> getMyTitles();
    // `titleIds` in slot order; an empty list clears both slots.
    QCoro::Task<QList<EquippedTitle>> updateEquippedTitles(QList<qint64> titleIds);

    // Direct chat (ApiChatEndpoints.cpp). The page sizes are the backend's.
    QCoro::Task<QList<ChatConversation>> getConversations();
    QCoro::Task<ChatFetch> getChatMessages(QString peerUuid, std::optional<qint64> fromId = std::nullopt,
                                           std::optional<QString> known = std::nullopt);
    QCoro::Task<ChatHistoryPage> getChatHistory(QString peerUuid, qint64 beforeId);
    // The new message's id (0 when the answer has none).
    QCoro::Task<qint64> sendChatMessage(QString peerUuid, QString text);
    QCoro::Task<> deleteChatMessage(qint64 messageId);

    // Photo album (ApiFeedEndpoints.cpp). `page` counts from 1; `mine` wins over `mcName`, and
    // an empty name asks for everyone's posts.
    QCoro::Task<PostPage> getPosts(std::optional<QString> mcName, bool mine, int page);
    // The post's like count after the change.
    QCoro::Task<int> setPostLiked(qint64 postId, bool liked);
    QCoro::Task<> deletePost(qint64 postId);
    // `text` goes out as given (possibly empty); the images in the order chosen.
    QCoro::Task<> createPost(QString text, QStringList imagePaths);

    // Trade board (ApiFeedEndpoints.cpp). Empty filters are left out; `status` is "open" or
    // "all"; `mine` wins over `mcName`.
    QCoro::Task<TradeSearchResult> searchTrades(QString offer, QString want, QString status, int page,
                                                bool mine, std::optional<QString> mcName);
    QCoro::Task<QList<TradeRequest>> getFavoriteTrades();
    QCoro::Task<> favoriteTrade(qint64 tradeId);
    QCoro::Task<> unfavoriteTrade(qint64 tradeId);
    // Closes one's own request, the only change the board makes.
    QCoro::Task<> updateTrade(qint64 tradeId);
    // The offer side is what the poster takes in payment, the want side what is on sale.
    QCoro::Task<> createTrade(QString offerItem, qint64 offerQty, QString wantItem, qint64 wantQty,
                              QString note);

    // Answer handling: the decoded object for a 2xx answer, else the matching AppException.
    // A body that cannot be read as the error envelope throws ResponseFormatError.
    static QJsonObject _handleResponse(const QString &method, const QString &path, int status,
                                       const QByteArray &body);

protected:
    QCoro::Task<QJsonObject> _get(QString path, std::optional<Pairs> query = std::nullopt);
    // Bodies go out with their keys in the order the endpoint gives them.
    QCoro::Task<QJsonObject> _post(QString path, std::optional<OrderedJsonObject> body = std::nullopt);
    QCoro::Task<QJsonObject> _put(QString path, OrderedJsonObject body);
    QCoro::Task<QJsonObject> _patch(QString path, OrderedJsonObject body);
    QCoro::Task<QJsonObject> _delete(QString path, std::optional<OrderedJsonObject> body = std::nullopt);
    QCoro::Task<QJsonObject> _send(QString method, QString path, std::optional<OrderedJsonObject> body,
                                   std::optional<Pairs> query);
    QCoro::Task<QJsonObject> _multipart(QString method, QString path, Pairs fields, Pairs files = {},
                                        FileArrays fileArrays = {});

private:
    struct Answer;
    QUrl buildUrl(const QString &path, const std::optional<Pairs> &query) const;
    QNetworkRequest baseRequest(const QUrl &url, const QString &token) const;
    QCoro::Task<Answer> awaitAnswer(QNetworkReply *reply);
    QCoro::Task<QString> idToken();

    QString _baseUrl;
    std::chrono::milliseconds _answerTimeout;
    QNetworkAccessManager *_network;
    IdTokenSource _idTokenSource;
};

// The answer had an error envelope that is not text where text belongs.
class ResponseFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
