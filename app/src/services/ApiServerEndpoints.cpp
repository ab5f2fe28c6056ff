// The game server's status and the community's announcements.

#include "services/ApiService.h"
#include "utils/JsonReader.h"

namespace {
// The answer's announcements, one record per element, in the order received.
QList<Announcement> announcementsOf(const QJsonObject &reply)
{
    QList<Announcement> out;
    for (const QJsonObject &item : JsonReader(reply, "announcements").objects("announcements"))
        out << Announcement::fromJson(item);
    return out;
}
} // namespace

QCoro::Task<ServerStatus> ApiService::getServerStatus()
{
    const QJsonObject reply = co_await _get(QStringLiteral("/server/status"));
    co_return ServerStatus::fromJson(reply);
}

QCoro::Task<QList<Announcement>> ApiService::getAnnouncements(QString channel)
{
    const Pairs query{{QString::fromLatin1("channel"), channel}};
    const QJsonObject reply = co_await _get(QStringLiteral("/announcements"), query);
    co_return announcementsOf(reply);
}
