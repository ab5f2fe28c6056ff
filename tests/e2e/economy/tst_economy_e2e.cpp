// Gift codes on the local stack: a new player redeems a code, sees it in the history, and a
// second redemption of the same code is refused with its text.

#include "../../unit/transport/TaskRunner.h"
#include "../support/E2eStack.h"
#include "TestSupport.h"
#include "identity/FirebaseAuthClient.h"
#include "platform/Platform.h"
#include "providers/AuthProvider.h"
#include "screens/GiftCodeScreen.h"
#include "services/ApiService.h"
#include "services/AuthService.h"
#include "services/Dialogs.h"
#include "services/MessageBars.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int networkWaitMs = 20000;
} // namespace

class TestEconomyE2E : public QObject
{
    Q_OBJECT

private:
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
        MessageBars::instance()->setDisplayMs(60000);
    }

    void cleanup()
    {
        MessageBars::instance()->clear();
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
        QVERIFY2(made.status / 100 == 2, qPrintable(QString::number(made.status)));

        GiftCodeScreen screen;
        screen.start();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.firstLoad(), networkWaitMs);
        QVERIFY(screen.entries().isEmpty());
        screen.setCode(QStringLiteral(" ") + gift + QStringLiteral(" "));
        screen.redeem();
        QTRY_COMPARE_WITH_TIMEOUT(_dialogs->dialog(), QStringLiteral("GiftCodeResultDialog"), networkWaitMs);
        QCOMPARE(_dialogs->args().value(QStringLiteral("itemLabel")).toString(), QStringLiteral("ケーキ ×3"));
        QCOMPARE(screen.entries().size(), 1);
        QCOMPARE(screen.entries().first().code.toUpper(), gift.toUpper());
        _dialogs->answerCurrent(true);
        QTRY_VERIFY(!screen.redeeming());

        screen.setCode(gift);
        screen.redeem();
        QTRY_COMPARE_WITH_TIMEOUT(MessageBars::instance()->current(),
                                  QStringLiteral("このギフトコードは引き換え済みです"), networkWaitMs);
        QCOMPARE(screen.code(), gift);
        QCOMPARE(screen.entries().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestEconomyE2E)
#include "tst_economy_e2e.moc"
