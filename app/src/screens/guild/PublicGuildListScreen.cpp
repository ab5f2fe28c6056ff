/*
 * Fetches lists of public guilds and hands them to QML as cards, opening the detail page of a
 * chosen one. Searches may overlap: each raises _searching and takes a new _generation, and the
 * list is replaced only by the answer to the latest.
 */
#include "screens/guild/PublicGuildListScreen.h"

#include "services/ApiService.h"
#include "services/MessageBars.h"
#include "services/Navigator.h"
#include "widgets/GuildViews.h"

#include <QPointer>

PublicGuildListScreen::PublicGuildListScreen(QObject *parent)
    : QObject(parent)
{}

QVariantList PublicGuildListScreen::guildsForQml() const
{
    // No result yet and an empty result both give an empty list; hasResult() tells them apart.
    QVariantList out;
    if (_guilds) {
        out.reserve(_guilds->size());
        for (const Guild &g : *_guilds)
            out << GuildViews::card(g);
    }
    return out;
}

void PublicGuildListScreen::start()
{
    if (_started)
        return;
    _started = true;
    runSearch(QString());
}

void PublicGuildListScreen::search(const QString &text)
{
    runSearch(text.trimmed());
}

QCoro::Task<> PublicGuildListScreen::runSearch(QString text)
{
    QPointer<PublicGuildListScreen> self(this);
    const int generation = ++_generation;
    // A count rather than a flag, because searches overlap: with two running it is 2, and after
    // one ends it is 1, so searching() stays true until both are done.
    ++_searching;
    emit changed();
    try {
        GuildSearchResult result = co_await ApiService::instance().searchGuilds(text);
        if (!self)
            co_return;
        if (generation == _generation)
            _guilds = std::move(result.guilds);
    } catch (...) {
        if (!self)
            co_return;
        showErrorSnackBar(this, std::current_exception());
        // The first failure leaves an empty list rather than a spinner; later ones keep the list.
        if (!_guilds)
            _guilds = QList<Guild>();
    }
    --_searching;
    emit changed();
}

void PublicGuildListScreen::openGuild(double id)
{
    Navigator::instance()->open(QStringLiteral("GuildDetailScreen"),
                                {{QStringLiteral("guildId"), qint64(id)}});
}
