/*
 * Looks a player up by name or Discord id and keeps one result card, from which the actions for
 * that player take their target. A search trims its input, awaits the matching API call, then
 * stores the card or clears it and emits changed() so QML reads the getters again. The chat, trade
 * and album actions need both a card and the matching PlayerPopup flag; the guild action needs a
 * card that carries a guild id.
 */
#include "screens/guild/GuildLookupScreen.h"

#include "screens/ChatRoomScreen.h"
#include "services/ApiService.h"
#include "services/MessageBars.h"
#include "services/Navigator.h"
#include "utils/Detached.h"
#include "widgets/PlayerCardView.h"
#include "widgets/PlayerPopup.h"

#include <QPointer>

const QRegularExpression GuildLookupScreen::_discordIdPattern(QStringLiteral("^[0-9]+$"));

GuildLookupScreen::GuildLookupScreen(QObject *parent)
    : QObject(parent)
{}

bool GuildLookupScreen::isDiscordId(const QString &text)
{
    // [0-9] is ASCII only, and $ must not accept a trailing line break.
    return _discordIdPattern.match(text).hasMatch() && !text.endsWith(QLatin1Char('\n'));
}

bool GuildLookupScreen::chatAvailable()
{
    return PlayerPopup::chatScreenExists;
}

bool GuildLookupScreen::tradesAvailable()
{
    return PlayerPopup::tradeScreenExists;
}

bool GuildLookupScreen::albumAvailable()
{
    return PlayerPopup::albumScreenExists;
}

QVariantMap GuildLookupScreen::face() const
{
    return _card ? PlayerCardView::face(*_card) : QVariantMap();
}

QString GuildLookupScreen::targetName() const
{
    return _card ? _card->actionName(_searchText) : _searchText;
}

void GuildLookupScreen::search(const QString &text)
{
    const QString trimmed = text.trimmed();
    // One search runs at a time: _searching is set before the first await, so a second request is
    // ignored until the first ends.
    if (trimmed.isEmpty() || _searching)
        return;
    runSearch(trimmed);
}

QCoro::Task<> GuildLookupScreen::runSearch(QString text)
{
    QPointer<GuildLookupScreen> self(this);
    _searchText = text;
    _searching = true;
    emit changed();
    try {
        // Two awaits rather than one inside a conditional expression.
        PlayerProfileCard card;
        // Digits alone select the id look-up: "123456" goes to the Discord call, "Steve1" to the
        // name call. A name made up of digits only is therefore looked up as an id.
        if (isDiscordId(text))
            card = co_await ApiService::instance().getPlayerProfileCardByDiscordId(text);
        else
            card = co_await ApiService::instance().getPlayerProfileCard(text);
        // The screen may have been destroyed during the await, so no member is touched before this
        // check.
        if (!self)
            co_return;
        _card = std::move(card);
    } catch (...) {
        if (!self)
            co_return;
        showErrorSnackBar(this, std::current_exception());
        // Dropping the card keeps the actions from aiming at the player of an earlier search,
        // since _searchText already holds the new text.
        _card.reset();
    }
    _searched = true;
    _searching = false;
    emit changed();
}

void GuildLookupScreen::openChat()
{
    if (chatAvailable() && _card)
        startDetached(ChatRoomScreen::openWithPlayer(this, targetName()), "GuildLookup");
}

void GuildLookupScreen::openGuild()
{
    if (const auto id = _card ? _card->guildId() : std::nullopt)
        Navigator::instance()->open(QStringLiteral("GuildDetailScreen"), {{QStringLiteral("guildId"), *id}});
}

void GuildLookupScreen::openTrades()
{
    if (tradesAvailable() && _card)
        Navigator::instance()->open(QStringLiteral("TradeBoardScreen"),
                                    {{QStringLiteral("mcName"), targetName()}});
}

void GuildLookupScreen::openAlbum()
{
    if (albumAvailable() && _card)
        Navigator::instance()->open(QStringLiteral("PostFeedScreen"),
                                    {{QStringLiteral("mcName"), targetName()}});
}
