/*
 * Holds the shared records and the selected account type, and announces a change to any of them
 * through the single signal changed(). Each fetch awaits its reply, then replaces its record and
 * emits; the account type is also kept in CacheService, from which loadPersisted restores it.
 */
#include "providers/AppDataProvider.h"

#include "services/ApiService.h"
#include "services/CacheService.h"
#include "utils/Notify.h"

#include <QPointer>

AppDataProvider::AppDataProvider(StatusFetcher fetchStatus, QObject *parent)
    : QObject(parent)
    , _fetchStatus(fetchStatus ? std::move(fetchStatus)
                               : StatusFetcher([] { return ApiService::instance().getServerStatus(); }))
{}

QCoro::Task<> AppDataProvider::fetchServerStatus()
{
    // The provider can be destroyed while the coroutine is suspended, so members may be touched
    // only after this pointer is checked again. An exception from the await skips the assignment
    // and the signal.
    QPointer<AppDataProvider> self(this);
    ServerStatus status = co_await _fetchStatus();
    if (!self)
        co_return;
    _serverStatus = std::move(status);
    emit changed();
}

QCoro::Task<> AppDataProvider::fetchMyGuild()
{
    QPointer<AppDataProvider> self(this);
    std::optional<Guild> guild = co_await ApiService::instance().getMyGuild();
    if (!self)
        co_return;
    _myGuild = std::move(guild);
    emit changed();
}

void AppDataProvider::clearGuild()
{
    // Emits even when no guild was stored.
    _myGuild.reset();
    emit changed();
}

QCoro::Task<> AppDataProvider::fetchProfileCard()
{
    QPointer<AppDataProvider> self(this);
    ProfileCard card = co_await ApiService::instance().getProfileCard();
    if (!self)
        co_return;
    _profileCard = std::move(card);
    emit changed();
}

bool AppDataProvider::isAccountType(const QString &type)
{
    return type == QLatin1String("main") || type == QLatin1String("sub");
}

void AppDataProvider::loadPersisted()
{
    const auto stored = CacheService::getString(QLatin1String(CacheKeys::selectedAccountType));
    if (!stored || !isAccountType(*stored))
        return;
    _selectedAccountType = *stored;
    emit changed();
}

void AppDataProvider::selectAccountType(const QString &type)
{
    if (!isAccountType(type))
        return;
    // Set before notifyAfter is called, so a reader reacting to changed() already gets the new
    // type.
    _selectedAccountType = type;
    notifyAfter(this, &AppDataProvider::changed,
                [&] { CacheService::setString(QLatin1String(CacheKeys::selectedAccountType), type); });
}
