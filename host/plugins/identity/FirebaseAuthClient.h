#pragma once

#include "platform/IdentityProvider.h"
#include "platform/SecureStore.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QSettings>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;

// Firebase Authentication over its REST API (Identity Toolkit and Secure Token). The signed-in
// user, with its refresh token, is kept in the secure store so that it survives a restart;
// without a secure store the sign-in lasts only for the run. Tokens never reach a log line.
class FirebaseAuthClient
    : public QObject
    , public IdentityProvider
    , public FirebaseCore
{
    Q_OBJECT
    Q_INTERFACES(IdentityProvider FirebaseCore)

public:
    FirebaseAuthClient(SecureStore *store, QUrl identityToolkitUrl, QUrl secureTokenUrl,
                       QObject *parent = nullptr);
    ~FirebaseAuthClient() override;

    // For tests: the clock that decides when an ID token has expired.
    void setClock(std::function<QDateTime()> clock) { _clock = std::move(clock); }
    // How long a call to the service may take in all.
    void setCallTimeout(int ms) { _callTimeoutMs = ms; }

    // FirebaseCore
    QCoro::Task<IdentityResult<IdentityDone>> initializeApp(FirebaseOptions options) override;
    bool isInitialized() const override { return _initialized; }

    // IdentityProvider
    std::optional<IdentityUser> currentUser() const override;
    bool addAuthStateListener(QObject *context,
                              std::function<void(const std::optional<IdentityUser> &)> listener) override;
    QCoro::Task<IdentityResult<UserCredential>> signInWithEmailAndPassword(QString email,
                                                                           QString password) override;
    QCoro::Task<IdentityResult<UserCredential>> createUserWithEmailAndPassword(QString email,
                                                                               QString password) override;
    QCoro::Task<IdentityResult<UserCredential>> signInWithCredential(AuthCredential credential) override;
    QCoro::Task<IdentityResult<UserCredential>> signInAnonymously() override;
    QCoro::Task<IdentityResult<IdentityDone>> sendPasswordResetEmail(QString email) override;
    QCoro::Task<IdentityResult<IdentityDone>> signOut() override;
    QCoro::Task<IdentityResult<QString>> getIdToken(bool forceRefresh) override;
    QCoro::Task<IdentityResult<UserCredential>> linkWithCredential(AuthCredential credential) override;
    QCoro::Task<IdentityResult<IdentityDone>> sendEmailVerification() override;
    QCoro::Task<IdentityResult<IdentityDone>> reload() override;

    // The secure-store key of the signed-in user of a project.
    static QString storeKey(const QString &projectId);
    // A sign-out whose stored record could not be deleted is remembered here (a flag per
    // project, never the record), so that the next start does not restore that user.
    static QSettings signOutMarks();
    static QString signOutMarkKey(const QString &projectId);

signals:
    void authStateChanged(const std::optional<IdentityUser> &user);

private:
    struct Session
    {
        IdentityUser user;
        QString idToken;
        QString refreshToken;
        QDateTime expiresAt;
    };
    struct Call
    {
        QJsonObject body;
        std::optional<IdentityError> error;
    };

    QCoro::Task<Call> post(QUrl url, QByteArray body, QByteArray contentType);
    QCoro::Task<Call> toolkit(QString method, QJsonObject body);
    QCoro::Task<IdentityResult<UserCredential>> finishSignIn(Call call, QString providerId, bool isNewUser);
    QCoro::Task<std::optional<IdentityError>> lookupInto(Session *session);
    QCoro::Task<IdentityResult<UserCredential>> idpCall(AuthCredential credential, QString idToken);
    std::optional<IdentityError> notReady() const;
    void setSession(std::optional<Session> session);
    void endSessionOn(const IdentityError &error);
    QCoro::Task<> persist();
    QCoro::Task<> removeStored();
    bool signOutPending() const;
    void setSignOutPending(bool pending);
    static IdentityError failure(const QString &code, const QString &detail = {});

    SecureStore *_store;
    QUrl _toolkitUrl;
    QUrl _tokenUrl;
    QNetworkAccessManager *_network;
    FirebaseOptions _options;
    bool _initialized = false;
    std::optional<Session> _session;
    quint64 _generation = 0;
    int _callTimeoutMs = 30000;
    std::function<QDateTime()> _clock;
};
