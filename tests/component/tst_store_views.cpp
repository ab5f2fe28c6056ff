// The perk store, a product and the coin history in a window: the grid's columns as the window
// is resized, the three ways a product is had, and the history's lines with their states.

#include "InstalledTheme.h"
#include "QuickItems.h"
#include "QuickViews.h"
#include "Screenshots.h"
#include "TestSupport.h"
#include "providers/PurchasesProvider.h"
#include "providers/SubscriptionProvider.h"
#include "services/Dialogs.h"
#include "signin/SignInStack.h"
#include "theme/Fonts.h"
#include "transport/TaskRunner.h"
#include "utils/AppPaths.h"

#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace {
using QuickItems::click;
using QuickItems::findNamed;
using QuickItems::visibleTexts;

// Both the grid test and the product page test answer from this list. The entries differ on
// purpose: category comes as a number or as the string "3", product 10 has no subscription_period
// and is still expected as "500 コイン / 1か月", 11 is expected as "1200 コイン / 3か月", and 60 and 70 have
// no price, which goes with the expected "0 コイン".
const QByteArray catalogue = R"({"products": [
    {"id": 10, "category": 1, "name": "ゴールド会員", "price_coins": 500},
    {"id": 11, "category": 1, "name": "プラチナ会員", "price_coins": 1200, "subscription_period": "3か月"},
    {"id": 30, "category": "3", "name": "ハートの足跡", "price_coins": 150},
    {"id": 60, "category": 9, "name": "ふしぎな箱"},
    {"id": 70, "kind": "coin_topup", "category": 2, "name": "コインを追加"}]})";

// The coin and membership notifiers as the shell provides them, with a fixed balance.
struct Notifiers
{
    // The balance is the 700 that the tests look for in "700 コイン" and "残高: 700"; change them
    // together.
    PurchasesProvider purchases{[]() -> QCoro::Task<qint64> { co_return 700; }};
    SubscriptionStatus status;
    // The lambda keeps a pointer to this object and reads status each time it runs, so a Notifiers
    // must stay where it was built. Declaring status first also means it is built before the
    // provider and destroyed after it.
    SubscriptionProvider subscription{[this]() -> QCoro::Task<SubscriptionStatus> { co_return status; }};

    // Screens are opened only after a Notifiers exists, since this is where the two instances are
    // set.
    Notifiers()
    {
        (void)runTask(done(purchases.onSignedIn(QStringLiteral("uid-1"))));
        PurchasesProvider::setInstance(&purchases);
        SubscriptionProvider::setInstance(&subscription);
    }
    // The body runs before the members are destroyed, so neither static instance is left pointing
    // at a dead provider.
    ~Notifiers()
    {
        PurchasesProvider::setInstance(nullptr);
        SubscriptionProvider::setInstance(nullptr);
    }
    // Fills status as well as applying it, so a later load through the lambda gives the same
    // membership. Only the id and the renewal flag vary; the name is always that of product 10,
    // the one product the tests hold.
    void hold(qint64 productId, bool autoRenew)
    {
        status.isSubscription = true;
        status.autoRenew = autoRenew;
        status.productId = productId;
        status.productName = QStringLiteral("ゴールド会員");
        // The product page is expected to show this as "2027/01/15 09:00", with the hour
        // unchanged.
        status.expiresAt = QStringLiteral("2027-01-15T09:00:00Z");
        // Together with the player name below, this is expected on the page as "付与先: Steve（メイン）".
        status.target = QStringLiteral("main");
        status.targetMcName = QStringLiteral("Steve");
        subscription._apply(status);
    }
};
} // namespace

// Qt Test runs each private slot as a test, once per row where a _data slot exists. Each view test
// sets its own ApiService instance, opens the window in an inner block so that it is gone before
// the instance is cleared, and checks the log last, so QML warnings from closing the window count
// too.
class TestStoreViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // VELLIX_OUTPUT_DIR has to expand to a string literal, as it is joined to the path at
        // compile time.
        AppPaths::setAssetsDir(QStringLiteral(VELLIX_OUTPUT_DIR "/data/assets"));
        Fonts::load();
    }

    void store_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void store()
    {
        QFETCH(bool, dark);
        // The row's tag ends up in the picture names, so the light and dark runs do not overwrite
        // each other.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        TestSupport::LogCapture log;
        SignInStack stack;
        stack.signIn(QStringLiteral("store@example.com"), true);
        ApiService::setInstance(stack.api.get());
        InstalledTheme theme(dark ? ThemeProvider::ThemeMode::Dark : ThemeProvider::ThemeMode::Light);
        Notifiers notifiers;
        // Product 10 is held so that exactly one card can carry the membership badge counted
        // below.
        notifiers.hold(10, true);
        // The whole target is compared, query included, so a request for "/store/products?page=1"
        // would get the 404.
        stack.server.setHandler([](const ScriptedRequest &r) {
            if (r.target == "/store/products")
                return ScriptedAnswer::json(200, catalogue);
            return ScriptedAnswer::json(404, R"({"error": "not_found"})");
        });
        {
            QQuickView view;
            QuickViews::open(view, QUrl(QStringLiteral("qrc:/Zelora/qml/screens/store/StoreScreen.qml")),
                             QSize(420, 900));
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            QQuickItem *root = view.rootObject();
            // The products arrive asynchronously. Once one name is on view, the texts below are
            // checked without further waiting.
            QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("ゴールド会員")));
            for (const char *shown : {"特典ストア", "700 コイン", "通常パック", "コスチューム", "その他",
                                      "アイテム＆使用権", "500 コイン / 1か月", "1200 コイン / 3か月",
                                      "150 コイン", "0 コイン", "コインチャージ", "加入中"})
                QVERIFY2(visibleTexts(root).contains(QString::fromUtf8(shown)), shown);
            // Product 11 is in the same category as the held product 10 and must not be marked as
            // joined.
            QCOMPARE(visibleTexts(root).count(QStringLiteral("加入中")), 1);

            // The grid follows the window: 2, 3 and 6 columns.
            const std::pair<int, int> widths[] = {{420, 2}, {620, 3}, {1300, 6}};
            for (const auto &[width, columns] : widths) {
                view.resize(width, 900);
                // The column count follows the resize through the event loop, so it is polled
                // instead of read once.
                QTRY_COMPARE(findNamed(root, QStringLiteral("productGrid"))->property("columns").toInt(),
                             columns);
                // Gives the cards time to settle in the new columns before the picture is taken.
                QTest::qWait(50);
                // Gives names such as "store-3-dark", one picture for each width and theme.
                Screenshots::keep(&view, QStringLiteral("store-%1-%2").arg(columns).arg(tag));
            }

            // Tab reaches the cards; Enter opens the product.
            QQuickItem *card = findNamed(root, QStringLiteral("productCardButton"));
            // No Tab key is sent: the focus is set directly, with the reason a Tab press would
            // give. Return then goes to the focused card.
            card->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(&view, Qt::Key_Return);
            // Comparing the whole list also proves that Enter opened the product once and not
            // twice.
            QTRY_COMPARE(stack.navigator.pushed, QStringList{"StoreProductDetailScreen"});
            click(&view, findNamed(root, QStringLiteral("storeHistory")));
            // The list still holds the product screen from the step before, so only its last entry
            // is compared.
            QTRY_COMPARE(stack.navigator.pushed.last(), QStringLiteral("StoreHistoryScreen"));
        }
        ApiService::setInstance(nullptr);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    void emptyStore()
    {
        TestSupport::LogCapture log;
        SignInStack stack;
        stack.signIn(QStringLiteral("store@example.com"), true);
        ApiService::setInstance(stack.api.get());
        InstalledTheme theme(ThemeProvider::ThemeMode::Light);
        Notifiers notifiers;
        // Whatever is requested gets a successful answer with no products, so the message comes
        // from an empty list and not from a failed request.
        stack.server.setHandler(
            [](const ScriptedRequest &) { return ScriptedAnswer::json(200, R"({"products": []})"); });
        {
            QQuickView view;
            QuickViews::open(view, QUrl(QStringLiteral("qrc:/Zelora/qml/screens/store/StoreScreen.qml")),
                             QSize(420, 700));
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            QTRY_VERIFY(
                visibleTexts(view.rootObject()).contains(QStringLiteral("特典が見つかりませんでした。")));
        }
        ApiService::setInstance(nullptr);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // Each way a product is had, as shown.
    void product_data()
    {
        QTest::addColumn<qint64>("productId");
        // The id of the membership the user has, where 0 stands for none.
        QTest::addColumn<qint64>("held");
        QTest::addColumn<bool>("autoRenew");
        QTest::addColumn<QStringList>("shown");
        // The complete set of visible buttons: product() also requires those not named here to be
        // hidden.
        QTest::addColumn<QStringList>("buttons");
        // The ids are wrapped in qint64 because QTest checks each value's type against its column,
        // and a plain int would not match.
        QTest::newRow("perk") << qint64(30) << qint64(0) << false
                              << QStringList{"ハートの足跡", "150 コイン", "コスチューム", "付与先プレイヤー",
                                             "150 コインで交換（残高: 700）"}
                              << QStringList{"redeemButton"};
        // With no membership held, both ways are offered: a single exchange and one that renews
        // itself.
        QTest::newRow("membership open")
            << qint64(10) << qint64(0) << false
            << QStringList{"500 コイン / 1か月", "1か月ごとの月額", "500 コインで交換（自動更新）",
                           "自動更新にすると、1か月ごとに 500 "
                           "コインが自動で引き落とされます。いつでも「自動更新を停止」できます。"}
            << QStringList{"redeemButton", "redeemRenewButton"};
        // The page's product is the held one, so the exchange buttons give way to the button that
        // stops the renewal.
        QTest::newRow("membership held renewing")
            << qint64(10) << qint64(10) << true
            << QStringList{"加入中（自動更新あり）", "有効期限: 2027/01/15 09:00", "付与先: Steve（メイン）",
                           "1か月ごとに 500 コインで自動更新されます。", "自動更新を停止"}
            << QStringList{"stopRenewButton"};
        QTest::newRow("membership held not renewing")
            << qint64(10) << qint64(10) << false
            << QStringList{"加入中（自動更新なし）",
                           "期間終了までご利用いただけます。自動更新はONにできます。", "自動更新を開始"}
            << QStringList{"startRenewButton"};
        // Looks at plan 11 while plan 10 is held. Only one paid plan is allowed at a time, so no
        // button is left and the text names the current plan and its end.
        QTest::newRow("another plan held")
            << qint64(11) << qint64(10) << true
            << QStringList{"現在「ゴールド会員」に加入中です",
                           "有料プランは1つまでです。2027/01/15 09:00 の期間終了後に交換できます。"}
            << QStringList{};
        QTest::newRow("top-up") << qint64(70) << qint64(0) << false
                                << QStringList{"コインのチャージ特典", "ブラウザで購入（Web Billing）"}
                                << QStringList{"topupButton"};
    }
    void product()
    {
        QFETCH(qint64, productId);
        QFETCH(qint64, held);
        QFETCH(bool, autoRenew);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, buttons);
        TestSupport::LogCapture log;
        SignInStack stack;
        stack.signIn(QStringLiteral("store@example.com"), true);
        ApiService::setInstance(stack.api.get());
        InstalledTheme theme(ThemeProvider::ThemeMode::Light);
        Notifiers notifiers;
        // Without a held product the status keeps its default values and nothing is applied.
        if (held)
            notifiers.hold(held, autoRenew);
        // Finds the product by building each entry's path, such as "/store/products/30" for id 30,
        // and answers with the bare object, not wrapped in a list. An id outside the catalogue
        // falls through to the 404.
        stack.server.setHandler([](const ScriptedRequest &r) {
            const QJsonArray products =
                QJsonDocument::fromJson(catalogue).object().value("products").toArray();
            for (const QJsonValue &p : products) {
                if (r.target == "/store/products/" + QByteArray::number(p.toObject().value("id").toInt()))
                    return ScriptedAnswer::json(200, QJsonDocument(p.toObject()).toJson());
            }
            return ScriptedAnswer::json(404, R"({"error": "not_found"})");
        });
        {
            QQuickView view;
            // The id is passed as a double, the type of a JavaScript number; small ids like these
            // are held exactly.
            QuickViews::open(
                view, QUrl(QStringLiteral("qrc:/Zelora/qml/screens/store/StoreProductDetailScreen.qml")),
                QSize(560, 1400), {{QStringLiteral("productId"), double(productId)}});
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            QQuickItem *root = view.rootObject();
            // The product is loaded after the window opens, so the texts are read only once the
            // scroll area is on view.
            QTRY_VERIFY(findNamed(root, QStringLiteral("productScroll"))->isVisible());
            QTest::qWait(50);
            const QStringList texts = visibleTexts(root);
            // A list's contains compares whole strings, so each expected text must be the full
            // text of an item, not a part of it.
            for (const QString &s : shown)
                QVERIFY2(texts.contains(s), qPrintable(s));
            // This is a substring search, unlike the one above. The catalogue has no descriptions,
            // so the phrase does not come from the answer, and it is expected on every row.
            QVERIFY(QuickItems::shownText(findNamed(root, QStringLiteral("productDescription")))
                        .contains(QStringLiteral("支援者限定のロールを付与")));
            // Each button is checked both ways, so one that is wrongly visible fails as surely as
            // one that is missing.
            for (const char *name :
                 {"redeemButton", "redeemRenewButton", "stopRenewButton", "startRenewButton", "topupButton"})
                QCOMPARE(findNamed(root, QString::fromLatin1(name))->isVisible(),
                         buttons.contains(QString::fromLatin1(name)));
            // Spaces in the row name become dashes, as in "product-another-plan-held".
            Screenshots::keep(&view, QStringLiteral("product-")
                                         + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        }
        ApiService::setInstance(nullptr);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    void history()
    {
        TestSupport::LogCapture log;
        SignInStack stack;
        stack.signIn(QStringLiteral("store@example.com"), true);
        ApiService::setInstance(stack.api.get());
        InstalledTheme theme(ThemeProvider::ThemeMode::Light);
        Notifiers notifiers;
        // Two pages, told apart by the query. Page 1 mixes a deposit without a product, a pending
        // renewal and a refunded exchange that has neither a date nor a player name.
        stack.server.setHandler([](const ScriptedRequest &r) {
            if (r.target == "/store/history?page=1")
                return ScriptedAnswer::json(200, R"({"has_next": true, "history": [
                    {"id": 1, "type": "deposit", "source": "in_app_purchase", "title": "コインチャージ", "amount": 1000,
                     "occurred_at": "2026-12-01T10:00:00"},
                    {"id": 2, "product_id": 10, "title": "ゴールド会員", "category": 1, "amount": -500, "target": "main",
                     "target_mc_name": "Steve", "is_renewal": true, "status": "pending", "occurred_at": "2026-12-02T11:30:00"},
                    {"id": 3, "product_id": 30, "title": "ハートの足跡", "category": "3", "amount": -150,
                     "status": "refunded", "target": "sub"}]})");
            if (r.target == "/store/history?page=2")
                return ScriptedAnswer::json(200, R"({"has_next": false, "history": [
                    {"id": 4, "type": "deposit", "title": "運営より", "amount": 50, "status": "refunded"}]})");
            return ScriptedAnswer::json(404, R"({"error": "not_found"})");
        });
        {
            QQuickView view;
            QuickViews::open(view,
                             QUrl(QStringLiteral("qrc:/Zelora/qml/screens/store/StoreHistoryScreen.qml")),
                             QSize(560, 900));
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            QQuickItem *root = view.rootObject();
            QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("ゴールド会員")));
            for (const char *text :
                 {"履歴", "700 コイン", "+1000", "-500", "-150", "コインチャージ", "付与先 メイン: Steve",
                  "付与先 サブ", "通常パック", "コスチューム", "2026/12/01 10:00", "自動更新", "付与処理中",
                  "返金済み", "さらに読み込む"})
                QVERIFY2(visibleTexts(root).contains(QString::fromUtf8(text)), text);
            // Refunded amounts are struck through.
            for (QQuickItem *amount : QuickItems::allNamed(root, QStringLiteral("historyAmount")))
                QCOMPARE(amount->property("font").value<QFont>().strikeOut(),
                         QuickItems::shownText(amount) == QStringLiteral("-150"));
            Screenshots::keep(&view, QStringLiteral("history"));

            click(&view, findNamed(root, QStringLiteral("historyMore")));
            QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("+50")));
            // Page 2 has has_next false, so the button must go.
            QVERIFY(!visibleTexts(root).contains(QStringLiteral("さらに読み込む")));

            // A line with a product opens it; a deposit does nothing.
            const auto cards = QuickItems::allNamed(root, QStringLiteral("historyCardButton"));
            // Three lines from page 1 and one from page 2: the new page is added to the list and
            // does not replace it.
            QCOMPARE(cards.size(), 4);
            // The indexes rely on the cards coming in the order of the answer: 0 is the deposit,
            // which has no product_id, and 1 is the line for product 10.
            QVERIFY(!cards[0]->isEnabled());
            click(&view, cards[1]);
            QTRY_COMPARE(stack.navigator.pushed, QStringList{"StoreProductDetailScreen"});
        }
        ApiService::setInstance(nullptr);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }
};

// Supplies main() and runs the class. The moc file is included below because a Q_OBJECT class
// defined in a .cpp needs its generated code in the same translation unit.
QTEST_MAIN(TestStoreViews)
#include "tst_store_views.moc"
