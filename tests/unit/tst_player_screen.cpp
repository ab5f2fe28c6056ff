// The player page: the selected game account and its balance loads, the save card, the
// navigation rows, the appearance settings and signing out.

#include "TestSupport.h"
#include "providers/AppDataProvider.h"
#include "providers/SubscriptionProvider.h"
#include "providers/ThemeProvider.h"
#include "screens/PlayerScreen.h"
#include "services/ApiExceptions.h"
#include "services/Dialogs.h"
#include "signin/SignInStack.h"
#include "transport/TaskRunner.h"

#include <QCoroSignal>
#include <QTest>

namespace {

// Balance answers by account type; a type listed in `failures` fails with that backend code.
// Answers wait until the test releases them.
class FakeBalances : public QObject
{
    Q_OBJECT
public:
    // A type without an entry answers 0, since QHash::value falls back to a default-made value.
    QHash<QString, qint64> balances;
    QHash<QString, QString> failures;
    // Logged before the wait, so a fetch that is still held counts as asked.
    QStringList calls;
    bool closing = false; // answers at once
    // The type comes by value because the coroutine reads it again after its suspension. One
    // emission of release() resumes all fetches held at that moment, so a test with two open loads
    // answers both together.
    QCoro::Task<qint64> fetch(QString type)
    {
        calls << type;
        if (!closing)
            co_await qCoro(this, &FakeBalances::release);
        // Looked up after the wait: what the test has set by the time of the release decides the
        // outcome, not what was set when the load began.
        if (failures.contains(type))
            throw ApiException(failures.value(type), QStringLiteral("失敗しました"));
        co_return balances.value(type);
    }
signals:
    void release();
};

// Finishes without suspending and reports a member, which gives signOut() a state that signing out
// has to undo.
QCoro::Task<SubscriptionStatus> memberStatus()
{
    SubscriptionStatus status;
    status.isSubscription = true;
    co_return status;
}

struct Fixture
{
    // Members go in reverse order of declaration, so the stack, whose auth provider the page
    // points to, is the last to be destroyed.
    SignInStack stack;
    AppDataProvider appData;
    ThemeProvider theme;
    SubscriptionProvider subscription{memberStatus};
    Dialogs dialogs{nullptr};
    FakeBalances balances;

    // The account JSON has to be in place before the sign-in and the refresh that follow. The
    // refresh is run to its end here, so a page opened afterwards finds the account already
    // loaded.
    Fixture(const QByteArray &me)
    {
        stack.me = me;
        stack.signIn(QStringLiteral("p@example.com"), true);
        Dialogs::setInstance(&dialogs);
        (void)runTask(done(stack.authProvider->refreshAccount()));
    }
    ~Fixture()
    {
        // The dialogs object is a member and dies with the fixture, so the global pointer to it is
        // cleared first.
        Dialogs::setInstance(nullptr);
        // What is still held is answered, so that no load is left waiting when the fixture goes.
        balances.closing = true;
        // Comes after the flag is set: a load that starts as a result of this answer then returns
        // at once instead of waiting for a signal nobody will send.
        emit balances.release();
        QTest::qWait(0);
    }

    // The page gets plain pointers to the fixture's members and a fetcher that captures the
    // fixture. It must be destroyed first, which the tests get by declaring the fixture before the
    // page. Opening alone shows no balance; the load needs a pass of the event loop.
    std::unique_ptr<PlayerScreen> open()
    {
        PlayerScreen::Dependencies deps;
        deps.auth = stack.authProvider.get();
        deps.appData = &appData;
        deps.subscription = &subscription;
        deps.theme = &theme;
        deps.fetchBalance = [this](QString type) { return balances.fetch(type); };
        return std::make_unique<PlayerScreen>(deps);
    }
    // Lets the scheduled load start, then answers it.
    void settle()
    {
        // Without this pass the fetch may not be waiting yet. A signal is not remembered, so an
        // emission before the wait would be lost and the load would hang.
        QTest::qWait(0);
        emit balances.release();
        // Gives the resumed load a pass of the event loop to hand its result to the page.
        QTest::qWait(0);
    }
};

// No "sub" entry: selecting that slot shows the name 未連携 and an empty uuid.
const QByteArray mainOnly = R"({"providers": ["google"],
    "minecraft": {"main": {"mc_name": "Steve", "mc_uuid": "u-main"}}})";
const QByteArray bothLinked = R"({"providers": ["google"],
    "minecraft": {"main": {"mc_name": "Steve", "mc_uuid": "u-main"},
                  "sub": {"mc_name": "Alex", "mc_uuid": "u-sub"}}})";

} // namespace

class TestPlayerScreen : public QObject
{
    Q_OBJECT

private slots:
    void switchingShowsTheOtherAccountAndLoadsItsBalance()
    {
        Fixture f(bothLinked);
        f.balances.balances = {{"main", 1200}, {"sub", 35}};
        auto screen = f.open();
        // Name and label come from the account, so they are there while the balance is still
        // unanswered.
        QCOMPARE(screen->mcName(), QStringLiteral("Steve"));
        QCOMPARE(screen->accountLabel(), QStringLiteral("メインアカウント"));
        QVERIFY(!screen->hasBalance());
        f.settle();
        QCOMPARE(screen->balanceLabel(), QStringLiteral("1200 pt"));

        screen->selectAccountType(1);
        // Head and name change at once; the balance of the main account is not shown for the sub.
        QCOMPARE(f.appData.selectedAccountType(), QStringLiteral("sub"));
        QCOMPARE(screen->mcName(), QStringLiteral("Alex"));
        QCOMPARE(screen->mcUuid(), QStringLiteral("u-sub"));
        QCOMPARE(screen->accountLabel(), QStringLiteral("サブアカウント"));
        // The 1200 of the main account must be gone before the 35 of the sub account arrives.
        QVERIFY(!screen->hasBalance());
        f.settle();
        QCOMPARE(screen->balanceLabel(), QStringLiteral("35 pt"));
        // Exactly one question for each selection; a second load of the same type would show up
        // here.
        QCOMPARE(f.balances.calls, QStringList({"main", "sub"}));
    }

    void failedLoadIsNotRepeatedUntilTheSelectionChanges_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        // An account that is not linked is an ordinary state of the page, so this code leaves the
        // message bar empty. The other row expects the text carried by the exception.
        QTest::newRow("not linked: silent") << "target_not_linked"
                                            << "";
        QTest::newRow("other failure: snack bar") << "internal"
                                                  << "失敗しました";
    }
    // The page has no balance after a failure, yet a missing balance alone must not start another
    // load, or each redraw would ask the backend again.
    void failedLoadIsNotRepeatedUntilTheSelectionChanges()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        Fixture f(mainOnly);
        f.balances.balances = {{"main", 500}};
        f.balances.failures = {{"sub", code}};
        auto screen = f.open();
        f.settle();
        screen->selectAccountType(1);
        f.settle();
        QCOMPARE(screen->mcName(), QStringLiteral("未連携"));
        QCOMPARE(screen->mcUuid(), QString());
        QVERIFY(!screen->hasBalance());
        QCOMPARE(f.stack.bar(), message);

        // Drawing again (any change of the state) asks nothing more.
        emit screen->changed();
        // Selects the type that is already selected, which must not count as a change.
        f.appData.selectAccountType(QStringLiteral("sub"));
        f.settle();
        QCOMPARE(f.balances.calls, QStringList({"main", "sub"}));

        // Away and back: both are asked again.
        screen->selectAccountType(0);
        // The 500 loaded earlier is not kept across the switch: main is asked a second time, as
        // the call list at the end shows.
        f.settle();
        QCOMPARE(screen->balanceLabel(), QStringLiteral("500 pt"));
        screen->selectAccountType(1);
        f.settle();
        QCOMPARE(f.balances.calls, QStringList({"main", "sub", "main", "sub"}));
    }

    // Both fetches are held on the same signal, so one emission answers main with 1 and sub with
    // 2. The page has to end on the 2 that belongs to the current selection.
    void answerForAnEarlierSelectionIsDropped()
    {
        Fixture f(bothLinked);
        f.balances.balances = {{"main", 1}, {"sub", 2}};
        auto screen = f.open();
        // A bare wait instead of settle(), which would answer main before the switch.
        QTest::qWait(0); // main asked, not answered
        screen->selectAccountType(1);
        QTest::qWait(0); // sub asked
        emit f.balances.release();
        QTest::qWait(0);
        QCOMPARE(screen->balanceLabel(), QStringLiteral("2 pt"));
    }

    // The card shows when "anonymous" is the sole provider. An e-mail beside it already hides the
    // card.
    void saveCardOnlyForAnonymousAccounts_data()
    {
        QTest::addColumn<QByteArray>("me");
        QTest::addColumn<bool>("shown");
        QTest::newRow("anonymous") << QByteArray(R"({"providers": ["anonymous"]})") << true;
        QTest::newRow("google") << mainOnly << false;
        QTest::newRow("anonymous and e-mail")
            << QByteArray(R"({"providers": ["anonymous", "email"]})") << false;
    }
    void saveCardOnlyForAnonymousAccounts()
    {
        QFETCH(QByteArray, me);
        QFETCH(bool, shown);
        Fixture f(me);
        auto screen = f.open();
        QCOMPARE(screen->showSaveCard(), shown);
    }

    void rowsOpenTheirScreens()
    {
        Fixture f(mainOnly);
        auto screen = f.open();
        const QVariantList rows = PlayerScreen::rows();
        QCOMPARE(rows.size(), 10);
        for (int i = 0; i < rows.size(); ++i)
            screen->openRow(i);
        // Indexes run from 0 to 9, so -1 and 10 lie just outside. The exact list of ten pushed
        // screens below proves that neither opened anything.
        screen->openRow(-1);
        screen->openRow(10);
        QTest::qWait(0);
        QCOMPARE(f.stack.navigator.pushed,
                 QStringList({"ProfileCardScreen", "TitlesScreen", "AccountLinkScreen", "PointsScreen",
                              "PostFeedScreen", "TradeBoardScreen", "GiftCodeScreen", "GuildLookupScreen",
                              "DonationScreen", "SlimechunkViewer"}));
        // The album and the trade board open on the user's own entries.
        for (int i : {4, 5})
            QVERIFY(f.stack.navigator.args.at(i).value(QStringLiteral("mine")).toBool());
        // Ties titles to positions: row 2 pushes AccountLinkScreen and row 9 SlimechunkViewer, so
        // moving a row in one place only breaks the test.
        QCOMPARE(rows.at(2).toMap().value("title").toString(), QStringLiteral("アカウント連携"));
        QCOMPARE(rows.at(9).toMap().value("title").toString(), QStringLiteral("スライムチャンク"));
    }

    void appearance()
    {
        Fixture f(mainOnly);
        auto screen = f.open();
        const QVariantList themes = screen->themes();
        // The test picks the entry at index 1, so it needs at least two themes.
        QVERIFY(themes.size() > 1);
        const QString other = themes.at(1).toMap().value("id").toString();
        screen->selectTheme(other);
        QCOMPARE(f.theme.selectedThemeId(), other);
        int selected = 0;
        // The list is asked for again because the one above is a copy from before the change. An
        // entry adds 1 only if it is flagged selected and carries the chosen id.
        for (const QVariant &t : screen->themes())
            selected += t.toMap().value("selected").toBool() && t.toMap().value("id") == other;
        QCOMPARE(selected, 1);

        // The position of a label is its mode index: 1 is light and 2 is dark, as the calls below
        // use them.
        QCOMPARE(PlayerScreen::modeLabels(), QStringList({"自動", "ライト", "ダーク"}));
        screen->selectMode(2);
        QCOMPARE(f.theme.themeMode(), ThemeProvider::ThemeMode::Dark);
        QCOMPARE(screen->modeIndex(), 2);
        screen->selectMode(1);
        QCOMPARE(f.theme.themeMode(), ThemeProvider::ThemeMode::Light);
        // An index beyond the three labels is ignored, so the mode stays Light.
        screen->selectMode(7);
        QCOMPARE(f.theme.themeMode(), ThemeProvider::ThemeMode::Light);
    }

    void signOut_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancelled") << false;
        QTest::newRow("confirmed") << true;
    }
    void signOut()
    {
        QFETCH(bool, confirm);
        Fixture f(mainOnly);
        (void)runTask(done(f.subscription.refresh()));
        // Without a member status to begin with, the confirmed row could not show that signing out
        // resets it.
        QVERIFY(f.subscription.subscription().isSubscription);
        auto screen = f.open();
        screen->confirmSignOut();
        QCOMPARE(f.dialogs.kind(), int(Dialogs::Confirm));
        QCOMPARE(f.dialogs.title(), QStringLiteral("ログアウト"));
        QCOMPARE(f.dialogs.text(), QStringLiteral("ログアウトしますか？"));
        QCOMPARE(f.dialogs.confirmLabel(), QStringLiteral("ログアウト"));
        // The answer names the request it belongs to, so it is matched to the question just asked.
        f.dialogs.answer(f.dialogs.requestId(), confirm);
        QTRY_COMPARE(f.stack.authProvider->signedIn(), !confirm);
        // Checked without waiting: by the time signedIn() turns false the subscription must
        // already be reset.
        QCOMPARE(f.subscription.subscription().isSubscription, !confirm);
    }

    // The question outlives the page that asked it. A late yes must neither sign out nor reach
    // into the destroyed page.
    void closedPageDoesNotSignOut()
    {
        Fixture f(mainOnly);
        auto screen = f.open();
        screen->confirmSignOut();
        screen.reset();
        f.dialogs.answer(f.dialogs.requestId(), true);
        // Gives a sign-out started by mistake time to show before the check.
        QTest::qWait(10);
        QVERIFY(f.stack.authProvider->signedIn());
    }

    void pullRefreshesTheAccount()
    {
        Fixture f(mainOnly);
        auto screen = f.open();
        f.stack.me = bothLinked;
        screen->selectAccountType(1);
        // The backend's new answer has no effect until the account is read again.
        QCOMPARE(screen->mcName(), QStringLiteral("未連携"));
        screen->refresh();
        QVERIFY(screen->refreshing());
        // No balance is released in this test, so the refresh has to end without waiting for one.
        QTRY_VERIFY(!screen->refreshing());
        QCOMPARE(screen->mcName(), QStringLiteral("Alex"));
        QCOMPARE(f.stack.bar(), QString());

        // A failed reload says why and keeps what was shown.
        f.stack.me = "not json";
        screen->refresh();
        QTRY_VERIFY(!screen->refreshing());
        QVERIFY(!f.stack.bar().isEmpty());
        QCOMPARE(screen->mcName(), QStringLiteral("Alex"));
    }
};

// Both QObject classes are declared in a source file, so the moc output has to be included at its
// end or their meta-objects would be missing at link time.
QTEST_MAIN(TestPlayerScreen)
#include "tst_player_screen.moc"
