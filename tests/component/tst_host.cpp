#include "HostApp.h"
#include "TestSupport.h"
#include "platform/PlatformRegistry.h"
#include "plugins/HostPlugins.h"

#include <QFile>
#include <QProcess>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
const QString outputDir = QStringLiteral(VELLIX_OUTPUT_DIR);

// Runs a copy of the real host from `dir` (where its data folder is whatever the test made).
struct HostRun
{
    int exitCode = -1;
    QByteArray stdErr;
    QByteArray stdOut;
};
HostRun runHostCopyIn(const QString &dir)
{
    const QString exe = dir + QStringLiteral("/vellix");
    QFile::remove(exe);
    QFile::copy(outputDir + QStringLiteral("/vellix"), exe);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(exe, {});
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardError(),
            p.readAllStandardOutput()};
}
} // namespace

class TestHost : public QObject
{
    Q_OBJECT

private slots:
    void registryKeepsTheFixedOrder()
    {
        PlatformRegistry registry;
        QObject a, b, c;
        QVERIFY(registry.add(QStringLiteral("file_selector"), &a));
        QVERIFY(!registry.add(QStringLiteral("file_selector"), &b)); // twice
        QVERIFY(registry.add(QStringLiteral("device_info"), &b));
        QVERIFY(!registry.add(QStringLiteral("webview"), &c));   // would come before device_info
        QVERIFY(!registry.add(QStringLiteral("clipboard"), &c)); // unknown
        QVERIFY(!registry.add(QStringLiteral("url_launcher"), nullptr));
        QVERIFY(registry.add(QStringLiteral("url_launcher"), &c));
        QCOMPARE(registry.names(), (QStringList{"file_selector", "device_info", "url_launcher"}));
        QCOMPARE(registry.find(QStringLiteral("device_info")), &b);
        QCOMPARE(registry.find(QStringLiteral("webview")), nullptr);
    }

    void hostRegistersItsPluginsInOrder()
    {
        PlatformRegistry registry;
        QObject owner;
        registerHostPlugins(registry, &owner);
        const QStringList names = registry.names();
        QVERIFY(names.contains(QStringLiteral("url_launcher")));
        QVERIFY(names.contains(QStringLiteral("device_info")));
        int last = -1;
        for (const auto &n : names) {
            const int rank = PlatformRegistry::order().indexOf(n);
            QVERIFY(rank > last);
            last = rank;
        }
        QVERIFY(registry.find<UrlLauncher>(QStringLiteral("url_launcher")) != nullptr);
        QVERIFY(registry.find<DeviceIdentifier>(QStringLiteral("device_info")) != nullptr);
    }

    void urlLauncherOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowMailto");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://example.com/a?b=c" << false << true;
        QTest::newRow("http") << "http://127.0.0.1:8790/site" << false << true;
        QTest::newRow("upper-case scheme") << "HTTPS://example.com" << false << true;
        QTest::newRow("no host") << "https:///path" << false << false;
        QTest::newRow("file") << "file:///etc/passwd" << false << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false << false;
        QTest::newRow("custom scheme") << "ms-settings:display" << false << false;
        QTest::newRow("relative") << "/docs/page" << false << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("mailto refused") << "mailto:admin@example.com" << false << false;
        QTest::newRow("mailto when asked") << "mailto:admin@example.com" << true << true;
        QTest::newRow("empty mailto") << "mailto:" << true << false;
    }
    void urlLauncherOpensOnlyWebAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowMailto);
        QFETCH(bool, allowed);
        QCOMPARE(UrlLauncherPlugin::isAllowed(QUrl(url), allowMailto), allowed);
        if (!allowed) {
            TestSupport::LogCapture log;
            UrlLauncherPlugin launcher;
            QVERIFY(!launcher.openUrl(QUrl(url), allowMailto));
            QVERIFY(log.contains(QStringLiteral("[UrlLauncher] ")));
        }
    }

    void brokenLibraryIsExitCodeOne_data()
    {
        QTest::addColumn<QString>("library"); // "" = no data folder at all
        QTest::newRow("missing") << QString();
        QTest::newRow("not a library") << QStringLiteral("garbage");
        QTest::newRow("empty file") << QStringLiteral("empty");
        QTest::newRow("library without entry point") << QStringLiteral("other");
    }
    void brokenLibraryIsExitCodeOne()
    {
        QFETCH(QString, library);
        QTemporaryDir dir;
        if (!library.isEmpty()) {
            QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("data")));
            const QString target = dir.filePath(QStringLiteral("data/app.so"));
            if (library == QLatin1String("garbage")) {
                QFile f(target);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("\x7f"
                        "ELF this is not a shared object");
            } else if (library == QLatin1String("empty")) {
                QFile f(target);
                QVERIFY(f.open(QIODevice::WriteOnly));
            } else {
                // A real shared library that is not ours: any Qt library will do.
                QVERIFY(QFile::copy(QStringLiteral(QT_LIBRARY_PATH "/libQt6Test.so.6"), target));
            }
        }
        const HostRun run = runHostCopyIn(dir.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.stdErr.contains("Failed to create view controller.\n"), run.stdErr.constData());
        QVERIFY(!run.stdErr.contains("最初のフレーム"));
    }

    void startsShowsFirstFrameAndExitsZeroOnClose()
    {
        QTemporaryDir prefs;
        TestSupport::isolatePreferences(prefs);
        TestSupport::LogCapture log;
        QString title;
        QRect geometry;
        bool visible = false;
        const int code = runHost({QStringLiteral("--ignored")}, outputDir + QStringLiteral("/data"),
                                 [&](QQuickView &view) {
                                     title = view.title();
                                     geometry = view.geometry();
                                     visible = view.isVisible();
                                     QTimer::singleShot(0, &view, [&view] { view.close(); });
                                 });
        QCOMPARE(code, 0);
        QCOMPARE(title, QStringLiteral("Zeloraサーバー"));
        QCOMPARE(geometry, QRect(10, 10, 1280, 720));
        QVERIFY(visible);
        QVERIFY(log.contains(QStringLiteral("[vellix] 最初のフレーム")));
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }
};

QTEST_MAIN(TestHost)
#include "tst_host.moc"
