#pragma once

#include "models/Guild.h"
#include "models/ProfileCard.h"
#include "models/ServerStatus.h"
#include "utils/QmlSingleton.h"

#include <QCoroTask>
#include <functional>
#include <optional>

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Data several screens share: which of the user's two game accounts the point and player pages
// show (kept between runs), and the records later features fetch into it.
class AppDataProvider
    : public QObject
    , public QmlSingleton<AppDataProvider>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString selectedAccountType READ selectedAccountType NOTIFY changed)
    Q_PROPERTY(bool hasServerStatus READ hasServerStatus NOTIFY changed)
    Q_PROPERTY(ServerStatus serverStatus READ serverStatusForQml NOTIFY changed)

public:
    using StatusFetcher = std::function<QCoro::Task<ServerStatus>()>;

    // Without a fetcher the status comes from the backend.
    explicit AppDataProvider(StatusFetcher fetchStatus = {}, QObject *parent = nullptr);

    QString selectedAccountType() const { return _selectedAccountType; }

    // Takes the stored type when it is exactly "main" or "sub"; anything else changes nothing.
    void loadPersisted();
    // Anything but "main" and "sub" is ignored and nothing is stored.
    void selectAccountType(const QString &type);

    static bool isAccountType(const QString &type);

    // The last fetched server status, shared by every screen that shows it.
    const std::optional<ServerStatus> &serverStatus() const { return _serverStatus; }
    bool hasServerStatus() const { return _serverStatus.has_value(); }
    // A failure reaches the caller and leaves the last status in place.
    QCoro::Task<> fetchServerStatus();

    // The user's guild as the backend last told it; nothing when the user has none. Sign-out
    // leaves it: the guild screens fetch it again when they open.
    const std::optional<Guild> &myGuild() const { return _myGuild; }
    // A failure reaches the caller and leaves the stored guild in place.
    QCoro::Task<> fetchMyGuild();
    // After leaving or disbanding.
    void clearGuild();

    // The user's own profile card; the card screen fetches it whenever it opens.
    const std::optional<ProfileCard> &profileCard() const { return _profileCard; }
    // A failure reaches the caller and leaves the stored card in place.
    QCoro::Task<> fetchProfileCard();

signals:
    void changed();

private:
    ServerStatus serverStatusForQml() const { return _serverStatus.value_or(ServerStatus()); }

    StatusFetcher _fetchStatus;
    QString _selectedAccountType = QStringLiteral("main");
    std::optional<ServerStatus> _serverStatus;
    std::optional<Guild> _myGuild;
    std::optional<ProfileCard> _profileCard;
};
