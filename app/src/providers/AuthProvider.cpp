/*
 * Runs sign-in, link and sign-out as coroutines and keeps the resulting user and backend account
 * in one QObject that announces changes through a single signal. A sign-in or link first awaits
 * the identity service, then takes over its current user, tells the backend through syncAccount
 * and last reads the account through refreshAccount. The object may be destroyed during a wait, so
 * a flow that goes on to use members holds a QPointer and tests it first. The two backend steps
 * also compare the sign-in generation, which setUser advances.
 */
#include "providers/AuthProvider.h"

#include "platform/Platform.h"
#include "services/ApiExceptions.h"
#include "services/ApiService.h"
#include "services/AuthService.h"
#include "services/CacheService.h"
#include "services/DeviceService.h"

#include <QPointer>

namespace {

// Tells the listeners that an operation starts, and again when it ends, also on failure.
class Busy
{
public:
    explicit Busy(AuthProvider *p)
        : _p(p)
    {
        emit _p->changed();
    }
    ~Busy()
    {
        // The provider can be destroyed while the coroutine waits; the QPointer is then null and
        // no signal is sent from a dead object.
        if (_p)
            emit _p->changed();
    }
    // A copy would send a second end signal for one operation.
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    QPointer<AuthProvider> _p;
};

} // namespace

AuthProvider::AuthProvider(AuthService *auth, ApiService *api, QObject *parent)
    : QObject(parent)
    , _auth(auth ? auth : &AuthService::instance())
    , _api(api ? api : &ApiService::instance())
{
    // Read directly rather than through setUser, so a user who is already signed in at start
    // leaves the generation at 0.
    _user = _auth->currentUser();
    if (IdentityProvider *provider = Platform::identityProvider()) {
        provider->addAuthStateListener(this, [this](const std::optional<IdentityUser> &user) {
            setUser(user);
            if (!user)
                _account.reset();
            emit changed();
        });
    }
}

bool AuthProvider::needsEmailVerification() const
{
    if (!_user || _user->isAnonymous)
        return false;
    return _user->providerIds.contains(QStringLiteral("password")) && !_user->emailVerified;
}

void AuthProvider::setUser(std::optional<IdentityUser> user)
{
    // The sign-in is the same if both sides are empty or both hold the same uid. Going from nobody
    // to A, from A to B or from A to nobody advances the generation; a fresh copy of A with a
    // newly verified address does not, so requests under way for A stay valid.
    const bool sameSignIn = user.has_value() == _user.has_value() && (!user || user->uid == _user->uid);
    if (!sameSignIn)
        ++_signInGeneration;
    _user = std::move(user);
}

void AuthProvider::setUserFromService()
{
    setUser(_auth->currentUser());
}

QCoro::Task<> AuthProvider::syncAccount(std::optional<QString> justUsedProvider)
{
    if (!_user)
        co_return;
    QPointer<AuthProvider> self(this);
    // Noted before the request goes out. A caller must therefore set the new user first, or its
    // own setUser would make the answer look outdated.
    const quint64 generation = _signInGeneration;
    const QString udid = DeviceService::getIdentifier();
    const QJsonObject reply = co_await _api->authSync(udid, _auth->currentProviders(justUsedProvider));
    if (!self || generation != _signInGeneration)
        co_return;
    const QJsonValue id = reply.value(QStringLiteral("account_id"));
    // JSON numbers arrive as doubles, which hold whole numbers exactly up to 2^53. A missing, null
    // or non-numeric id gives 0.
    _accountId = id.isDouble() ? static_cast<qint64>(id.toDouble()) : 0;
    if (_user)
        CacheService::setString(QLatin1String(CacheKeys::firebaseUid), _user->uid);
    emit changed();
}

QCoro::Task<> AuthProvider::refreshAccount()
{
    if (!_user)
        co_return;
    QPointer<AuthProvider> self(this);
    const quint64 generation = _signInGeneration;
    Account account = co_await _api->getMe();
    // Signed out, or someone else signed in, while the answer was on its way.
    if (!self || generation != _signInGeneration)
        co_return;
    _account = std::move(account);
    emit changed();
}

QCoro::Task<> AuthProvider::signInWithEmail(QString email, QString password)
{
    QPointer<AuthProvider> self(this);
    Busy busy(this);
    const UserCredential credential = co_await _auth->signInWithEmail(email, password);
    if (!self)
        co_return;
    std::optional<IdentityUser> user = _auth->currentUser();
    // The service's current user is preferred; the credential's user is the fallback, so _user
    // holds a value either way.
    setUser(user ? std::move(user) : std::optional<IdentityUser>(credential.user));
    emit changed();
    // An unverified address waits for the verification screen; the backend hears of it then.
    if (_user->providerIds.contains(QStringLiteral("password")) && !_user->emailVerified)
        co_return;
    co_await syncAccount(QStringLiteral("email"));
    if (!self)
        co_return;
    co_await refreshAccount();
}

QCoro::Task<> AuthProvider::registerWithEmail(QString email, QString password)
{
    QPointer<AuthProvider> self(this);
    Busy busy(this);
    const UserCredential credential = co_await _auth->registerWithEmail(email, password);
    if (!self)
        co_return;
    // Neither the sync nor the account read follows here; checkEmailVerified runs both once the
    // address is verified.
    setUser(credential.user);
    emit changed();
}

// The action is taken by value, so the function object lives in the coroutine frame until its task
// has finished. If it throws, the steps after it are skipped.
QCoro::Task<> AuthProvider::_signIn(SignInAction action, std::optional<QString> shortName)
{
    QPointer<AuthProvider> self(this);
    Busy busy(this);
    co_await action();
    if (!self)
        co_return;
    setUserFromService();
    co_await syncAccount(shortName);
    if (!self)
        co_return;
    co_await refreshAccount();
}

QCoro::Task<> AuthProvider::signInWithGoogle()
{
    AuthService *auth = _auth;
    co_await _signIn([auth] { return auth->signInWithGoogle(); }, QStringLiteral("google"));
}

QCoro::Task<> AuthProvider::signInAnonymously()
{
    AuthService *auth = _auth;
    co_await _signIn([auth] { return auth->signInAnonymously(); }, std::nullopt);
}

QCoro::Task<> AuthProvider::_link(SignInAction action, QString shortName)
{
    QPointer<AuthProvider> self(this);
    Busy busy(this);
    co_await action();
    if (!self)
        co_return;
    setUserFromService();
    // Unlike _signIn, this announces the linked user before the backend is asked, so listeners see
    // it even if the sync fails.
    emit changed();
    co_await syncAccount(shortName);
    if (!self)
        co_return;
    co_await refreshAccount();
}

QCoro::Task<> AuthProvider::linkGoogle()
{
    AuthService *auth = _auth;
    co_await _link([auth] { return auth->linkWithGoogle(); }, QStringLiteral("google"));
}

QCoro::Task<> AuthProvider::linkApple()
{
    AuthService *auth = _auth;
    co_await _link([auth] { return auth->linkWithApple(); }, QStringLiteral("apple"));
}

QCoro::Task<> AuthProvider::linkEmail(QString email, QString password)
{
    QPointer<AuthProvider> self(this);
    // C++ allows no co_await inside a catch handler, so the already-linked error is only stored
    // there and rethrown at the end. If the sync or the account read throws, that error reaches
    // the caller instead.
    std::exception_ptr alreadyLinked;
    {
        // The inner block sends the closing signal before the stored error is rethrown.
        Busy busy(this);
        try {
            co_await _auth->linkWithEmail(email, password);
        } catch (const FirebaseAuthUserException &e) {
            if (e.code() != QLatin1String("provider-already-linked"))
                throw;
            alreadyLinked = std::current_exception();
        }
        if (!self)
            co_return;
        // Linked now or already before: either way the state is brought up to date.
        setUserFromService();
        emit changed();
        co_await syncAccount(QStringLiteral("email"));
        if (!self)
            co_return;
        co_await refreshAccount();
    }
    if (alreadyLinked)
        std::rethrow_exception(alreadyLinked);
}

QCoro::Task<bool> AuthProvider::checkEmailVerified()
{
    QPointer<AuthProvider> self(this);
    const bool verified = co_await _auth->reloadAndCheckEmailVerified();
    if (!self)
        co_return verified;
    setUserFromService();
    emit changed();
    if (verified) {
        // Makes up for the steps that signInWithEmail and registerWithEmail left out for an
        // unverified address.
        co_await syncAccount();
        if (self)
            co_await refreshAccount();
    }
    co_return verified;
}

QCoro::Task<> AuthProvider::resendEmailVerification()
{
    co_await _auth->resendEmailVerification();
}

QCoro::Task<> AuthProvider::sendPasswordResetEmail(QString email)
{
    co_await _auth->sendPasswordResetEmail(email);
}

QCoro::Task<> AuthProvider::signOut()
{
    QPointer<AuthProvider> self(this);
    co_await _auth->signOut();
    if (!self)
        co_return;
    // The listener from the constructor may have done this already. Repeating it is harmless,
    // since going from no user to no user leaves the generation alone.
    setUser(std::nullopt);
    _account.reset();
    emit changed();
}

void AuthProvider::cancelBrowserSignIn()
{
    _auth->cancelBrowserSignIn();
}

QCoro::Task<> AuthProvider::linkMinecraft(QString otpCode, QString accountType)
{
    QPointer<AuthProvider> self(this);
    co_await _api->linkMinecraft(otpCode, accountType);
    if (self)
        co_await refreshAccount();
}

QCoro::Task<> AuthProvider::unlinkMinecraft(QString accountType)
{
    QPointer<AuthProvider> self(this);
    co_await _api->unlinkMinecraft(accountType);
    if (self)
        co_await refreshAccount();
}

QCoro::Task<QString> AuthProvider::startDiscordLink()
{
    // The result is the address the caller opens in a browser. The link is completed there, so the
    // caller runs refreshAccount afterwards.
    co_return co_await _api->startDiscordLink();
}

QCoro::Task<> AuthProvider::unlinkDiscord()
{
    QPointer<AuthProvider> self(this);
    co_await _api->unlinkDiscord();
    if (self)
        co_await refreshAccount();
}
