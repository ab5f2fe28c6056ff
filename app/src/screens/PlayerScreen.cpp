/*
 * Turns the state of the app's providers into properties for QML and the user's taps into calls on
 * those providers. A provider's changed signal is passed on as this screen's own changed, which
 * makes QML read again and also runs onDrawn. That in turn schedules loadPoints when the selected
 * account type differs from _loadedType, the marker that keeps redraws from repeating a request.
 * The coroutines hold a QPointer to the screen and test it after waiting, because the page may be
 * gone by then.
 */
#include "screens/PlayerScreen.h"

#include "providers/AppDataProvider.h"
#include "providers/AuthProvider.h"
#include "providers/SubscriptionProvider.h"
#include "providers/ThemeProvider.h"
#include "screens/EmailLinkDialog.h"
#include "services/ApiExceptions.h"
#include "services/Dialogs.h"
#include "services/MessageBars.h"
#include "services/Navigator.h"
#include "services/PointsService.h"
#include "theme/AppThemes.h"
#include "widgets/PlayerPopup.h"

#include <QTimer>
#include <QVariantMap>
#include <exception>

namespace {

// These are keys, not labels: the same values go to selectAccountType, linkOf and the balance
// fetch.
const QString kMain = QStringLiteral("main");
const QString kSub = QStringLiteral("sub");

// One navigation entry. QML receives title, icon and enabled through rows() and answers with an
// index, which openRow uses on the same table to find the screen.
struct Row
{
    const char *title;
    const char *icon;
    const char *screen;
    // Screens of the user's own entries open filtered to them.
    bool mine;
    bool enabled;
};
// Rows whose screens are not part of the application yet are shown, but disabled.
constexpr Row navigationRows[] = {
    {"プロフィールカード", "badge", "ProfileCardScreen", false, true},
    {"称号", "military_tech", "TitlesScreen", false, true},
    {"アカウント連携", "link", "AccountLinkScreen", false, true},
    {"ポイント残高・履歴", "savings", "PointsScreen", false, true},
    {"アルバム", "photo_library", "PostFeedScreen", true, true},
    {"取引掲示板", "swap_horiz", "TradeBoardScreen", true, true},
    {"ギフトコード", "redeem", "GiftCodeScreen", false, true},
    {"プレイヤー検索", "person_search", "GuildLookupScreen", false, true},
    {"寄付", "volunteer_activism", "DonationScreen", false, true},
    {"スライムチャンク", "grid_on", "SlimechunkViewer", false, true},
};

// Positions must match modeLabels, since modeIndex and selectMode both use them as the selector's
// index: 1 is Light here and "ライト" there.
constexpr ThemeProvider::ThemeMode modes[] = {
    ThemeProvider::ThemeMode::System,
    ThemeProvider::ThemeMode::Light,
    ThemeProvider::ThemeMode::Dark,
};

QCoro::Task<qint64> balanceFromBackend(QString accountType)
{
    co_return co_await PointsService::instance().getBalance(accountType);
}

} // namespace

PlayerScreen::PlayerScreen(QObject *parent)
    : PlayerScreen(Dependencies{}, parent)
{}

// Null providers are stored as null and looked up later by the accessors, but the connections
// below are made once. A provider therefore has to exist before this constructor runs for its
// changes to reach the page.
PlayerScreen::PlayerScreen(Dependencies deps, QObject *parent)
    : QObject(parent)
    , _auth(deps.auth)
    , _appData(deps.appData)
    , _subscription(deps.subscription)
    , _theme(deps.theme)
    , _fetchBalance(deps.fetchBalance ? std::move(deps.fetchBalance) : BalanceFetcher(balanceFromBackend))
{
    // Every change of what the page shows draws it again.
    if (AuthProvider *a = auth())
        connect(a, &AuthProvider::changed, this, &PlayerScreen::changed);
    if (AppDataProvider *data = appData())
        connect(data, &AppDataProvider::changed, this, &PlayerScreen::changed);
    // The subscription provider is not connected, as no property of this page reads from it.
    if (ThemeProvider *t = theme())
        connect(t, &ThemeProvider::changed, this, &PlayerScreen::changed);
    connect(this, &PlayerScreen::changed, this, &PlayerScreen::onDrawn);
    // No changed signal has been emitted yet, so the first balance load is started by hand.
    onDrawn();
}

// An injected provider wins. A QPointer reads as null once its object is destroyed, so the shared
// instance takes over then too; the next three accessors work the same way.
AuthProvider *PlayerScreen::auth() const
{
    return _auth ? _auth.data() : AuthProvider::instance();
}

AppDataProvider *PlayerScreen::appData() const
{
    return _appData ? _appData.data() : AppDataProvider::instance();
}

SubscriptionProvider *PlayerScreen::subscription() const
{
    return _subscription ? _subscription.data() : SubscriptionProvider::instance();
}

ThemeProvider *PlayerScreen::theme() const
{
    return _theme ? _theme.data() : ThemeProvider::instance();
}

bool PlayerScreen::showSaveCard() const
{
    const AuthProvider *a = auth();
    return a && a->account() && a->account()->isAnonymous();
}

QString PlayerScreen::accountType() const
{
    const AppDataProvider *data = appData();
    return data ? data->selectedAccountType() : kMain;
}

// Any type other than "sub" counts as the main account.
int PlayerScreen::accountTypeIndex() const
{
    return accountType() == kSub ? 1 : 0;
}

bool PlayerScreen::linked() const
{
    const AuthProvider *a = auth();
    return a && a->account() && a->account()->linkOf(accountType()).has_value();
}

QString PlayerScreen::mcName() const
{
    if (!linked())
        return QStringLiteral("未連携");
    // linked() has just shown that the provider, the account and the link exist, so this chain
    // needs no checks of its own; mcUuid relies on the same.
    return auth()->account()->linkOf(accountType())->mcName;
}

QString PlayerScreen::mcUuid() const
{
    if (!linked())
        return {};
    return auth()->account()->linkOf(accountType())->mcUuid;
}

QString PlayerScreen::accountLabel() const
{
    return accountType() == kSub ? QStringLiteral("サブアカウント") : QStringLiteral("メインアカウント");
}

// Right after a switch _balance still belongs to the previous type, and comparing the types hides
// it. With 500 loaded for "main" and "sub" just selected, _loadedType is still "main", so no
// balance is shown.
bool PlayerScreen::hasBalance() const
{
    return _balance.has_value() && _loadedType == accountType();
}

QString PlayerScreen::balanceLabel() const
{
    return hasBalance() ? QString::number(*_balance) + QStringLiteral(" pt") : QString();
}

QVariantList PlayerScreen::rows()
{
    QVariantList out;
    for (const Row &row : navigationRows) {
        // Titles hold Japanese text and need UTF-8 decoding; icon names are plain ASCII, for which
        // Latin-1 is enough.
        out << QVariantMap{
            {QStringLiteral("title"), QString::fromUtf8(row.title)},
            {QStringLiteral("icon"), QString::fromLatin1(row.icon)},
            {QStringLiteral("enabled"), row.enabled},
        };
    }
    return out;
}

QVariantList PlayerScreen::themes() const
{
    const ThemeProvider *t = theme();
    const QString selected = t ? t->selectedThemeId() : QString();
    QVariantList out;
    for (const AppThemeDefinition &definition : AppThemes::all()) {
        out << QVariantMap{
            {QStringLiteral("id"), definition.id},
            {QStringLiteral("label"), definition.label},
            {QStringLiteral("color"), definition.seed()},
            {QStringLiteral("selected"), definition.id == selected},
        };
    }
    return out;
}

QStringList PlayerScreen::modeLabels()
{
    return {QStringLiteral("自動"), QStringLiteral("ライト"), QStringLiteral("ダーク")};
}

int PlayerScreen::modeIndex() const
{
    const ThemeProvider *t = theme();
    const ThemeProvider::ThemeMode mode = t ? t->themeMode() : ThemeProvider::ThemeMode::System;
    for (int i = 0; i < int(std::size(modes)); ++i) {
        if (modes[i] == mode)
            return i;
    }
    // A mode outside the table falls back to following the system, as a missing provider does
    // above.
    return 0;
}

void PlayerScreen::onDrawn()
{
    // Several changes in a row share one pending timer, and the type check ends the cycle that the
    // changed signal from loadPoints would otherwise keep going.
    if (_loadScheduled || _loadedType == accountType())
        return;
    // After the drawing, never from inside a notification.
    _loadScheduled = true;
    // With this as the context object, Qt drops the call if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] {
        _loadScheduled = false;
        // Read again because the selection may have moved since scheduling: a switch to "sub" and
        // back to "main" ends here without a request.
        const QString type = accountType();
        if (_loadedType == type)
            return;
        // Taken now, so that drawing again while the answer is on its way asks nothing more.
        _loadedType = type;
        // _loadedType already names the new type, so hasBalance would present the old number as
        // the new account's if it were kept.
        _balance.reset();
        loadPoints(type);
    });
}

// Inside this coroutine accountType is the parameter, the type that was asked for, and not the
// method of that name. If "main" is being fetched when a load for "sub" starts, _loadedType
// becomes "sub" and the answer for "main" is dropped.
QCoro::Task<> PlayerScreen::loadPoints(QString accountType)
{
    QPointer<PlayerScreen> self(this);
    std::optional<qint64> balance;
    std::exception_ptr failure;
    try {
        balance = co_await _fetchBalance(accountType);
    } catch (...) {
        // Kept instead of shown at once, so that the check below also silences an error for a type
        // that has been replaced.
        failure = std::current_exception();
    }
    // A later load for another type has taken over: this answer is out of date.
    if (!self || _loadedType != accountType)
        co_return;
    // A failure keeps the type, so that drawing again does not ask again.
    _balance = balance;
    // A slot without a linked game account is a normal state: the balance stays empty and no
    // message appears.
    if (failure && !isApiError(failure, QStringLiteral("target_not_linked")))
        showErrorSnackBar(this, failure);
    emit changed();
}

void PlayerScreen::refresh()
{
    if (_refreshing)
        return;
    runRefresh();
}

// QCoro tasks start running when called, so _refreshing is set before refresh() returns and a
// second pull is ignored.
QCoro::Task<> PlayerScreen::runRefresh()
{
    QPointer<PlayerScreen> self(this);
    QPointer<AuthProvider> provider(auth());
    QPointer<SubscriptionProvider> membership(subscription());
    _refreshing = true;
    emit changed();
    std::exception_ptr failure;
    try {
        // A missing provider takes the same path as a failed request, so the message appears and
        // _refreshing is cleared.
        if (!provider)
            throw AuthException();
        // If this throws, the membership is not refreshed. Its pointer is tested only after this
        // wait, as it may have become null meanwhile.
        co_await provider->refreshAccount();
        if (membership)
            co_await membership->refresh();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        showErrorSnackBar(this, failure);
    // Cleared after success and failure alike; left set, it would make refresh() return early from
    // then on.
    _refreshing = false;
    emit changed();
}

void PlayerScreen::saveWithGoogle()
{
    runSave(QStringLiteral("google"));
}

void PlayerScreen::saveWithApple()
{
    runSave(QStringLiteral("apple"));
}

void PlayerScreen::saveWithEmail()
{
    linkEmailWithDialog(this, auth());
}

// Only "google" is told apart; any other value links with Apple, so a further provider needs a
// branch of its own here.
QCoro::Task<> PlayerScreen::runSave(QString provider)
{
    QPointer<PlayerScreen> self(this);
    QPointer<AuthProvider> a(auth());
    const bool google = provider == QLatin1String("google");
    std::exception_ptr failure;
    try {
        if (!a)
            throw AuthException();
        if (google)
            co_await a->linkGoogle();
        else
            co_await a->linkApple();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        showErrorSnackBar(this, failure);
    else if (google)
        showInfoSnackBar(this, QStringLiteral("Googleアカウントに保存しました"));
    else
        showInfoSnackBar(this, QStringLiteral("Appleアカウントに保存しました"));
}

// Nothing is emitted here: the page redraws, and loads the other balance, when the provider's
// changed signal arrives through the constructor's connection.
void PlayerScreen::selectAccountType(int index)
{
    if (AppDataProvider *data = appData())
        data->selectAccountType(index == 1 ? kSub : kMain);
}

void PlayerScreen::openRow(int index)
{
    // QML is told which rows are disabled, but the index is still checked here before it reaches
    // the table.
    if (index < 0 || index >= int(std::size(navigationRows)) || !navigationRows[index].enabled)
        return;
    const Row &row = navigationRows[index];
    // Index 4 opens PostFeedScreen with mine set to true, while index 3 opens PointsScreen with an
    // empty map.
    QVariantMap args;
    if (row.mine)
        args.insert(QStringLiteral("mine"), true);
    Navigator::instance()->open(QString::fromLatin1(row.screen), args);
}

void PlayerScreen::openPlayer()
{
    // Without a link mcName() returns the placeholder "未連携", which must not be passed on as a
    // player's name.
    if (linked())
        PlayerPopup::show(this, mcName());
}

void PlayerScreen::selectTheme(const QString &id)
{
    ThemeProvider *t = theme();
    if (!t)
        return;
    try {
        t->selectTheme(id);
    } catch (...) {
        // The choice shows at once; only keeping it for the next start failed.
        showErrorSnackBar(this, std::current_exception());
    }
}

void PlayerScreen::selectMode(int index)
{
    ThemeProvider *t = theme();
    if (!t || index < 0 || index >= int(std::size(modes)))
        return;
    try {
        t->setThemeMode(modes[index]);
    } catch (...) {
        showErrorSnackBar(this, std::current_exception());
    }
}

void PlayerScreen::confirmSignOut()
{
    runSignOut();
}

QCoro::Task<> PlayerScreen::runSignOut()
{
    QPointer<PlayerScreen> self(this);
    const QString title = QStringLiteral("ログアウト");
    const QString text = QStringLiteral("ログアウトしますか？");
    const QString confirmLabel = QStringLiteral("ログアウト");
    const bool confirmed = co_await Dialogs::instance()->confirm(title, text, confirmLabel);
    if (!confirmed || !self)
        co_return;
    // Looked up after the dialog has been answered, since it may have stayed open for a long time.
    QPointer<AuthProvider> a(auth());
    // This runs before the sign-out and has already taken effect if signOut throws.
    if (SubscriptionProvider *membership = subscription())
        membership->clear();
    try {
        if (a)
            co_await a->signOut();
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
}
