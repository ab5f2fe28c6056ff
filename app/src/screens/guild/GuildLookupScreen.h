#pragma once

#include "models/ProfileCard.h"

#include <QCoroTask>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The player look-up: a profile card by Minecraft name or Discord user id, and the ways to
// reach that player.
class GuildLookupScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(GuildLookupScreenController)
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    Q_PROPERTY(bool searched READ searched NOTIFY changed)
    Q_PROPERTY(bool hasCard READ hasCard NOTIFY changed)
    Q_PROPERTY(QVariantMap face READ face NOTIFY changed)
    Q_PROPERTY(bool showGuild READ showGuild NOTIFY changed)
    Q_PROPERTY(bool chatAvailable READ chatAvailable CONSTANT)
    Q_PROPERTY(bool tradesAvailable READ tradesAvailable CONSTANT)
    Q_PROPERTY(bool albumAvailable READ albumAvailable CONSTANT)

public:
    explicit GuildLookupScreen(QObject *parent = nullptr);

    // One or more ASCII digits, nothing else: a Discord user id.
    static bool isDiscordId(const QString &text);

    bool searching() const { return _searching; }
    bool searched() const { return _searched; }
    bool hasCard() const { return _card.has_value(); }
    const std::optional<PlayerProfileCard> &card() const { return _card; }
    QVariantMap face() const;
    bool showGuild() const { return _card && _card->guildId().has_value(); }
    static bool chatAvailable();
    static bool tradesAvailable();
    static bool albumAvailable();
    // The found card's `mc_name`, else its `main_mc_name`, else the trimmed search text.
    QString targetName() const;

    Q_INVOKABLE void search(const QString &text);
    // Looks the player up and opens the conversation; a failure is reported.
    Q_INVOKABLE void openChat();
    Q_INVOKABLE void openGuild();
    Q_INVOKABLE void openTrades();
    Q_INVOKABLE void openAlbum();

    QCoro::Task<> runSearch(QString text);

signals:
    void changed();

private:
    static const QRegularExpression _discordIdPattern;

    QString _searchText;
    std::optional<PlayerProfileCard> _card;
    bool _searched = false;
    bool _searching = false;
};
