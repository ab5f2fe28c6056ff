// The identity client's own rules, against a scripted service: error codes, a dead session,
// an unreachable service, a damaged stored sign-in.
#include "transport/ScriptedHttpServer.h"
#include "transport/TaskRunner.h"

#include "MemorySecureStore.h"
#include "TestSupport.h"

#include "identity/FirebaseAuthClient.h"
#include "identity/IdentityErrors.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The message is pasted between quotes as it stands, so a text holding a quote or a backslash
// would give broken JSON. serviceError("USER_DISABLED") yields an error object whose code is 400
// and whose message is USER_DISABLED.
QByteArray serviceError(const QByteArray &message)
{
    return R"({"error":{"code":400,"message":")" + message + R"(","errors":[]}})";
}

// Shared by the whole class. projectId goes into storeKey(), so a record seeded under that key is
// the one a client started with these options looks up. Changing the first value also changes the
// key=key that deadSessionSignsOut expects in the request target.
const FirebaseOptions options{QStringLiteral("key"), QStringLiteral("app"), QStringLiteral("1"),
                              QStringLiteral("demo-test")};

// Holds a refresh token but no ID token, so a client restored from it knows its user at once and
// has to ask the service before it can hand out an ID token. The text rt-1 is also what
// signOutSticksWhenTheRecordStays searches the preference files for.
const QString storedRecord =
    QStringLiteral(R"({"uid":"u1","email":"a@example.com","email_verified":true,)"
                   R"("is_anonymous":false,"providers":["password"],"refresh_token":"rt-1"})");

// Answers every read with a text of its own, as the keychain does: the answer holds the only
// reference to it.
class OwnCopyStore : public MemorySecureStore
{
public:
    // A store that returned its own string would share the text with the map, and a client still
    // pointing into an answer already destroyed would go on reading live characters. Here the text
    // dies with the answer, so such a mistake can show up. The key is taken by value because a
    // coroutine may outlive its caller's argument.
    QCoro::Task<ReadResult> readSecret(QString key) override
    {
        // Asked before operator[] is used, since that operator inserts an empty entry for a
        // missing key, and tests look at secrets afterwards to see what was kept or dropped.
        if (!secrets.contains(key))
            co_return ReadResult{Status::NotFound, {}};
        const QString &kept = secrets[key];
        // Building from pointer and length copies the characters. Returning kept itself would
        // merely raise the reference count of the shared text and defeat the class.
        co_return ReadResult{Status::Ok, QString(kept.constData(), kept.size())};
    }
};

} // namespace

// Each test that needs a client seeds a store, builds the client over it with two base URLs, and
// runs initializeApp() before anything else, since that is where a stored sign-in is restored.
// runTask() drives a coroutine to its end, so the checks below each call see its finished result.
class TestIdentityClient : public QObject
{
    Q_OBJECT

    std::optional<QTemporaryDir> _prefs;

private slots:
    // Qt Test calls this before every test function and every data row. emplace() destroys the
    // previous directory object, which removes its folder, before making a new one, so a sign-out
    // noted by one row cannot keep the next row's user signed out.
    void init()
    {
        _prefs.emplace();
        TestSupport::isolatePreferences(*_prefs);
    }

    // Rows cover three shapes: a bare code, a code followed by " : " and free text, and text that
    // fits neither. Several codes map to names that can't be derived from them, such as
    // EMAIL_EXISTS to email-already-in-use, so they need an entry of their own.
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
        // A sentence rather than a code, so it has to be recognised by its wording; there is no
        // upper-case code in front to look up.
        QTest::newRow("API key") << "API key not valid. Please pass a valid API key."
                                 << "invalid-api-key";
        // A code without an entry is still passed on: the part before " : " is put in lower case
        // with hyphens, so SOMETHING_NEW becomes something-new and the details are dropped.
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

    // serviceCode() must stop at the separator. Of this message only INVALID_IDP_RESPONSE may
    // remain, and the token text after it must appear in neither result.
    void detailNeverQuotesWhatWasSent()
    {
        // The service can echo the credential in its free text.
        const QString message = QStringLiteral("INVALID_IDP_RESPONSE : Unable to parse id_token: eyJsecret");
        QCOMPARE(IdentityErrors::serviceCode(message), QStringLiteral("INVALID_IDP_RESPONSE"));
        QCOMPARE(IdentityErrors::codeForServiceMessage(message), QStringLiteral("invalid-credential"));
    }

    // The port is found by listening for a moment and closing again, which gives an address that
    // was free just now instead of a fixed number that another program might hold.
    void unreachableService()
    {
        ScriptedHttpServer probe;
        QVERIFY(probe.listen());
        // Read while the probe still listens, because the address includes the port it was given.
        const QString closed = probe.baseUrl();
        MemorySecureStore store;
        FirebaseAuthClient client(&store, QUrl(closed), QUrl(closed));
        client.setCallTimeout(3000);
        probe.close(); // nothing listens there any more
        // Starting up succeeds with the service gone: the store is empty and nothing has to be
        // fetched. The failure belongs to the sign-in that follows.
        QVERIFY(runTask(client.initializeApp(options)).value->ok());
        const auto r = runTask(
            client.signInWithEmailAndPassword(QStringLiteral("a@example.com"), QStringLiteral("pw-123456")));
        QCOMPARE(r.value->error->code, QStringLiteral("network-request-failed"));
        QVERIFY(!client.currentUser());
    }

    // What separates the rows is whether the service gave a verdict on the session. A 400 naming
    // the token or the user ends it, while a 503 with a body that isn't even JSON says nothing
    // about the user, so the sign-in and its record must survive.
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
        // Different paths on one server tell the two bases apart: the refresh must arrive under
        // /stk, the second one, as the target compared below shows.
        FirebaseAuthClient client(&store, QUrl(server.baseUrl() + QStringLiteral("/itk")),
                                  QUrl(server.baseUrl() + QStringLiteral("/stk")));
        QVERIFY(runTask(client.initializeApp(options)).value->ok());
        QVERIFY(client.currentUser());
        QCOMPARE(client.currentUser()->uid, QStringLiteral("u1"));
        QVERIFY(client.currentUser()->emailVerified);

        // Counts just the calls that report no user, so the listener's first call, made while u1
        // is signed in, leaves it at 0.
        int signedOut = 0;
        QObject listener;
        client.addAuthStateListener(&listener, [&signedOut](const std::optional<IdentityUser> &u) {
            if (!u)
                ++signedOut;
        });
        // This turn of the event loop has to come before getIdToken(). A first call delivered
        // later could find the user already gone and count the same sign-out twice, giving 2
        // instead of 1.
        QTest::qWait(0); // the listener's first call, the present state
        server.script({ScriptedAnswer::json(status, refreshAnswer)});
        // A request goes out although the argument is false, because the restored record brought
        // no ID token that could be reused.
        const auto r = runTask(client.getIdToken(false));
        QCOMPARE(r.value->error->code, code);
        // One request in total proves two things: restoring the user asked the service nothing,
        // and a failed refresh is not tried again, not even after the 503.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().target, QByteArray("/stk/v1/token?key=key"));
        QCOMPARE(server.requests().first().body, QByteArray("grant_type=refresh_token&refresh_token=rt-1"));
        QCOMPARE(client.currentUser().has_value(), staysSignedIn);
        QCOMPARE(signedOut, staysSignedIn ? 0 : 1);
        // Polled, unlike the checks above, because the record may be deleted after getIdToken()
        // has already returned. In the 503 row the record is still there and the condition holds
        // at once.
        QTRY_COMPARE(store.secrets.isEmpty(), !staysSignedIn);
    }

    void restoresFromAnAnswerItOwns()
    {
        OwnCopyStore store;
        store.secrets.insert(FirebaseAuthClient::storeKey(options.projectId), storedRecord);
        // No server is scripted here, so uid, email and providers can come from nowhere but the
        // stored record.
        FirebaseAuthClient client(&store, QUrl(QStringLiteral("http://127.0.0.1:9")),
                                  QUrl(QStringLiteral("http://127.0.0.1:9")));
        QVERIFY(runTask(client.initializeApp(options)).value->ok());
        QVERIFY(client.currentUser());
        QCOMPARE(client.currentUser()->uid, QStringLiteral("u1"));
        QCOMPARE(client.currentUser()->email, QStringLiteral("a@example.com"));
        QCOMPARE(client.currentUser()->providerIds, QStringList{QStringLiteral("password")});
    }

    // The status travels as int, a type Qt Test columns handle without registration, and the test
    // casts it back to SecureStore::Status.
    void signOutSticksWhenTheRecordStays_data()
    {
        QTest::addColumn<int>("removal");
        QTest::newRow("delete refused") << int(SecureStore::Status::Failed);
        QTest::newRow("keychain timed out") << int(SecureStore::Status::Unavailable);
    }

    // Four clients in turn stand for four runs of the app over one store and one preference
    // folder. They follow the record from a refused deletion, through a start that must ignore it
    // and a start that removes it, to a new sign-in. The blocks depend on each other's leftovers,
    // so their order matters.
    void signOutSticksWhenTheRecordStays()
    {
        QFETCH(int, removal);
        const QString key = FirebaseAuthClient::storeKey(options.projectId);
        const QUrl nowhere(QStringLiteral("http://127.0.0.1:9"));
        MemorySecureStore store;
        store.secrets.insert(key, storedRecord);
        {
            FirebaseAuthClient client(&store, nowhere, nowhere);
            QVERIFY(runTask(client.initializeApp(options)).value->ok());
            QVERIFY(client.currentUser());
            // Set after initializeApp(), so the start is an ordinary one and the first refusal
            // meets signOut().
            store.removeAnswer = SecureStore::Status(removal);
            TestSupport::LogCapture log;
            // The sign-out counts as done even though the record is still stored. The refusal
            // reaches the log instead of the caller, which is why the capture is opened just
            // before this call.
            QVERIFY(runTask(client.signOut()).value->ok());
            QVERIFY(!client.currentUser());
            QVERIFY(store.secrets.contains(key));
            QVERIFY(log.contains(QStringLiteral("ログイン情報を安全な保存先から消せません")));
        }
        // What marks the sign-out holds nothing of the record.
        QDirIterator files(_prefs->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        // Hidden files and subfolders are included, so the refresh token can't slip through in a
        // dot file or a nested settings folder.
        while (files.hasNext()) {
            QFile f(files.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(!f.readAll().contains("rt-1"));
        }
        {
            // The next start: the store still refuses, the user stays signed out.
            FirebaseAuthClient client(&store, nowhere, nowhere);
            // The record alone would sign u1 in again. What stops it has to be kept outside the
            // store, in the preferences the first client left behind.
            QVERIFY(runTask(client.initializeApp(options)).value->ok());
            QVERIFY(!client.currentUser());
            QVERIFY(store.secrets.contains(key));
        }
        {
            // The store answers again: the record goes.
            store.removeAnswer = SecureStore::Status::Ok;
            // The deletion is made up for during initializeApp(): nobody calls signOut() in this
            // block, yet the record is gone afterwards.
            FirebaseAuthClient client(&store, nowhere, nowhere);
            QVERIFY(runTask(client.initializeApp(options)).value->ok());
            QVERIFY(!client.currentUser());
            QVERIFY(!store.secrets.contains(key));
        }
        {
            // A later sign-in is kept again as usual.
            store.secrets.insert(key, storedRecord);
            // The same record now signs the user in, so the sign-out noted earlier must stop
            // counting once the old record has been removed. If it lingered, later sign-ins would
            // be lost at each start.
            FirebaseAuthClient client(&store, nowhere, nowhere);
            QVERIFY(runTask(client.initializeApp(options)).value->ok());
            QVERIFY(client.currentUser());
        }
    }

    void signInAfterAStuckSignOutIsKept()
    {
        // Signed out while the record could not be deleted, then signed in again in the same
        // run: the new record replaces the old one and is restored at the next start.
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        const QString key = FirebaseAuthClient::storeKey(options.projectId);
        MemorySecureStore store;
        store.secrets.insert(key, storedRecord);
        FirebaseAuthClient client(&store, QUrl(server.baseUrl()), QUrl(server.baseUrl()));
        QVERIFY(runTask(client.initializeApp(options)).value->ok());
        // Stays Failed to the end of the test. The new record must therefore replace the old one
        // without relying on a deletion, and the next client must start with a store that still
        // refuses.
        store.removeAnswer = SecureStore::Status::Failed;
        QVERIFY(runTask(client.signOut()).value->ok());
        // Answers are used in order: the first gives the tokens for the password sign-in, the
        // second the account details, such as email and providers, that the first lacks.
        server.script(
            {ScriptedAnswer::json(200, R"({"localId":"u2","idToken":"id-2","refreshToken":"rt-2",)"
                                       R"("expiresIn":"3600"})"),
             ScriptedAnswer::json(
                 200, R"({"users":[{"localId":"u2","email":"b@example.com",)"
                      R"("emailVerified":true,"providerUserInfo":[{"providerId":"password"}]}]})")});
        QVERIFY(runTask(client.signInWithEmailAndPassword(QStringLiteral("b@example.com"),
                                                          QStringLiteral("pw-123456")))
                    .value->ok());
        QVERIFY(store.secrets.value(key).contains(QStringLiteral("rt-2")));

        // Both scripted answers are used up by now, so u2 has to come from the store. Getting
        // nobody would mean the earlier sign-out still counts against the new record.
        FirebaseAuthClient next(&store, QUrl(server.baseUrl()), QUrl(server.baseUrl()));
        QVERIFY(runTask(next.initializeApp(options)).value->ok());
        QVERIFY(next.currentUser());
        QCOMPARE(next.currentUser()->uid, QStringLiteral("u2"));
    }

    // A record that can't be parsed is no reason to fail the start: initializeApp() reports
    // success, nobody is signed in, and the text is deleted so that the next start doesn't meet it
    // again.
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

    // The client compares the credential's provider with the restored user's list, where
    // google.com already stands, and refuses at once. The record also leaves out email_verified
    // and is_anonymous, so reading it must cope with missing fields.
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

// Runs on a QCoreApplication: no display is needed, but there is still an event loop for qWait()
// and the QTRY checks.
QTEST_GUILESS_MAIN(TestIdentityClient)
#include "tst_identity_client.moc"
