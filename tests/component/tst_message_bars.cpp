#include "providers/ThemeProvider.h"
#include "services/ApiExceptions.h"
#include "services/MessageBars.h"
#include "theme/ActiveTheme.h"

#include "TestSupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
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
    void init()
    {
        bars()->clear();
        bars()->setDisplayMs(MessageBars::defaultDisplayMs);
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
        QCOMPARE(bars()->pending(), 0);
        // The diagnostic line is written all the same.
        QCOMPARE(_log->lines().count(QStringLiteral("[error] AuthException: 再ログインが必要です")), 1);
    }

    void barsComeInTurn()
    {
        bars()->setDisplayMs(80);
        QObject first;
        auto *second = new QObject;
        QObject third;
        QSignalSpy changed(bars(), &MessageBars::changed);
        showInfoSnackBar(&first, QStringLiteral("一"));
        showInfoSnackBar(second, QStringLiteral("二"));
        showInfoSnackBar(&third, QStringLiteral("三"));
        QCOMPARE(bars()->current(), QStringLiteral("一"));
        QCOMPARE(bars()->pending(), 2);
        delete second; // its screen closed before its turn
        QTRY_COMPARE(bars()->current(), QStringLiteral("三"));
        QTRY_VERIFY(!bars()->showing());
        QCOMPARE(changed.count(), 3); // 一, 三, none
        // The bar stays up for its time even when its own screen is gone by then.
        {
            QObject fourth;
            showInfoSnackBar(&fourth, QStringLiteral("四"));
        }
        QCOMPARE(bars()->current(), QStringLiteral("四"));
        bars()->dismiss();
        QVERIFY(!bars()->showing());
    }

    void hostView()
    {
        ThemeProvider provider;
        ActiveTheme theme(&provider);
        ActiveTheme::setInstance(&theme);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelora/qml/widgets/SnackBarHost.qml")));
        QVERIFY2(!component.isError(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *item = qobject_cast<QQuickItem *>(root.get());
        auto *bar = item->findChild<QQuickItem *>(QStringLiteral("snackBar"));
        auto *text = item->findChild<QQuickItem *>(QStringLiteral("snackBarText"));
        QVERIFY(bar && text);
        QVERIFY(!bar->property("shown").toBool());

        QObject screen;
        showInfoSnackBar(&screen, QStringLiteral("コピーしました"));
        QCOMPARE(text->property("text").toString(), QStringLiteral("コピーしました"));
        QVERIFY(bar->property("shown").toBool());
        QTRY_VERIFY(bar->isVisible());
        bars()->dismiss();
        QVERIFY(!bar->property("shown").toBool());
        QTRY_VERIFY(!bar->isVisible());
        root.reset();
        ActiveTheme::setInstance(nullptr);
        const QStringList warnings = _log->warnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestMessageBars)
#include "tst_message_bars.moc"
