// Coins and gift codes on the local stack. A new player redeems a gift code, sees it in the
// history, and a second redemption of the same code is refused with its text. A player tops up
// coins, redeems a perk and a renewing membership through the store's screens, follows the
// balance and the coin history, sees the membership renewed from the balance when its period
// ends, and sees renewal stop when the balance is short. The store part moves the devserver's
// clock, so this program runs alone.

#include "../../unit/transport/TaskRunner.h"
#include "../support/E2eStack.h"
#include "TestSupport.h"
#include "identity/FirebaseAuthClient.h"
#include "platform/Platform.h"
#include "providers/AuthProvider.h"
#include "providers/PurchasesProvider.h"
#include "providers/SubscriptionProvider.h"
#include "screens/GiftCodeScreen.h"
#include "screens/store/StoreHistoryScreen.h"
#include "screens/store/StoreProductDetailScreen.h"
#include "screens/store/StoreScreen.h"
#include "services/ApiService.h"
#include "services/AuthService.h"
#include "services/Dialogs.h"
#include "services/MessageBars.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Redeems gift codes and store products by calling the screens' methods directly, then checks what
// the screens, the shared providers and the message bar show. Each test starts with a new
// anonymous player on freshly built client objects. The store test is one running account: 0
// coins, 1500 after the deposit, 1250 after the perk, 750 after the membership and 250 after its
// renewal, where it stays. Every step there depends on the balance and the clock left by the
// previous one, so steps cannot be moved or dropped alone.
constexpr int networkWaitMs = 20000;
} // namespace

class TestEconomyE2E : public QObject
{
    Q_OBJECT

private:
    // Carries the control requests, apart from the backend client under test, and lives as long as
    // the test class while the pointers below are rebuilt for each test.
    QNetworkAccessManager _net;
    QTemporaryDir *_prefs = nullptr;
    MemorySecureStore *_store = nullptr;
    FirebaseAuthClient *_client = nullptr;
    PlatformRegistry *_registry = nullptr;
    ApiService *_api = nullptr;
    AuthService *_auth = nullptr;
    AuthProvider *_state = nullptr;
    Dialogs *_dialogs = nullptr;

private slots:
    void initTestCase()
    {
        // Stops the whole program early when the ports are not known, since every test here needs
        // the stack.
        QVERIFY2(E2e::devserverPort() > 0 && E2e::authPort() > 0,
                 "no stack.env: run through ctest with the stack fixture");
    }

    void init()
    {
        _prefs = new QTemporaryDir;
        TestSupport::isolatePreferences(*_prefs);
        _store = new MemorySecureStore;
        _client = new FirebaseAuthClient(_store, E2e::identityToolkit(), E2e::secureToken());
        _registry = new PlatformRegistry;
        // The same client serves both names; the registry must find it under each before
        // initializeApp() and sign-in are tried.
        QVERIFY(_registry->add(QStringLiteral("firebase_auth"), _client));
        QVERIFY(_registry->add(QStringLiteral("firebase_core"), _client));
        Platform::setRegistry(_registry);
        auto initialised = runTask(_client->initializeApp({"demo-api-key", "1:0:web:0", "0", "demo-vellix"}));
        QVERIFY(initialised.value && initialised.value->ok());
        _api = new ApiService(E2e::backendBase());
        ApiService::setInstance(_api);
        _auth = new AuthService();
        _state = new AuthProvider(_auth, _api);
        AuthProvider::setInstance(_state);
        _dialogs = new Dialogs(nullptr);
        Dialogs::setInstance(_dialogs);
        MessageBars::instance()->clear();
        // Bars must outlast the 20 s waits, or a message could disappear between two looks at it.
        MessageBars::instance()->setDisplayMs(60000);
    }

    // Qt Test calls this after a failed check too. A failed QVERIFY or QCOMPARE returns from the
    // test at once, so a reset at the end of the store test would be skipped just when it is
    // needed.
    void cleanup()
    {
        // The clock is the whole stack's: never leave it moved.
        (void)E2e::control(_net, "PUT", QStringLiteral("/dev/clock"),
                           QJsonObject{{QStringLiteral("offset_seconds"), 0}});
        MessageBars::instance()->clear();
        // Shared instances are cleared first, so that nothing can reach an object through them
        // while the deletes below run, last created first.
        Dialogs::setInstance(nullptr);
        AuthProvider::setInstance(nullptr);
        ApiService::setInstance(nullptr);
        Platform::setRegistry(nullptr);
        delete _dialogs;
        delete _state;
        delete _auth;
        delete _api;
        delete _registry;
        delete _client;
        delete _store;
        delete _prefs;
    }

    void redeemAGiftCodeTwice()
    {
        auto signedIn = runTask(done(_state->signInAnonymously()), networkWaitMs);
        QVERIFY(signedIn.finished && !signedIn.error);
        const QString player = E2e::unique(QStringLiteral("E_"));
        const QString code = E2e::linkCode(_net, player);
        QVERIFY(!runTask(done(_state->linkMinecraft(code, QStringLiteral("main"))), networkWaitMs).error);

        // A code of our own, so the test does not depend on the seed's caps.
        const QString gift = E2e::unique(QStringLiteral("GIFT"));
        const E2e::Reply made = E2e::control(_net, "POST", QStringLiteral("/dev/gift-codes"),
                                             QJsonObject{{QStringLiteral("code"), gift},
                                                         {QStringLiteral("name"), QStringLiteral("ケーキ")},
                                                         {QStringLiteral("item"), QStringLiteral("cake")},
                                                         {QStringLiteral("qty"), 3}});
        // Integer division accepts any 2xx status: 201 / 100 is 2, while 404 / 100 is 4. The
        // status is printed on failure.
        QVERIFY2(made.status / 100 == 2, qPrintable(QString::number(made.status)));

        GiftCodeScreen screen;
        screen.start();
        // start() returns before the history has arrived. Without this wait the empty list below
        // would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!screen.firstLoad(), networkWaitMs);
        QVERIFY(screen.entries().isEmpty());
        // The added spaces check that a code pasted with blanks around it is still accepted.
        screen.setCode(QStringLiteral(" ") + gift + QStringLiteral(" "));
        screen.redeem();
        QTRY_COMPARE_WITH_TIMEOUT(_dialogs->dialog(), QStringLiteral("GiftCodeResultDialog"), networkWaitMs);
        // The label joins the name and quantity given when the code was made, "ケーキ" and 3, not the
        // item id "cake".
        QCOMPARE(_dialogs->args().value(QStringLiteral("itemLabel")).toString(), QStringLiteral("ケーキ ×3"));
        // No retry here: the history must already hold the new entry when the result dialog is up.
        QCOMPARE(screen.entries().size(), 1);
        // Both sides are upper-cased, so the check does not depend on the letter case in which the
        // history returns the code.
        QCOMPARE(screen.entries().first().code.toUpper(), gift.toUpper());
        _dialogs->answerCurrent(true);
        // The first redemption ends only some time after the dialog is answered, and the second
        // must not start while it is still running.
        QTRY_VERIFY(!screen.redeeming());

        screen.setCode(gift);
        screen.redeem();
        QTRY_COMPARE_WITH_TIMEOUT(MessageBars::instance()->current(),
                                  QStringLiteral("このギフトコードは引き換え済みです"), networkWaitMs);
        // A refused code stays in the field for the user to correct, and the history does not
        // grow.
        QCOMPARE(screen.code(), gift);
        QCOMPARE(screen.entries().size(), 1);
    }

    void storeRedemptionRenewalAndHistory()
    {
        auto signedIn = runTask(done(_state->signInAnonymously()), networkWaitMs);
        QVERIFY(signedIn.finished && !signedIn.error);
        const QString player = E2e::unique(QStringLiteral("S_"));
        const QString code = E2e::linkCode(_net, player);
        QVERIFY(!runTask(done(_state->linkMinecraft(code, QStringLiteral("main"))), networkWaitMs).error);
        const QString uid = _state->uid();

        PurchasesProvider purchases;
        SubscriptionProvider subscription;
        PurchasesProvider::setInstance(&purchases);
        SubscriptionProvider::setInstance(&subscription);
        // Declared after the providers and before the screens. Locals are destroyed in reverse, so
        // the screens go first, then this guard clears the instances, and the providers go last.
        // This also holds when a failed check returns early.
        auto restore = qScopeGuard([] {
            PurchasesProvider::setInstance(nullptr);
            SubscriptionProvider::setInstance(nullptr);
        });
        (void)runTask(done(purchases.onSignedIn(uid)), networkWaitMs);
        // The balance is optional, so this asks for a known zero; a balance that was never loaded
        // would fail.
        QCOMPARE(purchases.coinBalance(), std::optional<qint64>(0));

        // Coins bought on the web billing page arrive.
        const E2e::Reply deposit =
            E2e::control(_net, "POST", QStringLiteral("/dev/accounts/%1/coin-deposits").arg(uid),
                         QJsonObject{{QStringLiteral("amount"), 1500},
                                     {QStringLiteral("source"), QStringLiteral("in_app_purchase")}});
        QVERIFY2(deposit.status == 200, qPrintable(QString::number(deposit.status)));

        // The shelf, then a one-off perk redeemed for the main account.
        StoreScreen store;
        (void)runTask(done(store._load()), networkWaitMs);
        // The list is a pointer that may be null before loading, so it is tested before its size
        // is read.
        QVERIFY(store.products() && store.products()->size() >= 10);
        (void)runTask(done(purchases.refreshCoinBalance()), networkWaitMs);
        // The deposit was made behind the app's back; the text changes because the provider was
        // refreshed, and the store screen reads from it.
        QCOMPARE(store.balanceText(), QStringLiteral("1500 コイン"));

        StoreProductDetailScreen perk;
        perk.setProductId(30);
        (void)runTask(done(perk._load()), networkWaitMs);
        QCOMPARE(perk.redeemCaseName(), QStringLiteral("open"));
        // The argument chooses automatic renewal: false here for the one-off perk, true for the
        // membership below.
        perk.redeem(false);
        QTRY_COMPARE_WITH_TIMEOUT(_dialogs->kind(), int(Dialogs::Confirm), networkWaitMs);
        QCOMPARE(_dialogs->title(), QStringLiteral("交換の確認"));
        // The confirmation must name who receives the perk, here the player linked as main.
        QVERIFY(
            _dialogs->text().contains(QStringLiteral("付与先: ") + player + QStringLiteral("（メイン）")));
        // The answer carries the request id, which ties it to the dialog just checked.
        _dialogs->answer(_dialogs->requestId(), true);
        QTRY_COMPARE_WITH_TIMEOUT(MessageBars::instance()->current(),
                                  QStringLiteral("交換が完了しました！ゲーム内で特典を確認してください"),
                                  networkWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!perk.busy(), networkWaitMs);
        // The perk costs 250 coins: 1500 - 250 = 1250. There is no refresh call, so the redemption
        // itself must update the provider.
        QCOMPARE(purchases.coinBalance(), std::optional<qint64>(1250));

        // A membership with renewal.
        StoreProductDetailScreen plan;
        plan.setProductId(1);
        (void)runTask(done(plan._load()), networkWaitMs);
        QCOMPARE(plan.redeemCaseName(), QStringLiteral("open"));
        plan.redeem(true);
        QTRY_COMPARE_WITH_TIMEOUT(_dialogs->kind(), int(Dialogs::Confirm), networkWaitMs);
        QCOMPARE(_dialogs->title(), QStringLiteral("自動更新つきで交換"));
        _dialogs->answer(_dialogs->requestId(), true);
        // The screen turns to "held" once the new membership is known, and may still be busy then,
        // so both are awaited before the details are read.
        QTRY_VERIFY_WITH_TIMEOUT(plan.redeemCaseName() == QStringLiteral("held"), networkWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!plan.busy(), networkWaitMs);
        QVERIFY(subscription.subscription().autoRenew);
        QCOMPARE(plan.held().value(QStringLiteral("heading")).toString(),
                 QStringLiteral("加入中（自動更新あり）"));
        // The membership costs 500 coins: 1250 - 500 = 750.
        QCOMPARE(purchases.coinBalance(), std::optional<qint64>(750));

        // The history: newest first, the deposit last.
        StoreHistoryScreen history;
        (void)runTask(done(history._load()), networkWaitMs);
        // Three entries: membership, perk and deposit. The perk's line names its receiver, and the
        // deposit is the only positive amount.
        QCOMPARE(history.entries().size(), 3);
        QCOMPARE(history.entries()[0].productId, std::optional<qint64>(1));
        QCOMPARE(history.entries()[0].amountLabel(), QStringLiteral("-500"));
        QVERIFY(history.entries()[0].isSubscription);
        QCOMPARE(history.entries()[1].subtitle(), QStringLiteral("付与先 メイン: ") + player);
        QCOMPARE(history.entries()[2].subtitle(), QStringLiteral("コインチャージ"));
        QCOMPARE(history.entries()[2].amountLabel(), QStringLiteral("+1500"));

        // The period ends: renewed from the balance, with a renewal line.
        auto moveClock = [this](int days) {
            // The offset is set, not added: it counts from the real time, so 31 gives 2678400
            // seconds, and a later 62 lies 31 days beyond that.
            return E2e::control(_net, "PUT", QStringLiteral("/dev/clock"),
                                QJsonObject{{QStringLiteral("offset_seconds"), days * 86400}})
                .status;
        };
        QCOMPARE(moveClock(31), 200);
        (void)runTask(done(history._load()), networkWaitMs);
        // Renewal took another 500: 750 - 500 = 250. Only the history was loaded since the clock
        // moved, so that load must also bring the provider's balance up to date.
        QCOMPARE(purchases.coinBalance(), std::optional<qint64>(250));
        QCOMPARE(history.entries().size(), 4);
        QVERIFY(history.entries()[0].isRenewal);
        QCOMPARE(history.entries()[0].amountLabel(), QStringLiteral("-500"));
        (void)runTask(done(subscription.refresh()), networkWaitMs);
        // The plan screen is not loaded again; its state must follow the subscription provider.
        QCOMPARE(plan.redeemCaseName(), QStringLiteral("held"));
        QVERIFY(subscription.subscription().autoRenew);

        // The next end finds 250 coins: renewal stops without a charge and the plan ends.
        QCOMPARE(moveClock(62), 200);
        (void)runTask(done(subscription.refresh()), networkWaitMs);
        // 250 coins do not cover the 500 for another period, so the membership lapses, and the
        // renewal flag goes with it.
        QVERIFY(!subscription.subscription().isSubscription);
        QVERIFY(!subscription.subscription().autoRenew);
        QCOMPARE(plan.redeemCaseName(), QStringLiteral("open"));
        (void)runTask(done(history._load()), networkWaitMs);
        // Still four entries and 250 coins: a renewal that could not be paid leaves neither a line
        // nor a partial charge.
        QCOMPARE(history.entries().size(), 4);
        QCOMPARE(purchases.coinBalance(), std::optional<qint64>(250));

        // Too few coins for the plan now: the backend's refusal reaches the user, nothing changes.
        MessageBars::instance()->clear();
        // The screen still lets the user confirm, so the refusal has to come from the backend. The
        // bar was cleared first, because an older message would satisfy the wait below.
        plan.redeem(false);
        QTRY_COMPARE_WITH_TIMEOUT(_dialogs->kind(), int(Dialogs::Confirm), networkWaitMs);
        _dialogs->answer(_dialogs->requestId(), true);
        QTRY_VERIFY_WITH_TIMEOUT(!MessageBars::instance()->current().isEmpty(), networkWaitMs);
        // The wait accepts any text, so this rules out the success message without fixing the
        // refusal's wording.
        QVERIFY(!MessageBars::instance()->current().startsWith(QStringLiteral("交換が完了しました")));
        QTRY_VERIFY_WITH_TIMEOUT(!plan.busy(), networkWaitMs);
        (void)runTask(done(purchases.refreshCoinBalance()), networkWaitMs);
        // Read after a fresh fetch, so it shows the balance the backend holds and not one the
        // provider remembered.
        QCOMPARE(purchases.coinBalance(), std::optional<qint64>(250));
    }
};

// Creates only a QCoreApplication, so the program needs no display; the screens used here are
// driven as plain objects.
QTEST_GUILESS_MAIN(TestEconomyE2E)
#include "tst_economy_e2e.moc"
