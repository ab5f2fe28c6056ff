/*
 * Loads one guild by its id and offers it to the view as a map, with a fallback title until it
 * arrives. The id has to be set before start, because setting it loads nothing. Later loads come
 * from refresh, and each one ends in either a new guild or an error text.
 */
#include "screens/guild/GuildDetailScreen.h"

#include "services/ApiService.h"
#include "widgets/GuildViews.h"
#include "widgets/PlayerPopup.h"

#include <QPointer>

GuildDetailScreen::GuildDetailScreen(QObject *parent)
    : QObject(parent)
{}

void GuildDetailScreen::setGuildId(qint64 id)
{
    if (id == _guildId)
        return;
    _guildId = id;
    emit changed();
}

QString GuildDetailScreen::title() const
{
    return _guild ? _guild->name : QStringLiteral("ギルド詳細");
}

QVariantMap GuildDetailScreen::guildForQml() const
{
    // Empty until a first load has worked.
    return _guild ? GuildViews::guild(*_guild) : QVariantMap();
}

void GuildDetailScreen::start()
{
    if (_started)
        return;
    _started = true;
    load();
}

void GuildDetailScreen::refresh()
{
    // A refresh during a load is dropped, not queued.
    if (!_refreshing)
        load();
}

QCoro::Task<> GuildDetailScreen::load()
{
    QPointer<GuildDetailScreen> self(this);
    _refreshing = true;
    emit changed();
    try {
        Guild guild = co_await ApiService::instance().getGuild(_guildId);
        if (!self)
            co_return;
        _guild = std::move(guild);
        // Cleared only on success, so an earlier error stays up while a retry runs.
        _errorText.clear();
    } catch (...) {
        if (!self)
            co_return;
        // A guild shown before stays stored; the error text takes the page until a load works.
        _errorText = GuildViews::messageOf(std::current_exception(),
                                           QStringLiteral("ギルド情報を取得できませんでした"));
    }
    _refreshing = false;
    emit changed();
}

void GuildDetailScreen::openPlayer(const QString &mcName)
{
    // An empty name has no player to show, so no pop-up opens.
    if (!mcName.isEmpty())
        PlayerPopup::show(this, mcName);
}
