/*
 * Brings the server status, announcements by channel and a menu together for one QML screen. The
 * status lives in AppDataProvider, whose `changed` signal is passed on. Announcements are fetched
 * one channel at a time, by start() for the selected tab and then by selectTab(), and kept by
 * channel key in `_announcements`, while `_inFlight` holds the keys still being fetched. Tiles and
 * picture buttons come from fixed tables; QML passes back a position in them, which the open
 * methods turn into a navigation or an external link.
 */
#include "screens/ServerInfoScreen.h"

#include "constants.h"
#include "platform/Platform.h"
#include "platform/PlatformInterfaces.h"
#include "providers/AppDataProvider.h"
#include "services/ApiService.h"
#include "services/Dialogs.h"
#include "services/Navigator.h"
#include "utils/AppPaths.h"
#include "utils/DebugLog.h"
#include "utils/ErrorText.h"

#include <QVariantMap>

namespace {
struct MenuTile
{
    const char *label;
    const char *icon;
    // Not part of what menuTiles() gives to QML; openTile() looks it up by the tile's position.
    const char *screen;
    bool enabled;
};
constexpr MenuTile tiles[] = {
    {"ランキング", "emoji_events", "RankingScreen", true},
    {"アルバム", "photo_library", "PostFeedScreen", true},
    {"取引掲示板", "swap_horiz", "TradeBoardScreen", true},
    {"お問い合わせ", "mail", "ContactScreen", true},
    {"ルール", "menu_book", "RulesScreen", true},
    {"コマンド", "terminal", "CommandsScreen", true},
};
// The pictures carry their words in the image; the label names them for the keyboard and
// assistive technology.
struct PictureButton
{
    const char *picture;
    const char *label;
};
// openPictureButton() goes by position, so its cases must follow this order.
constexpr PictureButton pictures[] = {
    {"images/discord_button.png", "Discord"},
    {"images/website_button.png", "公式ホームページ"},
    {"images/wiki_button.png", "ガイドブック"},
    {"images/donate_button.png", "寄付"},
};
constexpr int channelCount = int(std::size(announcementChannels));

// Works on its own copy: "a/b//" becomes "a/b", and "/" becomes empty.
QString withoutTrailingSlash(QString address)
{
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

// `channel` is taken by value: the coroutine keeps its own copy, whatever happens to the caller's
// string during the wait.
QCoro::Task<QList<Announcement>> fetchFromBackend(QString channel)
{
    co_return co_await ApiService::instance().getAnnouncements(channel);
}
void logStatusFailure(std::exception_ptr error)
{
    debugLog(QStringLiteral("[ServerInfo] ステータス取得失敗: ") + errorText(error));
}

// Nobody waits for the answer: the dialog only closes.
QCoro::Task<> showAnnouncement(QString title, QString content)
{
    // GCC 12 cannot take QStringLiteral's array inside a coroutine: build the arguments first.
    const QString dialog = QString::fromLatin1("ServerInfoScreenAnnouncement");
    QVariantMap args;
    args.insert(QString::fromLatin1("title"), title);
    args.insert(QString::fromLatin1("content"), content);
    try {
        co_await Dialogs::instance()->show(dialog, args);
    } catch (...) {
    }
}
} // namespace

ServerInfoScreen::ServerInfoScreen(QObject *parent)
    : ServerInfoScreen(nullptr, {}, parent)
{}

// An empty `fetchAnnouncements` is replaced by the backend call, so runLoad() can call the stored
// one without a check.
ServerInfoScreen::ServerInfoScreen(AppDataProvider *appData, AnnouncementFetcher fetchAnnouncements,
                                   QObject *parent)
    : QObject(parent)
    , _appData(appData)
    , _fetchAnnouncements(fetchAnnouncements ? std::move(fetchAnnouncements)
                                             : AnnouncementFetcher(fetchFromBackend))
{
    if (AppDataProvider *data = this->appData())
        connect(data, &AppDataProvider::changed, this, &ServerInfoScreen::changed);
}

AppDataProvider *ServerInfoScreen::appData() const
{
    return _appData ? _appData.data() : AppDataProvider::instance();
}

// The other status methods go through this check before they dereference serverStatus().
bool ServerInfoScreen::hasStatus() const
{
    AppDataProvider *data = appData();
    return data && data->hasServerStatus();
}

bool ServerInfoScreen::online() const
{
    return hasStatus() && appData()->serverStatus()->isOnline();
}

QString ServerInfoScreen::statusLabel() const
{
    if (!hasStatus())
        return {};
    const ServerStatus &status = *appData()->serverStatus();
    // With 12 players the label is "12人が参加中". A status that is not online reads as maintenance,
    // and no status at all gives an empty label.
    if (status.isOnline())
        return QString::number(status.onlineCount) + QStringLiteral("人が参加中");
    return QStringLiteral("メンテナンス中");
}

QColor ServerInfoScreen::dotColor() const
{
    // Without a status the dot has the offline colour too, since online() is then false.
    return QColor::fromRgba(online() ? onlineColor : offlineColor);
}

QStringList ServerInfoScreen::players() const
{
    return hasStatus() ? appData()->serverStatus()->players : QStringList();
}

bool ServerInfoScreen::canTogglePlayers() const
{
    return online() && !players().isEmpty();
}

QStringList ServerInfoScreen::channelLabels()
{
    QStringList labels;
    for (const AnnouncementChannel &channel : announcementChannels)
        labels << QString::fromUtf8(channel.label);
    return labels;
}

QString ServerInfoScreen::channelKey(int index) const
{
    // The empty key makes loadChannel() do nothing.
    if (index < 0 || index >= channelCount)
        return {};
    return QString::fromLatin1(announcementChannels[index].key);
}

void ServerInfoScreen::selectTab(int index)
{
    // banner() uses `_selectedTab` as an array index without a check, so an index out of range
    // must stop here.
    if (index < 0 || index >= channelCount || index == _selectedTab)
        return;
    _selectedTab = index;
    emit changed();
    loadChannel(channelKey(index));
}

QUrl ServerInfoScreen::banner() const
{
    return AppPaths::asset(QString::fromLatin1(announcementChannels[_selectedTab].banner));
}

bool ServerInfoScreen::channelLoaded() const
{
    return _announcements.contains(channelKey(_selectedTab));
}

QVariantList ServerInfoScreen::announcements() const
{
    QVariantList out;
    // A channel not loaded yet gives an empty list here, just like one without entries;
    // channelLoaded() tells them apart.
    for (const Announcement &a : _announcements.value(channelKey(_selectedTab))) {
        out << QVariantMap{
            {QStringLiteral("title"), a.title},
            {QStringLiteral("content"), a.content},
            {QStringLiteral("publishedAtLabel"), a.publishedAtLabel()},
        };
    }
    return out;
}

QVariantList ServerInfoScreen::menuTiles()
{
    QVariantList out;
    for (const MenuTile &tile : tiles) {
        out << QVariantMap{
            {QStringLiteral("label"), QString::fromUtf8(tile.label)},
            {QStringLiteral("icon"), QString::fromLatin1(tile.icon)},
            {QStringLiteral("enabled"), tile.enabled},
        };
    }
    return out;
}

QVariantList ServerInfoScreen::pictureButtons()
{
    QVariantList out;
    for (const PictureButton &button : pictures)
        out << QVariantMap{{QStringLiteral("picture"), AppPaths::asset(QString::fromLatin1(button.picture))},
                           {QStringLiteral("label"), QString::fromUtf8(button.label)}};
    return out;
}

QUrl ServerInfoScreen::wikiGuideUrl()
{
    // The added path starts with a slash, so one left at the end of the address would double it.
    // The path is already percent-encoded, and StrictMode has QUrl reject malformed input instead
    // of repairing it.
    return QUrl(withoutTrailingSlash(QString::fromUtf8(constants::wikiUrl))
                    + QStringLiteral("/docs/%E3%81%AF%E3%81%98%E3%82%81%E3%81%AB"),
                QUrl::StrictMode);
}

void ServerInfoScreen::start()
{
    if (_started)
        return;
    _started = true;
    // The status and the selected channel load side by side; neither waits for the other.
    refresh();
    loadChannel(channelKey(_selectedTab));
}

void ServerInfoScreen::refresh()
{
    if (_refreshing)
        return;
    runRefresh();
}

QCoro::Task<> ServerInfoScreen::runRefresh()
{
    QPointer<ServerInfoScreen> self(this);
    AppDataProvider *data = appData();
    if (!data)
        co_return;
    // Set only once a provider is known: the early return above would otherwise leave it set and
    // block later refreshes.
    _refreshing = true;
    emit changed();
    // Kept in a local, as the screen may be gone by the time the fetch fails; the member is
    // written after the check below.
    bool failed = false;
    try {
        co_await data->fetchServerStatus();
    } catch (...) {
        // No message bar: the last status stays.
        logStatusFailure(std::current_exception());
        failed = true;
    }
    if (!self)
        co_return;
    _statusFailed = failed;
    _refreshing = false;
    emit changed();
}

void ServerInfoScreen::loadChannel(const QString &key)
{
    // Skips an empty key, a channel already stored and one being fetched, so switching back and
    // forth between tabs sends one request per channel.
    if (key.isEmpty() || _announcements.contains(key) || _inFlight.contains(key))
        return;
    // Marked before runLoad() starts, because a fetch that ends at once also removes the key at
    // once.
    _inFlight.insert(key);
    runLoad(key);
}

QCoro::Task<> ServerInfoScreen::runLoad(QString key)
{
    QPointer<ServerInfoScreen> self(this);
    QList<Announcement> list;
    try {
        list = co_await _fetchAnnouncements(key);
    } catch (...) {
        // A failed channel shows as empty and is not asked again.
        list.clear();
    }
    if (!self)
        co_return;
    _inFlight.remove(key);
    // Stored under its own key, so an answer arriving after a change of tab does not end up in the
    // wrong channel.
    _announcements.insert(key, list);
    emit changed();
}

void ServerInfoScreen::tapStatus()
{
    if (!canTogglePlayers())
        return;
    _playersShown = !_playersShown;
    emit changed();
}

void ServerInfoScreen::openJoinGuide()
{
    Navigator::instance()->open(QStringLiteral("JoinServerScreen"));
}

void ServerInfoScreen::openTile(int index)
{
    if (index < 0 || index >= int(std::size(tiles)) || !tiles[index].enabled)
        return;
    QVariantMap args;
    const QString screen = QString::fromLatin1(tiles[index].screen);
    // The album and the trade board open on everyone's entries.
    if (screen == QLatin1String("PostFeedScreen") || screen == QLatin1String("TradeBoardScreen"))
        args.insert(QStringLiteral("mine"), false);
    Navigator::instance()->open(screen, args);
}

void ServerInfoScreen::openPictureButton(int index)
{
    switch (index) {
    case 0:
        // Goes to the platform's launcher instead of an in-app screen; with a null launcher
        // nothing opens.
        if (UrlLauncher *launcher = Platform::urlLauncher())
            launcher->openUrl(QUrl(QString::fromUtf8(constants::discordInviteUrl)));
        break;
    case 1:
        Navigator::instance()->open(QStringLiteral("WebViewScreen"),
                                    {{QStringLiteral("title"), QStringLiteral("公式ホームページ")},
                                     {QStringLiteral("url"), QString::fromUtf8(constants::websiteUrl)}});
        break;
    case 2:
        // FullyEncoded keeps the path percent-encoded in the text handed on.
        Navigator::instance()->open(QStringLiteral("WebViewScreen"),
                                    {{QStringLiteral("title"), QStringLiteral("ガイドブック")},
                                     {QStringLiteral("url"), wikiGuideUrl().toString(QUrl::FullyEncoded)}});
        break;
    case 3:
        Navigator::instance()->open(QStringLiteral("DonationScreen"));
        break;
    default:
        break;
    }
}

void ServerInfoScreen::openAnnouncement(int index)
{
    // The local list keeps `a` valid for the rest of the method, and showAnnouncement() takes both
    // strings by value, so a later change of the stored lists does not reach the dialog.
    const QList<Announcement> list = _announcements.value(channelKey(_selectedTab));
    if (index < 0 || index >= list.size())
        return;
    const Announcement &a = list.at(index);
    showAnnouncement(a.title, a.content);
}
