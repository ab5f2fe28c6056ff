// The identity client's own rules, against a scripted service: error codes, a dead session,
// an unreachable service, a damaged stored sign-in.
#include "transport/ScriptedHttpServer.h"
#include "transport/TaskRunner.h"

#include "MemorySecureStore.h"

#include "identity/FirebaseAuthClient.h"
#include "identity/IdentityErrors.h"

#include <QJsonDocument>
#include <QTest>

namespace {

QByteArray serviceError(const QByteArray &message)
{
    return R"({"error":{"code":400,"message":")" + message + R"(","errors":[]}})";
}

const FirebaseOptions options{QStringLiteral("key"), QStringLiteral("app"), QStringLiteral("1"),
                              QStringLiteral("demo-test")};

} // namespace

class TestIdentityClient : public QObject
{
    Q_OBJECT

private slots:
    void serviceMessages_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        QTest::newRow("EMAIL_EXISTS") << "EMAIL_EXISTS"
                                      << "email-already-in-use";
        QTest::newRow("INVALID_PASSWORD") << "INVALID_PASSWORD"
                                          << "wrong-password";
        QTest::newRow("EMAIL_NOT_FOUND") << "EMAIL_NOT_FOUND"
                                         << "user-not-found";
        QTest::newRow("INVALID_LOGIN_CREDENTIALS") << "INVALID_LOGIN_CREDENTIALS"
                                                   << "invalid-credential";
        QTest::newRow("WEAK_PASSWORD with text") << "WEAK_PASSWORD : Password should be at least 6 characters"
                                                 << "weak-password";
        QTest::newRow("INVALID_EMAIL") << "INVALID_EMAIL"
                                       << "invalid-email";
        QTest::newRow("USER_DISABLED") << "USER_DISABLED"
                                       << "user-disabled";
        QTest::newRow("TOO_MANY_ATTEMPTS_TRY_LATER") << "TOO_MANY_ATTEMPTS_TRY_LATER : Too many"
                                                     << "too-many-requests";
        QTest::newRow("FEDERATED_USER_ID_ALREADY_LINKED") << "FEDERATED_USER_ID_ALREADY_LINKED"
                                                          << "credential-already-in-use";
        QTest::newRow("CREDENTIAL_ALREADY_IN_USE") << "CREDENTIAL_ALREADY_IN_USE"
                                                   << "credential-already-in-use";
        QTest::newRow("OPERATION_NOT_ALLOWED") << "OPERATION_NOT_ALLOWED"
                                               << "operation-not-allowed";
        QTest::newRow("TOKEN_EXPIRED") << "TOKEN_EXPIRED"
                                       << "user-token-expired";
        QTest::newRow("API key") << "API key not valid. Please pass a valid API key."
                                 << "invalid-api-key";
        QTest::newRow("unknown") << "SOMETHING_NEW : details"
                                 << "something-new";
        QTest::newRow("empty") << ""
                               << "internal-error";
    }

    void serviceMessages()
    {
        QFETCH(QString, message);
        QFETCH(QString, code);
        QCOMPARE(IdentityErrors::codeForServiceMessage(message), code);
    }

    void detailNeverQuotesWhatWasSent()
    {
        // The service can echo the credential in its free text.
        const QString message = QStringLiteral("INVALID_IDP_RESPONSE : Unable to parse id_token: eyJsecret");
        QCOMPARE(IdentityErrors::serviceCode(message), QStringLiteral("INVALID_IDP_RESPONSE"));
        QCOMPARE(IdentityErrors::codeForServiceMessage(message), QStringLiteral("invalid-credential"));
    }

    void unreachableService()
    {
        ScriptedHttpServer probe;
        QVERIFY(probe.listen());
        const QString closed = probe.baseUrl();
        MemorySecureStore store;
        FirebaseAuthClient client(&store, QUrl(closed), QUrl(closed));
        client.setCallTimeout(3000);
        probe.close(); // nothing listens there any more
        QVERIFY(runTask(client.initializeApp(options)).value->ok());
        const auto r = runTask(
            client.signInWithEmailAndPassword(QStringLiteral("a@example.com"), QStringLiteral("pw-123456")));
        QCOMPARE(r.value->error->code, QStringLiteral("network-request-failed"));
        QVERIFY(!client.currentUser());
    }

    void deadSessionSignsOut_data()
    {
        QTest::addColumn<QByteArray>("refreshAnswer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("staysSignedIn");
        QTest::newRow("refresh token revoked")
            << serviceError("TOKEN_EXPIRED") << 400 << "user-token-expired" << false;
        QTest::newRow("user disabled") << serviceError("USER_DISABLED") << 400 << "user-disabled" << false;
        QTest::newRow("service trouble")
            << QByteArray("<html>busy</html>") << 503 << "internal-error" << true;
    }

    void deadSessionSignsOut()
    {
        QFETCH(QByteArray, refreshAnswer);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(bool, staysSignedIn);
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        MemorySecureStore store;
        // A sign-in kept from an earlier run.
        store.secrets.insert(
            FirebaseAuthClient::storeKey(options.projectId),
            QStringLiteral(R"({"uid":"u1","email":"a@example.com","email_verified":true,)"
                           R"("is_anonymous":false,"providers":["password"],"refresh_token":"rt-1"})"));
        FirebaseAuthClient client(&store, QUrl(server.baseUrl() + QStringLiteral("/itk")),
                                  QUrl(server.baseUrl() + QStringLiteral("/stk")));
        QVERIFY(runTask(client.initializeApp(options)).value->ok());
        QVERIFY(client.currentUser());
        QCOMPARE(client.currentUser()->uid, QStringLiteral("u1"));
        QVERIFY(client.currentUser()->emailVerified);

        int signedOut = 0;
        QObject listener;
        client.addAuthStateListener(&listener, [&signedOut](const std::optional<IdentityUser> &u) {
            if (!u)
                ++signedOut;
        });
        QTest::qWait(0); // the listener's first call, the present state
        server.script({ScriptedAnswer::json(status, refreshAnswer)});
        const auto r = runTask(client.getIdToken(false));
        QCOMPARE(r.value->error->code, code);
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().target, QByteArray("/stk/v1/token?key=key"));
        QCOMPARE(server.requests().first().body, QByteArray("grant_type=refresh_token&refresh_token=rt-1"));
        QCOMPARE(client.currentUser().has_value(), staysSignedIn);
        QCOMPARE(signedOut, staysSignedIn ? 0 : 1);
        QTRY_COMPARE(store.secrets.isEmpty(), !staysSignedIn);
    }

    void damagedStoredSignInIsDropped()
    {
        MemorySecureStore store;
        store.secrets.insert(FirebaseAuthClient::storeKey(options.projectId), QStringLiteral("{not json"));
        FirebaseAuthClient client(&store, QUrl(QStringLiteral("http://127.0.0.1:9")),
                                  QUrl(QStringLiteral("http://127.0.0.1:9")));
        QVERIFY(runTask(client.initializeApp(options)).value->ok());
        QVERIFY(!client.currentUser());
        QVERIFY(store.secrets.isEmpty());
    }

    void linkRefusedForProviderAlreadyThere()
    {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        MemorySecureStore store;
        store.secrets.insert(
            FirebaseAuthClient::storeKey(options.projectId),
            QStringLiteral(
                R"({"uid":"u1","email":"a@example.com","providers":["google.com"],"refresh_token":"rt"})"));
        FirebaseAuthClient client(&store, QUrl(server.baseUrl()), QUrl(server.baseUrl()));
        QVERIFY(runTask(client.initializeApp(options)).value->ok());
        const auto r = runTask(
            client.linkWithCredential(AuthCredential::google(QStringLiteral("id"), QStringLiteral("acc"))));
        QCOMPARE(r.value->error->code, QStringLiteral("provider-already-linked"));
        QCOMPARE(server.requests().size(), 0); // decided without asking the service
    }
};

QTEST_GUILESS_MAIN(TestIdentityClient)
#include "tst_identity_client.moc"
