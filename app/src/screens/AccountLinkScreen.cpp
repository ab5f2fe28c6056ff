/*
 * Turns the account held by AuthProvider into sections of rows for the view and runs the actions
 * those rows offer. The provider's changed signal leads to update, which rebuilds the list and
 * passes a signal on only if something differs. A row handed to activate selects the flow by its
 * kind and action. The network flows are coroutines that show their errors in a message bar and
 * hold QPointers, because screen or provider may go during a wait. Two counters track browser
 * links under way and cancellations.
 */
#include "screens/AccountLinkScreen.h"

#include "models/Account.h"
#include "platform/Platform.h"
#include "platform/PlatformInterfaces.h"
#include "providers/AuthProvider.h"
#include "screens/EmailLinkDialog.h"
#include "services/ApiExceptions.h"
#include "services/Dialogs.h"
#include "services/MessageBars.h"
#include "services/Navigator.h"
#include "utils/DebugLog.h"
#include "utils/ErrorText.h"

#include <QUrl>
#include <exception>

namespace {

// kMain and kSub are the account types given to linkOf and unlinkMinecraft. kLink and kUnlink are
// the row actions that activate matches, shared so that both sides agree.
const QString kMain = QStringLiteral("main");
const QString kSub = QStringLiteral("sub");
const QString kLink = QStringLiteral("link");
const QString kUnlink = QStringLiteral("unlink");
const QString kLinked = QStringLiteral("linked");
const QString kUnlinkedLine = QStringLiteral("未連携");

// One entry of the list before it becomes a QVariantMap. Empty fields carry meaning: without an
// action activate does nothing for the row, and without a mark the mark colour is transparent.
struct Row
{
    QString kind;
    QString target;
    QString icon;
    bool muted = false;
    QString title;
    QString line;
    QString mark;
    QString action;
    bool compact = false;

    // Not linked: a grey icon, "未連携" and the "連携する" button.
    void setUnlinked()
    {
        muted = true;
        line = kUnlinkedLine;
        action = kLink;
    }

    QVariantMap toMap() const
    {
        QVariantMap m;
        m.insert(QStringLiteral("kind"), kind);
        m.insert(QStringLiteral("target"), target);
        m.insert(QStringLiteral("icon"), icon);
        m.insert(QStringLiteral("muted"), muted);
        m.insert(QStringLiteral("title"), title);
        m.insert(QStringLiteral("line"), line);
        m.insert(QStringLiteral("mark"), mark);
        // Any mark other than "linked" and the empty one gets the warning colour, so a newly added
        // mark would get it too.
        m.insert(QStringLiteral("markColor"), mark == kLinked ? QColor::fromRgb(AccountLinkScreen::linkedRgb)
                                              : mark.isEmpty()
                                                  ? QColor(Qt::transparent)
                                                  : QColor::fromRgb(AccountLinkScreen::warningRgb));
        m.insert(QStringLiteral("action"), action);
        m.insert(QStringLiteral("compact"), compact);
        return m;
    }
};

QVariantMap section(const QString &key, const QString &heading, const QVariantList &rows)
{
    QVariantMap m;
    m.insert(QStringLiteral("key"), key);
    m.insert(QStringLiteral("heading"), heading);
    m.insert(QStringLiteral("rows"), rows);
    return m;
}

QString accountTypeLabel(const QString &accountType)
{
    return accountType == kSub ? QStringLiteral("サブアカウント") : QStringLiteral("メインアカウント");
}

} // namespace

AccountLinkScreen::AccountLinkScreen(QObject *parent)
    : AccountLinkScreen(nullptr, parent)
{}

AccountLinkScreen::AccountLinkScreen(AuthProvider *auth, QObject *parent)
    : QObject(parent)
    , _auth(auth ? auth : AuthProvider::instance())
{
    if (_auth)
        connect(_auth, &AuthProvider::changed, this, &AccountLinkScreen::update);
    // Filled without a signal, as the state that the first update compares against.
    _hasAccount = account() != nullptr;
    _sections = buildSections();
}

AccountLinkScreen::~AccountLinkScreen()
{
    // Without this the browser flow would go on waiting after the screen is gone. runLink then
    // finds self null and touches no member.
    if (_browserLinks > 0 && _auth)
        _auth->cancelBrowserSignIn();
}

void AccountLinkScreen::cancelBrowserWait()
{
    if (_browserLinks == 0)
        return;
    // Both counters change before the provider is told, because the waiting runLink may resume
    // inside that call. Say one link is under way and has noted 0: _cancels becomes 1 and
    // _browserLinks 0, so runLink sees 0 != 1, only logs the error and leaves the count alone.
    ++_cancels;
    _browserLinks = 0;
    emit browserWaitChanged();
    if (_auth)
        _auth->cancelBrowserSignIn();
}

void AccountLinkScreen::update()
{
    const bool hasAccount = account() != nullptr;
    QVariantList sections = buildSections();
    // AuthProvider also signals at the start and end of an operation, when the rows may be the
    // same as before; the comparison spares the view those signals.
    if (hasAccount == _hasAccount && sections == _sections)
        return;
    _hasAccount = hasAccount;
    _sections = std::move(sections);
    emit changed();
}

// The pointer leads into the provider's optional and holds only until the account is reset or
// replaced. Fetch it again after a co_await instead of keeping it.
const Account *AccountLinkScreen::account() const
{
    if (!_auth || !_auth->account())
        return nullptr;
    return &*_auth->account();
}

QString AccountLinkScreen::deviceLabel(const QString &udid)
{
    // An id of exactly deviceIdLength characters is shown whole; one more character and it is cut
    // to that length and gets the ellipsis.
    if (udid.size() <= deviceIdLength)
        return udid;
    return udid.left(deviceIdLength) + QStringLiteral("…");
}

QString AccountLinkScreen::linkDateLabel(const std::optional<QString> &linkedAt)
{
    // A text shorter than a date is shown as it is; an empty one counts as no date.
    if (!linkedAt || linkedAt->isEmpty())
        return QStringLiteral("-");
    // Ten characters cover the YYYY-MM-DD part of an ISO 8601 text and drop the time.
    return linkedAt->left(10);
}

QVariantList AccountLinkScreen::signInRows(const Account &account) const
{
    QVariantList rows;
    // The anonymous row is an extra one: the three methods below still follow it and can be
    // linked.
    if (account.isAnonymous()) {
        Row anonymous;
        anonymous.kind = QStringLiteral("anonymous");
        anonymous.icon = QStringLiteral("person_outline");
        anonymous.title = QStringLiteral("匿名");
        anonymous.line = QStringLiteral("端末変更時にデータを引き継げません");
        anonymous.mark = kLinked;
        rows << anonymous.toMap();
    }
    struct Method
    {
        const char *shortName;
        const char *title;
        const char *icon;
    };
    // The short names must equal the entries of account.providers and the names linkProvider
    // tests. Titles are read as UTF-8 because one is Japanese; the other two columns are plain
    // ASCII.
    static const Method methods[] = {
        {"google", "Google", "g_mobiledata"},
        {"apple", "Apple", "apple"},
        {"email", "メールアドレス", "email"},
    };
    std::optional<IdentityUser> user;
    if (_auth)
        user = _auth->user();
    for (const Method &m : methods) {
        Row r;
        r.kind = QStringLiteral("provider");
        r.target = QString::fromLatin1(m.shortName);
        r.icon = QString::fromLatin1(m.icon);
        r.title = QString::fromUtf8(m.title);
        // A linked method gets no action, so this list offers no way to unlink it.
        if (account.providers.contains(r.target)) {
            r.mark = kLinked;
            // The backend may know the address before the identity service has it verified.
            if (r.target == QLatin1String("email") && user && !user->emailVerified) {
                // The mark changes from "linked" to "warning", for which toMap picks warningRgb.
                // Without an identity user the row stays "linked".
                r.mark = QStringLiteral("warning");
                r.line = QStringLiteral("確認メール未対応（受信箱をご確認ください）");
            }
        } else {
            r.setUnlinked();
        }
        rows << r.toMap();
    }
    return rows;
}

QVariantList AccountLinkScreen::minecraftRows(const Account &account) const
{
    QVariantList rows;
    // Both types get a row, linked or not. When linked, mcName takes the title and the type label
    // moves into the line; otherwise the label is the title.
    for (const QString &type : {kMain, kSub}) {
        const QString label = accountTypeLabel(type);
        const std::optional<MinecraftLink> link = account.linkOf(type);
        Row r;
        r.kind = QStringLiteral("minecraft");
        r.target = type;
        r.icon = QStringLiteral("sports_esports");
        if (link) {
            r.title = link->mcName;
            r.line = label + QStringLiteral(" / 連携日: ") + linkDateLabel(link->linkedAt);
            r.action = kUnlink;
        } else {
            r.title = label;
            r.setUnlinked();
        }
        rows << r.toMap();
    }
    return rows;
}

QVariantList AccountLinkScreen::discordRows(const Account &account) const
{
    Row r;
    r.kind = QStringLiteral("discord");
    r.icon = QStringLiteral("discord");
    if (account.discord) {
        r.title = account.discord->displayName();
        r.line = QStringLiteral("連携日: ") + linkDateLabel(account.discord->linkedAt);
        r.action = kUnlink;
    } else {
        r.title = QStringLiteral("Discordアカウント");
        r.setUnlinked();
    }
    return {r.toMap()};
}

QVariantList AccountLinkScreen::deviceRows(const Account &account, bool past)
{
    QVariantList rows;
    // Device rows get neither target nor action, so they are for display only.
    for (const DeviceInfo &device : past ? account.deviceHistory : account.activeDevices) {
        Row r;
        r.kind = QStringLiteral("device");
        r.icon = past ? QStringLiteral("phonelink_erase") : QStringLiteral("phone_android");
        r.muted = past;
        r.title = device.platform;
        r.line = deviceLabel(device.udid);
        r.compact = true;
        rows << r.toMap();
    }
    return rows;
}

QVariantList AccountLinkScreen::buildSections() const
{
    const Account *a = account();
    if (!a)
        return {};
    QVariantList out{
        section(QStringLiteral("signIn"), QStringLiteral("ログイン方法"), signInRows(*a)),
        section(QStringLiteral("minecraft"), QStringLiteral("マイクラアカウント"), minecraftRows(*a)),
        section(QStringLiteral("discord"), QStringLiteral("Discord"), discordRows(*a)),
        section(QStringLiteral("devices"), QStringLiteral("現在の端末"), deviceRows(*a, false)),
    };
    // Past devices get a section only if there are some, while the section for current devices is
    // there even when empty.
    if (!a->deviceHistory.isEmpty())
        out << section(QStringLiteral("pastDevices"), QStringLiteral("過去の端末"), deviceRows(*a, true));
    return out;
}

void AccountLinkScreen::setRefreshing(bool refreshing)
{
    if (_refreshing == refreshing)
        return;
    _refreshing = refreshing;
    emit refreshingChanged();
}

void AccountLinkScreen::refresh()
{
    if (_refreshing)
        return;
    // Set before runRefresh starts, because a QCoro task runs at once up to its first wait and may
    // even finish there. Until the flag falls, further calls are ignored.
    setRefreshing(true);
    runRefresh();
}

QCoro::Task<> AccountLinkScreen::runRefresh()
{
    QPointer<AccountLinkScreen> self(this);
    QPointer<AuthProvider> provider(_auth);
    try {
        // Thrown rather than returned, so a missing provider reaches the message bar the same way
        // as a failed request.
        if (!provider)
            throw AuthException();
        co_await provider->refreshAccount();
    } catch (...) {
        showErrorSnackBar(self.data(), std::current_exception());
    }
    // Reached after success and failure alike, since the catch above keeps the error; otherwise
    // refresh would stay blocked.
    if (self)
        setRefreshing(false);
}

void AccountLinkScreen::linkProvider(const QString &shortName)
{
    if (shortName == QLatin1String("google") || shortName == QLatin1String("apple"))
        runLink(shortName);
    else if (shortName == QLatin1String("email"))
        linkEmailWithDialog(this, _auth.data());
    else
        debugLog(QStringLiteral("[AccountLinkScreen] unknown sign-in method: ") + shortName);
}

QCoro::Task<> AccountLinkScreen::runLink(QString shortName)
{
    QPointer<AccountLinkScreen> self(this);
    QPointer<AuthProvider> provider(_auth);
    const QString linked = QString::fromUtf8("アカウントを連携しました");
    // A different value after the wait means that cancelBrowserWait ran in between.
    const quint64 cancels = _cancels;
    ++_browserLinks;
    emit browserWaitChanged();
    try {
        if (!provider)
            throw AuthException();
        // linkProvider passes only "google" or "apple", so the other branch means Apple.
        if (shortName == QLatin1String("google"))
            co_await provider->linkGoogle();
        else
            co_await provider->linkApple();
        showInfoSnackBar(self.data(), linked);
    } catch (...) {
        // The user stopped it: what it ends with is no news to them.
        if (self && cancels != _cancels)
            debugLog(QString::fromUtf8("[AccountLinkScreen] ブラウザでの連携を取り消しました: ")
                     + errorText(std::current_exception()));
        else
            showErrorSnackBar(self.data(), std::current_exception());
    }
    // After a cancellation the count was already set to 0, and a new link may have raised it
    // since; lowering it here would take away that link's share.
    if (self && cancels == _cancels) {
        --_browserLinks;
        emit browserWaitChanged();
    }
}

void AccountLinkScreen::linkMinecraft()
{
    Navigator::instance()->open(QStringLiteral("JoinServerScreen"));
}

void AccountLinkScreen::confirmUnlink(const QString &accountType)
{
    if (accountType != kMain && accountType != kSub) {
        debugLog(QStringLiteral("[AccountLinkScreen] unknown account type: ") + accountType);
        return;
    }
    // Looked up afresh, because the account may have changed since the row was built. Without a
    // link there is nothing to undo.
    const Account *a = account();
    const std::optional<MinecraftLink> link = a ? a->linkOf(accountType) : std::nullopt;
    if (!link)
        return;
    // The lambda copies accountType, as it runs after the dialog has closed, when the caller's
    // reference may no longer be valid.
    runUnlink(QString::fromUtf8("マイクラ連携を解除"),
              link->mcName
                  + QString::fromUtf8(" の連携を解除しますか？\n\n⚠️ "
                                      "解除すると24時間、このマイクラアカウントは再連携できません。"
                                      "ホワイトリストからも外れ、サーバーに参加できなくなります。"),
              [accountType](AuthProvider &provider) { return provider.unlinkMinecraft(accountType); });
}

// Shared by the Minecraft and Discord unlinking. Title, text and action are taken by value, so
// they live in the coroutine frame while the dialog is open.
QCoro::Task<> AccountLinkScreen::runUnlink(QString title, QString text, UnlinkAction unlink)
{
    QPointer<AccountLinkScreen> self(this);
    QPointer<AuthProvider> provider(_auth);
    const QString confirmLabel = QString::fromUtf8("解除する");
    const QString cancelLabel = QString::fromUtf8("キャンセル");
    const QString unlinked = QString::fromUtf8("連携を解除しました");
    try {
        const bool confirmed =
            co_await Dialogs::instance()->confirm(title, text, confirmLabel, cancelLabel, true);
        // Declining ends the flow silently, and so does a screen that went away while the dialog
        // was open; nothing is unlinked in either case.
        if (!confirmed || !self)
            co_return;
        if (!provider)
            throw AuthException();
        // The provider's unlink calls also read the account again, and the resulting changed
        // signal rebuilds the rows here.
        co_await unlink(*provider);
        showInfoSnackBar(self.data(), unlinked);
    } catch (...) {
        showErrorSnackBar(self.data(), std::current_exception());
    }
}

void AccountLinkScreen::startDiscordLink()
{
    runDiscordLink();
}

QCoro::Task<> AccountLinkScreen::runDiscordLink()
{
    QPointer<AccountLinkScreen> self(this);
    QPointer<AuthProvider> provider(_auth);
    const QString title = QString::fromUtf8("Discordで認証");
    const QString text = QString::fromUtf8("ブラウザでDiscordの認証を完了してください。\n\n"
                                           "完了したらこの画面に戻り、「完了」を押してください。");
    const QString doneLabel = QString::fromUtf8("完了");
    const QString laterLabel = QString::fromUtf8("あとで");
    const QString notConfirmed = QString::fromUtf8("連携が確認できませんでした。もう一度お試しください");
    // Declared outside the try block because the address is opened after it, once errors of the
    // request itself have been dealt with.
    QString address;
    try {
        if (!provider)
            throw AuthException();
        address = co_await provider->startDiscordLink();
    } catch (...) {
        showErrorSnackBar(self.data(), std::current_exception());
        co_return;
    }

    // The launcher opens only http and https addresses; anything else counts as a failure.
    UrlLauncher *launcher = Platform::urlLauncher();
    // A platform without a launcher and a refused address both give false and end in the same
    // NetworkException, which is built without being thrown.
    const bool opened = launcher && launcher->openUrl(QUrl(address));
    if (!self)
        co_return;
    if (!opened) {
        showErrorSnackBar(this,
                          std::make_exception_ptr(NetworkException(QString::fromUtf8("launcher refused"))));
        co_return;
    }

    try {
        // The button only says that the user considers the browser step done; the account read
        // below decides which message appears.
        const bool done = co_await Dialogs::instance()->confirm(title, text, doneLabel, laterLabel);
        if (!done || !self)
            co_return;
        if (!provider)
            throw AuthException();
        co_await provider->refreshAccount();
    } catch (...) {
        showErrorSnackBar(self.data(), std::current_exception());
        co_return;
    }
    if (!self || !provider)
        co_return;
    // A reference into the provider's own account, read without a further wait, so no later answer
    // can replace it before the name is copied.
    const std::optional<Account> &now = provider->account();
    if (now && now->discord) {
        const QString name = now->discord->displayName();
        showInfoSnackBar(this, QString::fromUtf8("Discordアカウント「") + name
                                   + QString::fromUtf8("」を連携しました"));
    } else {
        showInfoSnackBar(this, notConfirmed);
    }
}

void AccountLinkScreen::confirmDiscordUnlink()
{
    const Account *a = account();
    if (!a || !a->discord)
        return;
    runUnlink(QString::fromUtf8("Discord連携を解除"),
              a->discord->displayName() + QString::fromUtf8(" の連携を解除しますか？\n\n"),
              [](AuthProvider &provider) { return provider.unlinkDiscord(); });
}

void AccountLinkScreen::activate(const QVariantMap &row)
{
    const QString kind = row.value(QStringLiteral("kind")).toString();
    const QString action = row.value(QStringLiteral("action")).toString();
    const QString target = row.value(QStringLiteral("target")).toString();
    // Kind and action must both match. Anonymous, device and linked sign-in rows carry an empty
    // action and pass through without effect.
    if (kind == QLatin1String("provider") && action == kLink)
        linkProvider(target);
    else if (kind == QLatin1String("minecraft") && action == kLink)
        linkMinecraft();
    else if (kind == QLatin1String("minecraft") && action == kUnlink)
        confirmUnlink(target);
    else if (kind == QLatin1String("discord") && action == kLink)
        startDiscordLink();
    else if (kind == QLatin1String("discord") && action == kUnlink)
        confirmDiscordUnlink();
}
