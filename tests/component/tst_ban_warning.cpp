// The ban notice page: its texts, and its one button opening the Discord invitation.

#include "InstalledTheme.h"
#include "QuickItems.h"
#include "QuickViews.h"
#include "RecordingUrlLauncher.h"
#include "TestSupport.h"
#include "constants.h"
#include "platform/Platform.h"
#include "platform/PlatformInterfaces.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

// Opens the ban page in a real window, reads what it shows, presses its button and checks which
// URL was handed to the launcher. A recording launcher takes the place of the platform's own and
// is found through the registry, so the registry is set before the page opens. The view lives in
// an inner block: it is gone before the registry is reset and before the captured log is searched
// for QML warnings.
class TestBanWarning : public QObject
{
    Q_OBJECT

private slots:
    void pageShowsTheNoticeAndOpensDiscord()
    {
        QTemporaryDir prefs;
        TestSupport::isolatePreferences(prefs);
        TestSupport::LogCapture log;
        RecordingUrlLauncher launcher;
        PlatformRegistry registry;
        registry.add(QStringLiteral("url_launcher"), &launcher);
        Platform::setRegistry(&registry);
        InstalledTheme theme;

        {
            QQuickView view;
            QuickViews::open(view, QUrl(QStringLiteral("qrc:/Zelora/qml/screens/warning/BanWarningApp.qml")),
                             QSize(1280, 720));
            QCOMPARE(view.status(), QQuickView::Ready);
            QVERIFY(QTest::qWaitForWindowExposed(&view));

            QCOMPARE(view.rootObject()->property("color").value<QColor>(), QColor(0x21, 0x21, 0x21));
            const QStringList shown = QuickItems::allTexts(view.rootObject());
            QVERIFY(shown.contains(QStringLiteral("アカウント利用停止中")));
            QVERIFY(shown.contains(QStringLiteral(
                "このアカウントは利用停止されています。\n"
                "心当たりがない場合や異議申し立ては、公式Discordサーバーまでご連絡ください。")));
            QVERIFY(shown.contains(QStringLiteral("Discordへ問い合わせ")));

            // Press the one button there is.
            QQuickItem *button = nullptr;
            // The last match wins, so this relies on the page having a single button. The class
            // name also matches every type derived from the abstract button.
            QuickItems::forEach(view.rootObject(), [&](QQuickItem *i) {
                if (i->inherits("QQuickAbstractButton"))
                    button = i;
            });
            QVERIFY(button);
            QuickItems::click(&view, button);
            // Retried, as the click may reach the launcher only after further turns of the event
            // loop.
            QTRY_COMPARE(launcher.opened.size(), 1);
            QCOMPARE(launcher.opened.first(), QUrl(QString::fromUtf8(constants::discordInviteUrl)));
        }
        Platform::setRegistry(nullptr);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }
};

QTEST_MAIN(TestBanWarning)
#include "tst_ban_warning.moc"
