// The points and gift-code screens in a window: what they show in both brightnesses, paging
// from the view, and a code typed with blanks.

#include "InstalledTheme.h"
#include "QuickItems.h"
#include "QuickViews.h"
#include "Screenshots.h"
#include "TestSupport.h"
#include "providers/AppDataProvider.h"
#include "services/Dialogs.h"
#include "signin/SignInStack.h"
#include "theme/Fonts.h"
#include "utils/AppPaths.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <memory>

namespace {
using QuickItems::click;
using QuickItems::findNamed;
using QuickItems::visibleTexts;
} // namespace

// Drives the points and gift-code screens in real windows against a scripted server, and the gift
// result dialog from plain properties. The two screen tests sign in, register a local API object
// as the global instance, script the server's answers, then open the QML and compare its visible
// texts. Views live in inner blocks, so they are gone before those globals are cleared and before
// the captured log is searched for QML warnings. Requests are answered through the event loop, so
// checks that wait for an answer poll with the QTRY macros.
class TestEconomyViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AppPaths::setAssetsDir(QStringLiteral(VELLIX_OUTPUT_DIR "/data/assets"));
        Fonts::load();
    }

    // Qt Test pairs this with points() by its name and runs that test once for each row. The
    // column name and type must match the QFETCH there.
    void points_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void points()
    {
        QFETCH(bool, dark);
        TestSupport::LogCapture log;
        SignInStack stack;
        stack.signIn(QStringLiteral("p@example.com"), true);
        // The global instance is a bare pointer to an object that the local stack owns, so it has
        // to be set back to null before this function returns.
        ApiService::setInstance(stack.api.get());
        InstalledTheme theme(dark ? ThemeProvider::ThemeMode::Dark : ThemeProvider::ThemeMode::Light);
        AppDataProvider appData;
        AppDataProvider::setInstance(&appData);
        stack.server.setHandler([](const ScriptedRequest &r) {
            if (r.target == "/points/balance?target=main")
                return ScriptedAnswer::json(200, R"({"points": 1200})");
            // Page 1 reports has_next, which keeps the button for more entries on screen; page 2
            // reports false and so ends the paging.
            if (r.target == "/points/transactions?target=main&page=1")
                return ScriptedAnswer::json(200, R"({"has_next": true, "transactions": [
                    {"direction": "purchase", "amount": 40, "timestamp": "2025-03-07T05:04:00Z"},
                    {"direction": "received", "peer_name": "Alex", "amount": 120, "timestamp": "2025-03-06T01:00:00Z"}]})");
            if (r.target == "/points/transactions?target=main&page=2")
                return ScriptedAnswer::json(200, R"({"has_next": false, "transactions": [
                    {"direction": "sent", "peer_name": "Steve", "amount": 7}]})");
            // Each target not matched above gets this 404, including requests for an account other
            // than main.
            return ScriptedAnswer::json(404, R"({"error": "target_not_linked", "message": "未連携"})");
        });
        {
            QQuickView view;
            QuickViews::open(view, QUrl(QStringLiteral("qrc:/Zelora/qml/screens/PointsScreen.qml")),
                             QSize(720, 900));
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            QQuickItem *root = view.rootObject();
            QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("1200 pt")));
            // The sign comes from the direction: a purchase of 40 reads "-40 pt", 120 received
            // reads "+120 pt". The time is expected nine hours ahead of UTC, so 05:04Z becomes
            // 14:04.
            for (const char *shown : {"現在の残高", "履歴", "ショップで購入", "3月7日 14:04", "-40 pt",
                                      "Alex", "+120 pt", "さらに読み込む"})
                QVERIFY2(visibleTexts(root).contains(QString::fromUtf8(shown)), shown);
            click(&view, findNamed(root, QStringLiteral("pointsMore")));
            QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("-7 pt")));
            // After the last page the button is hidden but still in the item tree, so it can be
            // looked up here.
            QVERIFY(!findNamed(root, QStringLiteral("pointsMore"))->isVisible());
            // The row's tag is part of the name, giving points-light and points-dark, so neither
            // run overwrites the other's picture.
            Screenshots::keep(&view,
                              QStringLiteral("points-") + QString::fromLatin1(QTest::currentDataTag()));

            // "サブ" without a game account: an empty page and no message.
            click(&view, findNamed(root, QStringLiteral("pointsAccountSelector")), 0.75);
            // The 404 for the unlinked account must end as the empty-history text with "---" for
            // the balance, and not as a message bar.
            QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("履歴はまだありません")));
            QVERIFY(visibleTexts(root).contains(QStringLiteral("---")));
            QCOMPARE(MessageBars::instance()->current(), QString());
        }
        AppDataProvider::setInstance(nullptr);
        ApiService::setInstance(nullptr);
        // Read after the view is destroyed, so warnings raised while the QML is torn down fail the
        // test too.
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    void giftCodes()
    {
        TestSupport::LogCapture log;
        SignInStack stack;
        stack.signIn(QStringLiteral("g@example.com"), true);
        ApiService::setInstance(stack.api.get());
        InstalledTheme theme(ThemeProvider::ThemeMode::Light);
        Dialogs dialogs(nullptr);
        Dialogs::setInstance(&dialogs);
        // Filled by the handler with the body of the redeem request, to be compared once the
        // result dialog is up.
        QByteArray sent;
        stack.server.setHandler([&sent](const ScriptedRequest &r) {
            if (r.target == "/gift-codes/history?page=1")
                return ScriptedAnswer::json(200, R"({"history": [
                    {"code": "SPRING", "name": "ケーキ", "qty": 3, "mc_granted": true, "redeemed_at": "2026-12-01 10:00"},
                    {"code": "WELCOME", "name": "パン", "mc_granted": false}]})");
            if (r.target == "/gift-codes/redeem") {
                sent = r.body;
                return ScriptedAnswer::json(200, R"({"name": "ダイヤモンド", "qty": 2, "granted": false})");
            }
            return ScriptedAnswer::json(404, R"({"error": "not_found"})");
        });
        {
            QQuickView view;
            QuickViews::open(view, QUrl(QStringLiteral("qrc:/Zelora/qml/screens/GiftCodeScreen.qml")),
                             QSize(720, 900));
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            QQuickItem *root = view.rootObject();
            QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("ケーキ ×3")));
            QVERIFY(visibleTexts(root).contains(QStringLiteral("SPRING\u30002026-12-01 10:00")));
            // The list is searched for whole texts, so without redeemed_at the row must read as
            // the code and the wide space alone.
            QVERIFY(visibleTexts(root).contains(QStringLiteral("WELCOME\u3000")));
            // The delivered item has its check, the waiting one its clock.
            const auto granted = QuickItems::allNamed(root, QStringLiteral("giftGranted"));
            const auto pending = QuickItems::allNamed(root, QStringLiteral("giftPending"));
            // Both rows hold both icons and differ only in which one is visible. The sizes are
            // checked before the lists are indexed.
            QCOMPARE(granted.size(), 2);
            QVERIFY(granted[0]->isVisible() && !pending[0]->isVisible());
            QVERIFY(!granted[1]->isVisible() && pending[1]->isVisible());

            // Blanks typed into the field never stay; Enter redeems.
            auto *field = findNamed(root, QStringLiteral("giftCodeField"));
            field->forceActiveFocus();
            for (const Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_Space, Qt::Key_C, Qt::Key_D})
                QTest::keyClick(&view, key);
            QCOMPARE(field->property("text").toString(), QStringLiteral("abcd"));
            // Five keys were pressed, but the blank is dropped before counting, so the counter
            // shows 4.
            QVERIFY(visibleTexts(root).contains(QStringLiteral("4/64")));
            Screenshots::keep(&view, QStringLiteral("gift-codes"));
            QTest::keyClick(&view, Qt::Key_Return);
            QTRY_COMPARE(dialogs.dialog(), QStringLiteral("GiftCodeResultDialog"));
            // Compared byte for byte: the code goes out as typed, in lower case and without the
            // blank.
            QCOMPARE(sent, QByteArray(R"({"code":"abcd"})"));
            QCOMPARE(field->property("text").toString(), QString());
            // Answered while the view still exists, so the dialog is not left open when the view
            // and the Dialogs object go.
            dialogs.answerCurrent(true);
        }
        Dialogs::setInstance(nullptr);
        ApiService::setInstance(nullptr);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // The result dialog's texts for both deliveries.
    void resultDialog()
    {
        // No server or sign-in is needed, because the dialog gets all it shows as initial
        // properties.
        InstalledTheme theme(ThemeProvider::ThemeMode::Light);
        for (const bool granted : {true, false}) {
            QQuickView view;
            QuickViews::open(view, QUrl(QStringLiteral("qrc:/Zelora/qml/widgets/GiftCodeResultDialog.qml")),
                             QSize(480, 420),
                             {{QStringLiteral("itemLabel"), QStringLiteral("ダイヤモンド ×2")},
                              {QStringLiteral("description"), QStringLiteral("きらきら")},
                              {QStringLiteral("granted"), granted}});
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            const QStringList texts = visibleTexts(view.rootObject());
            QVERIFY(texts.contains(QStringLiteral("ギフトを受け取りました")));
            QVERIFY(texts.contains(QStringLiteral("ダイヤモンド ×2")));
            QVERIFY(texts.contains(QStringLiteral("きらきら")));
            // Comparing with the flag checks presence and absence at once: when granted is false
            // this text must be missing and the one below must be there.
            QCOMPARE(texts.contains(QStringLiteral("マイクラサーバーのメインアカウントへ付与しました")),
                     granted);
            QCOMPARE(texts.contains(QStringLiteral(
                         "サーバーへの受け渡しに失敗しました。アイテムは後ほど自動で付与されます")),
                     !granted);
        }
    }
};

// Supplies main() with the application object and runs the private slots. The moc include that
// follows is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestEconomyViews)
#include "tst_economy_views.moc"
