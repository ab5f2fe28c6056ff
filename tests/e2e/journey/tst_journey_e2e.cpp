// Users' ways through the app against the real local stack: a new user from registration to the
// home screen; an anonymous user saving the account with Google; unlinking the game account;
// a ban that takes effect at the next request; the appearance kept for the next start.

#include "../../unit/transport/TaskRunner.h"
#include "../support/E2eStack.h"
#include "RecordingNavigator.h"
#include "TestSupport.h"
#include "identity/FirebaseAuthClient.h"
#include "platform/Platform.h"
#include "providers/AppDataProvider.h"
#include "providers/AuthProvider.h"
#include "providers/RulesProvider.h"
#include "providers/SubscriptionProvider.h"
#include "providers/ThemeProvider.h"
#include "screens/AccountLinkScreen.h"
#include "screens/EmailLinkDialog.h"
#include "screens/EmailRegisterScreen.h"
#include "screens/EmailVerificationScreen.h"
#include "screens/HomeScreen.h"
#include "screens/JoinServerScreen.h"
#include "screens/OnboardingScreen.h"
#include "screens/PlayerScreen.h"
#include "screens/RulesAgreementScreen.h"
#include "services/ApiService.h"
#include "services/AuthService.h"
#include "services/Dialogs.h"
#include "services/MessageBars.h"
#include "services/Navigator.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

using View = HomeScreen::View;
// Upper limit for one wait on the local stack. Waits end as soon as their condition holds, so the
// full 20 seconds are spent only on a failure.
constexpr int networkWaitMs = 20000;

// The application's screen stack with controllers standing in for the views: a pushed
// screen's controller lives until the screen is closed, as it does under the real host view.
class ScreenStack : public Navigator
{
public:
    ScreenStack()
    {
        // Only AccountLinkScreen gets its real controller. Another name gets a plain QObject as a
        // placeholder, so the list still grows by one entry per push.
        connect(this, &Navigator::pushRequested, this,
                [this](int, const QString &screen, const QVariantMap &) {
                    _screens.append(screen == QLatin1String("AccountLinkScreen") ? new AccountLinkScreen
                                                                                 : new QObject);
                });
        // takeLast() needs a non-empty list, so each pop must follow a push. The controller is
        // deleted at once, not with deleteLater(), so a QPointer to it is null right after the
        // pop.
        connect(this, &Navigator::popRequested, this, [this] { delete _screens.takeLast(); });
    }
    // The controllers have no parent, so those still open are freed here.
    ~ScreenStack() override { qDeleteAll(_screens); }
    QObject *topScreen() const { return _screens.isEmpty() ? nullptr : _screens.last(); }

private:
    // Owned by this class, the oldest screen first and the top one last.
    QList<QObject *> _screens;
};

} // namespace

// Qt Test calls init() before and cleanup() after each test function, so every journey starts with
// newly built providers. The screen controllers are made without arguments and meet in the
// instances that init() installs: one controller changes the state, and the test reads the result
// from another, mostly from HomeScreen::view().
class TestJourneyE2E : public QObject
{
    Q_OBJECT

private:
    // Carries the test's own calls to the stack, such as link codes, the mail verification and the
    // ban, apart from the app's ApiService.
    QNetworkAccessManager _net;
    // Plain pointers from here on, so that init() and cleanup() fix the order of creation and
    // deletion for each test.
    QTemporaryDir *_prefs = nullptr;
    MemorySecureStore *_store = nullptr;
    E2e::Browser *_browser = nullptr;
    FirebaseAuthClient *_client = nullptr;
    PlatformRegistry *_registry = nullptr;
    // Filled by googleOnStack() through its address in init().
    std::shared_ptr<DesktopOAuthFlow> _googleFlow;
    ApiService *_api = nullptr;
    AuthService *_auth = nullptr;
    AuthProvider *_state = nullptr;
    RulesProvider *_rules = nullptr;
    AppDataProvider *_appData = nullptr;
    SubscriptionProvider *_subscription = nullptr;
    ThemeProvider *_theme = nullptr;
    Dialogs *_dialogs = nullptr;
    RecordingNavigator *_navigator = nullptr;

    // The notice on show now. A notice from an earlier step stays readable until it is replaced or
    // cleared.
    QString bar() const { return MessageBars::instance()->current(); }

    // Past the introduction and the rules, as a returning user would be.
    void passIntroductionAndRules()
    {
        // With both steps done, an account without a linked player gets the join guide as its home
        // view.
        _rules->completeOnboarding();
        _rules->agreeRules();
    }

    // Links a new game player as the main account through the join guide's code.
    QString linkNewPlayer()
    {
        const QString player = E2e::unique(QStringLiteral("P_"));
        const QString code = E2e::linkCode(_net, player);
        // QVERIFY returns without a value and so cannot be used in a function returning QString.
        // An empty name reports the failure, and the callers check for it.
        if (code.isEmpty())
            return {};
        // Both flags count: a task still running when the wait ends is no success, even if it has
        // no error yet.
        auto linked = runTask(done(_state->linkMinecraft(code, QStringLiteral("main"))), networkWaitMs);
        return linked.finished && !linked.error ? player : QString();
    }

    void signInAnonymously()
    {
        auto out = runTask(done(_state->signInAnonymously()), networkWaitMs);
        QVERIFY(out.finished && !out.error);
        QVERIFY(_state->hasAccount());
    }

private slots:
    // Runs once before the tests. If it fails, Qt Test runs none of them.
    void initTestCase()
    {
        QVERIFY2(E2e::devserverPort() > 0 && E2e::authPort() > 0,
                 "no stack.env: run through ctest with the stack fixture");
    }

    void init()
    {
        // The preferences are redirected before a provider is made, so that load() below finds
        // nothing from an earlier test and the introduction is still to come.
        _prefs = new QTemporaryDir;
        TestSupport::isolatePreferences(*_prefs);
        _store = new MemorySecureStore;
        _browser = new E2e::Browser;
        _client = new FirebaseAuthClient(_store, E2e::identityToolkit(), E2e::secureToken());
        _registry = new PlatformRegistry;
        // One client answers to two names. The registry does not own it, as cleanup() deletes
        // both.
        QVERIFY(_registry->add(QStringLiteral("firebase_auth"), _client));
        QVERIFY(_registry->add(QStringLiteral("firebase_core"), _client));
        QVERIFY(_registry->add(QStringLiteral("url_launcher"), _browser));
        Platform::setRegistry(_registry);
        // The last value is the same project name that the registration test passes to
        // verifyEmailOutOfBand().
        auto initialised = runTask(_client->initializeApp({"demo-api-key", "1:0:web:0", "0", "demo-vellix"}));
        QVERIFY(initialised.value && initialised.value->ok());

        _api = new ApiService(E2e::backendBase());
        ApiService::setInstance(_api);
        // The flow gets 30000 ms and the tests wait 40000 ms for it, so a flow that runs out of
        // time can end by itself before the test gives up.
        _auth = new AuthService(E2e::googleOnStack(&_googleFlow, std::chrono::milliseconds(30000)));
        _state = new AuthProvider(_auth, _api);
        AuthProvider::setInstance(_state);
        _rules = new RulesProvider;
        // Loaded before it becomes the instance, so that no screen sees rules that are not loaded.
        _rules->load();
        RulesProvider::setInstance(_rules);
        _appData = new AppDataProvider;
        AppDataProvider::setInstance(_appData);
        _subscription = new SubscriptionProvider;
        SubscriptionProvider::setInstance(_subscription);
        _theme = new ThemeProvider;
        ThemeProvider::setInstance(_theme);
        _dialogs = new Dialogs(nullptr);
        Dialogs::setInstance(_dialogs);
        // The default for the tests. googleUserLinksAnEmailAddress() puts a ScreenStack in its
        // place for a while.
        _navigator = new RecordingNavigator;
        Navigator::setInstance(_navigator);
        MessageBars::instance()->clear();
        // Longer than the longest single wait of 40000 ms, so a notice does not run out before it
        // is compared.
        MessageBars::instance()->setDisplayMs(60000);
    }

    // Also runs after a failed test. The instances are withdrawn first, so that none of them
    // points to a deleted object while the rest is taken down.
    void cleanup()
    {
        MessageBars::instance()->clear();
        Navigator::setInstance(nullptr);
        Dialogs::setInstance(nullptr);
        ThemeProvider::setInstance(nullptr);
        SubscriptionProvider::setInstance(nullptr);
        AppDataProvider::setInstance(nullptr);
        RulesProvider::setInstance(nullptr);
        AuthProvider::setInstance(nullptr);
        ApiService::setInstance(nullptr);
        Platform::setRegistry(nullptr);
        delete _navigator;
        delete _dialogs;
        delete _theme;
        delete _subscription;
        delete _appData;
        delete _rules;
        // The provider goes before the service and the API it was built with; the flow is released
        // after them, and the registry goes before the client and browser it refers to.
        delete _state;
        delete _auth;
        delete _api;
        _googleFlow.reset();
        delete _registry;
        delete _client;
        delete _browser;
        delete _store;
        // Last, because QTemporaryDir removes its files when it is deleted.
        delete _prefs;
    }

    void newUserReachesTheHomeScreen()
    {
        // One home controller lives through the whole test. Nothing sets its view directly; each
        // step changes the shared providers, and the view has to follow.
        HomeScreen home;
        home.setWindowWidth(1280);
        QCOMPARE(home.view(), View::Login);

        // Registration by e-mail: signed in, but the address is not verified yet.
        const QString email = E2e::unique(QStringLiteral("new-")) + QStringLiteral("@example.com");
        EmailRegisterScreen registration;
        registration.submit(email, QStringLiteral("pw-123456"), QStringLiteral("pw-123456"));
        QTRY_COMPARE_WITH_TIMEOUT(home.view(), View::EmailVerification, networkWaitMs);

        // The link in the mail, then "確認" on the verification screen.
        QVERIFY(E2e::verifyEmailOutOfBand(_net, QStringLiteral("demo-vellix"), email));
        EmailVerificationScreen verification;
        verification.check();
        QTRY_COMPARE_WITH_TIMEOUT(home.view(), View::Onboarding, networkWaitMs);

        OnboardingScreen introduction;
        // Stops as soon as the view changes. The limit of three keeps an introduction that never
        // ends from looping forever; the comparison below then fails.
        for (int i = 0; i < 3 && home.view() == View::Onboarding; ++i)
            introduction.advance();
        QCOMPARE(home.view(), View::RulesAgreement);

        RulesAgreementScreen agreement;
        // The blanks and the line break around the sentence must not count against the user.
        agreement.setText(QStringLiteral("  ") + agreement.sentence() + QStringLiteral(" \n"));
        QVERIFY(agreement.confirmed());
        agreement.agree();
        QTRY_COMPARE_WITH_TIMEOUT(home.view(), View::JoinServer, networkWaitMs);

        // The code the game server shows on first join, typed in small letters.
        const QString player = E2e::unique(QStringLiteral("N_"));
        const QString code = E2e::linkCode(_net, player);
        QVERIFY(!code.isEmpty());
        JoinServerScreen join;
        join.setLinkRequired(true);
        // A code AB12 would be entered as " ab12", so a stray blank in front is covered as well as
        // the small letters.
        join.setCode(QStringLiteral(" ") + code.toLower());
        join.submit();
        QTRY_COMPARE_WITH_TIMEOUT(home.view(), View::Wide, networkWaitMs);
        QCOMPARE(bar(), QStringLiteral("マイクラアカウントを連携しました！サーバーへ再接続してください"));
        QCOMPARE(_state->account()->minecraftMain->mcName, player);
        QCOMPARE(home.selectedIndex(), HomeScreen::homeIndex);
        // The width decides between Wide and Narrow only once the steps before are done: 1280 gave
        // Wide, 720 gives Narrow.
        home.setWindowWidth(720);
        QCOMPARE(home.view(), View::Narrow);
    }

    void anonymousUserSavesTheAccountWithGoogle()
    {
        signInAnonymously();
        PlayerScreen page;
        QVERIFY(page.showSaveCard());
        // Set before the sign-in opens the browser, which acts as the user with this address.
        _browser->email = E2e::unique(QStringLiteral("save-")) + QStringLiteral("@example.com");
        page.saveWithGoogle();
        QTRY_VERIFY_WITH_TIMEOUT(!page.showSaveCard(), 40000);
        QCOMPARE(bar(), QStringLiteral("Googleアカウントに保存しました"));
        QVERIFY(_state->account()->providers.contains(QStringLiteral("google")));
        QVERIFY(!_state->isAnonymousUser());
    }

    void unlinkingTheGameAccountBringsBackTheJoinGuide()
    {
        signInAnonymously();
        passIntroductionAndRules();
        HomeScreen home;
        home.setWindowWidth(1280);
        QCOMPARE(home.view(), View::JoinServer);
        const QString player = linkNewPlayer();
        QVERIFY(!player.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(home.view(), View::Wide, networkWaitMs);

        AccountLinkScreen links;
        // This only asks. The unlinking waits for the answer to the dialog, so the test must reply
        // before the view can change.
        links.confirmUnlink(QStringLiteral("main"));
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Confirm));
        QCOMPARE(_dialogs->title(), QStringLiteral("マイクラ連携を解除"));
        QVERIFY(_dialogs->text().startsWith(player + QStringLiteral(" の連携を解除しますか？")));
        // The request id ties the answer to the dialog now open, and true confirms it.
        _dialogs->answer(_dialogs->requestId(), true);
        QTRY_COMPARE_WITH_TIMEOUT(home.view(), View::JoinServer, networkWaitMs);
        QCOMPARE(bar(), QStringLiteral("連携を解除しました"));

        // The same player cannot come back at once.
        const QString code = E2e::linkCode(_net, player);
        auto again = runTask(done(_state->linkMinecraft(code, QStringLiteral("main"))), networkWaitMs);
        QVERIFY(again.error);
    }

    // Linking an e-mail address makes the verification gate take the home screen at once; the
    // account link screen stays open over it until the link has finished and its notice shows.
    void googleUserLinksAnEmailAddress()
    {
        _browser->email = E2e::unique(QStringLiteral("g-")) + QStringLiteral("@example.com");
        auto signedIn = runTask(done(_state->signInWithGoogle()), 40000);
        QVERIFY(signedIn.finished && !signedIn.error);
        passIntroductionAndRules();
        QVERIFY(!linkNewPlayer().isEmpty());
        // Must be the instance before open() is called, so that the screen is really created and
        // pop() really deletes it.
        ScreenStack screens;
        Navigator::setInstance(&screens);
        HomeScreen home;
        home.setWindowWidth(1280);
        QTRY_COMPARE_WITH_TIMEOUT(home.view(), View::Wide, networkWaitMs);

        screens.open(QStringLiteral("AccountLinkScreen"));
        // Becomes null when the stack deletes the controller, which is how the test tells an open
        // screen from a closed one.
        QPointer<AccountLinkScreen> links = qobject_cast<AccountLinkScreen *>(screens.topScreen());
        QVERIFY(links);
        QVERIFY(links->hasAccount());
        links->linkProvider(QStringLiteral("email"));
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Custom));
        // Plays the form inside the open dialog; linkProvider() goes on once it is submitted.
        EmailLinkDialog form;
        const QString email = E2e::unique(QStringLiteral("link-")) + QStringLiteral("@example.com");
        // The blanks around the address must be gone by the time it is compared with
        // _state->email() below.
        form.submit(QStringLiteral(" ") + email + QStringLiteral(" "), QStringLiteral("pw-123456"));

        QTRY_COMPARE_WITH_TIMEOUT(
            bar(), QStringLiteral("確認メールを送信しました。メール内のリンクから認証を完了してください"),
            networkWaitMs);
        // The home view has changed underneath, yet the pushed screen must still be there, alone
        // on the stack.
        QVERIFY(links);
        QCOMPARE(screens.depth(), 1);
        QCOMPARE(home.view(), View::EmailVerification);
        QCOMPARE(_state->email(), email);
        QVERIFY(_state->account()->providers.contains(QStringLiteral("email")));

        // Going back shows the verification screen.
        screens.pop();
        QVERIFY(!links);
        QCOMPARE(home.view(), View::EmailVerification);
        // The opening task resumes on the next turn of the event loop: let it end while its
        // navigator still exists.
        QCoreApplication::processEvents();
        Navigator::setInstance(_navigator);
    }

    void banTakesEffectAtTheNextRequest()
    {
        signInAnonymously();
        PlayerScreen page;
        // Lets a refresh begun by opening the page end first, so that the ban falls between two
        // requests.
        QTRY_VERIFY_WITH_TIMEOUT(!page.refreshing(), networkWaitMs);
        // The ban is set on the server directly. The app learns of it only from the answer to the
        // refresh that follows.
        const E2e::Reply banned = E2e::control(
            _net, "POST", QStringLiteral("/dev/accounts/") + _state->uid() + QStringLiteral("/ban"));
        QCOMPARE(banned.status, 200);
        page.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!page.refreshing(), networkWaitMs);
        QCOMPARE(bar(), QStringLiteral("アカウントが利用停止されています"));
    }

    void appearanceIsKeptForTheNextStart()
    {
        signInAnonymously();
        PlayerScreen page;
        const QVariantList themes = page.themes();
        // last() needs at least one theme in the list.
        const QString last = themes.last().toMap().value(QStringLiteral("id")).toString();
        page.selectTheme(last);
        // Index 2 is the dark mode, as the last comparison shows.
        page.selectMode(2);

        // A second provider that is not made the instance. It shares only the stored preferences
        // with the first, so matching values prove that they were saved.
        ThemeProvider nextStart;
        nextStart.loadPersisted();
        QCOMPARE(nextStart.selectedThemeId(), last);
        QCOMPARE(nextStart.themeMode(), ThemeProvider::ThemeMode::Dark);
    }
};

// The .moc file is included because the Q_OBJECT class is declared in this source file and not in
// a header.
QTEST_MAIN(TestJourneyE2E)
#include "tst_journey_e2e.moc"
