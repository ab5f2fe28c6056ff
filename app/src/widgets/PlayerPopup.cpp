/*
 * Works in two halves joined by the dialog's answer. The static half, `show` and `run`, opens the
 * dialog, waits for its answer and then navigates. The instance half lives inside the dialog:
 * `start` loads the card, and the open methods answer with a map whose "action" entry selects the
 * branch taken in `run`. The keys written on one side must therefore match those read on the
 * other.
 */
#include "widgets/PlayerPopup.h"

#include "services/ApiService.h"
#include "services/Dialogs.h"
#include "services/MessageBars.h"
#include "services/Navigator.h"
#include "utils/Detached.h"
#include "widgets/GuildViews.h"
#include "widgets/PlayerCardView.h"

#include <QPointer>

namespace {
const QString kAction = QStringLiteral("action");
} // namespace

PlayerPopup::PlayerPopup(QObject *parent)
    : QObject(parent)
{}

void PlayerPopup::show(QObject *context, QString name)
{
    startDetached(run(context, std::move(name)), "PlayerPopup");
}

QCoro::Task<> PlayerPopup::run(QObject *context, QString name)
{
    // The calling screen can be destroyed while the dialog is open. The guarded pointer then turns
    // null and the answer is dropped instead of navigating for a screen that is gone.
    QPointer<QObject> screen(context);
    QVariantMap args;
    args.insert(QStringLiteral("playerName"), name);
    const QVariant answer = co_await Dialogs::instance()->show(QStringLiteral("PlayerPopupDialog"), args);
    if (!screen)
        co_return;
    // `close` answers with an empty map, so the action is an empty string, no branch matches and
    // nothing opens.
    const QVariantMap chosen = answer.toMap();
    const QString action = chosen.value(kAction).toString();
    if (action == QLatin1String("chat")) {
        Navigator::instance()->open(QStringLiteral("ChatRoomScreen"),
                                    {{QStringLiteral("peerUuid"), chosen.value(QStringLiteral("peerUuid"))},
                                     {QStringLiteral("peerName"), chosen.value(QStringLiteral("peerName"))}});
    } else if (action == QLatin1String("guild")) {
        Navigator::instance()->open(QStringLiteral("GuildDetailScreen"),
                                    {{QStringLiteral("guildId"), chosen.value(QStringLiteral("guildId"))}});
    } else if (action == QLatin1String("trades") && tradeScreenExists) {
        Navigator::instance()->open(QStringLiteral("TradeBoardScreen"),
                                    {{QStringLiteral("mcName"), chosen.value(QStringLiteral("name"))}});
    } else if (action == QLatin1String("album") && albumScreenExists) {
        Navigator::instance()->open(QStringLiteral("PostFeedScreen"),
                                    {{QStringLiteral("mcName"), chosen.value(QStringLiteral("name"))}});
    }
}

void PlayerPopup::setPlayerName(const QString &name)
{
    if (name == _playerName)
        return;
    _playerName = name;
    emit changed();
}

QVariantMap PlayerPopup::face() const
{
    return _card ? PlayerCardView::face(*_card) : QVariantMap();
}

QString PlayerPopup::actionName() const
{
    return _card ? _card->actionName(_playerName) : _playerName;
}

void PlayerPopup::start()
{
    // Makes repeated calls harmless: the card is requested once per controller, and a failed load
    // is not repeated by calling this again.
    if (_started)
        return;
    _started = true;
    load();
}

QCoro::Task<> PlayerPopup::load()
{
    // The controller can be deleted during the wait, so both the normal path and the catch block
    // check this pointer before touching a member.
    QPointer<PlayerPopup> self(this);
    try {
        PlayerProfileCard card = co_await ApiService::instance().getPlayerProfileCard(_playerName);
        if (!self)
            co_return;
        _card = std::move(card);
        _state = Loaded;
    } catch (...) {
        if (!self)
            co_return;
        _errorText = GuildViews::messageOf(std::current_exception(),
                                           QStringLiteral("プレイヤー情報を取得できませんでした"));
        _state = Failed;
    }
    // Sent once for either outcome, after the state and its card or error text are set, so
    // bindings see them together.
    emit changed();
}

void PlayerPopup::answer(const QVariantMap &action)
{
    Dialogs::instance()->answerCurrent(action);
}

void PlayerPopup::openChat()
{
    // `_lookingUp` stays set until the lookup ends, so a second tap meanwhile starts no second
    // request.
    if (_state != Loaded || _lookingUp)
        return;
    startDetached(runOpenChat(), "PlayerPopup");
}

QCoro::Task<> PlayerPopup::runOpenChat()
{
    QPointer<PlayerPopup> self(this);
    _lookingUp = true;
    try {
        const PlayerInfo player = co_await ApiService::instance().getPlayer(actionName());
        if (!self)
            co_return;
        _lookingUp = false;
        // The identifier and name come from the player just looked up, not from the card.
        answer({{kAction, QStringLiteral("chat")},
                {QStringLiteral("peerUuid"), player.mcUuid},
                {QStringLiteral("peerName"), player.mcName}});
    } catch (...) {
        if (!self)
            co_return;
        _lookingUp = false;
        // The state is still `Loaded` and the flag is cleared, so the user can try again in the
        // open pop-up.
        showErrorSnackBar(this, std::current_exception());
    }
}

void PlayerPopup::openGuild()
{
    // `showGuild` is true only with a card that has a guild id; both dereferences below depend on
    // this check.
    if (!showGuild())
        return;
    answer({{kAction, QStringLiteral("guild")}, {QStringLiteral("guildId"), *_card->guildId()}});
}

void PlayerPopup::openTrades()
{
    if (tradeScreenExists && _state == Loaded)
        answer({{kAction, QStringLiteral("trades")}, {QStringLiteral("name"), actionName()}});
}

void PlayerPopup::openAlbum()
{
    if (albumScreenExists && _state == Loaded)
        answer({{kAction, QStringLiteral("album")}, {QStringLiteral("name"), actionName()}});
}

void PlayerPopup::close()
{
    answer({});
}
