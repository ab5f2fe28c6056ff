/*
 * Checks the host program in parts and as a whole. The first tests call the plug-in registry and
 * the URL filter directly. The broken-library test starts a copied executable as a child process
 * and judges it by its exit code and output. The last two tests run the host inside this process
 * through runHost, whose callback gets the live view, records what it sees and has the window
 * closed. Those two share the process's loaded libraries, read from its memory map, and Qt Test
 * runs slots in declaration order, so moving a test can change what a later one finds mapped.
 */
#include "HostApp.h"
#include "QuickItems.h"
#include "TestSupport.h"
#include "platform/HostInterface.h"
#include "platform/PlatformRegistry.h"
#include "plugins/HostPlugins.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
const QString outputDir = QStringLiteral(VELLIX_OUTPUT_DIR);

// Runs a copy of the real host from `dir` (where its data folder is whatever the test made).
struct HostRun
{
    // Stays -1 for a run that crashed or was killed, so it cannot be mistaken for the exit code 1
    // that the broken-library test expects.
    int exitCode = -1;
    QByteArray stdErr;
    QByteArray stdOut;
};
HostRun runHostCopyIn(const QString &dir)
{
    const QString exe = dir + QStringLiteral("/vellix");
    // QFile::copy refuses to overwrite, so a copy left in the folder would otherwise be run in
    // place of the current build.
    QFile::remove(exe);
    QFile::copy(outputDir + QStringLiteral("/vellix"), exe);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(exe, {});
    // A host that is still running after 60 seconds is killed. The second wait collects the ended
    // process, so that exitStatus reports a crash and the result becomes -1.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    // exitCode means something only after a normal exit. The values follow the field order of
    // HostRun, where error output comes before standard output; both are byte arrays, so a swap
    // would still compile.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardError(),
            p.readAllStandardOutput()};
}

// The names of the web engine's libraries mapped into this process, into `names`; false when
// the process's map cannot be read.
bool mappedWebEngineLibraries(QStringList *names)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    names->clear();
    // One file is usually mapped in several segments and so appears on several lines, which is why
    // a name is added only when the list lacks it.
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // A line without a slash gives lastIndexOf -1, so mid(0) keeps the whole line; it begins
        // with an address and fails the prefix test. A path ending in /libQt6WebEngineCore.so.6
        // leaves just that file name.
        const QByteArray file = line.mid(line.lastIndexOf('/') + 1);
        if (file.startsWith("libQt6WebEngine") && !names->contains(QString::fromUtf8(file)))
            names->append(QString::fromUtf8(file));
    }
    return true;
}

// The file names of the mapped libraries whose path contains `part`, into `names`; false when
// the process's map cannot be read.
bool mappedLibraries(const QByteArray &part, QStringList *names)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    names->clear();
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QString file = QString::fromUtf8(line.mid(line.lastIndexOf('/') + 1));
        // The part is looked for in the whole line, not in the file name, so a folder such as
        // "/imageformats/" can select libraries while the list still receives bare file names.
        if (line.contains(part) && !names->contains(file))
            names->append(file);
    }
    return true;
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
        // The name is known, unused and next in order, so the null object is the sole reason for
        // refusal. The same name is accepted on the next line, which shows that a refused add does
        // not use it up.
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
        // Starting at -1 lets rank 0 pass. A name missing from the fixed order has rank -1 and
        // fails, and the strict comparison also rejects a repeated name.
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
        // The scheme is accepted but the host is empty, so this row fails if the filter looks at
        // the scheme alone.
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
        // Refused addresses also go through openUrl, which must return false and log a line.
        // Allowed ones stop at the check above, so the test opens no browser.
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
                // The file object ends with this block, which flushes and closes the library
                // before the host starts.
                QFile f(target);
                QVERIFY(f.open(QIODevice::WriteOnly));
                // The literal is split because a hex escape takes in all hex digits that follow:
                // written together, the E would become part of \x7f. The bytes begin with the ELF
                // magic, but no valid header follows.
                f.write("\x7f"
                        "ELF this is not a shared object");
            } else if (library == QLatin1String("empty")) {
                QFile f(target);
                // Opening for writing creates the file with length zero, so nothing needs to be
                // written.
                QVERIFY(f.open(QIODevice::WriteOnly));
            } else {
                // A real shared library that is not ours: any Qt library will do.
                QVERIFY(QFile::copy(QStringLiteral(QT_LIBRARY_PATH "/libQt6Test.so.6"), target));
            }
        }
        const HostRun run = runHostCopyIn(dir.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.stdErr.contains("Failed to create view controller.\n"), run.stdErr.constData());
        // The first-frame message must be absent: the host has to give up before it shows
        // anything.
        QVERIFY(!run.stdErr.contains("最初のフレーム"));
    }

    // The first frame is the start page alone: no Qt Quick Controls and no image plug-in (the
    // first in-process start here, since libraries stay once loaded).
    void startsShowsFirstFrameAndExitsZeroOnClose()
    {
        QTemporaryDir prefs;
        TestSupport::isolatePreferences(prefs);
        TestSupport::LogCapture log;
        // The callback just records into these variables and the checks follow runHost. A failing
        // QVERIFY inside the lambda would return from the lambda alone and could skip the close.
        QString title;
        QRect geometry;
        QSize minimum;
        bool visible = false;
        QStringList controls, imagePlugins;
        bool readable = false;
        const int code = runHost({QStringLiteral("--ignored")}, outputDir + QStringLiteral("/data"),
                                 [&](QQuickView &view) {
                                     title = view.title();
                                     geometry = view.geometry();
                                     minimum = view.minimumSize();
                                     visible = view.isVisible();
                                     // Without this flag an unreadable map would leave both lists
                                     // empty and look the same as no library being loaded.
                                     readable = mappedLibraries("libQt6QuickTemplates2", &controls)
                                                && mappedLibraries("/imageformats/", &imagePlugins);
                                     // The zero timer closes the window from the event loop, after
                                     // the callback has returned, not in the middle of it.
                                     QTimer::singleShot(0, &view, [&view] { view.close(); });
                                 });
        QCOMPARE(code, 0);
        QCOMPARE(title, QStringLiteral("Zeloraサーバー"));
        QCOMPARE(geometry, QRect(10, 10, 1280, 720));
        QCOMPARE(minimum, QSize(vellixMinimumWindowWidth, vellixMinimumWindowHeight));
        QVERIFY(visible);
        QVERIFY(readable);
        QVERIFY2(controls.isEmpty(), qPrintable(controls.join(' ')));
        QVERIFY2(imagePlugins.isEmpty(), qPrintable(imagePlugins.join(' ')));
        // With the memory at that moment (the start-up benchmark reads it).
        const QStringList frame = log.lines().filter(QStringLiteral("[vellix] 最初のフレーム"));
        // Has to come before the pattern check, since first() on an empty list is invalid.
        QCOMPARE(frame.size(), 1);
        QVERIFY2(
            QRegularExpression(QStringLiteral("^\\[vellix\\] 最初のフレーム: \\d+ ms、最大メモリ \\d+ KiB$"))
                .match(frame.first())
                .hasMatch(),
            qPrintable(frame.first()));
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // Start-up does not pay for the web engine: none of its libraries is in the process until a
    // web page is opened, and then it works without the host having linked it. Last here, since
    // the libraries stay once loaded.
    void webEngineLoadsWithTheFirstWebPageOnly()
    {
        QTemporaryDir prefs;
        TestSupport::isolatePreferences(prefs);
        TestSupport::LogCapture log;
        QStringList beforeStart, atFirstFrame, withWebPage;
        bool readable = mappedWebEngineLibraries(&beforeStart);
        bool webViewMade = false;
        const int code = runHost({}, outputDir + QStringLiteral("/data"), [&](QQuickView &view) {
            // The call stands on the left of && so that the list is filled even when an earlier
            // read failed, while that failure still sticks in the flag.
            readable = mappedWebEngineLibraries(&atFirstFrame) && readable;
            QTimer::singleShot(0, &view, [&] {
                // Opened the way the home section opens its links.
                QQmlComponent opener(view.engine());
                // Component.onCompleted runs during create(), so creating the object opens the
                // page. The address need not answer, as the test waits for the view item and not
                // for loaded content.
                opener.setData("import QtQml\nimport Zelora\nQtObject { Component.onCompleted: "
                               "Navigator.open(\"WebViewScreen\", { title: \"web\", url: "
                               "\"http://127.0.0.1:1/\" }) }",
                               QUrl());
                std::unique_ptr<QObject> opened(opener.create());
                // Processes events until the item appears, and yields false after 30 seconds. The
                // result is stored, not verified here, so that view.close() below is reached on a
                // timeout too and runHost can return.
                webViewMade = QTest::qWaitFor(
                    [&] {
                        return QuickItems::findNamed(view.rootObject(), QStringLiteral("webView")) != nullptr;
                    },
                    30000);
                readable = mappedWebEngineLibraries(&withWebPage) && readable;
                view.close();
            });
        });
        QCOMPARE(code, 0);
        QVERIFY(readable);
        // This test program links no web engine either.
        QVERIFY2(beforeStart.isEmpty(), qPrintable(beforeStart.join(' ')));
        QVERIFY2(atFirstFrame.isEmpty(), qPrintable(atFirstFrame.join(' ')));
        QVERIFY(webViewMade);
        QVERIFY2(!withWebPage.filter(QStringLiteral("libQt6WebEngineCore.so")).isEmpty(),
                 qPrintable(withWebPage.join(' ')));
        // Qt WebEngine logs this text when it is first initialized after the application object
        // without the shared OpenGL context attribute, so this line checks the preparation made in
        // main.
        QVERIFY(!log.contains(QStringLiteral("initialized from a plugin")));
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }
};

// Written out in place of QTEST_MAIN, which would construct the application object first and leave
// no room for the preparation. Both in-process host runs use this one application object, and the
// return value is nonzero when a test fails.
int main(int argc, char **argv)
{
    // As the program's main does, before the application object exists.
    prepareForWebViews();
    QGuiApplication app(argc, argv);
    TestHost test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_host.moc"
