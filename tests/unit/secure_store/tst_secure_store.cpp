// The keychain-backed secure store, in the three situations it meets on Linux: an unlocked
// keyring, no keyring at all, and a keyring that never answers.
#include "../transport/TaskRunner.h"

#include "SecureStoreKeychain.h"
#include "identity/FirebaseAuthClient.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QUuid>

// Each slot needs one particular keyring mode and skips itself in the others, so a single run
// exercises only the slots for its mode. The slots drive the store's coroutines through runTask
// and look at the value and the finished flag it returns.
class TestSecureStore : public QObject
{
    Q_OBJECT

private:
    static QString mode() { return qEnvironmentVariable("VELLIX_KEYRING_MODE"); }

    // No file under the home directory holds the secret in the clear.
    static bool secretOnDisk(const QString &secret)
    {
        // Hidden entries are included because programs on Linux commonly keep their data in dot
        // directories under the home directory.
        QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            // The shift binds tighter than the comparison, so the limit is 1048576 bytes. Larger
            // files and those that cannot be opened are passed over, and a false result says
            // nothing about them.
            if (f.size() > 1 << 20 || !f.open(QIODevice::ReadOnly))
                continue;
            if (f.readAll().contains(secret.toUtf8()))
                return true;
        }
        return false;
    }

private slots:
    void roundTrip()
    {
        if (mode() != QLatin1String("unlocked"))
            QSKIP("needs an unlocked keyring (run through run-with-keyring.sh unlocked)");
        SecureStoreKeychain store(QStringLiteral("ZeloraTest"), std::chrono::seconds(10));
        // A random key keeps entries left by an earlier run from upsetting the first NotFound
        // check.
        const QString key = QStringLiteral("k-") + QUuid::createUuid().toString(QUuid::Id128);
        const QString secret = QStringLiteral("refresh-") + QUuid::createUuid().toString(QUuid::Id128);

        QCOMPARE(runTask(store.readSecret(key)).value->status, SecureStore::Status::NotFound);
        QCOMPARE(*runTask(store.writeSecret(key, secret)).value, SecureStore::Status::Ok);
        const auto read = runTask(store.readSecret(key));
        QCOMPARE(read.value->status, SecureStore::Status::Ok);
        QCOMPARE(read.value->value, secret);
        QCOMPARE(*runTask(store.removeSecret(key)).value, SecureStore::Status::Ok);
        QCOMPARE(runTask(store.readSecret(key)).value->status, SecureStore::Status::NotFound);
        // Removing a missing entry counts as success, so callers need not check for it first.
        QCOMPARE(*runTask(store.removeSecret(key)).value, SecureStore::Status::Ok); // gone already
    }

    // A sign-in kept by an earlier run comes back through the keychain, and a sign-out removes it.
    void signInRestoredThroughKeychain()
    {
        if (mode() != QLatin1String("unlocked"))
            QSKIP("needs an unlocked keyring (run through run-with-keyring.sh unlocked)");
        const FirebaseOptions options{QStringLiteral("key"), QStringLiteral("app"), QStringLiteral("1"),
                                      QStringLiteral("demo-keychain")};
        // Asking the client for the key puts the record exactly where initializeApp will look for
        // it.
        const QString key = FirebaseAuthClient::storeKey(options.projectId);
        SecureStoreKeychain store(QStringLiteral("ZeloraTest"), std::chrono::seconds(10));
        // The record is written by hand instead of by a sign-in, so its field names have to match
        // what the client reads. The random tail makes the refresh token differ from run to run.
        const QString record =
            QStringLiteral(R"({"uid":"u-keychain","email":"k@example.com","email_verified":true,)"
                           R"("is_anonymous":false,"providers":["password"],"refresh_token":"rt-)")
            + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(R"("})");
        QCOMPARE(*runTask(store.writeSecret(key, record)).value, SecureStore::Status::Ok);

        // The test starts no server at this address, so the user seen below has to come from the
        // stored record.
        const QUrl nowhere(QStringLiteral("http://127.0.0.1:9"));
        FirebaseAuthClient client(&store, nowhere, nowhere);
        QVERIFY(runTask(client.initializeApp(options)).value->ok());
        QVERIFY(client.currentUser());
        QCOMPARE(client.currentUser()->uid, QStringLiteral("u-keychain"));
        QCOMPARE(client.currentUser()->email, QStringLiteral("k@example.com"));

        // Signing out must also clear the keychain entry, or the next start would bring the user
        // back; the read that follows confirms it.
        QVERIFY(runTask(client.signOut()).value->ok());
        QCOMPARE(runTask(store.readSecret(key)).value->status, SecureStore::Status::NotFound);
    }

    void noKeyring()
    {
        if (mode() != QLatin1String("none"))
            QSKIP("needs a session without any keyring (run through run-with-keyring.sh none)");
        SecureStoreKeychain store(QStringLiteral("ZeloraTest"), std::chrono::seconds(10));
        const QString secret = QStringLiteral("refresh-") + QUuid::createUuid().toString(QUuid::Id128);
        const auto write = runTask(store.writeSecret(QStringLiteral("k"), secret));
        // Checked before the value is used, so a write that hangs is reported as such.
        QVERIFY(write.finished);
        // Any status but Ok will do here; which one a missing keyring produces is left open.
        QVERIFY(*write.value != SecureStore::Status::Ok);
        QVERIFY(runTask(store.readSecret(QStringLiteral("k"))).value->status != SecureStore::Status::Ok);
        // The secret is random, so a match could only come from this run's write.
        QVERIFY(!secretOnDisk(secret)); // no plain-text fallback
    }

    void keyringThatNeverAnswers()
    {
        if (mode() != QLatin1String("silent"))
            QSKIP("needs a secret service that never answers (run through run-with-keyring.sh silent)");
        // The store's own limit of 1.5 seconds lies far below the 20000 given to runTask, so the
        // write should end because the store gives up and not because the test stops waiting.
        SecureStoreKeychain store(QStringLiteral("ZeloraTest"), std::chrono::milliseconds(1500));
        const QString secret = QStringLiteral("refresh-") + QUuid::createUuid().toString(QUuid::Id128);
        const auto write = runTask(store.writeSecret(QStringLiteral("k"), secret), 20000);
        QVERIFY(write.finished);
        QCOMPARE(*write.value, SecureStore::Status::Unavailable);
        QVERIFY(store.gaveUp());
        // Given up once, the keychain is not asked again during the run: no second wait.
        const auto read = runTask(store.readSecret(QStringLiteral("k")), 500);
        // The read is allowed 500 ms, less than the store's 1500 ms limit, so a second full wait
        // would leave it unfinished and fail here.
        QVERIFY(read.finished);
        QCOMPARE(read.value->status, SecureStore::Status::Unavailable);
        QVERIFY(!secretOnDisk(secret));
    }
};

// Runs with a QCoreApplication, so no display is needed but the tasks still have an event loop.
QTEST_GUILESS_MAIN(TestSecureStore)
#include "tst_secure_store.moc"
