// Coin balance and membership: the endpoints against a scripted server, and the notifiers'
// overlap and silence rules against answers the test releases in any order.

#include "TestSupport.h"
#include "platform/Platform.h"
#include "providers/PurchasesProvider.h"
#include "providers/SubscriptionProvider.h"
#include "services/ApiExceptions.h"
#include "services/ApiService.h"
#include "services/CacheService.h"
#include "transport/FakeIdentityProvider.h"
#include "transport/ScriptedHttpServer.h"
#include "transport/TaskRunner.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

namespace {

// Gives a coroutine something to wait on: the signal is emitted by hand. It stands outside the
// template below because moc does not support Q_OBJECT in class templates.
class Release : public QObject
{
    Q_OBJECT
signals:
    void released();
};

// Answers that stay pending until the test releases them, one per call.
template<class T> class PendingAnswers
{
public:
    // Held through shared_ptr because a QObject member can be neither copied nor moved, and
    // because both the list and the suspended coroutine need it.
    struct Call
    {
        Release gate;
        // Either this or error must be set before the gate is released; error wins if both are.
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
    };

    // A QCoro task starts running as soon as it is called, so the call is already in the list when
    // next() returns its pending task. That is why tests can check count() straight after
    // triggering a fetch.
    QCoro::Task<T> next()
    {
        // The coroutine keeps its own reference, so the gate outlives the wait even if the list
        // goes first.
        auto call = std::make_shared<Call>();
        _calls.push_back(call);
        // A signal emitted before this wait begins would be lost, so a call can be released only
        // once it has been made.
        co_await qCoro(&call->gate, &Release::released);
        if (call->error)
            std::rethrow_exception(call->error);
        // Dereferences without a check, so releasing the gate with neither value nor error set is
        // not allowed.
        co_return *call->value;
    }

    // Counts calls made, not calls still pending: releasing one does not remove it, so indexes
    // stay stable for the whole test.
    int count() const { return int(_calls.size()); }
    // Each releases one call and lets the event loop resume whatever waited on it.
    void answer(int i, T value)
    {
        // The value goes in before the signal because the waiting coroutine may read it as soon as
        // it resumes. An index whose call was never made throws from at().
        _calls.at(i)->value = std::move(value);
        emit _calls.at(i)->gate.released();
        settle();
    }
    template<class E> void fail(int i, E error)
    {
        // make_exception_ptr stores the static type E, so pass the concrete exception type that
        // the code under test is expected to catch.
        _calls.at(i)->error = std::make_exception_ptr(std::move(error));
        emit _calls.at(i)->gate.released();
        settle();
    }
    // Runs the event loop for 20 ms, so queued resumptions and the work that follows them finish
    // before the next check.
    static void settle() { QTest::qWait(20); }

private:
    std::vector<std::shared_ptr<Call>> _calls;
};

// Builds a status from the fields these tests vary. A null mcName leaves targetMcName unset, which
// differs from an empty name.
SubscriptionStatus status(bool member, bool autoRenew = false, const char *mcName = nullptr)
{
    SubscriptionStatus s;
    s.isSubscription = member;
    s.autoRenew = autoRenew;
    if (mcName)
        s.targetMcName = QString::fromUtf8(mcName);
    return s;
}

// Reads the flag from the cache itself and not through a provider, so a test sees what was really
// stored.
bool storedFlag()
{
    return CacheService::getBool(QLatin1String(CacheKeys::isSubscriptionCache));
}

} // namespace

class TestCoinsMembership : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir *_dir = nullptr;

private slots:
    // Qt Test runs this before each test function and each data row, so a membership flag stored
    // by one case cannot leak into the next.
    void init()
    {
        _dir = new QTemporaryDir;
        TestSupport::isolatePreferences(*_dir);
    }
    void cleanup()
    {
        // Deleting a QTemporaryDir also removes the directory from disk.
        delete _dir;
        _dir = nullptr;
    }

    // --- endpoints ---------------------------------------------------------------------------

    void endpoints_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QVariant>("balance"); // invalid = network failure with the log line
        QTest::newRow("integer") << QByteArray(R"({"balance": 120})") << QVariant(120);
        // The fraction is cut, not rounded: 12.9 gives 12.
        QTest::newRow("fraction cut") << QByteArray(R"({"balance": 12.9})") << QVariant(12);
        // Cutting goes towards zero, so -1.5 gives -1; rounding down would give -2.
        QTest::newRow("negative fraction cut") << QByteArray(R"({"balance": -1.5})") << QVariant(-1);
        QTest::newRow("missing") << QByteArray(R"({"coins": 5})") << QVariant();
        // A number sent as text is not converted but counts as a missing balance.
        QTest::newRow("text") << QByteArray(R"({"balance": "120"})") << QVariant();
        QTest::newRow("null") << QByteArray(R"({"balance": null})") << QVariant();
        // 1e300 is a valid JSON number but far beyond the qint64 limit of about 9.2e18, and
        // converting such a double is undefined in C++, so it has to be refused first.
        QTest::newRow("absurdly large") << QByteArray(R"({"balance": 1e300})") << QVariant();
        // The body is not even JSON, yet the result is the same network failure and log line as
        // for a missing field.
        QTest::newRow("empty body") << QByteArray() << QVariant();
    }
    void endpoints()
    {
        QFETCH(QByteArray, body);
        QFETCH(QVariant, balance);
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.script({ScriptedAnswer::json(200, body)});
        FakeIdentityProvider identity;
        PlatformRegistry registry;
        registry.add(QStringLiteral("firebase_auth"), &identity);
        // The registry is global state pointing at a local object, so it must be reset before this
        // function's objects go away.
        Platform::setRegistry(&registry);
        ApiService api(server.baseUrl(), std::chrono::milliseconds(2000));
        TestSupport::LogCapture log;

        auto out = runTask(api.getCoinBalance());
        // Reset before the checks, because a failing QVERIFY returns at once and would leave the
        // global pointer aimed at a dead local.
        Platform::setRegistry(nullptr);
        QVERIFY(out.finished);
        QCOMPARE(server.requests().first().target, QByteArray("/store/coins"));
        if (balance.isValid()) {
            QVERIFY(!out.error);
            QCOMPARE(*out.value, balance.toLongLong());
        } else {
            QVERIFY(out.error);
            try {
                // Rethrown so that the catch clauses can tell the exception type; any other type
                // fails the test.
                std::rethrow_exception(out.error);
            } catch (const NetworkException &e) {
                QCOMPARE(e.message(), QString::fromUtf8(AppMessages::network));
            } catch (...) {
                QFAIL("expected a network failure");
            }
            // The same line, saying the response has no balance, is expected whether the field is
            // absent, of the wrong type or out of range.
            QVERIFY(log.contains(QStringLiteral("[ApiService] /store/coins の応答にbalanceがありません: ")));
        }
    }

    void accountEndpointsSendTheirRequests()
    {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        // The answers are used in order, so the three calls below must keep this sequence: sync,
        // Discord link, auto-renew.
        server.script({ScriptedAnswer::json(200, R"({"account_id": 9, "is_banned": false})"),
                       ScriptedAnswer::json(200, R"({"authorize_url": ""})"),
                       ScriptedAnswer::json(200, R"({"is_subscription": true, "auto_renew": false})")});
        FakeIdentityProvider identity;
        PlatformRegistry registry;
        registry.add(QStringLiteral("firebase_auth"), &identity);
        Platform::setRegistry(&registry);
        ApiService api(server.baseUrl(), std::chrono::milliseconds(2000));
        TestSupport::LogCapture log;

        auto sync = runTask(
            api.authSync(QStringLiteral("fp-1"), {QStringLiteral("google"), QStringLiteral("email")}));
        QVERIFY(!sync.error);
        QCOMPARE(sync.value->value(QStringLiteral("account_id")).toInt(), 9);
        const ScriptedRequest first = server.requests().at(0);
        QCOMPARE(first.method, QByteArray("POST"));
        QCOMPARE(first.target, QByteArray("/auth/sync"));
        const QJsonObject sent = QJsonDocument::fromJson(first.body).object();
        QCOMPARE(sent.value(QStringLiteral("udid")).toString(), QStringLiteral("fp-1"));
        QCOMPARE(sent.value(QStringLiteral("platform")).toString(), QStringLiteral("windows"));
        // Array comparison respects order, so the providers must be sent in the order they were
        // passed.
        QCOMPARE(sent.value(QStringLiteral("providers")).toArray(),
                 QJsonArray::fromStringList({QStringLiteral("google"), QStringLiteral("email")}));

        // An empty authorisation address is a network failure with its diagnostic line.
        auto discord = runTask(api.startDiscordLink());
        QVERIFY(discord.error);
        QVERIFY(log.contains(
            QStringLiteral("[ApiService] /account/links/discord/authorize にauthorize_urlがありません: ")));

        auto renew = runTask(api.setSubscriptionAutoRenew(false));
        QVERIFY(!renew.error);
        QVERIFY(renew.value->isSubscription);
        const ScriptedRequest third = server.requests().at(2);
        QCOMPARE(third.target, QByteArray("/store/subscription/auto-renew"));
        // Compares the whole object, so an extra field in the request body would fail as well as a
        // wrong value.
        QCOMPARE(QJsonDocument::fromJson(third.body).object(), (QJsonObject{{"enabled", false}}));
        Platform::setRegistry(nullptr);
    }

    // --- coin balance ------------------------------------------------------------------------

    void labelAndSignedOutRefresh()
    {
        PendingAnswers<qint64> answers;
        // The provider gets its fetch as a callable. The lambda holds answers by reference, so
        // answers is declared first and is destroyed after the provider.
        PurchasesProvider coins([&answers] { return answers.next(); });
        // Without a balance the label is a dash, which keeps "unknown" apart from a real balance
        // of 0.
        QCOMPARE(coins.coinBalanceLabel(), QStringLiteral("\u2014"));
        QSignalSpy changed(&coins, &PurchasesProvider::changed);
        runTask(done(coins.refreshCoinBalance()));
        QCOMPARE(answers.count(), 0); // nobody signed in: no request
        // Listeners are told even though nothing was fetched.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!coins.coinBalance());
    }

    void signInFetchesAndTellsOnce()
    {
        PendingAnswers<qint64> answers;
        PurchasesProvider coins([&answers] { return answers.next(); });
        QSignalSpy changed(&coins, &PurchasesProvider::changed);
        // Signing in starts the first fetch by itself, so it takes index 0 in the tests below.
        coins.onSignedIn(QStringLiteral("uid-1"));
        PendingAnswers<qint64>::settle();
        QCOMPARE(answers.count(), 1);
        // Starting a fetch is silent; the signal comes with the answer.
        QCOMPARE(changed.count(), 0);
        answers.answer(0, 1234567);
        QCOMPARE(changed.count(), 1);
        // The label is plain digits, with no thousands separators.
        QCOMPARE(coins.coinBalanceLabel(), QStringLiteral("1234567"));
    }

    void overlappingRefreshesKeepTheLater_data()
    {
        QTest::addColumn<bool>("laterAnswersFirst");
        QTest::newRow("answers in order") << false;
        QTest::newRow("answers reversed") << true;
    }
    // Only the latest refresh may set the balance. In order, 10 is dropped because call 1 is
    // already under way, then 20 is kept. Reversed, 20 is kept and the late 10 is dropped. Both
    // rows end with 20 and one signal.
    void overlappingRefreshesKeepTheLater()
    {
        QFETCH(bool, laterAnswersFirst);
        PendingAnswers<qint64> answers;
        PurchasesProvider coins([&answers] { return answers.next(); });
        coins.onSignedIn(QStringLiteral("uid-1")); // call 0
        coins.refreshCoinBalance();                // call 1
        QCOMPARE(answers.count(), 2);
        QSignalSpy changed(&coins, &PurchasesProvider::changed);
        if (laterAnswersFirst) {
            answers.answer(1, 20);
            answers.answer(0, 10);
        } else {
            answers.answer(0, 10);
            answers.answer(1, 20);
        }
        QCOMPARE(coins.coinBalance().value(), 20);
        QCOMPARE(changed.count(), 1);
    }

    // The sign-out itself gives the one signal; the 99 that arrives afterwards must neither set a
    // balance nor signal again.
    void signOutDuringFetchDropsTheAnswer()
    {
        PendingAnswers<qint64> answers;
        PurchasesProvider coins([&answers] { return answers.next(); });
        coins.onSignedIn(QStringLiteral("uid-1"));
        QSignalSpy changed(&coins, &PurchasesProvider::changed);
        coins.onSignedOut();
        QCOMPARE(changed.count(), 1);
        answers.answer(0, 99);
        QVERIFY(!coins.coinBalance());
        QVERIFY(!coins.uid());
        QCOMPARE(changed.count(), 1);
    }

    void failedFetchKeepsTheBalanceQuietly()
    {
        PendingAnswers<qint64> answers;
        PurchasesProvider coins([&answers] { return answers.next(); });
        coins.onSignedIn(QStringLiteral("uid-1"));
        answers.answer(0, 7);
        QSignalSpy changed(&coins, &PurchasesProvider::changed);
        TestSupport::LogCapture log;
        coins.refreshCoinBalance();
        // Index 1, because the sign-in used call 0. The failure goes to the log while the earlier
        // balance of 7 stays.
        answers.fail(1, NetworkException(QStringLiteral("reset")));
        QCOMPARE(coins.coinBalance().value(), 7);
        QCOMPARE(changed.count(), 0);
        QVERIFY(log.contains(QStringLiteral("[PurchasesProvider] コイン残高取得失敗: NetworkException: ")));
    }

    void providerGoneBeforeTheAnswer()
    {
        PendingAnswers<qint64> answers;
        auto *coins = new PurchasesProvider([&answers] { return answers.next(); });
        coins->onSignedIn(QStringLiteral("uid-1"));
        delete coins;
        answers.answer(0, 5); // must not touch the deleted provider
        QCOMPARE(answers.count(), 1);
    }

    // --- membership --------------------------------------------------------------------------

    void cachedMemberUntilTheBackendAnswers()
    {
        // Stored before the provider exists, as if left by an earlier run.
        CacheService::setBool(QLatin1String(CacheKeys::isSubscriptionCache), true);
        PendingAnswers<SubscriptionStatus> answers;
        SubscriptionProvider membership([&answers] { return answers.next(); });
        QSignalSpy changed(&membership, &SubscriptionProvider::changed);
        runTask(done(membership.loadCached()));
        QCOMPARE(changed.count(), 1);
        QVERIFY(membership.subscription().isSubscription);
        // The cache holds just a flag, so the period label here is not read from it.
        QCOMPARE(membership.subscription().periodLabel, QStringLiteral("1か月"));
        // A cached status does not count as fetched; that takes an applied one.
        QVERIFY(!membership.fetched());

        membership.refresh();
        answers.answer(0, status(false));
        QCOMPARE(changed.count(), 2);
        QVERIFY(!membership.subscription().isSubscription);
        // The backend's answer also replaces the stored flag, so the next start does not show a
        // membership that has ended.
        QVERIFY(!storedFlag());
    }

    void loadCachedAfterAnApplyChangesNothing()
    {
        CacheService::setBool(QLatin1String(CacheKeys::isSubscriptionCache), true);
        SubscriptionProvider membership;
        membership._apply(status(false));
        // The _apply above stored false, so the flag is set to true again. Otherwise loadCached
        // would find nothing that could overwrite the status, and the test would pass without
        // proving anything.
        CacheService::setBool(QLatin1String(CacheKeys::isSubscriptionCache), true);
        QSignalSpy changed(&membership, &SubscriptionProvider::changed);
        runTask(done(membership.loadCached()));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!membership.subscription().isSubscription);
    }

    void applySilenceRules()
    {
        SubscriptionProvider membership;
        QSignalSpy changed(&membership, &SubscriptionProvider::changed);
        // The first status after construction is told; the signal count in the checks below starts
        // from it.
        membership._apply(status(true, true, "Steve"));
        membership._apply(status(true, true, "Steve")); // same again: silent
        QCOMPARE(changed.count(), 1);
        QVERIFY(storedFlag());

        membership._apply(status(true, true, "Alex")); // only the player name: stored, silent
        QCOMPARE(changed.count(), 1);
        QCOMPARE(membership.subscription().targetMcName.value(), QStringLiteral("Alex"));

        membership._apply(status(true, false, "Alex")); // renewal switched off: told
        QCOMPARE(changed.count(), 2);

        membership.clear();
        membership.clear(); // always told, even when already default
        // Two signals from before plus one for each clear makes 4.
        QCOMPARE(changed.count(), 4);
        QVERIFY(!membership.fetched());
        QVERIFY(!storedFlag());

        // After a clear the first status is never silent, even if it equals the default.
        membership._apply(SubscriptionStatus());
        QCOMPARE(changed.count(), 5);
    }

    void redeemResult_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("applied");
        QTest::newRow("status object")
            << QByteArray(R"({"subscription": {"is_subscription": true}})") << true;
        QTest::newRow("no status") << QByteArray(R"({"balance": 3})") << false;
        QTest::newRow("status not object") << QByteArray(R"({"subscription": true})") << false;
        // Text in place of a boolean makes the whole status unreadable; it is ignored, not taken
        // as false.
        QTest::newRow("unreadable status")
            << QByteArray(R"({"subscription": {"is_subscription": "yes"}})") << false;
    }
    void redeemResult()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, applied);
        SubscriptionProvider membership;
        QSignalSpy changed(&membership, &SubscriptionProvider::changed);
        membership.applyFromRedeemResult(QJsonDocument::fromJson(reply).object());
        QCOMPARE(changed.count(), applied ? 1 : 0);
        // A reply that is ignored must leave fetched unset too, as if no status had come.
        QCOMPARE(membership.fetched(), applied);
    }

    void refreshFailureKeepsTheStatus()
    {
        PendingAnswers<SubscriptionStatus> answers;
        SubscriptionProvider membership([&answers] { return answers.next(); });
        membership._apply(status(true));
        TestSupport::LogCapture log;
        membership.refresh();
        // Index 0, since _apply sets the status directly and makes no call.
        answers.fail(0, AuthException());
        QVERIFY(membership.subscription().isSubscription);
        QVERIFY(log.contains(QStringLiteral("[Subscription] 状態取得失敗: AuthException: ")));
    }

    // A status on its way when the user signs out (clear) belongs to that user: it must not
    // come back after the sign-out, overwrite the next user's, or reach the stored flag.
    void statusOfAnEarlierSignInIsDropped_data()
    {
        QTest::addColumn<bool>("autoRenew"); // the late answer is that of setAutoRenew, not refresh
        QTest::addColumn<bool>("nextUser");  // another user's status arrives first
        QTest::newRow("refresh across a sign-out") << false << false;
        QTest::newRow("refresh across the next user's sign-in") << false << true;
        QTest::newRow("auto-renew across a sign-out") << true << false;
        QTest::newRow("auto-renew across the next user's sign-in") << true << true;
    }
    void statusOfAnEarlierSignInIsDropped()
    {
        QFETCH(bool, autoRenew);
        QFETCH(bool, nextUser);
        PendingAnswers<SubscriptionStatus> answers;
        // Both callables draw from the same list, so the late answer is call 0 whichever method
        // started it.
        SubscriptionProvider membership([&answers] { return answers.next(); },
                                        [&answers](bool) { return answers.next(); });
        membership._apply(status(true, false, "UserA"));
        // The task is kept so its outcome can be checked at the end. Both branches go through
        // done(), since the conditional needs one common type.
        auto late = autoRenew ? done(membership.setAutoRenew(true)) : done(membership.refresh());
        QCOMPARE(answers.count(), 1);

        membership.clear();
        if (nextUser) {
            membership.refresh();
            // The next user's refresh is call 1 and is answered while call 0 is still pending.
            answers.answer(1, status(false));
        }
        // Created after the clear and the next user's answer, so it counts only what the late
        // answer causes.
        QSignalSpy changed(&membership, &SubscriptionProvider::changed);
        answers.answer(0, status(true, true, "UserA"));
        // Dropping an outdated answer is not an error: the waiting task still finishes normally.
        QVERIFY(!runTask(std::move(late)).error);

        QCOMPARE(changed.count(), 0);
        QVERIFY(!membership.subscription().isSubscription);
        QVERIFY(!membership.subscription().targetMcName);
        // True only through the next user's own answer; the late one must not mark the status as
        // fetched.
        QCOMPARE(membership.fetched(), nextUser);
        QVERIFY(!storedFlag());
    }

    // Unlike refresh, which logs a failure and carries on, setAutoRenew passes the error to
    // whoever awaits it, and the status keeps its old renewal setting.
    void autoRenewFailureReachesTheCaller()
    {
        PendingAnswers<SubscriptionStatus> answers;
        SubscriptionProvider membership({}, [&answers](bool) { return answers.next(); });
        membership._apply(status(true, true));
        auto task = done(membership.setAutoRenew(false));
        // The call fails before the task is awaited; the task holds the exception until runTask
        // collects it.
        answers.fail(0, ApiException(QStringLiteral("insufficient_coins"), QStringLiteral("x")));
        auto out = runTask(std::move(task));
        QVERIFY(out.error);
        QVERIFY(membership.subscription().autoRenew);
    }
};

QTEST_GUILESS_MAIN(TestCoinsMembership)
#include "tst_coins_membership.moc"
