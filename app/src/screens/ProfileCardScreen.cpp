/*
 * Shows the profile card held by AppDataProvider: load() has the provider fetch it, and the
 * provider's `changed` signal, passed on as this screen's own, makes QML read the card again.
 */
#include "screens/ProfileCardScreen.h"

#include "providers/AppDataProvider.h"
#include "services/MessageBars.h"
#include "widgets/PlayerCardView.h"

ProfileCardScreen::ProfileCardScreen(QObject *parent)
    : ProfileCardScreen(nullptr, parent)
{}

ProfileCardScreen::ProfileCardScreen(AppDataProvider *appData, QObject *parent)
    : QObject(parent)
    , _appData(appData)
{
    if (AppDataProvider *data = this->appData())
        connect(data, &AppDataProvider::changed, this, &ProfileCardScreen::changed);
}

AppDataProvider *ProfileCardScreen::appData() const
{
    // Falls back to the shared instance when no provider was given or the given one is gone.
    return _appData ? _appData.data() : AppDataProvider::instance();
}

bool ProfileCardScreen::hasCard() const
{
    const AppDataProvider *data = appData();
    return data && data->profileCard().has_value();
}

QVariantMap ProfileCardScreen::face() const
{
    if (!hasCard())
        return {};
    return PlayerCardView::face(PlayerProfileCard::fromSelf(*appData()->profileCard()));
}

void ProfileCardScreen::start()
{
    if (_started)
        return;
    _started = true;
    load();
}

void ProfileCardScreen::refresh()
{
    // Checked here because load() has no guard of its own against running twice.
    if (!_refreshing)
        load();
}

QCoro::Task<> ProfileCardScreen::load()
{
    QPointer<ProfileCardScreen> self(this);
    QPointer<AppDataProvider> data(appData());
    _refreshing = true;
    emit changed();
    try {
        if (data)
            co_await data->fetchProfileCard();
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
    if (!self)
        co_return;
    // Reached after success, failure and a null provider alike, so the busy state ends each time.
    _refreshing = false;
    emit changed();
}
