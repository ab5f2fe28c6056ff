/*
 * Gives the joining steps for the chosen edition and sends the typed link code through an
 * AuthProvider. The setters ignore unchanged values, and the texts are worked out from the members
 * on each read, so one changed() signal covers them all. The selectors work by position, which the
 * option lists translate to a value and back. submit() checks the code and sets the busy flag;
 * runSubmit() then awaits the link, reports the outcome and may ask the view to close.
 */
#include "screens/JoinServerScreen.h"

#include "constants.h"
#include "providers/AuthProvider.h"
#include "services/ApiExceptions.h"
#include "services/MessageBars.h"
#include "utils/DebugLog.h"

#include <QCoroTask>
#include <QVariantMap>
#include <exception>

namespace {

// These strings are the values the setters accept and the option lists offer. The starting values
// in the header, "java" and "main", are written out there and must stay equal to them.
const QString kJava = QStringLiteral("java");
const QString kBedrock = QStringLiteral("bedrock");
const QString kMain = QStringLiteral("main");
const QString kSub = QStringLiteral("sub");

// Both editions end with this same step.
QString registrationText()
{
    return QStringLiteral(
        "サーバーに参加して表示された認証コードを登録してください。\n"
        "※認証コードが表示されない場合、チャット欄に「/link」と送信することで認証コードを表示できます");
}

QVariantMap step(int number, const QString &title, const QString &text)
{
    return {
        {QStringLiteral("number"), number}, {QStringLiteral("title"), title}, {QStringLiteral("text"), text}};
}

QVariantMap option(const QString &value, const QString &label)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
}

} // namespace

// A null provider here makes auth() use the shared instance.
JoinServerScreen::JoinServerScreen(QObject *parent)
    : JoinServerScreen(nullptr, parent)
{}

JoinServerScreen::JoinServerScreen(AuthProvider *auth, QObject *parent)
    : QObject(parent)
    , _auth(auth)
{}

// Looked up on each call: if the provider passed in has been destroyed, its QPointer is null and
// the shared instance takes over. That can be null as well, so callers check the result.
AuthProvider *JoinServerScreen::auth() const
{
    return _auth ? _auth.data() : AuthProvider::instance();
}

void JoinServerScreen::setLinkRequired(bool required)
{
    if (_linkRequired == required)
        return;
    _linkRequired = required;
    emit changed();
}

void JoinServerScreen::setEdition(const QString &edition)
{
    // An unknown value is logged and the current edition stays, so _edition holds one of the two
    // known values.
    if (edition != kJava && edition != kBedrock) {
        debugLog(QStringLiteral("[JoinServerScreen] unknown edition: ") + edition);
        return;
    }
    if (_edition == edition)
        return;
    _edition = edition;
    emit changed();
}

void JoinServerScreen::setAccountType(const QString &type)
{
    // The type goes to linkMinecraft() as it is, so only the two known values may be stored.
    if (type != kMain && type != kSub) {
        debugLog(QStringLiteral("[JoinServerScreen] unknown account type: ") + type);
        return;
    }
    if (_accountType == type)
        return;
    _accountType = type;
    emit changed();
}

void JoinServerScreen::setCode(const QString &code)
{
    const QString upper = code.toUpper();
    if (_code == upper)
        return;
    _code = upper;
    emit changed();
}

void JoinServerScreen::setBusy(bool busy)
{
    if (_busy == busy)
        return;
    _busy = busy;
    emit changed();
}

QString JoinServerScreen::hint() const
{
    if (_edition == kBedrock)
        return QStringLiteral("↑ スマートフォンやタブレット、PS4/5やSwitchから参加する方法を表示しています。"
                              "パソコンからの参加方法は「Java版から参加」をタップしてください。");
    return QStringLiteral(
        "↑ パソコンから参加する方法を表示しています。"
        "スマートフォンやタブレット、PS4/5やSwitchからの参加方法は「統合版から参加」をタップしてください。");
}

// Bedrock has six steps and Java five. Bedrock players enter through a friend's world, so their
// steps name the friend, while only the Java steps give the server address.
QVariantList JoinServerScreen::steps() const
{
    const QString address = QString::fromUtf8(constants::gameServerAddress);
    const QString friendName = QString::fromUtf8(constants::bedrockFriend);
    if (_edition == kBedrock)
        return {
            step(1, QStringLiteral("ゲームを起動する"), QStringLiteral("メインメニューを開いてください。")),
            step(2, QStringLiteral("フレンド画面を開く"),
                 QStringLiteral("メインメニューで「プレイ」を選択した後、画面右上の「ソーシャル」を選択してフ"
                                "レンド画面を開きます。")),
            step(3, QStringLiteral("フレンド申請を送信"),
                 QStringLiteral("プレイヤー名【") + friendName
                     + QStringLiteral("】にフレンド申請を送ります。")),
            step(4, QStringLiteral("承認を待つ"),
                 QStringLiteral("管理者がフレンド申請を承認するまで待ちます。（通常は10分以内）")),
            step(5, QStringLiteral("サーバーに入る"),
                 QStringLiteral("フレンドのワールドから「") + friendName
                     + QStringLiteral("」に参加します。")),
            step(6, QStringLiteral("参加登録（初回のみ）"), registrationText()),
        };
    return {
        step(1, QStringLiteral("ゲームを起動する"), QStringLiteral("メインメニューを開いてください。")),
        step(2, QStringLiteral("マルチプレイを選択"),
             QStringLiteral("メニューの「マルチプレイ」を選択します。")),
        step(3, QStringLiteral("サーバーを追加"),
             QStringLiteral("「サーバーを追加」をクリックします。サーバーアドレスには【") + address
                 + QStringLiteral("】と入力し、保存します。")),
        step(4, QStringLiteral("サーバーに入る"),
             QStringLiteral("保存したサーバーをダブルクリックして参加します。")),
        step(5, QStringLiteral("参加登録（初回のみ）"), registrationText()),
    };
}

QVariantList JoinServerScreen::editions()
{
    return {option(kJava, QStringLiteral("Java版から参加")),
            option(kBedrock, QStringLiteral("統合版から参加"))};
}

QVariantList JoinServerScreen::accountTypes()
{
    return {option(kMain, QStringLiteral("メインアカウント")),
            option(kSub, QStringLiteral("サブアカウント"))};
}

namespace {
QStringList labelsOf(const QVariantList &options)
{
    QStringList labels;
    for (const QVariant &option : options)
        labels << option.toMap().value(QStringLiteral("label")).toString();
    return labels;
}
// Gives -1 when no option has the value.
int indexOf(const QVariantList &options, const QString &value)
{
    for (int i = 0; i < options.size(); ++i) {
        if (options.at(i).toMap().value(QStringLiteral("value")).toString() == value)
            return i;
    }
    return -1;
}
// An index outside the list gives an empty string. The setters refuse it as unknown, so a selector
// that reports -1 leaves the choice as it was.
QString valueAt(const QVariantList &options, int index)
{
    if (index < 0 || index >= options.size())
        return {};
    return options.at(index).toMap().value(QStringLiteral("value")).toString();
}
} // namespace

QStringList JoinServerScreen::editionLabels()
{
    return labelsOf(editions());
}

int JoinServerScreen::editionIndex() const
{
    // "java" gives 0 and "bedrock" gives 1, following the order in editions().
    return indexOf(editions(), _edition);
}

void JoinServerScreen::setEditionIndex(int index)
{
    // Index 1 selects "bedrock"; index 2 is past the end and changes nothing.
    setEdition(valueAt(editions(), index));
}

QStringList JoinServerScreen::accountTypeLabels()
{
    return labelsOf(accountTypes());
}

int JoinServerScreen::accountTypeIndex() const
{
    return indexOf(accountTypes(), _accountType);
}

void JoinServerScreen::setAccountTypeIndex(int index)
{
    setAccountType(valueAt(accountTypes(), index));
}

// " ab12 " becomes "AB12". setCode() only raises the letters, so blanks around the code are still
// there until this call.
QString JoinServerScreen::normalizedCode(const QString &typed)
{
    return typed.trimmed().toUpper();
}

void JoinServerScreen::submit()
{
    if (_busy)
        return;
    const QString code = normalizedCode(_code);
    if (code.isEmpty()) {
        showInfoSnackBar(this, QStringLiteral("コードを入力してください"));
        return;
    }
    // Set before the coroutine starts, so a second press is turned away at the top until
    // runSubmit() clears the flag.
    setBusy(true);
    runSubmit(code, _accountType);
}

// The parameters are taken by value because the coroutine goes on after submit() has returned;
// references to its local code would dangle by then.
QCoro::Task<> JoinServerScreen::runSubmit(QString code, QString accountType)
{
    QPointer<JoinServerScreen> self(this);
    QPointer<AuthProvider> provider(auth());
    // Kept so that success and failure share the one check that the screen still exists.
    std::exception_ptr failure;
    try {
        // A missing provider takes the same path as a failed link and ends in the error message.
        if (!provider)
            throw AuthException();
        co_await provider->linkMinecraft(code, accountType);
    } catch (...) {
        failure = std::current_exception();
    }
    // The user may have closed the screen during the request; no member may be touched then.
    if (!self)
        co_return;
    if (failure) {
        showErrorSnackBar(this, failure);
    } else {
        showInfoSnackBar(this,
                         QStringLiteral("マイクラアカウントを連携しました！サーバーへ再接続してください"));
        // The link closes this screen (or moves the home screen on): the notice is for the
        // screen that comes next.
        MessageBars::instance()->keepAfterScreen(this);
        // Only success empties the field. After a failure the code stays and can be sent again.
        setCode(QString());
    }
    // Cleared before closeRequested(), whose handler may close the screen; nothing uses the
    // members after that signal.
    setBusy(false);
    // The required form stays until the account reload moves the home screen on.
    if (!failure && !_linkRequired)
        emit closeRequested();
}

// Success shows nothing here. The provider is held by a QPointer and may be null, in which case
// nothing happens.
QCoro::Task<> JoinServerScreen::runSignOut()
{
    QPointer<JoinServerScreen> self(this);
    QPointer<AuthProvider> provider(auth());
    try {
        if (provider)
            co_await provider->signOut();
    } catch (...) {
        // Signing out can close this screen before the error arrives, so the message is shown only
        // while it exists.
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
}

void JoinServerScreen::signOut()
{
    runSignOut();
}
