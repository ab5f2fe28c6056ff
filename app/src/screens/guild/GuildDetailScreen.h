#pragma once

#include "models/Guild.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

// A read-only page of any guild: icon, name, member count, goal, scores and members.
class GuildDetailScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(GuildDetailScreenController)
    Q_PROPERTY(double guildId READ guildIdForQml WRITE setGuildIdFromQml NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool hasGuild READ hasGuild NOTIFY changed)
    Q_PROPERTY(QVariantMap guild READ guildForQml NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)

public:
    explicit GuildDetailScreen(QObject *parent = nullptr);

    qint64 guildId() const { return _guildId; }
    void setGuildId(qint64 id);
    // QML numbers are doubles; ids stay well inside what a double holds exactly.
    double guildIdForQml() const { return double(_guildId); }
    void setGuildIdFromQml(double id) { setGuildId(qint64(id)); }
    QString title() const;
    bool hasGuild() const { return _guild.has_value(); }
    QVariantMap guildForQml() const;
    bool hasError() const { return !_errorText.isEmpty(); }
    QString errorText() const { return _errorText; }
    bool refreshing() const { return _refreshing; }

    // The first load, once the page is on view; then pull-to-refresh and F5, also from the
    // error text.
    Q_INVOKABLE void start();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openPlayer(const QString &mcName);

    QCoro::Task<> load();

signals:
    void changed();

private:
    qint64 _guildId = 0;
    std::optional<Guild> _guild;
    QString _errorText;
    bool _started = false;
    bool _refreshing = false;
};
