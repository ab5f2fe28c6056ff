// Guilds and profile cards.

#include "services/ApiService.h"
#include "utils/JsonReader.h"

#include <QUrl>

namespace {

// A one-member body, built outside the coroutine: GCC 12 cannot keep a braced list alive
// across an await.
OrderedJsonObject bodyOf(const QString &key, const QJsonValue &value)
{
    OrderedJsonObject body;
    body.insert(key, value);
    return body;
}

QString guildPath(qint64 id)
{
    return QStringLiteral("/guilds/") + QString::number(id);
}

// One path segment, whatever the text holds ("/", spaces, "?").
QString segment(const QString &text)
{
    // Percent-encoding leaves pure ASCII, so the Latin-1 conversion loses nothing. For example,
    // "a/b c" becomes "a%2Fb%20c" and stays one segment instead of splitting the path at the
    // slash.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

// The result is optional, so callers must handle an empty value as well as the exceptions that a
// failed request throws.
QCoro::Task<std::optional<Guild>> ApiService::getMyGuild()
{
    const QJsonObject reply = co_await _get(QStringLiteral("/guilds/mine"));
    co_return Guild::optionalFrom(reply, "MyGuild");
}

QCoro::Task<Guild> ApiService::getGuild(qint64 guildId)
{
    const QJsonObject reply = co_await _get(guildPath(guildId));
    co_return Guild::fromJson(reply);
}

QCoro::Task<GuildSearchResult> ApiService::searchGuilds(QString text)
{
    Pairs query;
    // Without a search text the q key is left out entirely instead of being sent empty. The page
    // is fixed at 1, so callers get no way to ask for later results.
    if (!text.isEmpty())
        query.append({QStringLiteral("q"), text});
    query.append({QStringLiteral("page"), QStringLiteral("1")});
    const QJsonObject reply = co_await _get(QStringLiteral("/guilds"), query);
    co_return GuildSearchResult::fromJson(reply);
}

QCoro::Task<QList<GuildMember>> ApiService::getGuildMembers(qint64 guildId)
{
    const QJsonObject reply = co_await _get(guildPath(guildId) + QStringLiteral("/members"));
    QList<GuildMember> out;
    // Each element becomes one member, appended in the order the reader hands them over. Nothing
    // is sorted or filtered here.
    for (const QJsonObject &element : JsonReader(reply, "GuildMembers").objects("members"))
        out << GuildMember::fromJson(element);
    co_return out;
}

QCoro::Task<QList<GuildInvite>> ApiService::getInvites(qint64 guildId)
{
    const QJsonObject reply = co_await _get(guildPath(guildId) + QStringLiteral("/invites"));
    QList<GuildInvite> out;
    for (const QJsonObject &element : JsonReader(reply, "GuildInvites").objects("invites"))
        out << GuildInvite::fromJson(element);
    co_return out;
}

// The code travels in the JSON body, so it needs no path escaping, unlike in revokeInvite. The
// result is optional, as in getMyGuild, and callers must check it before use.
QCoro::Task<std::optional<Guild>> ApiService::joinGuildByCode(QString code)
{
    const QJsonObject reply =
        co_await _post(QStringLiteral("/guilds/join-by-code"), bodyOf(QStringLiteral("code"), code));
    co_return Guild::optionalFrom(reply, "JoinedGuild");
}

// Hands back the raw reply object, where updateGuild converts its reply to a Guild, so the caller
// has to read the members itself.
QCoro::Task<QJsonObject> ApiService::createGuild(QString detail, std::optional<QString> iconPath,
                                                 QString name)
{
    const Pairs fields{{QStringLiteral("name"), name}, {QStringLiteral("detail"), detail}};
    // Without an icon this list stays empty and the request is still sent as multipart, carrying
    // only the text fields. An icon path that cannot be opened stops the request before anything
    // is sent.
    Pairs files;
    if (iconPath)
        files.append({QStringLiteral("icon"), *iconPath});
    co_return co_await _multipart(QStringLiteral("POST"), QStringLiteral("/guilds"), fields, files);
}

// An absent name or icon is left out of the request, while detail has no optional form and goes
// out with every call. A caller that changes only the name must therefore still supply the detail
// text.
QCoro::Task<Guild> ApiService::updateGuild(qint64 guildId, QString detail, std::optional<QString> iconPath,
                                           std::optional<QString> name)
{
    Pairs fields;
    if (name)
        fields.append({QStringLiteral("name"), *name});
    fields.append({QStringLiteral("detail"), detail});
    Pairs files;
    if (iconPath)
        files.append({QStringLiteral("icon"), *iconPath});
    const QJsonObject reply = co_await _multipart(QStringLiteral("PATCH"), guildPath(guildId), fields, files);
    co_return Guild::fromJson(reply);
}

QCoro::Task<> ApiService::updateGuildBoard(qint64 guildId, QString board)
{
    co_await _put(guildPath(guildId) + QStringLiteral("/board"), bodyOf(QStringLiteral("board"), board));
}

QCoro::Task<QString> ApiService::createInvite(qint64 guildId)
{
    // A default-built QJsonValue is JSON null, so expires_at is passed as an explicit null and not
    // omitted.
    const QJsonObject reply = co_await _post(guildPath(guildId) + QStringLiteral("/invites"),
                                             bodyOf(QStringLiteral("expires_at"), QJsonValue()));
    co_return JsonReader(reply, "CreatedInvite").string("code");
}

// The code becomes part of the path here, so it goes through segment(). A raw "?" in it would
// otherwise start the query and cut the path short.
QCoro::Task<> ApiService::revokeInvite(qint64 guildId, QString code)
{
    co_await _delete(guildPath(guildId) + QStringLiteral("/invites/") + segment(code));
}

QCoro::Task<> ApiService::kickMember(qint64 guildId, qint64 accountId)
{
    // A decimal number holds no reserved characters, so the account id needs no escaping.
    co_await _delete(guildPath(guildId) + QStringLiteral("/members/") + QString::number(accountId));
}

QCoro::Task<> ApiService::changeMemberRole(qint64 guildId, qint64 accountId, QString role)
{
    co_await _patch(guildPath(guildId) + QStringLiteral("/members/") + QString::number(accountId),
                    bodyOf(QStringLiteral("role"), role));
}

// Leaving is a POST to a path below the guild, whereas disbandGuild sends DELETE to the guild's
// own path. Dropping the suffix and changing the verb would turn one request into the other.
QCoro::Task<> ApiService::leaveGuild(qint64 guildId)
{
    co_await _post(guildPath(guildId) + QStringLiteral("/leave"));
}

QCoro::Task<> ApiService::disbandGuild(qint64 guildId)
{
    co_await _delete(guildPath(guildId));
}

QCoro::Task<ProfileCard> ApiService::getProfileCard()
{
    const QJsonObject reply = co_await _get(QStringLiteral("/account/profile-card"));
    co_return ProfileCard::fromJson(reply);
}

// The name is free text and must stay one segment, because the fixed suffix follows it in the
// path.
QCoro::Task<PlayerProfileCard> ApiService::getPlayerProfileCard(QString name)
{
    const QJsonObject reply =
        co_await _get(QStringLiteral("/players/") + segment(name) + QStringLiteral("/profile-card"));
    co_return PlayerProfileCard::fromJson(reply);
}

// The id is handled as text and escaped like a name, since nothing here checks that it holds only
// digits.
QCoro::Task<PlayerProfileCard> ApiService::getPlayerProfileCardByDiscordId(QString discordId)
{
    const QJsonObject reply = co_await _get(QStringLiteral("/players/by-discord/") + segment(discordId)
                                            + QStringLiteral("/profile-card"));
    co_return PlayerProfileCard::fromJson(reply);
}
