#include "InstalledTheme.h"
#include "providers/ThemeProvider.h"
#include "screens/JoinServerScreen.h"
#include "services/ApiExceptions.h"
#include "services/Dialogs.h"
#include "services/MessageBars.h"
#include "theme/ActiveTheme.h"
#include "theme/Fonts.h"
#include "utils/AppPaths.h"
#include "widgets/MessageBarPlacement.h"

#include "QuickItems.h"
#include "QuickViews.h"
#include "Screenshots.h"
#include "TaskOutcome.h"
#include "TestSupport.h"

#include <QCoroTask>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <optional>
#include <stdexcept>

namespace {

template<class E> std::exception_ptr thrown(E e)
{
    try {
        throw e;
    } catch (...) {
        return std::current_exception();
    }
}

} // namespace

class TestMessageBars : public QObject
{
    Q_OBJECT

private:
    std::optional<TestSupport::LogCapture> _log; // from init() to cleanup()

    MessageBars *bars() { return MessageBars::instance(); }

private slots:
    void initTestCase()
    {
        AppPaths::setAssetsDir(QStringLiteral(VELLIX_OUTPUT_DIR "/data/assets"));
        Fonts::load();
    }
    void init()
    {
        bars()->clear();
        bars()->setDisplayMs(0);
        bars()->setHovered(false);
        _log.emplace();
    }
    void cleanup() { _log.reset(); }

    void errorBars_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("api") << 0 << QStringLiteral("入力内容に誤りがあります")
                             << QStringLiteral("[error] ApiException: 入力内容に誤りがあります");
        QTest::newRow("banned") << 1 << QStringLiteral("アカウントが利用停止されています")
                                << QStringLiteral(
                                       "[error] BannedException: アカウントが利用停止されています");
        QTest::newRow("not an AppException")
            << 2 << QStringLiteral("エラーが発生しました") << QStringLiteral("[error] boom");
        QTest::newRow("nothing") << 3 << QStringLiteral("エラーが発生しました")
                                 << QStringLiteral("[error] unknown error");
    }

    void errorBars()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        QFETCH(QString, logLine);
        const std::exception_ptr error =
            kind == 0 ? thrown(
                ApiException(QStringLiteral("validation"), QStringLiteral("入力内容に誤りがあります")))
            : kind == 1 ? thrown(BannedException())
            : kind == 2 ? thrown(std::runtime_error("boom"))
                        : std::exception_ptr();
        QObject screen;
        showErrorSnackBar(&screen, error);
        QCOMPARE(bars()->current(), shown);
        QVERIFY(bars()->showing());
        QCOMPARE(_log->lines().count(logLine), 1);
    }

    void goneScreenShowsNothing()
    {
        auto *screen = new QObject;
        QPointer<QObject> context(screen);
        delete screen;
        showErrorSnackBar(context, thrown(AuthException()));
        showInfoSnackBar(context, QStringLiteral("保存しました"));
        QVERIFY(!bars()->showing());
        // The diagnostic line is written all the same.
        QCOMPARE(_log->lines().count(QStringLiteral("[error] AuthException: 再ログインが必要です")), 1);
    }

    void newBarReplacesTheOneOnView()
    {
        QObject screen;
        QSignalSpy changed(bars(), &MessageBars::changed);
        showInfoSnackBar(&screen, QStringLiteral("コードを入力してください"));
        showErrorSnackBar(&screen,
                          thrown(ApiException(QStringLiteral("invalid_otp"),
                                              QStringLiteral("コードが無効か、有効期限が切れています"))));
        // The answer to the latest action shows at once; the older notice is gone for good.
        QCOMPARE(bars()->current(), QStringLiteral("コードが無効か、有効期限が切れています"));
        QVERIFY(bars()->isError());
        QCOMPARE(changed.count(), 2);
        showInfoSnackBar(&screen,
                         QStringLiteral("マイクラアカウントを連携しました！サーバーへ再接続してください"));
        QVERIFY(!bars()->isError());
        bars()->setDisplayMs(60);
        showInfoSnackBar(&screen, QStringLiteral("保存しました"));
        QTRY_VERIFY(!bars()->showing());
        QTest::qWait(150);
        QVERIFY(!bars()->showing()); // nothing older comes back
    }

    void errorsStayLongerThanNotices()
    {
        bars()->setDisplayMs(0);
        QVERIFY(bars()->displayMs(MessageBars::Kind::Error) > bars()->displayMs(MessageBars::Kind::Info));
        QCOMPARE(bars()->displayMs(MessageBars::Kind::Info), MessageBars::infoDisplayMs);
    }

    void barGoesWithItsScreen()
    {
        auto *joinGuide = new QObject;
        QObject home;
        showInfoSnackBar(joinGuide, QStringLiteral("コードを入力してください"));
        delete joinGuide; // the screen closes: its notice is stale
        QVERIFY(!bars()->showing());

        // Another screen's bar is not touched by one closing.
        auto *closing = new QObject;
        showInfoSnackBar(closing, QStringLiteral("一"));
        showInfoSnackBar(&home, QStringLiteral("二"));
        delete closing;
        QCOMPARE(bars()->current(), QStringLiteral("二"));

        // A screen that closes because of what its bar says hands the bar on.
        auto *linked = new QObject;
        showInfoSnackBar(linked, QStringLiteral("連携しました"));
        bars()->keepAfterScreen(linked);
        delete linked;
        QCOMPARE(bars()->current(), QStringLiteral("連携しました"));
        // ... and a later bar from a screen still goes with that screen.
        auto *later = new QObject;
        showInfoSnackBar(later, QStringLiteral("三"));
        bars()->keepAfterScreen(&home); // not the owner of the bar on view: no effect
        delete later;
        QVERIFY(!bars()->showing());
    }

    void hoveringKeepsTheBar()
    {
        bars()->setDisplayMs(50);
        QObject screen;
        showInfoSnackBar(&screen, QStringLiteral("コピーしました"));
        bars()->setHovered(true);
        QTest::qWait(200);
        QCOMPARE(bars()->current(), QStringLiteral("コピーしました"));
        // A new bar while the pointer rests there stays too.
        showErrorSnackBar(&screen, thrown(AuthException()));
        QTest::qWait(200);
        QCOMPARE(bars()->current(), QStringLiteral("再ログインが必要です"));
        bars()->setHovered(false);
        QTRY_VERIFY(!bars()->showing());
    }

    void placement_data()
    {
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<QList<QRectF>>("keepClear");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("nothing in the way: bottom centre")
            << QSizeF(1280, 720) << QList<QRectF>{} << QPointF(468, 648);
        QTest::newRow("a button higher up is no obstacle")
            << QSizeF(1280, 720) << QList<QRectF>{{280, 300, 720, 40}} << QPointF(468, 648);
        // The introduction's full-width bottom button: the bar sits just above it.
        QTest::newRow("full-width bottom button")
            << QSizeF(720, 1000) << QList<QRectF>{{16, 936, 688, 48}} << QPointF(188, 880);
        // The join guide's button in a centred column at the bottom of a wide window.
        QTest::newRow("centred column button")
            << QSizeF(1280, 720) << QList<QRectF>{{280, 650, 720, 40}} << QPointF(468, 594);
        // A tall block of buttons reaching far up: the side of a wide window instead.
        QTest::newRow("tall block, wide window")
            << QSizeF(1280, 720) << QList<QRectF>{{440, 200, 400, 500}} << QPointF(912, 648);
        // Narrow window, nothing fits beside: above it anyway.
        QTest::newRow("tall block, narrow window")
            << QSizeF(400, 720) << QList<QRectF>{{0, 200, 400, 500}} << QPointF(28, 144);
    }

    void placement()
    {
        QFETCH(QSizeF, area);
        QFETCH(QList<QRectF>, keepClear);
        QFETCH(QPointF, expected);
        const QSizeF bar(344, 48);
        const QPointF at = MessageBarPlacement::place(area, bar, keepClear);
        QCOMPARE(at, expected);
        const QRectF placed(at, bar);
        QVERIFY(QRectF(QPointF(0, 0), area).contains(placed));
        for (const QRectF &k : keepClear)
            QVERIFY(!placed.intersects(k));
    }

    // The join guide in a window with the bar host, scrolled so its main button sits at the
    // bottom: the notice of an empty code shows clear of the button and the code field, and
    // leaves with the screen.
    void barKeepsClearOfTheJoinButton_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("1280x720 light") << QSize(1280, 720) << false;
        QTest::newRow("1280x720 dark") << QSize(1280, 720) << true;
        QTest::newRow("720x1000 light") << QSize(720, 1000) << false;
        QTest::newRow("720x1000 dark") << QSize(720, 1000) << true;
    }

    void barKeepsClearOfTheJoinButton()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        InstalledTheme theme(dark ? ThemeProvider::ThemeMode::Dark : ThemeProvider::ThemeMode::Light);
        {
            auto view = QuickViews::showDocument(R"(
import QtQuick
import Zelora
Item {
    Loader { id: screen; objectName: "screenLoader"; anchors.fill: parent; source: "qrc:/Zelora/qml/screens/JoinServerScreen.qml" }
    SnackBarHost {}
}
)",
                                                 size, QQuickView::SizeRootObjectToView);
            QVERIFY(view);
            QQuickItem *root = view->rootObject();
            auto *button = QuickItems::findNamed(root, QStringLiteral("linkButton"));
            auto *field = QuickItems::findNamed(root, QStringLiteral("codeField"));
            auto *bar = QuickItems::findNamed(root, QStringLiteral("snackBar"));
            auto *guide = root->findChild<JoinServerScreen *>();
            QVERIFY(button && field && bar && guide);
            // Scrolled to the end: where the page scrolls, the button sits at the bottom.
            QQuickItem *flick = nullptr;
            QuickItems::forEach(root, [&flick](QQuickItem *i) {
                if (!flick && i->inherits("QQuickFlickable") && i->property("contentHeight").toReal() > 0)
                    flick = i;
            });
            QVERIFY(flick);
            const qreal end = flick->property("contentHeight").toReal() - flick->height();
            flick->setProperty("contentY", std::max<qreal>(0, end));
            const auto sceneRect = [](QQuickItem *item) {
                return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            };
            QTest::qWait(50);

            guide->submit(); // no code typed: the notice
            QCOMPARE(bars()->current(), QStringLiteral("コードを入力してください"));
            QTRY_VERIFY(bar->opacity() == 1.0);
            QTest::qWait(250); // its slide is over
            QVERIFY2(!sceneRect(bar).intersects(sceneRect(button)),
                     qPrintable(QStringLiteral("bar bottom %1, button top %2")
                                    .arg(sceneRect(bar).bottom())
                                    .arg(sceneRect(button).top())));
            // Nor the field where the code is typed again.
            QVERIFY(!sceneRect(bar).intersects(sceneRect(field)));
            QVERIFY(QRectF(QPointF(0, 0), QSizeF(size)).contains(sceneRect(bar)));
            Screenshots::keep(view.get(), QStringLiteral("message-bar-join-")
                                              + QString::fromUtf8(QTest::currentDataTag()));

            // The screen closes: its notice goes with it.
            root->findChild<QObject *>(QStringLiteral("screenLoader"))->setProperty("active", false);
            QTRY_VERIFY(!bars()->showing());
            QTRY_VERIFY(!bar->isVisible());
        }
        const QStringList warnings = _log->warnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    void hostView()
    {
        InstalledTheme theme(ThemeProvider::ThemeMode::Light);
        {
            // A message given before the host is made (the window makes it after its first
            // frame) shows once it is there.
            QObject screen;
            showInfoSnackBar(&screen, QStringLiteral("コピーしました"));
            auto view = QuickViews::showDocument("import QtQuick\nimport Zelora\nItem { SnackBarHost {} }\n",
                                                 QSize(800, 600), QQuickView::SizeRootObjectToView);
            QVERIFY(view);
            auto *bar = QuickItems::findNamed(view->rootObject(), QStringLiteral("snackBar"));
            QVERIFY(bar);
            QVERIFY(bar->property("shown").toBool());
            QQuickItem *text = nullptr;
            QTRY_VERIFY((text = QuickItems::findNamed(view->contentItem(), QStringLiteral("snackBarText")))
                        && text->isVisible());
            QCOMPARE(text->property("text").toString(), QStringLiteral("コピーしました"));
            bars()->dismiss();
            QVERIFY(!bar->property("shown").toBool());
            QTRY_VERIFY(!bar->isVisible());
            QTRY_VERIFY(!text->isVisible());

            showInfoSnackBar(&screen, QStringLiteral("保存しました"));
            QTRY_VERIFY(text->isVisible());
            QCOMPARE(text->property("text").toString(), QStringLiteral("保存しました"));
        }
        const QStringList warnings = _log->warnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // A message about a dialog's form shows above the dialog's dimming, in the bar's own
    // colours; clicking it dismisses the message and leaves the dialog open.
    void barShowsAboveADialog_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void barShowsAboveADialog()
    {
        QFETCH(bool, dark);
        InstalledTheme theme(dark ? ThemeProvider::ThemeMode::Dark : ThemeProvider::ThemeMode::Light);
        bars()->setDisplayMs(60000);
        {
            auto view = QuickViews::showDocument(
                "import QtQuick\nimport Zelora\nItem { DialogHost {} SnackBarHost {} }\n", QSize(900, 700),
                QQuickView::SizeRootObjectToView);
            QVERIFY(view);
            Outcome<bool> answer;
            auto asking = capture(Dialogs::instance()->confirm(QStringLiteral("ギルドを退出"),
                                                               QStringLiteral("退出しますか？"),
                                                               QStringLiteral("退出")),
                                  &answer);
            QTRY_VERIFY(QuickItems::findNamed(view->contentItem(), QStringLiteral("dialogConfirm")));
            QTest::qWait(250); // the dialog's opening transition

            QObject screen;
            showInfoSnackBar(&screen, QStringLiteral("入力内容を確認してください"));
            auto *bar = QuickItems::findNamed(view->rootObject(), QStringLiteral("snackBar"));
            QVERIFY(bar);
            QTRY_VERIFY(bar->opacity() == 1.0);
            QTest::qWait(250); // its slide is over

            // A point of the bar clear of its text shows the bar's colour, not a dimmed one.
            const QRectF rect = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
            const QImage frame = view->grabWindow();
            const qreal ratio = frame.width() / qreal(view->width());
            const QColor seen =
                frame.pixelColor(QPoint(int((rect.left() + 6) * ratio), int(rect.center().y() * ratio)));
            const QColor expected = theme.active.colors().inverseSurface();
            QVERIFY2(std::abs(seen.red() - expected.red()) <= 2
                         && std::abs(seen.green() - expected.green()) <= 2
                         && std::abs(seen.blue() - expected.blue()) <= 2,
                     qPrintable(seen.name() + QStringLiteral(" instead of ") + expected.name()));

            QTest::mouseClick(view.get(), Qt::LeftButton, {}, rect.center().toPoint());
            QTRY_VERIFY(!bars()->showing());
            QTest::qWait(200);
            QCOMPARE(Dialogs::instance()->kind(), int(Dialogs::Confirm));
            QVERIFY(!answer.finished);
            Dialogs::instance()->answerCurrent(false);
            QTRY_VERIFY(answer.finished);
        }
        const QStringList warnings = _log->warnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestMessageBars)
#include "tst_message_bars.moc"
