#pragma once

#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The game server's state from "/server/status".
struct ServerStatus
{
    Q_GADGET
    QML_VALUE_TYPE(serverStatus)
    Q_PROPERTY(QString status MEMBER status CONSTANT)
    Q_PROPERTY(qint64 onlineCount MEMBER onlineCount CONSTANT)
    Q_PROPERTY(QStringList players MEMBER players CONSTANT)
    Q_PROPERTY(bool isOnline READ isOnline CONSTANT)

public:
    QString status = QStringLiteral("maintenance");
    qint64 onlineCount = 0;
    QStringList players;

    bool isOnline() const { return status == QLatin1String("online"); }
    static ServerStatus fromJson(const QJsonObject &json);
    bool operator==(const ServerStatus &) const = default;
};

// One announcement of a channel.
struct Announcement
{
    Q_GADGET
    QML_VALUE_TYPE(announcement)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString content MEMBER content CONSTANT)
    Q_PROPERTY(QString publishedAtLabel READ publishedAtLabel CONSTANT)

public:
    QString title;
    QString content;
    std::optional<QString> publishedAt;

    // Japan time, "5月3日 10時05分"; the text itself when it is no date-time; "" without one.
    QString publishedAtLabel() const;
    static Announcement fromJson(const QJsonObject &json);
};

// The announcement channels in tab order: label, key, banner picture.
struct AnnouncementChannel
{
    const char *label;
    const char *key;
    const char *banner;
};
inline constexpr AnnouncementChannel announcementChannels[] = {
    {"連絡", "admin", "images/announce_admin.png"},
    {"ショップ", "shop", "images/announce_shop.png"},
    {"イベント", "event", "images/announce_event.png"},
};
