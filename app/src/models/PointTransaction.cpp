/*
 * Reads pages of point bookings and gives the three texts of a row: title, signed amount and time.
 * The direction text decides both the title and the sign through the predicates in the header, so
 * a new direction has to be fitted in there. The time is parsed when its label is asked for, not
 * while reading, so an odd timestamp shows as written instead of failing the page.
 */
#include "models/PointTransaction.h"

#include "utils/JsonReader.h"

#include <QDateTime>
#include <QRegularExpression>

QString PointTransaction::title() const
{
    if (isPurchase())
        return QStringLiteral("ショップで購入");
    if (isSale())
        return QStringLiteral("ショップに売却");
    // Sent, received and unknown directions end here; for a purchase or a sale a peer name that
    // came along is ignored.
    return peerName.value_or(QString());
}

QString PointTransaction::amountLabel() const
{
    // The sign comes from the direction, not from the number, so `amount` is taken as a magnitude:
    // 40 with "sent" gives "-40 pt".
    return (isOutgoing() ? QStringLiteral("-") : QStringLiteral("+")) + QString::number(amount)
           + QStringLiteral(" pt");
}

QString PointTransaction::timestampLabel() const
{
    const QString text = timestamp.value_or(QString()).trimmed();
    if (text.isEmpty())
        return {};
    // ISO-8601 as people write it: a "T" or a blank between date and time, seconds and their
    // fractions optional, an offset with or without its colon.
    static const QRegularExpression iso(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[Tt ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,]\\d+)?)?)?"
                       "(Z|z|([+-])(\\d{2}):?(\\d{2}))?$"));
    // Groups 1 to 3 hold the date, 4 to 6 the time, 7 the whole zone, 8 its sign, 9 and 10 its
    // hours and minutes. "Z" fills group 7 alone and so takes the same path as no zone.
    const QRegularExpressionMatch m = iso.match(text);
    if (!m.hasMatch())
        return text;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // A date without a time counts as midnight UTC and so shows as 09:00 in Japan.
    const QTime time(m.captured(4).isEmpty() ? 0 : m.captured(4).toInt(),
                     m.captured(5).isEmpty() ? 0 : m.captured(5).toInt(),
                     m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
    // The pattern checks digits, not the calendar: "2025-02-30" matches but is no date.
    if (!date.isValid() || !time.isValid())
        return text;
    QDateTime utc(date, time, Qt::UTC);
    // With an offset the written time is local to it; without a zone it is read as UTC.
    if (!m.captured(8).isEmpty()) {
        const int hours = m.captured(9).toInt();
        const int minutes = m.captured(10).toInt();
        if (hours > 23 || minutes > 59)
            return text;
        const int offset = (hours * 60 + minutes) * 60;
        // The sign is turned round to get back to UTC: 14:04 at +02:00 is 12:04 UTC and shows as
        // 21:04.
        utc = utc.addSecs(m.captured(8) == QLatin1String("+") ? -offset : offset);
    }
    // A fixed shift is enough, as Japan has no daylight saving time. It can change the day: 20:30
    // UTC on March 7 gives "3月8日 05:30".
    const QDateTime japan = utc.addSecs(9 * 3600);
    return QStringLiteral("%1月%2日 %3:%4")
        .arg(japan.date().month())
        .arg(japan.date().day())
        .arg(japan.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(japan.time().minute(), 2, 10, QLatin1Char('0'));
}

PointTransaction PointTransaction::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "PointTransaction");
    PointTransaction t;
    t.direction = r.string("direction", QStringLiteral("sent"));
    t.peerName = r.optString("peer_name");
    t.amount = r.integer("amount");
    t.timestamp = r.optString("timestamp");
    // Carried, not used; still it must be text.
    r.optString("peer_uuid");
    return t;
}

PointTransactionPage PointTransactionPage::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "PointTransactionPage");
    PointTransactionPage page;
    page.hasNext = r.boolean("has_next");
    for (const QJsonObject &element : r.objects("transactions"))
        page.transactions << PointTransaction::fromJson(element);
    return page;
}
