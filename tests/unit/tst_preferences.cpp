/*
 * Runs the preference store and the device identifier against real settings files in temporary
 * directories. init() points the store at a fresh directory before each test function and data
 * row, and cleanup() removes it, so no case sees another's keys. Most cases write and read through
 * CacheService, while putRaw() goes around it to plant values of other types. The identifier cases
 * share that store: DeviceService keeps its value there and the tests read it back through
 * CacheService.
 */
#include "TestSupport.h"
#include "services/CacheService.h"
#include "services/DeviceService.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestPreferences : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir *_dir = nullptr;

    // Writes a raw value the way another version of the app, or a hand-edited file, might have.
    static void putRaw(const QString &key, const QVariant &value)
    {
        // Has to open the same store CacheService reads. Otherwise the planted value is never
        // seen, and the rows that expect false and "nothing stored" would pass without testing
        // anything.
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zelora"),
                    QStringLiteral("vellix"));
        s.setValue(key, value);
        s.sync();
    }

private slots:
    void init()
    {
        _dir = new QTemporaryDir;
        QVERIFY(_dir->isValid());
        TestSupport::isolatePreferences(*_dir);
    }
    void cleanup()
    {
        // Deleting the object also removes the directory and the settings written into it.
        delete _dir;
        _dir = nullptr;
    }

    void emptyStoreDefaults()
    {
        // A missing flag reads as false, so only a text can tell "never stored" from a stored
        // value.
        QCOMPARE(CacheService::getBool(QLatin1String(CacheKeys::rulesAgreed)), false);
        QCOMPARE(CacheService::getBool(QLatin1String(CacheKeys::isSubscriptionCache)), false);
        QVERIFY(!CacheService::getString(QLatin1String(CacheKeys::selectedTheme)).has_value());
        QVERIFY(!CacheService::getString(QLatin1String(CacheKeys::firebaseUid)).has_value());
    }

    void roundTrip()
    {
        CacheService::setBool(QLatin1String(CacheKeys::onboardingDone), true);
        CacheService::setString(QLatin1String(CacheKeys::selectedAccountType), QStringLiteral("sub"));
        CacheService::setString(QLatin1String(CacheKeys::firebaseUid), QString());
        QCOMPARE(CacheService::getBool(QLatin1String(CacheKeys::onboardingDone)), true);
        QCOMPARE(CacheService::getString(QLatin1String(CacheKeys::selectedAccountType)).value(),
                 QStringLiteral("sub"));
        // An empty text is still a stored text, not "missing".
        QCOMPARE(CacheService::getString(QLatin1String(CacheKeys::firebaseUid)).value(), QString());
        // Overwriting true with false shows that the stored value changes, since false alone could
        // also be the default.
        CacheService::setBool(QLatin1String(CacheKeys::onboardingDone), false);
        QCOMPARE(CacheService::getBool(QLatin1String(CacheKeys::onboardingDone)), false);
    }

    void unexpectedStoredValues_data()
    {
        QTest::addColumn<QVariant>("raw");
        QTest::addColumn<bool>("asBool");
        QTest::addColumn<bool>("hasString");
        QTest::addColumn<QString>("asString");
        QTest::newRow("text true") << QVariant(QStringLiteral("true")) << true << true
                                   << QStringLiteral("true");
        // QVariant's own conversion would make any text but "", "0" and "false" true, so this row
        // pins a stricter reading. The same goes for the numbers below, which would convert to
        // true.
        QTest::newRow("text yes") << QVariant(QStringLiteral("yes")) << false << true
                                  << QStringLiteral("yes");
        QTest::newRow("number 1") << QVariant(1) << false << false << QString();
        QTest::newRow("number 7") << QVariant(7) << false << false << QString();
        QTest::newRow("list") << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")}) << false
                              << false << QString();
        QTest::newRow("bytes") << QVariant(QByteArray("\x01\x02", 2)) << false << false << QString();
    }
    void unexpectedStoredValues()
    {
        QFETCH(QVariant, raw);
        QFETCH(bool, asBool);
        QFETCH(bool, hasString);
        QFETCH(QString, asString);
        // One raw value goes under two keys, so each row checks both the flag reading and the text
        // reading.
        putRaw(QLatin1String(CacheKeys::rulesAgreed), raw);
        putRaw(QLatin1String(CacheKeys::themeMode), raw);
        QCOMPARE(CacheService::getBool(QLatin1String(CacheKeys::rulesAgreed)), asBool);
        // Only a stored text is a text: numbers, lists and bytes read as "nothing stored".
        const auto s = CacheService::getString(QLatin1String(CacheKeys::themeMode));
        QCOMPARE(s.has_value(), hasString);
        if (hasString)
            QCOMPARE(*s, asString);
    }

    void unknownKeysAreRefused()
    {
        QVERIFY(!CacheService::isKnownKey(QStringLiteral("auth_token")));
        // Reads and writes both throw, so a misspelt key cannot pass for a missing value.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CacheService::getBool(QStringLiteral("auth_token")));
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument,
            CacheService::setString(QStringLiteral("refresh_token"), QStringLiteral("x")));
    }

    void identifierIsCreatedOnceAndKept()
    {
        const QString first = DeviceService::getIdentifier();
        QVERIFY2(QRegularExpression(QStringLiteral("^fp-[0-9a-f]{32}$")).match(first).hasMatch(),
                 qPrintable(first));
        QCOMPARE(CacheService::getString(QLatin1String(CacheKeys::deviceFingerprint)).value(), first);
        // The second call has to find the stored value, as a newly made one would differ.
        QCOMPARE(DeviceService::getIdentifier(), first);
    }

    void identifiersDiffer()
    {
        // Two installations (two empty stores) get different identifiers.
        const QString a = DeviceService::getIdentifier();
        QTemporaryDir other;
        // From here the store is a second empty directory, so the identifier kept in the first one
        // cannot be found.
        TestSupport::isolatePreferences(other);
        const QString b = DeviceService::getIdentifier();
        QVERIFY(a != b);
    }

    void storedEmptyIdentifierIsReplaced()
    {
        CacheService::setString(QLatin1String(CacheKeys::deviceFingerprint), QString());
        const QString id = DeviceService::getIdentifier();
        // 35 is the three characters of "fp-" plus 32 hex digits.
        QCOMPARE(id.size(), 35);
        QCOMPARE(CacheService::getString(QLatin1String(CacheKeys::deviceFingerprint)).value(), id);
    }

    void storedIdentifierIsReturnedAsIs()
    {
        // This text does not match the generated pattern, which shows that a stored, non-empty
        // identifier is not checked or rewritten.
        CacheService::setString(QLatin1String(CacheKeys::deviceFingerprint), QStringLiteral("fp-legacy"));
        QCOMPARE(DeviceService::getIdentifier(), QStringLiteral("fp-legacy"));
    }

    void brokenStoreGivesUnknownAndKeepsTrying()
    {
        // A store whose directory cannot be created: a plain file stands where it should be.
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("blocked")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The path runs through a plain file, so no directory can be made there. setPath() affects
        // only QSettings objects created afterwards.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           blocker.fileName() + QStringLiteral("/sub"));

        TestSupport::LogCapture log;
        // The same broken store gives a logged fallback here but an exception from setBool()
        // below.
        QCOMPARE(DeviceService::getIdentifier(), QStringLiteral("unknown"));
        QVERIFY(log.contains(QStringLiteral("[DeviceService] 識別子取得失敗: ")));
        QVERIFY_THROWS_EXCEPTION(CacheStoreError,
                                 CacheService::setBool(QLatin1String(CacheKeys::rulesAgreed), true));

        // The fallback was not stored: once the store works, a real identifier is created.
        TestSupport::isolatePreferences(*_dir);
        QVERIFY(DeviceService::getIdentifier().startsWith(QLatin1String("fp-")));
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
