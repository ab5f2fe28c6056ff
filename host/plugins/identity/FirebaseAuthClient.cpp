/*
 * Signs users in to the Firebase identity service over HTTP, holds the one current session in
 * memory and mirrors it to the secure store. Sign-in calls pass through toolkit and post to
 * finishSignIn, which looks the user up, installs the session with setSession and saves it with
 * persist. initializeApp has to come first; until then the account calls answer no-app. Other
 * calls can run during each network or store wait, so _generation counts session changes, and
 * getIdToken, reload and linkWithCredential use it to drop answers that belong to an earlier
 * session.
 */
#include "identity/FirebaseAuthClient.h"

#include "identity/IdentityAnswers.h"
#include "identity/IdentityErrors.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QUrlQuery>

namespace {

void logLine(const QString &text)
{
    qDebug().noquote() << QStringLiteral("[FirebaseAuth] ") + text;
}

// An ID token counts as expired this long before its stated end, so a request never leaves
// with a token that runs out on the way.
constexpr qint64 expiryMarginSecs = 60;

// Form-encodes a value for the federated sign-in post body.
QString formValue(const QString &value)
{
    // Separators inside a token must not split the body: "a+b=c" becomes "a%2Bb%3Dc". post() uses
    // the same encoding for the API key in the query.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

// A null store is accepted: initializeApp and persist check for it, and a sign-in then lasts only
// as long as the process. Expiry times are both set and checked through _clock, so the two always
// use the same time source.
FirebaseAuthClient::FirebaseAuthClient(SecureStore *store, QUrl identityToolkitUrl, QUrl secureTokenUrl,
                                       QObject *parent)
    : QObject(parent)
    , _store(store)
    , _toolkitUrl(std::move(identityToolkitUrl))
    , _tokenUrl(std::move(secureTokenUrl))
    , _network(new QNetworkAccessManager(this))
    , _clock([] { return QDateTime::currentDateTimeUtc(); })
{
    // The service never redirects; a redirect elsewhere would carry passwords and tokens.
    _network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

FirebaseAuthClient::~FirebaseAuthClient() = default;

// One record per project: "demo" gives "firebase-auth-user/demo". With a different prefix, logins
// saved by earlier runs would no longer be found.
QString FirebaseAuthClient::storeKey(const QString &projectId)
{
    return QStringLiteral("firebase-auth-user/") + projectId;
}

// The marks live outside the secure store, so one can be written even while the store refuses or
// does not answer. QSettings cannot be copied; returning it by value works because the object is
// built directly in the return expression.
QSettings FirebaseAuthClient::signOutMarks()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zelora"),
                     QStringLiteral("vellix-identity"));
}

// The projects share one settings file, so the project is part of the key: "demo" gives
// "signed_out/demo".
QString FirebaseAuthClient::signOutMarkKey(const QString &projectId)
{
    return QStringLiteral("signed_out/") + projectId;
}

// Without a detail the code is used for both, so log lines and callers that show the detail still
// have some text.
IdentityError FirebaseAuthClient::failure(const QString &code, const QString &detail)
{
    return IdentityError{code, detail.isEmpty() ? code : detail};
}

// Account calls check this first and return the error as their own result; an empty optional means
// they may go on.
std::optional<IdentityError> FirebaseAuthClient::notReady() const
{
    if (!_initialized)
        return failure(QStringLiteral("no-app"));
    return std::nullopt;
}

// Restores a saved user if there is one. Only an empty API key or project id makes it fail; a
// missing, unreadable or unreachable record still ends in success with nobody signed in. A second
// call succeeds at once and ignores its options.
QCoro::Task<IdentityResult<IdentityDone>> FirebaseAuthClient::initializeApp(FirebaseOptions options)
{
    if (_initialized)
        co_return IdentityResult<IdentityDone>::success({});
    if (options.apiKey.isEmpty() || options.projectId.isEmpty())
        co_return IdentityResult<IdentityDone>::failure(failure(QString::fromLatin1("invalid-api-key")));
    _options = std::move(options);
    // Set before the store is read, so a sign-in can complete during that wait. The check on
    // _session after the read keeps the older record from replacing it.
    _initialized = true;

    // A user signed in during an earlier run.
    const QString key = storeKey(_options.projectId);
    // Starting from Unavailable makes a null store take the same path as a keychain that cannot be
    // used.
    SecureStore::ReadResult stored{SecureStore::Status::Unavailable, {}};
    if (_store)
        stored = co_await _store->readSecret(key);
    if (stored.status == SecureStore::Status::Unavailable)
        logLine(QStringLiteral("安全な保存先が使えません。ログインはこの実行の間だけ保たれます"));
    // With no record left, the mark has nothing to hold back.
    if (stored.status == SecureStore::Status::NotFound && signOutPending())
        setSignOutPending(false);
    if (stored.status != SecureStore::Status::Ok || _session)
        co_return IdentityResult<IdentityDone>::success({});
    if (signOutPending()) {
        // The user signed out while this record could not be deleted: it stays signed out.
        logLine(QStringLiteral("サインアウト済みのログイン情報は復元せずに消します"));
        co_await removeStored();
        co_return IdentityResult<IdentityDone>::success({});
    }
    // Text that is not a JSON object yields an empty object, so its fields read as empty and the
    // check on uid and refresh token below discards the record. No ID token is stored, so the
    // first getIdToken after a restore has to fetch one.
    const QJsonObject record = QJsonDocument::fromJson(stored.value.toUtf8()).object();
    Session session;
    session.user.uid = record.value(QStringLiteral("uid")).toString();
    session.user.email = record.value(QStringLiteral("email")).toString();
    session.user.emailVerified = record.value(QStringLiteral("email_verified")).toBool();
    session.user.isAnonymous = record.value(QStringLiteral("is_anonymous")).toBool();
    for (const QJsonValue &p : record.value(QStringLiteral("providers")).toArray())
        session.user.providerIds << p.toString();
    session.refreshToken = record.value(QStringLiteral("refresh_token")).toString();
    if (session.user.uid.isEmpty() || session.refreshToken.isEmpty()) {
        logLine(QStringLiteral("保存されたログイン情報を読めないため破棄しました"));
        // Deleted as well as ignored, or the next start would read the same unusable record again.
        co_await removeStored();
        co_return IdentityResult<IdentityDone>::success({});
    }
    setSession(std::move(session));
    co_return IdentityResult<IdentityDone>::success({});
}

// Hands out a copy of the user alone; the tokens stay inside the session.
std::optional<IdentityUser> FirebaseAuthClient::currentUser() const
{
    if (!_session)
        return std::nullopt;
    return _session->user;
}

// Refuses a null context or an empty listener. The connection ends when the context is destroyed.
// The first call goes through the event loop, so the listener never runs inside this method and
// hears the state as it is at delivery. Before initializeApp no first call is scheduled; a session
// restored later arrives through the signal.
bool FirebaseAuthClient::addAuthStateListener(
    QObject *context, std::function<void(const std::optional<IdentityUser> &)> listener)
{
    if (context == nullptr || !listener)
        return false;
    connect(this, &FirebaseAuthClient::authStateChanged, context, listener);
    // Like the service's own clients: a new listener first hears the present state.
    if (_initialized)
        QTimer::singleShot(0, context, [self = QPointer<FirebaseAuthClient>(this), listener] {
            // The timer is tied to the listener's context, not to this client, so the client may
            // be gone by the time it fires.
            if (self)
                listener(self->currentUser());
        });
    return true;
}

// Signing in, restoring and signing out all replace the session here. The generation goes up even
// if the same user signs in again, because the tokens have changed and calls still waiting hold
// the old ones.
void FirebaseAuthClient::setSession(std::optional<Session> session)
{
    const bool wasSignedIn = _session.has_value();
    const QString previousUid = wasSignedIn ? _session->user.uid : QString();
    _session = std::move(session);
    ++_generation;
    // Listeners hear of a sign-in, a sign-out or a different uid, not of new tokens. Replacing
    // user "a" by "a" stays silent; replacing "a" by "b" emits once. The signal comes last, so a
    // slot that calls back into this client sees the new session.
    if (wasSignedIn != _session.has_value() || (_session && _session->user.uid != previousUid))
        emit authStateChanged(currentUser());
}

// A project without a mark reads as false.
bool FirebaseAuthClient::signOutPending() const
{
    return signOutMarks().value(signOutMarkKey(_options.projectId)).toBool();
}

void FirebaseAuthClient::setSignOutPending(bool pending)
{
    QSettings marks = signOutMarks();
    if (pending)
        marks.setValue(signOutMarkKey(_options.projectId), true);
    else
        marks.remove(signOutMarkKey(_options.projectId));
    // Written out now, so that the status below reflects this write. A failure is only logged; the
    // sign-out itself goes on.
    marks.sync();
    if (marks.status() != QSettings::NoError)
        logLine(QStringLiteral("サインアウトの記録を書けません"));
}

// Needs a store: it is reached only after a successful read in initializeApp or past the null
// check in persist.
QCoro::Task<> FirebaseAuthClient::removeStored()
{
    // Remembered before the store is asked, so that neither a refusal nor a run that ends
    // during the wait brings the user back at the next start. Only a flag: never the record.
    setSignOutPending(true);
    // On failure the mark stays set, and the next initializeApp that can read the record deletes
    // it instead of restoring it.
    const SecureStore::Status status = co_await _store->removeSecret(storeKey(_options.projectId));
    if (status != SecureStore::Status::Ok) {
        logLine(QStringLiteral("ログイン情報を安全な保存先から消せません。次の起動で消します"));
        co_return;
    }
    // A sign-in meanwhile clears the mark itself once its record is written.
    if (!_session)
        setSignOutPending(false);
}

// Brings the store in line with the session as it is now: a session is written, no session means
// removal. Callers therefore change the session first. Problems with the store are logged and not
// reported back.
QCoro::Task<> FirebaseAuthClient::persist()
{
    if (_store == nullptr)
        co_return;
    const QString key = storeKey(_options.projectId);
    if (!_session) {
        co_await removeStored();
        co_return;
    }
    QJsonArray providers;
    for (const QString &p : _session->user.providerIds)
        providers << p;
    // initializeApp reads these same names, and a record without uid or refresh_token is thrown
    // away there, so both sides have to change together. The ID token is left out because the
    // refresh token can always ask for another.
    const QJsonObject record{
        {QStringLiteral("uid"), _session->user.uid},
        {QStringLiteral("email"), _session->user.email},
        {QStringLiteral("email_verified"), _session->user.emailVerified},
        {QStringLiteral("is_anonymous"), _session->user.isAnonymous},
        {QStringLiteral("providers"), providers},
        {QStringLiteral("refresh_token"), _session->refreshToken},
    };
    // The text is complete before the wait begins, so a session that ends meanwhile does not
    // affect what is written.
    const SecureStore::Status status = co_await _store->writeSecret(
        key, QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
    if (status != SecureStore::Status::Ok) {
        logLine(
            QStringLiteral("ログイン情報を安全な保存先に書けません。ログインはこの実行の間だけ保たれます"));
        co_return;
    }
    // This record replaced whatever an earlier sign-out could not delete.
    if (signOutPending())
        setSignOutPending(false);
}

// Sends one request and reduces the outcome to a body or an error. It does not touch the session,
// so callers have to check for themselves whether it changed during the wait.
QCoro::Task<FirebaseAuthClient::Call> FirebaseAuthClient::post(QUrl url, QByteArray body,
                                                               QByteArray contentType)
{
    // Starts from the query already in the address, so parameters in a configured URL are kept and
    // the key is added to them.
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("key"), formValue(_options.apiKey));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setTransferTimeout(_callTimeoutMs);
    // The coroutine may resume from inside the reply's own finished signal, where deleting the
    // reply directly would destroy an object still in use. deleteLater waits for the event loop,
    // and the pointer covers both ways out.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        _network->post(request, body), [](QNetworkReply *r) { r->deleteLater(); });
    co_await qCoro(reply.get(), &QNetworkReply::finished);

    Call call;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No HTTP status means no answer arrived, for example after a refused connection or a timeout.
    // The detail carries Qt's error number, as in "network-request-failed (1)". An answer with an
    // error status such as 400 goes on to IdentityAnswers::read with its body.
    if (!status.isValid()) {
        call.error =
            failure(QStringLiteral("network-request-failed"),
                    QStringLiteral("network-request-failed (%1)").arg(static_cast<int>(reply->error())));
        co_return call;
    }
    IdentityAnswers::Answer answer = IdentityAnswers::read(status.toInt(), reply->readAll());
    call.body = std::move(answer.body);
    call.error = std::move(answer.error);
    co_return call;
}

// The method follows a colon, not a slash: "signUp" gives "/v1/accounts:signUp". A path already in
// the base URL stays in front of it.
QCoro::Task<FirebaseAuthClient::Call> FirebaseAuthClient::toolkit(QString method, QJsonObject body)
{
    QUrl url = _toolkitUrl;
    url.setPath(url.path() + QStringLiteral("/v1/accounts:") + method);
    co_return co_await post(url, QJsonDocument(body).toJson(QJsonDocument::Compact),
                            QByteArrayLiteral("application/json"));
}

// Fills in the user of the session it is given and leaves _session alone; an empty result means
// success. The pointer has to stay valid across the wait, which holds because both callers keep
// the session in their own waiting frame.
QCoro::Task<std::optional<IdentityError>> FirebaseAuthClient::lookupInto(Session *session)
{
    QJsonObject request;
    request.insert(QString::fromLatin1("idToken"), session->idToken);
    const Call call = co_await toolkit(QString::fromLatin1("lookup"), request);
    std::optional<IdentityError> result = call.error;
    if (!result)
        result = IdentityAnswers::applyLookup(call.body, &session->user);
    co_return result;
}

// The common end of each sign-in, sign-up and link. The new session is built in a local variable
// and installed only after the lookup succeeds, so a failure on the way leaves the previous user
// signed in.
QCoro::Task<IdentityResult<UserCredential>> FirebaseAuthClient::finishSignIn(Call call, QString providerId,
                                                                             bool isNewUser)
{
    if (call.error)
        co_return IdentityResult<UserCredential>::failure(*call.error);
    const QJsonObject &b = call.body;
    // A federated answer can report its failure inside a successful reply.
    if (b.contains(QStringLiteral("errorMessage")))
        co_return IdentityResult<UserCredential>::failure(failure(
            IdentityErrors::codeForServiceMessage(b.value(QString::fromLatin1("errorMessage")).toString()),
            IdentityErrors::serviceCode(b.value(QString::fromLatin1("errorMessage")).toString())));
    if (b.value(QStringLiteral("needConfirmation")).toBool())
        co_return IdentityResult<UserCredential>::failure(
            failure(QString::fromLatin1("account-exists-with-different-credential")));
    Session session;
    session.user.uid = b.value(QStringLiteral("localId")).toString();
    session.idToken = b.value(QStringLiteral("idToken")).toString();
    session.refreshToken = b.value(QStringLiteral("refreshToken")).toString();
    // The lifetime arrives as text in seconds: "3600" received at 12:00:00 gives 13:00:00. Missing
    // or unreadable text counts as 0, so the token is already expired and the next getIdToken
    // refreshes it.
    session.expiresAt = _clock().addSecs(b.value(QStringLiteral("expiresIn")).toString().toLongLong());
    if (session.idToken.isEmpty() || session.refreshToken.isEmpty() || session.user.uid.isEmpty())
        co_return IdentityResult<UserCredential>::failure(
            failure(QString::fromLatin1("internal-error"), QString::fromLatin1("incomplete answer")));
    if (const auto error = co_await lookupInto(&session))
        co_return IdentityResult<UserCredential>::failure(*error);
    // Copied out before the session is moved into setSession. The user counts as new if either the
    // caller or the service says so.
    UserCredential credential{session.user, providerId,
                              isNewUser || b.value(QStringLiteral("isNewUser")).toBool()};
    setSession(std::move(session));
    // A store that refuses the record does not undo the sign-in; persist only logs it.
    co_await persist();
    co_return IdentityResult<UserCredential>::success(credential);
}

QCoro::Task<IdentityResult<UserCredential>> FirebaseAuthClient::signInWithEmailAndPassword(QString email,
                                                                                           QString password)
{
    if (auto e = notReady())
        co_return IdentityResult<UserCredential>::failure(*e);
    const QJsonObject request{{QString::fromLatin1("email"), email},
                              {QString::fromLatin1("password"), password},
                              {QString::fromLatin1("returnSecureToken"), true}};
    const Call call = co_await toolkit(QString::fromLatin1("signInWithPassword"), request);
    co_return co_await finishSignIn(call, QString::fromLatin1("password"), false);
}

QCoro::Task<IdentityResult<UserCredential>>
FirebaseAuthClient::createUserWithEmailAndPassword(QString email, QString password)
{
    if (auto e = notReady())
        co_return IdentityResult<UserCredential>::failure(*e);
    // The answer has the same form as for a sign-in, so finishSignIn handles both; only the
    // new-user flag differs.
    const QJsonObject request{{QString::fromLatin1("email"), email},
                              {QString::fromLatin1("password"), password},
                              {QString::fromLatin1("returnSecureToken"), true}};
    const Call call = co_await toolkit(QString::fromLatin1("signUp"), request);
    co_return co_await finishSignIn(call, QString::fromLatin1("password"), true);
}

QCoro::Task<IdentityResult<UserCredential>> FirebaseAuthClient::signInAnonymously()
{
    if (auto e = notReady())
        co_return IdentityResult<UserCredential>::failure(*e);
    // Like the service's own clients: an anonymous user already signed in stays.
    if (_session && _session->user.isAnonymous)
        co_return IdentityResult<UserCredential>::success({_session->user, {}, false});
    // Without an email and password the service creates an anonymous account, so the user is
    // reported as new and the provider id stays empty.
    const QJsonObject request{{QString::fromLatin1("returnSecureToken"), true}};
    const Call call = co_await toolkit(QString::fromLatin1("signUp"), request);
    co_return co_await finishSignIn(call, {}, true);
}

// Serves both sign-in and linking. With an empty idToken the service signs in the provider's user;
// with one it attaches the provider to the account that token belongs to. At least one provider
// token is required, and an empty one is left out of the body.
QCoro::Task<IdentityResult<UserCredential>> FirebaseAuthClient::idpCall(AuthCredential credential,
                                                                        QString idToken)
{
    if (credential.idToken.isEmpty() && credential.accessToken.isEmpty())
        co_return IdentityResult<UserCredential>::failure(failure(QString::fromLatin1("invalid-credential")));
    QStringList post;
    if (!credential.idToken.isEmpty())
        post << QStringLiteral("id_token=") + formValue(credential.idToken);
    if (!credential.accessToken.isEmpty())
        post << QStringLiteral("access_token=") + formValue(credential.accessToken);
    // For the ID token "abc" and the provider "google.com" the joined text is
    // "id_token=abc&providerId=google.com". It travels as a single string inside the JSON body, so
    // it needs its own encoding.
    post << QStringLiteral("providerId=") + formValue(credential.providerId);
    QJsonObject body{{QStringLiteral("postBody"), post.join(QLatin1Char('&'))},
                     {QStringLiteral("requestUri"), QStringLiteral("http://localhost")},
                     {QStringLiteral("returnSecureToken"), true}};
    if (!idToken.isEmpty())
        body.insert(QStringLiteral("idToken"), idToken);
    const Call call = co_await toolkit(QString::fromLatin1("signInWithIdp"), body);
    co_return co_await finishSignIn(call, credential.providerId, false);
}

QCoro::Task<IdentityResult<UserCredential>>
FirebaseAuthClient::signInWithCredential(AuthCredential credential)
{
    if (auto e = notReady())
        co_return IdentityResult<UserCredential>::failure(*e);
    // A password credential is sent by email and password; idpCall would reject it as
    // invalid-credential if it carries no provider token.
    if (credential.providerId == QLatin1String("password"))
        co_return co_await signInWithEmailAndPassword(credential.email, credential.password);
    co_return co_await idpCall(std::move(credential), {});
}

// Adds a sign-in method to the current account. The answer goes through finishSignIn, so the
// session is replaced by one with new tokens and a freshly looked-up provider list.
QCoro::Task<IdentityResult<UserCredential>> FirebaseAuthClient::linkWithCredential(AuthCredential credential)
{
    if (auto e = notReady())
        co_return IdentityResult<UserCredential>::failure(*e);
    if (!_session)
        co_return IdentityResult<UserCredential>::failure(failure(QString::fromLatin1("no-current-user")));
    // The service would quietly accept a second credential of a provider the user has.
    if (_session->user.providerIds.contains(credential.providerId))
        co_return IdentityResult<UserCredential>::failure(
            failure(QString::fromLatin1("provider-already-linked")));
    // getIdToken may wait on the network. If the generation moves from 4 to 5 meanwhile, the token
    // belongs to a session that is gone, and linking would attach the credential to an account the
    // user has left.
    const quint64 generation = _generation;
    const auto token = co_await getIdToken(false);
    if (!token.ok())
        co_return IdentityResult<UserCredential>::failure(*token.error);
    if (generation != _generation)
        co_return IdentityResult<UserCredential>::failure(failure(QString::fromLatin1("no-current-user")));
    if (credential.providerId != QLatin1String("password"))
        co_return co_await idpCall(std::move(credential), *token.value);
    // Linking a password means setting an email and a password on the account that the ID token
    // names.
    const QJsonObject request{{QString::fromLatin1("idToken"), *token.value},
                              {QString::fromLatin1("email"), credential.email},
                              {QString::fromLatin1("password"), credential.password},
                              {QString::fromLatin1("returnSecureToken"), true}};
    const Call call = co_await toolkit(QString::fromLatin1("update"), request);
    co_return co_await finishSignIn(call, QString::fromLatin1("password"), false);
}

// Needs an initialized client but no signed-in user.
QCoro::Task<IdentityResult<IdentityDone>> FirebaseAuthClient::sendPasswordResetEmail(QString email)
{
    if (auto e = notReady())
        co_return IdentityResult<IdentityDone>::failure(*e);
    const QJsonObject request{{QString::fromLatin1("requestType"), QString::fromLatin1("PASSWORD_RESET")},
                              {QString::fromLatin1("email"), email}};
    const Call call = co_await toolkit(QString::fromLatin1("sendOobCode"), request);
    if (call.error)
        co_return IdentityResult<IdentityDone>::failure(*call.error);
    co_return IdentityResult<IdentityDone>::success({});
}

QCoro::Task<IdentityResult<IdentityDone>> FirebaseAuthClient::sendEmailVerification()
{
    // Also covers the checks for initialization and a signed-in user, whose errors are passed on
    // unchanged.
    const auto token = co_await getIdToken(false);
    if (!token.ok())
        co_return IdentityResult<IdentityDone>::failure(*token.error);
    const QJsonObject request{{QString::fromLatin1("requestType"), QString::fromLatin1("VERIFY_EMAIL")},
                              {QString::fromLatin1("idToken"), *token.value}};
    const Call call = co_await toolkit(QString::fromLatin1("sendOobCode"), request);
    if (call.error)
        co_return IdentityResult<IdentityDone>::failure(*call.error);
    co_return IdentityResult<IdentityDone>::success({});
}

// Fetches the user's data again, for example after an email address has been verified. It waits
// twice, for a token and for the lookup, and checks after each that the session is still the same
// one.
QCoro::Task<IdentityResult<IdentityDone>> FirebaseAuthClient::reload()
{
    const quint64 generation = _generation;
    const auto token = co_await getIdToken(false);
    if (!token.ok())
        co_return IdentityResult<IdentityDone>::failure(*token.error);
    if (generation != _generation || !_session)
        co_return IdentityResult<IdentityDone>::failure(failure(QString::fromLatin1("no-current-user")));
    // The lookup fills a copy, so a failed one leaves the current user as it was.
    Session fresh = *_session;
    const auto error = co_await lookupInto(&fresh);
    // Checked before the error is looked at, so a rejection meant for an earlier session cannot
    // sign out its successor.
    if (generation != _generation || !_session)
        co_return IdentityResult<IdentityDone>::failure(failure(QString::fromLatin1("no-current-user")));
    if (error) {
        endSessionOn(*error);
        co_return IdentityResult<IdentityDone>::failure(*error);
    }
    // Only the user is taken over. A getIdToken call during the lookup may have stored newer
    // tokens without raising the generation, and copying the whole session would bring the old
    // ones back. Listeners are not told, as setSession is not involved.
    _session->user = fresh.user;
    co_await persist();
    co_return IdentityResult<IdentityDone>::success({});
}

// Returns the held ID token while it is good for long enough, otherwise trades the refresh token
// for a new one. forceRefresh skips the held token.
QCoro::Task<IdentityResult<QString>> FirebaseAuthClient::getIdToken(bool forceRefresh)
{
    if (auto e = notReady())
        co_return IdentityResult<QString>::failure(*e);
    if (!_session)
        co_return IdentityResult<QString>::failure(failure(QString::fromLatin1("no-current-user")));
    // A token ending at 12:30:00 is still used at 12:28:59, with 61 seconds left, but not at
    // 12:29:00, with 60. A restored session has no ID token and always goes on to the refresh.
    if (!forceRefresh && !_session->idToken.isEmpty() && _session->expiresAt.isValid()
        && _clock().secsTo(_session->expiresAt) > expiryMarginSecs)
        co_return IdentityResult<QString>::success(_session->idToken);

    const quint64 generation = _generation;
    QUrl url = _tokenUrl;
    url.setPath(url.path() + QStringLiteral("/v1/token"));
    const QByteArray form =
        "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(_session->refreshToken);
    const Call call = co_await post(url, form, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // Signed out or signed in as someone else meanwhile: this answer belongs to nobody.
    if (generation != _generation || !_session)
        co_return IdentityResult<QString>::failure(failure(QString::fromLatin1("no-current-user")));
    // Only the errors listed in endSessionOn sign the user out; after a network failure the
    // session stays and a later call can try again.
    if (call.error) {
        endSessionOn(*call.error);
        co_return IdentityResult<QString>::failure(*call.error);
    }
    const QString idToken = call.body.value(QStringLiteral("id_token")).toString();
    const QString refreshToken = call.body.value(QStringLiteral("refresh_token")).toString();
    if (idToken.isEmpty())
        co_return IdentityResult<QString>::failure(
            failure(QString::fromLatin1("internal-error"), QString::fromLatin1("no id_token")));
    _session->idToken = idToken;
    // This endpoint spells its fields with underscores, unlike the expiresIn that finishSignIn
    // reads.
    _session->expiresAt =
        _clock().addSecs(call.body.value(QStringLiteral("expires_in")).toString().toLongLong());
    // The store is written only when the service hands out a different refresh token, as the ID
    // token is not part of the record. The generation stays the same, so other calls waiting on
    // this session remain valid.
    if (!refreshToken.isEmpty() && refreshToken != _session->refreshToken) {
        _session->refreshToken = refreshToken;
        co_await persist();
    }
    co_return IdentityResult<QString>::success(idToken);
}

// Other codes, such as network-request-failed, leave the session alone.
void FirebaseAuthClient::endSessionOn(const IdentityError &error)
{
    // The service no longer accepts this sign-in; keeping it would only fail again.
    static const QStringList fatal = {QStringLiteral("user-token-expired"),
                                      QStringLiteral("invalid-user-token"), QStringLiteral("user-disabled"),
                                      QStringLiteral("user-not-found")};
    if (!fatal.contains(error.code) || !_session)
        return;
    logLine(QStringLiteral("サインインが無効になったためサインアウトします: ") + error.detail);
    // The session is cleared first, so that persist sees none and deletes the record. The lambda
    // below takes the client as a parameter because a coroutine keeps its parameters across a
    // wait, while captures would vanish with the temporary lambda.
    setSession(std::nullopt);
    // Removal from the store runs on its own; its outcome changes nothing here.
    [](FirebaseAuthClient *self) -> QCoro::Task<> { co_await self->persist(); }(this);
}

// Works on this side only, without a request to the service. It succeeds even if nobody is signed
// in or the record cannot be deleted; in the latter case the mark set by removeStored keeps the
// user signed out at the next start.
QCoro::Task<IdentityResult<IdentityDone>> FirebaseAuthClient::signOut()
{
    if (auto e = notReady())
        co_return IdentityResult<IdentityDone>::failure(*e);
    setSession(std::nullopt);
    co_await persist();
    co_return IdentityResult<IdentityDone>::success({});
}
