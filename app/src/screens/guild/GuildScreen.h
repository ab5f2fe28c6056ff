#pragma once

#include "models/Guild.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

class AppDataProvider;

// The guild section of the home screen: the user's own guild, or a start page that leads to
// searching, joining, founding and looking players up.
class GuildScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(GuildScreenController)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasGuild READ hasGuild NOTIFY changed)
    Q_PROPERTY(QVariantMap guild READ guildForQml NOTIFY changed)
    // The administration button: for masters and officers.
    Q_PROPERTY(bool showSettings READ showSettings NOTIFY changed)
    // The leave button: for everyone but the master.
    Q_PROPERTY(bool showLeave READ showLeave NOTIFY changed)

public:
    explicit GuildScreen(QObject *parent = nullptr);
    GuildScreen(AppDataProvider *appData, QObject *parent = nullptr);

    bool loading() const { return _loading; }
    bool hasGuild() const { return _guild.has_value(); }
    const std::optional<Guild> &guild() const { return _guild; }
    QVariantMap guildForQml() const;
    bool showSettings() const { return _guild && _guild->canManage(); }
    bool showLeave() const { return _guild && !_guild->isMaster(); }

    // The first load, once the section is on view.
    Q_INVOKABLE void start();
    // Pull-to-refresh and F5.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void joinByCode();
    Q_INVOKABLE void found();
    Q_INVOKABLE void lookUp();
    // The administration panel; the guild loads again once it closes.
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void leave();
    // A member's head or name: the player pop-up.
    Q_INVOKABLE void openPlayer(const QString &mcName);

    QCoro::Task<> load();

signals:
    void changed();

private:
    AppDataProvider *appData() const;
    QCoro::Task<> runJoin();
    QCoro::Task<> runFound();
    QCoro::Task<> runSettings();
    QCoro::Task<> runLeave();

    QPointer<AppDataProvider> _appData;
    std::optional<Guild> _guild;
    bool _loading = true;
    bool _started = false;
    // Loads overlap only through pull-to-refresh during a load; the last one started wins.
    int _generation = 0;
};
