/*
 * Tests the theme list, the provider that stores a chosen theme and mode, and the active theme
 * that turns both into the colours on show. Qt Test calls init before each test function or data
 * row and cleanup after it, so each case starts by passing a new temporary directory to
 * isolatePreferences. Provider tests write through CacheService or the provider's setters, then
 * read back through CacheService or a second provider. The last two tests need a running event
 * loop, because colours reach their new values over time.
 */
#include "TestSupport.h"
#include "providers/ThemeProvider.h"
#include "services/CacheService.h"
#include "theme/ActiveTheme.h"
#include "theme/AppThemes.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestTheme : public QObject
{
    Q_OBJECT

private:
    // Owned by the fixture from init to cleanup. Deleting it also removes the directory from disk.
    QTemporaryDir *_dir = nullptr;

    // Writes straight to the store, so a case can prepare text such as "Dark" without going
    // through a ThemeProvider setter.
    static void store(const char *key, const QString &value)
    {
        CacheService::setString(QLatin1String(key), value);
    }

private slots:
    void init()
    {
        _dir = new QTemporaryDir;
        TestSupport::isolatePreferences(*_dir);
    }
    void cleanup()
    {
        delete _dir;
        _dir = nullptr;
    }

    void themesInOfferedOrder()
    {
        QStringList ids;
        for (const auto &t : AppThemes::all())
            ids << t.id;
        QCOMPARE(ids, (QStringList{"blue", "light_blue", "green", "mint", "brown", "orange", "lavender",
                                   "coral"}));
        QCOMPARE(AppThemes::byId(QStringLiteral("coral")).label, QStringLiteral("コーラル"));
        QCOMPARE(AppThemes::byId(QStringLiteral("coral")).seedColor, 0xFFFF6F61u);
        QCOMPARE(AppThemes::byId(QStringLiteral("mint")).seedColor, 0xFF4DB6ACu);
        // A lookup that finds no match still yields a usable theme, brown, so callers get no empty
        // result to handle.
        for (const QString &unknown : {QStringLiteral("purple"), QString(), QStringLiteral("Brown")})
            QCOMPARE(AppThemes::byId(unknown).id, QStringLiteral("brown"));
    }

    void builtThemeCarriesTheComponentStyle()
    {
        const ThemeData light =
            AppThemes::build(AppThemes::byId(QStringLiteral("blue")), AppThemes::Brightness::Light);
        const ThemeData dark =
            AppThemes::build(AppThemes::byId(QStringLiteral("blue")), AppThemes::Brightness::Dark);
        QVERIFY(!light.dark());
        QVERIFY(dark.dark());
        QCOMPARE(light.fontFamily, QStringLiteral("ZenMaruGothic"));
        // Compared with the scheme's own roles instead of fixed colours, so a new seed colour does
        // not break these checks.
        QCOMPARE(light.appBarBackground(), light.colors.surface());
        QCOMPARE(light.appBarForeground(), light.colors.onSurface());
        QVERIFY(light.appBarCenterTitle);
        QCOMPARE(light.cardElevation, 1);
        QCOMPARE(light.cardRadius, 16);
        QCOMPARE(light.buttonRadius, 24);
        QCOMPARE(light.buttonPaddingHorizontal, 24);
        QCOMPARE(light.buttonPaddingVertical, 12);
        QCOMPARE(light.fieldRadius, 12);
        QVERIFY(light.snackBarFloating);
        // A dark surface is darker than a light one.
        QVERIFY(dark.colors.surface().lightness() < light.colors.surface().lightness());
    }

    void loadPersisted_data()
    {
        QTest::addColumn<QString>("storedTheme"); // "<none>" = missing
        QTest::addColumn<QString>("storedMode");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<ThemeProvider::ThemeMode>("mode");
        using M = ThemeProvider::ThemeMode;
        QTest::newRow("empty store") << "<none>"
                                     << "<none>"
                                     << "brown" << M::System;
        QTest::newRow("stored theme and dark") << "lavender"
                                               << "dark"
                                               << "lavender" << M::Dark;
        QTest::newRow("light") << "green"
                               << "light"
                               << "green" << M::Light;
        // Theme and mode are judged separately: "purple" falls back to brown, yet the stored
        // "light" still takes effect.
        QTest::newRow("unknown theme ignored") << "purple"
                                               << "light"
                                               << "brown" << M::Light;
        QTest::newRow("mode is case-sensitive") << "mint"
                                                << "Dark"
                                                << "mint" << M::System;
        QTest::newRow("explicit system") << "<none>"
                                         << "system"
                                         << "brown" << M::System;
        QTest::newRow("empty texts") << ""
                                     << ""
                                     << "brown" << M::System;
    }
    void loadPersisted()
    {
        QFETCH(QString, storedTheme);
        QFETCH(QString, storedMode);
        QFETCH(QString, theme);
        QFETCH(ThemeProvider::ThemeMode, mode);
        // The store must be filled before loadPersisted runs, since that call is what reads it.
        if (storedTheme != QLatin1String("<none>"))
            store(CacheKeys::selectedTheme, storedTheme);
        if (storedMode != QLatin1String("<none>"))
            store(CacheKeys::themeMode, storedMode);

        ThemeProvider provider;
        QSignalSpy changed(&provider, &ThemeProvider::changed);
        provider.loadPersisted();
        // One load gives one signal, even when theme and mode both change or the store is empty.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(provider.selectedThemeId(), theme);
        QCOMPARE(provider.currentTheme().id, theme);
        QCOMPARE(provider.themeMode(), mode);
    }

    void selectAndModeAreStoredAndTold()
    {
        ThemeProvider provider;
        QSignalSpy changed(&provider, &ThemeProvider::changed);
        provider.selectTheme(QStringLiteral("orange"));
        provider.setThemeMode(ThemeProvider::ThemeMode::Dark);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(CacheService::getString(QLatin1String(CacheKeys::selectedTheme)).value(),
                 QStringLiteral("orange"));
        QCOMPARE(CacheService::getString(QLatin1String(CacheKeys::themeMode)).value(),
                 QStringLiteral("dark"));
        QCOMPARE(provider.darkTheme().colors,
                 AppThemes::build(AppThemes::byId("orange"), AppThemes::Brightness::Dark).colors);

        // Shares only the stored preferences with the first provider, which is how a restart is
        // imitated.
        ThemeProvider restarted;
        restarted.loadPersisted();
        QCOMPARE(restarted.selectedThemeId(), QStringLiteral("orange"));
        QCOMPARE(restarted.themeMode(), ThemeProvider::ThemeMode::Dark);
    }

    // selectTheme keeps and stores the id as given, and only currentTheme resolves it to brown.
    // loadPersisted does check the id, so after a reload selectedThemeId itself is "brown".
    void unknownSelectionShowsBrownAndIsDroppedOnRestart()
    {
        ThemeProvider provider;
        provider.selectTheme(QStringLiteral("purple"));
        QCOMPARE(provider.selectedThemeId(), QStringLiteral("purple"));
        QCOMPARE(provider.currentTheme().id, QStringLiteral("brown"));
        QCOMPARE(CacheService::getString(QLatin1String(CacheKeys::selectedTheme)).value(),
                 QStringLiteral("purple"));
        ThemeProvider restarted;
        restarted.loadPersisted();
        QCOMPARE(restarted.selectedThemeId(), QStringLiteral("brown"));
    }

    void failedStoreStillAppliesAndTells()
    {
        QTemporaryDir dir;
        // A plain file sits where a directory is needed, so no settings file can be created below
        // "blocked/sub".
        QFile blocker(dir.filePath(QStringLiteral("blocked")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           blocker.fileName() + QStringLiteral("/sub"));

        ThemeProvider provider;
        QSignalSpy changed(&provider, &ThemeProvider::changed);
        // The error reaches the caller, but by then the new theme is in place and changed has
        // fired once.
        QVERIFY_THROWS_EXCEPTION(CacheStoreError, provider.selectTheme(QStringLiteral("green")));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(provider.currentTheme().id, QStringLiteral("green"));
    }

    void activeThemeFollowsModeAndSystem()
    {
        ThemeProvider provider;
        ActiveTheme active(&provider);
        // Set explicitly so the result does not depend on the desktop settings of the machine
        // running the test.
        active.setSystemDark(false);
        QTRY_VERIFY(!active.dark());
        QTRY_COMPARE(active.colors(), provider.lightTheme().colors);

        active.setSystemDark(true); // system mode follows the system
        // The dark flag switches at once and is checked directly, while the colours take time and
        // need a QTRY macro.
        QVERIFY(active.dark());
        QTRY_COMPARE(active.colors(), provider.darkTheme().colors);

        // The system is still dark from the step above, so a light result can only come from the
        // mode.
        provider.setThemeMode(ThemeProvider::ThemeMode::Light); // an explicit mode wins
        QVERIFY(!active.dark());
        QTRY_COMPARE(active.colors(), provider.lightTheme().colors);
    }

    void themeChangesBlend()
    {
        ThemeProvider provider;
        // Fixed before ActiveTheme is created, so the starting colours are the light ones whatever
        // the system uses.
        provider.setThemeMode(ThemeProvider::ThemeMode::Light);
        ActiveTheme active(&provider);
        const ColorScheme from = active.colors();
        QSignalSpy changed(&active, &ActiveTheme::changed);
        provider.selectTheme(QStringLiteral("blue"));
        const ColorScheme to = provider.lightTheme().colors;
        // With equal schemes the checks below would pass without any blend.
        QVERIFY(from != to);
        // The change does not jump: the old colours stay until the blend runs.
        QCOMPARE(active.colors(), from);
        // target() already holds the end colours while colors() still returns the old ones. No
        // events are processed between selectTheme and this line, so the blend has had no chance
        // to advance.
        QCOMPARE(active.target().colors, to);
        // Keeps processing events while it polls, which lets the blend run, and fails if the end
        // colours are not reached within 2000 ms.
        QTRY_COMPARE_WITH_TIMEOUT(active.colors(), to, 2000);
        QVERIFY(changed.count() >= 1);
    }
};

// Supplies main() and the application object that event processing needs. The moc include must
// follow because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
