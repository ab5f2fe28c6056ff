// The donation page's controller: amounts and their labels, the billing page for every amount,
// the legal pages, and when the coin balance is asked for.

#include "RecordingUrlLauncher.h"
#include "TestSupport.h"
#include "constants.h"
#include "platform/Platform.h"
#include "platform/PlatformInterfaces.h"
#include "providers/PurchasesProvider.h"
#include "screens/DonationScreen.h"
#include "services/ApiExceptions.h"
#include "services/Navigator.h"
#include "services/PurchasesService.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTest>
#include <limits>
#include <optional>

namespace {
// Balance answers held until the test releases them; no prepared answer means a failure.
class FakeBalance : public QObject
{
    Q_OBJECT
public:
    // Read once when a fetch starts, so a test sets it before the call that triggers the request.
    // Empty makes that request fail.
    std::optional<qint64> next;
    // Counts requests as they start, not as they finish, so a test can check that one was made
    // while its answer is still held.
    int calls = 0;
    QCoro::Task<qint64> fetch()
    {
        ++calls;
        // Copied before the coroutine suspends: changing or resetting the field while a request
        // waits affects the next request, not this one.
        const std::optional<qint64> answer = next;
        // The signal is not remembered, so a release emitted before the fetch gets here is lost
        // and the request keeps waiting. One emission resumes every fetch waiting at that moment.
        co_await qCoro(this, &FakeBalance::release);
        // The failure comes after the release too, so a failing request can also be observed while
        // it is pending.
        if (!answer)
            throw NetworkException(QStringLiteral("down"));
        co_return *answer;
    }
    void answer()
    {
        emit release();
        // Gives the event loop a turn, so that the resumed coroutine and whatever awaits it can
        // finish before the test looks at the result.
        QTest::qWait(0);
    }
signals:
    void release();
};

// The provider signed in as `uid` with a balance of `balance` already fetched.
struct Fixture
{
    // Declared before the provider, whose callback reads it through the captured pointer. Members
    // are destroyed in reverse order, so the provider goes first.
    FakeBalance balance;
    PurchasesProvider coins{[this] { return balance.fetch(); }};

    // Signing in starts one fetch, so the call count is already 1 when this returns. Tests that
    // sign in first count on from there: the next request makes it 2.
    void signIn(const QString &uid, qint64 amount)
    {
        balance.next = amount;
        coins.onSignedIn(uid);
        balance.answer();
    }
};

// Stands in the banner for a balance that is not known yet, which keeps it distinct from a real
// balance of 0.
const QString emDash = QStringLiteral("\u2014");
} // namespace

class TestDonation : public QObject
{
    Q_OBJECT

private slots:
    void groupedYen_data()
    {
        QTest::addColumn<qint64>("yen");
        QTest::addColumn<QString>("grouped");
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("one digit") << qint64(7) << "7";
        QTest::newRow("three digits") << qint64(500) << "500";
        QTest::newRow("four digits") << qint64(1000) << "1,000";
        QTest::newRow("five digits") << qint64(10000) << "10,000";
        QTest::newRow("six digits") << qint64(999999) << "999,999";
        QTest::newRow("seven digits") << qint64(1234567) << "1,234,567";
        QTest::newRow("negative") << qint64(-1234) << "-1,234";
        // Guards the sign: if the minus were counted as a digit, the four characters would be
        // grouped as "-,500".
        QTest::newRow("negative, three digits") << qint64(-500) << "-500";
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "9,223,372,036,854,775,807";
        // The smallest qint64 has no positive counterpart in the type, so an implementation that
        // simply negates the value would overflow here.
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-9,223,372,036,854,775,808";
    }
    void groupedYen()
    {
        QFETCH(qint64, yen);
        QFETCH(QString, grouped);
        QCOMPARE(DonationScreen::_groupedYen(yen), grouped);
    }

    void tiersInOrderWithTheirLabels()
    {
        struct Row
        {
            const char *identifier;
            qint64 yen;
            const char *yenLabel;
            const char *coinLabel;
            const char *coinLine;
        };
        // The rows are compared by index, so their order is part of the expectation: the cheapest
        // amount comes first.
        const Row rows[] = {
            {"500yen", 500, "¥500", "500コイン", "500コインを付与"},
            {"1000yen", 1000, "¥1,000", "1,000コイン", "1,000コインを付与"},
            {"2000yen", 2000, "¥2,000", "2,000コイン", "2,000コインを付与"},
            {"5000yen", 5000, "¥5,000", "5,000コイン", "5,000コインを付与"},
            {"10000yen", 10000, "¥10,000", "10,000コイン", "10,000コインを付与"},
        };
        const QList<DonationTier> tiers = DonationScreen::tiers();
        // A failed QCOMPARE returns from the test function, so the loop below cannot index past
        // the end of the rows.
        QCOMPARE(tiers.size(), qsizetype(std::size(rows)));
        PurchasesProvider coins([]() -> QCoro::Task<qint64> { co_return 0; });
        DonationScreen screen(&coins, false);
        const QVariantList shown = screen.property("tiers").toList();
        QCOMPARE(shown.size(), tiers.size());
        for (qsizetype i = 0; i < tiers.size(); ++i) {
            const Row &row = rows[i];
            QCOMPARE(tiers[i].identifier, QString::fromUtf8(row.identifier));
            QCOMPARE(tiers[i].yen, row.yen);
            QCOMPARE(tiers[i].yenLabel(), QString::fromUtf8(row.yenLabel));
            QCOMPARE(tiers[i].coinLabel(), QString::fromUtf8(row.coinLabel));
            QCOMPARE(tiers[i].coinLine(), QString::fromUtf8(row.coinLine));
            // The property hands each tier over as a map. Its values must equal those of the C++
            // tier, so the two views of one amount cannot drift apart.
            const QVariantMap card = shown[i].toMap();
            QCOMPARE(card.value(QStringLiteral("identifier")).toString(), tiers[i].identifier);
            QCOMPARE(card.value(QStringLiteral("yenLabel")).toString(), tiers[i].yenLabel());
            QCOMPARE(card.value(QStringLiteral("coinLine")).toString(), tiers[i].coinLine());
        }
        // The yen sign is U+00A5, not the full-width one.
        QVERIFY(tiers[0].yenLabel().startsWith(QChar(0x00A5)));
    }

    void explanationAndNotes()
    {
        // Three line breaks give four parts. The blank line between the paragraphs survives as an
        // empty part because split keeps empty parts by default.
        const QStringList parts = DonationScreen::explanation().split(QLatin1Char('\n'));
        QCOMPARE(parts.size(), 4);
        QCOMPARE(
            parts[0],
            QStringLiteral(
                "ZLRサーバーは、より多くの皆さまに楽しんでいただけるよう、基本無料で開放しております。"));
        QVERIFY(parts[1].startsWith(QStringLiteral(
            "一方で、マイクラサーバーをはじめ、Webサイト、バックアップ、アプリ、Discord Botなど")));
        QVERIFY(parts[1].endsWith(QStringLiteral(
            "そのため、これからもZLRサーバーを維持・改善していくための資金援助を募っております。")));
        QVERIFY(parts[1].contains(QStringLiteral(
            "昨今の物価高騰の影響を受け、これらを運営者のみで負担することが困難な状況となっております。")));
        QCOMPARE(parts[2], QString()); // the empty line
        QCOMPARE(parts[3], QStringLiteral("援助いただいた金額に応じてZLRコインを付与させていただきます。ZLRコ"
                                          "インは、『特典ストア』にてお好きな特典と交換いただけます。"));

        QCOMPARE(
            DonationScreen::notes().split(QLatin1Char('\n')),
            (QStringList{
                QStringLiteral("※ 決済は Google Play / App Store（Windowsはブラウザ）を通じて行われます。"),
                QStringLiteral("※ 付与されたZLRコインの払い戻し・現金への交換はできません。"),
                QStringLiteral(
                    "※ 残高が反映されない場合は、しばらくしてから画面を引き下げて更新してください。")}));
    }

    // Every amount opens the same page: the configured link with the user's id, never an amount.
    void billingPageIsTheSameForEveryAmount_data()
    {
        QTest::addColumn<QString>("uid");
        // The space and the slash both need escaping. An unescaped slash would split the id into
        // two path segments.
        QTest::newRow("signed in") << QStringLiteral("a b/c");
        QTest::newRow("signed out") << QString();
    }
    void billingPageIsTheSameForEveryAmount()
    {
        QFETCH(QString, uid);
        RecordingUrlLauncher launcher;
        PlatformRegistry registry;
        registry.add(QStringLiteral("url_launcher"), &launcher);
        // The registry is global state while the registry and launcher objects live on this
        // function's stack, so it has to be cleared before they go away.
        Platform::setRegistry(&registry);
        Fixture f;
        if (!uid.isEmpty())
            f.signIn(uid, 10);
        DonationScreen screen(&f.coins, false);
        // The call takes no amount. It is repeated once per tier, so five tiers must leave five
        // identical links in the launcher.
        for (qsizetype i = 0; i < DonationScreen::tiers().size(); ++i)
            screen.openBilling();
        // Cleared before the checks, because a failing check returns at once and would leave the
        // global pointing at destroyed objects.
        Platform::setRegistry(nullptr);

        const QUrl expected =
            PurchasesService::webBillingUrl(QString::fromUtf8(constants::webBillingUrl), uid);
        QCOMPARE(launcher.opened, QList<QUrl>(DonationScreen::tiers().size(), expected));
        // The expected link comes from the service itself, so the comparison above only proves
        // that the screen uses it. This pins the encoding independently: "a b/c" must end the link
        // as "a%20b%2Fc".
        if (!uid.isEmpty())
            QVERIFY(expected.toString(QUrl::FullyEncoded).endsWith(QStringLiteral("/a%20b%2Fc")));
        QVERIFY(!expected.hasQuery());
    }

    void legalPagesOpenOutside()
    {
        RecordingUrlLauncher launcher;
        PlatformRegistry registry;
        registry.add(QStringLiteral("url_launcher"), &launcher);
        Platform::setRegistry(&registry);
        Fixture f;
        DonationScreen screen(&f.coins, false);
        screen.openPrivacyPolicy();
        screen.openDonationTerms();
        Platform::setRegistry(nullptr);

        const QUrl privacy(QString::fromUtf8(constants::publisherUrl)
                           + QStringLiteral("/vellix_policy.html"));
        const QUrl terms(QString::fromUtf8(constants::websiteUrl) + QStringLiteral("/donation_terms.html"));
        // The list is compared in order, so it also catches the two buttons being swapped.
        QCOMPARE(launcher.opened, (QList<QUrl>{privacy, terms}));
        QCOMPARE(DonationScreen::privacyPolicyUrl(), privacy);
        QCOMPARE(DonationScreen::donationTermsUrl(), terms);
        QVERIFY(privacy.isValid() && terms.isValid());

        // Without a launcher nothing is said and nothing breaks.
        TestSupport::LogCapture log;
        // The registry was cleared above, so these calls find no launcher.
        screen.openPrivacyPolicy();
        screen.openBilling();
        QVERIFY(log.lines().isEmpty());
    }

    void bannerWithoutBalance()
    {
        Fixture f;
        DonationScreen screen(&f.coins, false);
        QCOMPARE(screen.balanceText(), emDash + QStringLiteral(" コイン"));
        // Opening with nobody signed in asks nobody and keeps the dash.
        screen.open();
        // Lets a request that was merely queued start, so the count of 0 below is not just a
        // matter of checking too early.
        QTest::qWait(0);
        QCOMPARE(f.balance.calls, 0);
        QCOMPARE(screen.balanceText(), emDash + QStringLiteral(" コイン"));
    }

    void balanceOnOpenAndOnPull()
    {
        Fixture f;
        f.signIn(QStringLiteral("uid-1"), 100);
        DonationScreen screen(&f.coins, false);
        QSignalSpy changed(&screen, &DonationScreen::changed);
        QCOMPARE(screen.balanceText(), QStringLiteral("100 コイン"));

        // Opening asks again without the pull spinner.
        f.balance.next = 250;
        screen.open();
        // One call from signing in and one from opening.
        QCOMPARE(f.balance.calls, 2);
        QVERIFY(!screen.refreshing());
        f.balance.answer();
        QCOMPARE(screen.balanceText(), QStringLiteral("250 コイン"));
        QVERIFY(changed.count() > 0);

        // A pull shows the spinner until its answer; a second pull meanwhile asks nothing.
        f.balance.next = 1234567;
        screen.refresh();
        QVERIFY(screen.refreshing());
        // The first pull is still held by the fake, so the count stays at 3 instead of reaching 4.
        screen.refresh();
        QCOMPARE(f.balance.calls, 3);
        f.balance.answer();
        QVERIFY(!screen.refreshing());
        // The banner shows the plain number without separators, unlike the tier labels, where 1000
        // becomes "1,000".
        QCOMPARE(screen.balanceText(), QStringLiteral("1234567 コイン"));

        // A failed pull keeps the last balance and ends the spinner.
        TestSupport::LogCapture log;
        // With no prepared answer the next fetch throws once it is released.
        f.balance.next.reset();
        screen.refresh();
        f.balance.answer();
        QVERIFY(!screen.refreshing());
        QCOMPARE(screen.balanceText(), QStringLiteral("1234567 コイン"));
        QVERIFY(log.contains(QStringLiteral("[PurchasesProvider] コイン残高取得失敗: ")));

        // The screen closed while a pull waits: the answer still reaches the provider.
        auto *gone = new DonationScreen(&f.coins, false);
        f.balance.next = 5;
        gone->refresh();
        // Deleted while its request is suspended, so the code that resumes must not touch the
        // screen. The provider belongs to the fixture and outlives it.
        delete gone;
        f.balance.answer();
        QCOMPARE(f.coins.coinBalance().value(), 5);
    }

    void storeButton()
    {
        Navigator nav(nullptr);
        Navigator::setInstance(&nav);
        QSignalSpy pushed(&nav, &Navigator::pushRequested);
        Fixture f;
        f.signIn(QStringLiteral("uid-1"), 1);

        // Built without the store, the button does nothing.
        DonationScreen asCreatedByTheView;
        // The default constructor leaves the store available, while the other constructor takes
        // the choice as its second argument.
        QVERIFY(asCreatedByTheView.storeAvailable());
        DonationScreen disabled(&f.coins, false);
        disabled.openStore();
        QTest::qWait(0);
        QCOMPARE(pushed.count(), 0);

        // Available: the store opens, and the balance is asked for once the user is back.
        DonationScreen screen(&f.coins, true);
        screen.openStore();
        QCOMPARE(pushed.count(), 1);
        QCOMPARE(pushed.last()[1].toString(), QStringLiteral("StoreScreen"));
        QTest::qWait(0);
        // Still only the call from signing in: pushing the store must not ask for the balance.
        QCOMPARE(f.balance.calls, 1);
        // Set before the pop, since the request that follows reads it as soon as it starts.
        f.balance.next = 42;
        nav.pop();
        // The request may start only after some turns of the event loop, so the count is polled
        // rather than compared at once.
        QTRY_COMPARE(f.balance.calls, 2);
        f.balance.answer();
        QCOMPARE(screen.balanceText(), QStringLiteral("42 コイン"));

        // Closed while the store is open: coming back asks nothing.
        auto *gone = new DonationScreen(&f.coins, true);
        gone->openStore();
        delete gone;
        nav.pop();
        // Something that must not happen cannot be polled for, so the test waits a short while and
        // then checks that the count is still 2.
        QTest::qWait(20);
        QCOMPARE(f.balance.calls, 2);
        Navigator::setInstance(nullptr);
    }
};

// Runs with a core application only, so the screen controller is tested without a window or
// display.
QTEST_GUILESS_MAIN(TestDonation)
#include "tst_donation.moc"
