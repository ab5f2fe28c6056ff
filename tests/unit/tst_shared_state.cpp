/*
 * Checks that the rules and account-type state survive through stored preferences, and that the
 * web billing address is built correctly. Preferences are redirected to a fresh temporary
 * directory before each test and dropped afterwards, so no stored value reaches the next one.
 * Persistence is shown by writing through one object and loading another, or by reading and
 * writing CacheService directly. The billing checks are a plain table of inputs and expected
 * addresses.
 */
#include "TestSupport.h"
#include "providers/AppDataProvider.h"
#include "providers/RulesProvider.h"
#include "services/CacheService.h"
#include "services/PurchasesService.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestSharedState : public QObject
{
    Q_OBJECT

private:
    // Owned by the test class: created in init(), deleted in cleanup(), and null in between.
    QTemporaryDir *_dir = nullptr;

private slots:
    // Qt Test calls init() and cleanup() around each data row too, so a "sub" stored by one row
    // can't reach the next.
    void init()
    {
        _dir = new QTemporaryDir;
        TestSupport::isolatePreferences(*_dir);
    }
    void cleanup()
    {
        // Destroying a QTemporaryDir also removes the directory from disk, with the preferences in
        // it.
        delete _dir;
        _dir = nullptr;
    }

    void rulesStartUnloadedAndFalse()
    {
        RulesProvider rules;
        QVERIFY(!rules.loaded() && !rules.rulesAgreed() && !rules.onboardingDone());
        QSignalSpy changed(&rules, &RulesProvider::changed);
        // Loading announces a change even with nothing stored, so listeners learn that the false
        // values are now the loaded ones.
        rules.load();
        QCOMPARE(changed.count(), 1);
        QVERIFY(rules.loaded());
        QVERIFY(!rules.rulesAgreed() && !rules.onboardingDone());
    }

    void rulesAreKept()
    {
        RulesProvider rules;
        QSignalSpy changed(&rules, &RulesProvider::changed);
        rules.completeOnboarding();
        rules.agreeRules();
        QCOMPARE(changed.count(), 2);
        // A second provider stands in for a restart. It can only know the two flags from storage.
        RulesProvider restarted;
        restarted.load();
        QVERIFY(restarted.onboardingDone());
        QVERIFY(restarted.rulesAgreed());
    }

    // A recognised stored value notifies once, even "main", which equals the default. Unknown
    // values and different case are ignored silently.
    void accountTypeSelection_data()
    {
        QTest::addColumn<QString>("stored"); // "<none>" = nothing stored
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<int>("notifications");
        QTest::newRow("nothing stored") << "<none>"
                                        << "main" << 0;
        QTest::newRow("sub") << "sub"
                             << "sub" << 1;
        QTest::newRow("main") << "main"
                              << "main" << 1;
        QTest::newRow("third is ignored") << "third"
                                          << "main" << 0;
        QTest::newRow("case matters") << "Sub"
                                      << "main" << 0;
    }
    void accountTypeSelection()
    {
        QFETCH(QString, stored);
        QFETCH(QString, loaded);
        QFETCH(int, notifications);
        // The marker leaves the key absent, which isn't the same as storing an empty string.
        if (stored != QLatin1String("<none>"))
            CacheService::setString(QLatin1String(CacheKeys::selectedAccountType), stored);
        AppDataProvider data;
        QSignalSpy changed(&data, &AppDataProvider::changed);
        data.loadPersisted();
        QCOMPARE(data.selectedAccountType(), loaded);
        QCOMPARE(changed.count(), notifications);
    }

    void selectAccountTypeIgnoresOtherValues()
    {
        AppDataProvider data;
        QSignalSpy changed(&data, &AppDataProvider::changed);
        data.selectAccountType(QStringLiteral("third"));
        data.selectAccountType(QString());
        QCOMPARE(changed.count(), 0);
        // Rejected values aren't written either, so the key still doesn't exist after both calls.
        QVERIFY(!CacheService::getString(QLatin1String(CacheKeys::selectedAccountType)));
        data.selectAccountType(QStringLiteral("sub"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(data.selectedAccountType(), QStringLiteral("sub"));
        QCOMPARE(CacheService::getString(QLatin1String(CacheKeys::selectedAccountType)).value(),
                 QStringLiteral("sub"));
    }

    // The uid is encoded as a single path segment and joined with one slash: "a b/c" becomes
    // "/a%20b%2Fc", so its own slash can't split the path. An empty uid leaves the link as it is.
    void webBillingAddress_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("address");
        const QString page = QStringLiteral("https://pay.example.com/p/offer");
        QTest::newRow("no uid") << page << "" << page;
        QTest::newRow("uid appended") << page << "abc123" << page + "/abc123";
        QTest::newRow("space and slash encoded") << page << "a b/c" << page + "/a%20b%2Fc";
        QTest::newRow("trailing slashes removed") << page + "///"
                                                  << "a b/c" << page + "/a%20b%2Fc";
        // A link that already ends in the uid isn't given it a second time.
        QTest::newRow("uid already last") << page + "/abc123"
                                          << "abc123" << page + "/abc123";
        QTest::newRow("unreserved kept") << page << "A-z_0.!~*'()" << page + "/A-z_0.!~*'()";
        QTest::newRow("reserved encoded") << page << "a?b#c&d=e+f" << page + "/a%3Fb%23c%26d%3De%2Bf";
        QTest::newRow("utf-8 bytes") << page << "ユ" << page + "/%E3%83%A6";
        // The percent sign is encoded as well, so "50%" becomes "50%25" and can't be taken for the
        // start of an escape.
        QTest::newRow("percent itself") << page << "50%" << page + "/50%25";
    }
    void webBillingAddress()
    {
        QFETCH(QString, link);
        QFETCH(QString, uid);
        QFETCH(QString, address);
        // Compared fully encoded, because the default text form of QUrl decodes some escapes, such
        // as %20, and would hide differences.
        QCOMPARE(PurchasesService::webBillingUrl(link, uid).toString(QUrl::FullyEncoded), address);
    }
};

QTEST_GUILESS_MAIN(TestSharedState)
#include "tst_shared_state.moc"
