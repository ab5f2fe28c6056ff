// Leaderboards and titles.

#include "services/ApiService.h"
#include "utils/JsonReader.h"

#include <QJsonArray>

namespace {

// The first page of a board: the array `rankings`, each element read as one entry.
template<class Entry> QList<Entry> entriesOf(const QJsonObject &reply, const char *record)
{
    // Entries keep the order of the array, so a board's order is the server's. The record name is
    // a label for the reader and does not affect which member is read.
    QList<Entry> out;
    for (const QJsonObject &element : JsonReader(reply, record).objects("rankings"))
        out << Entry::fromJson(element);
    return out;
}

// Returning the pairs from a plain function keeps the braced list out of the coroutines that await
// with it.
ApiService::Pairs firstPage()
{
    return {{QStringLiteral("page"), QStringLiteral("1")}};
}

// Built outside the coroutine: GCC 12 cannot keep a braced list alive across an await.
OrderedJsonObject titleIdsBody(const QList<qint64> &titleIds)
{
    QJsonArray ids;
    // JSON numbers are doubles, which hold whole numbers exactly up to 2^53 (9007199254740992).
    // Ids 3 and 7 give the array [3,7] in the caller's order, and an empty list gives an empty
    // array, not a missing member.
    for (qint64 id : titleIds)
        ids.append(double(id));
    OrderedJsonObject body;
    body.insert(QStringLiteral("title_ids"), ids);
    return body;
}

} // namespace

// The entry type has to be named in the call to entriesOf, since it cannot be deduced from the
// reply. Path, entry type and label must be changed together.
QCoro::Task<QList<GuildRankingEntry>> ApiService::getGuildRanking()
{
    const Pairs query = firstPage();
    const QJsonObject reply = co_await _get(QStringLiteral("/rankings/guild"), query);
    co_return entriesOf<GuildRankingEntry>(reply, "GuildRanking");
}

QCoro::Task<QList<PointRankingEntry>> ApiService::getPointRanking()
{
    const Pairs query = firstPage();
    const QJsonObject reply = co_await _get(QStringLiteral("/rankings/point"), query);
    co_return entriesOf<PointRankingEntry>(reply, "PointRanking");
}

// Shares its entry type with getVcRanking; only the path and the label tell the two boards apart.
QCoro::Task<QList<ActivityRankingEntry>> ApiService::getTcRanking()
{
    const Pairs query = firstPage();
    const QJsonObject reply = co_await _get(QStringLiteral("/rankings/tc"), query);
    co_return entriesOf<ActivityRankingEntry>(reply, "TcRanking");
}

QCoro::Task<QList<ActivityRankingEntry>> ApiService::getVcRanking()
{
    const Pairs query = firstPage();
    const QJsonObject reply = co_await _get(QStringLiteral("/rankings/vc"), query);
    co_return entriesOf<ActivityRankingEntry>(reply, "VcRanking");
}

QCoro::Task<QList<PlayerTitle>> ApiService::getMyTitles()
{
    const QJsonObject reply = co_await _get(QStringLiteral("/account/titles"));
    QList<PlayerTitle> out;
    for (const QJsonObject &element : JsonReader(reply, "MyTitles").objects("titles"))
        out << PlayerTitle::fromJson(element);
    co_return out;
}

// Sends the whole list of ids in one PUT instead of single additions or removals. The titles
// returned are read from the reply, so they show what the server reports and not simply what was
// asked for.
QCoro::Task<QList<EquippedTitle>> ApiService::updateEquippedTitles(QList<qint64> titleIds)
{
    const OrderedJsonObject body = titleIdsBody(titleIds);
    const QJsonObject reply = co_await _put(QStringLiteral("/account/profile-card/titles"), body);
    QList<EquippedTitle> out;
    for (const QJsonObject &element : JsonReader(reply, "EquippedTitles").objects("equipped_titles"))
        out << EquippedTitle::fromJson(element);
    co_return out;
}
