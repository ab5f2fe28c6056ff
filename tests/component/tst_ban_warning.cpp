// The ban notice page: its texts, and its one button opening the Discord invitation.

#include "TestSupport.h"
#include "constants.h"
#include "platform/Platform.h"
#include "platform/PlatformInterfaces.h"
#include "providers/ThemeProvider.h"
#include "theme/ActiveTheme.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

namespace {
class RecordingLauncher
    : public QObject
    , public UrlLauncher
{
    Q_OBJECT
    Q_INTERFACES(UrlLauncher)
public:
    QList<QUrl> opened;
    bool openUrl(const QUrl &url, bool) override
    {
        opened << url;
        return true;
    }
};

QStringList texts(QQuickItem *item)
{
    QStringList out;
    if (item->metaObject()->indexOfProperty("text") >= 0 && item->inherits("QQuickText"))
        out << item->property("text").toString();
    for (QQuickItem *child : item->childItems())
        out << texts(child);
    return out;
}
} // namespace

class TestBanWarning : public QObject
{
    Q_OBJECT

private slots:
    void pageShowsTheNoticeAndOpensDiscord()
    {
        QTemporaryDir prefs;
        TestSupport::isolatePreferences(prefs);
        TestSupport::LogCapture log;
        RecordingLauncher launcher;
        PlatformRegistry registry;
        registry.add(QStringLiteral("url_launcher"), &launcher);
        Platform::setRegistry(&registry);
        ThemeProvider theme;
        ActiveTheme active(&theme);
        ThemeProvider::setInstance(&theme);
        ActiveTheme::setInstance(&active);

        {
            QQuickView view;
            view.engine()->addImportPath(QStringLiteral("qrc:/"));
            view.setResizeMode(QQuickView::SizeRootObjectToView);
            view.resize(1280, 720);
            view.setSource(QUrl(QStringLiteral("qrc:/Zelora/qml/screens/warning/BanWarningApp.qml")));
            QCOMPARE(view.status(), QQuickView::Ready);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));

            QCOMPARE(view.rootObject()->property("color").value<QColor>(), QColor(0x21, 0x21, 0x21));
            const QStringList shown = texts(view.rootObject());
            QVERIFY(shown.contains(QStringLiteral("アカウント利用停止中")));
            QVERIFY(shown.contains(QStringLiteral(
                "このアカウントは利用停止されています。\n"
                "心当たりがない場合や異議申し立ては、公式Discordサーバーまでご連絡ください。")));
            QVERIFY(shown.contains(QStringLiteral("Discordへ問い合わせ")));

            // Press the one button there is.
            QQuickItem *button = nullptr;
            std::function<void(QQuickItem *)> find = [&](QQuickItem *i) {
                if (i->inherits("QQuickAbstractButton"))
                    button = i;
                for (QQuickItem *c : i->childItems())
                    find(c);
            };
            find(view.rootObject());
            QVERIFY(button);
            const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
            QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
            QTRY_COMPARE(launcher.opened.size(), 1);
            QCOMPARE(launcher.opened.first(), QUrl(QString::fromUtf8(constants::discordInviteUrl)));
        }
        Platform::setRegistry(nullptr);
        ThemeProvider::setInstance(nullptr);
        ActiveTheme::setInstance(nullptr);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }
};

QTEST_MAIN(TestBanWarning)
#include "tst_ban_warning.moc"
