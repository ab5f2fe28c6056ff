#include "models/ServerStatus.h"

#include "utils/JsonReader.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

ServerStatus ServerStatus::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "ServerStatus");
    ServerStatus s;
    s.status = r.string("status", QStringLiteral("maintenance"));
    s.onlineCount = r.integer("online_count");
    s.players = r.texts("players");
    return s;
}

Announcement Announcement::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "Announcement");
    Announcement a;
    a.title = r.string("title");
    a.content = r.string("content");
    a.publishedAt = r.optString("published_at");
    // id and channel may come along; they are checked for their type and not kept.
    (void)r.optInteger("id");
    (void)r.optString("channel");
    return a;
}

namespace {

// ISO 8601 date-times as the backend writes them: a date, optionally "T" or a space and a
// time with optional seconds and fraction, optionally a zone designator.
std::optional<QDateTime> parseIso(const QString &text, bool *hasZone)
{
    static const QRegularExpression iso(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[Tt ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?(Z|z|[+-]\d{2}:?\d{2})?$)"));
    const auto m = iso.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QString zone = m.captured(8);
    *hasZone = !zone.isEmpty();
    if (zone.isEmpty() || zone.compare(QLatin1String("z"), Qt::CaseInsensitive) == 0)
        return QDateTime(date, time, QTimeZone::utc());
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    QString digits = zone.mid(1);
    digits.remove(QLatin1Char(':'));
    const int offset = sign * (digits.left(2).toInt() * 3600 + digits.mid(2, 2).toInt() * 60);
    return QDateTime(date, time, QTimeZone(offset)).toUTC();
}

} // namespace

QString Announcement::publishedAtLabel() const
{
    const QString text = publishedAt.value_or(QString()).trimmed();
    if (text.isEmpty())
        return {};
    bool hasZone = false;
    const auto parsed = parseIso(text, &hasZone);
    if (!parsed)
        return text;
    // With a zone the instant counts; without one the wall-clock fields are read as UTC.
    const QDateTime japan = parsed->addSecs(9 * 3600);
    return QStringLiteral("%1月%2日 %3時%4分")
        .arg(japan.date().month())
        .arg(japan.date().day())
        .arg(japan.time().hour())
        .arg(japan.time().minute(), 2, 10, QLatin1Char('0'));
}
