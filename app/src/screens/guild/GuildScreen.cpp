/*
 * Shows the user's own guild and runs the actions that change it. load() asks the shared provider
 * which guild is the user's, fetches the full record by id, and publishes it through changed().
 * Joining, founding, administration and leaving await a dialog, a page or an API call and then
 * call load() again, so the screen follows the server rather than editing its own copy. Those
 * coroutines hold a QPointer to the screen, because it can be destroyed while they wait.
 */
#include "screens/guild/GuildScreen.h"

#include "providers/AppDataProvider.h"
#include "services/ApiService.h"
#include "services/Dialogs.h"
#include "services/MessageBars.h"
#include "services/Navigator.h"
#include "widgets/GuildViews.h"
#include "widgets/PlayerPopup.h"

#include <exception>

GuildScreen::GuildScreen(QObject *parent)
    : GuildScreen(nullptr, parent)
{}

GuildScreen::GuildScreen(AppDataProvider *appData, QObject *parent)
    : QObject(parent)
    , _appData(appData)
{}

AppDataProvider *GuildScreen::appData() const
{
    // The provider passed in wins; with none, or once it has been destroyed, the shared instance
    // is used.
    return _appData ? _appData.data() : AppDataProvider::instance();
}

QVariantMap GuildScreen::guildForQml() const
{
    return _guild ? GuildViews::guild(*_guild) : QVariantMap();
}

void GuildScreen::start()
{
    if (_started)
        return;
    _started = true;
    load();
}

void GuildScreen::refresh()
{
    load();
}

QCoro::Task<> GuildScreen::load()
{
    QPointer<GuildScreen> self(this);
    QPointer<AppDataProvider> data(appData());
    // Each load takes a number, and only the newest may write its result: if load 2 starts while
    // load 1 waits, load 1 comes back holding 1 against 2 and stops below.
    const int generation = ++_generation;
    _loading = true;
    emit changed();
    std::exception_ptr failure;
    std::optional<Guild> shown;
    bool none = false;
    try {
        if (!data)
            throw std::runtime_error("no shared data");
        co_await data->fetchMyGuild();
        const std::optional<Guild> mine = data ? data->myGuild() : std::nullopt;
        if (!mine) {
            none = true;
        } else {
            Guild full = co_await ApiService::instance().getGuild(mine->id);
            // Only the answer about the user's own guild carries the user's role.
            full.role = mine->role;
            shown = std::move(full);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A superseded load leaves _loading alone, as the newer one is still responsible for clearing
    // it.
    if (!self || generation != _generation)
        co_return;
    // A failure keeps the guild already on view; _guild is reset only when no guild came back.
    if (failure)
        showErrorSnackBar(this, failure);
    else if (none)
        _guild.reset();
    else
        _guild = std::move(shown);
    _loading = false;
    emit changed();
}

void GuildScreen::openSearch()
{
    Navigator::instance()->open(QStringLiteral("PublicGuildListScreen"));
}

void GuildScreen::joinByCode()
{
    runJoin();
}

QCoro::Task<> GuildScreen::runJoin()
{
    QPointer<GuildScreen> self(this);
    const QVariant answer = co_await Dialogs::instance()->show(QStringLiteral("GuildJoinDialog"));
    const QString code = answer.toString().trimmed();
    // An answer that is empty after trimming joins nothing.
    if (!self || code.isEmpty())
        co_return;
    try {
        co_await ApiService::instance().joinGuildByCode(code);
        if (!self)
            co_return;
        showInfoSnackBar(this, QStringLiteral("ギルドに参加しました！"));
        load();
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
}

void GuildScreen::found()
{
    runFound();
}

QCoro::Task<> GuildScreen::runFound()
{
    QPointer<GuildScreen> self(this);
    const QVariant result = co_await Navigator::instance()->push(QStringLiteral("GuildCreateScreen"));
    if (self && result.toBool())
        load();
}

void GuildScreen::lookUp()
{
    Navigator::instance()->open(QStringLiteral("GuildLookupScreen"));
}

void GuildScreen::openSettings()
{
    // showSettings() is false without a guild, which is what lets runSettings() dereference
    // _guild.
    if (!showSettings())
        return;
    runSettings();
}

QCoro::Task<> GuildScreen::runSettings()
{
    QPointer<GuildScreen> self(this);
    // The panel works on the guild as shown here: the user's own role comes with it.
    QVariantMap args;
    args.insert(QStringLiteral("guild"), QVariant::fromValue(*_guild));
    co_await Navigator::instance()->push(QStringLiteral("GuildAdminScreen"), args);
    if (self)
        load();
}

void GuildScreen::leave()
{
    if (!showLeave())
        return;
    runLeave();
}

QCoro::Task<> GuildScreen::runLeave()
{
    QPointer<GuildScreen> self(this);
    // The id and name are copied before the dialog opens, since a load finishing meanwhile can
    // replace or reset _guild.
    const qint64 id = _guild->id;
    const QString text = _guild->name + QStringLiteral(" を退出しますか？");
    // Coming back takes a new invite: the button is drawn as a destructive one, and Enter
    // does not press it.
    const bool confirmed = co_await Dialogs::instance()->confirm(
        QStringLiteral("ギルドを退出"), text, QStringLiteral("退出"), QStringLiteral("キャンセル"), true);
    if (!confirmed || !self)
        co_return;
    try {
        co_await ApiService::instance().leaveGuild(id);
        if (!self)
            co_return;
        if (AppDataProvider *data = appData())
            data->clearGuild();
        load();
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
}

void GuildScreen::openPlayer(const QString &mcName)
{
    if (!mcName.isEmpty())
        PlayerPopup::show(this, mcName);
}
