// The trade board and its posting form in a window against a scripted backend: open, closed and
// withdrawn requests, an unlinked author, the item boxes, the filters, both tabs, favourites,
// closing a request, the three modes, and posting by keyboard.

#include "CommunityScreens.h"
#include "QuickItems.h"
#include "QuickViews.h"
#include "Screenshots.h"
#include "TestSupport.h"
#include "services/Dialogs.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QUrlQuery>
#include <memory>
#include <optional>

namespace {
using QuickItems::click;
using QuickItems::findNamed;
using QuickItems::firstVisibleNamed;
using QuickItems::visibleTexts;

// Open (the user's own, with a note and a long goods name), closed (also the user's),
// withdrawn, and one by a player who has since unlinked Minecraft.
const QByteArray kBoard = R"({"trades": [
    {"id": 1, "author_mc_name": "Steve", "author_mc_uuid": "0001", "offer_item": "diamond", "offer_qty": 3,
     "want_item": "エンチャント済みネザライトのツルハシ（効率強化V・耐久力III・修繕）", "want_qty": 1,
     "note": "スポーン地点の交易所で、夜9時以降なら受け渡しできます", "is_mine": true, "is_favorite": true,
     "created_at": "2025-03-07T14:05:00"},
    {"id": 2, "author_mc_name": "Steve", "author_mc_uuid": "0001", "offer_item": "emerald", "offer_qty": 64,
     "want_item": "1000pt", "want_qty": 1, "status": "closed", "is_mine": true, "created_at": "2025-03-01T09:00:00"},
    {"id": 3, "author_mc_name": "Alex", "author_mc_uuid": "0002", "offer_item": "iron_ingot", "offer_qty": 128,
     "want_item": "elytra", "want_qty": 1, "status": "cancelled", "created_at": "2025-02"},
    {"id": 4, "author_mc_name": null, "offer_item": "gold_block", "offer_qty": 10, "want_item": "beacon",
     "want_qty": 2, "created_at": "2025-03-08T20:30:00"}]})";

QByteArray pathOf(const ScriptedRequest &r)
{
    return r.target.split('?').first();
}

QUrlQuery queryOf(const ScriptedRequest &r)
{
    const int q = r.target.indexOf('?');
    return QUrlQuery(q < 0 ? QString() : QString::fromUtf8(r.target.mid(q + 1)));
}

// The cards on view, in list order.
QList<QQuickItem *> cardsOnView(QQuickItem *root)
{
    QList<QQuickItem *> out;
    for (QQuickItem *card : QuickItems::allNamed(root, QStringLiteral("tradeCard")))
        if (card->isVisible())
            out << card;
    std::sort(out.begin(), out.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
    });
    return out;
}

// Whether an item of that name is on view within `within`.
bool shown(QQuickItem *within, const char *name)
{
    return firstVisibleNamed(within, QString::fromLatin1(name)) != nullptr;
}

// How faded a card is: its head and its boxes' fills are drawn at one opacity (-1 when they
// differ). Its texts (the symbol glyphs aside) stay at full opacity all the same, or 0 is given.
qreal fadeOf(QQuickItem *card)
{
    bool textsInFull = true;
    QuickItems::forEach(card, [&](QQuickItem *i) {
        if (!i->inherits("QQuickText") || !i->isVisible()
            || i->property("font").value<QFont>().family().startsWith(QLatin1String("Material Icons")))
            return;
        for (QQuickItem *p = i; p && p != card; p = p->parentItem())
            textsInFull = textsInFull && p->opacity() == 1.0;
    });
    if (!textsInFull)
        return 0;
    const qreal head = findNamed(card, QStringLiteral("tradeAuthorHead"))->opacity();
    for (const char *box : {"tradePayment", "tradeGoods"}) {
        const qreal fill =
            findNamed(card, QString::fromLatin1(box))->property("color").value<QColor>().alphaF();
        if (std::abs(fill - head) > 0.01)
            return -1;
    }
    return head;
}

QString focusName(QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (!item->objectName().isEmpty())
            return item->objectName();
    }
    return QString();
}

} // namespace

class TestTradeViews : public QObject
{
    Q_OBJECT

    CommunityScreens _screens;
    // Method and path of every trade request, in order.
    QStringList _steps;

    // The board screen (general mode unless told) with a dialog host unless told.
    std::unique_ptr<QQuickView> openBoard(QSize size = {1000, 900}, const QByteArray &args = {},
                                          bool dialogHost = true)
    {
        return QuickViews::showDocument(
            "import QtQuick\nimport Zelora\nItem { TradeBoardScreen { objectName: "
            "\"board\"; anchors.fill: parent; "
                + args + " }" + (dialogHost ? " DialogHost {}" : "") + " }\n",
            size, QQuickView::SizeRootObjectToView);
    }
    QList<ScriptedRequest> sent(const QByteArray &method, const QByteArray &path) const
    {
        QList<ScriptedRequest> out;
        for (const auto &r : _screens.stack->server.requests())
            if (r.method == method && pathOf(r) == path)
                out << r;
        return out;
    }

private slots:
    void initTestCase() { QVERIFY(_screens.prepare()); }
    void cleanupTestCase() { _screens.finish(); }
    void init()
    {
        _steps.clear();
        _screens.signIn(QStringLiteral("t@example.com"), [this](const ScriptedRequest &r) {
            if (r.target.startsWith("/trades"))
                _steps << QString::fromLatin1(r.method + ' ' + pathOf(r));
            return std::optional<ScriptedAnswer>();
        });
        _screens.backend = [](const ScriptedRequest &r) {
            if (pathOf(r) == "/trades")
                return ScriptedAnswer::json(200, kBoard);
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "見つかりません"})");
        };
    }
    void cleanup() { _screens.signOut(); }

    // Each request as the board lists it, wide on a light scheme and narrow on a dark one.
    void cards_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("wide light") << QSize(1000, 1000) << false;
        QTest::newRow("narrow dark") << QSize(420, 1000) << true;
    }
    void cards()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        TestSupport::LogCapture log;
        _screens.useTheme(dark);
        auto view = openBoard(size);
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_COMPARE(cardsOnView(root).size(), 4);
        QVERIFY(!shown(root, "tradeBoardLoading"));
        QVERIFY(!shown(root, "tradeEmpty"));
        QVERIFY(visibleTexts(root).contains(QStringLiteral("取引掲示板")));
        QVERIFY(shown(root, "tradeTabs"));
        QQuickItem *compose = findNamed(root, QStringLiteral("tradeCompose"));
        QVERIFY(compose->isVisible());
        QVERIFY(QuickItems::allTexts(compose).contains(QStringLiteral("依頼を投稿")));
        const QList<QQuickItem *> list = cardsOnView(root);

        // Open and the user's own: no badge, full opacity, a close button, no chat button, a
        // favourite already; the note is shown.
        QQuickItem *open = list[0];
        QCOMPARE(fadeOf(open), 1.0);
        QVERIFY(!shown(open, "tradeStatusBadge"));
        QVERIFY(shown(open, "tradeClose"));
        QVERIFY(!shown(open, "tradeChat"));
        QCOMPARE(findNamed(open, QStringLiteral("tradeFavorite"))->property("iconName").toString(),
                 QStringLiteral("star"));
        QCOMPARE(findNamed(open, QStringLiteral("tradeFavorite"))->property("toolTip").toString(),
                 QStringLiteral("お気に入り解除"));
        QVERIFY(shown(open, "tradeNote"));
        const QStringList openTexts = visibleTexts(open);
        for (const char *text :
             {"Steve", "03/07 14:05", "支払い", "diamond", "×3", "商品", "×1", "取引を終了する"})
            QVERIFY2(openTexts.contains(QString::fromUtf8(text)), text);

        // Closed, although the user's own: the badge, faded to 55 % but for its texts, no close
        // button, no note panel.
        QQuickItem *closed = list[1];
        QCOMPARE(QuickItems::shownText(
                     findNamed(closed, QStringLiteral("tradeStatusBadge"))->childItems().first()),
                 QStringLiteral("取引終了"));
        QVERIFY(shown(closed, "tradeStatusBadge"));
        QCOMPARE(fadeOf(closed), 0.55);
        QVERIFY(!shown(closed, "tradeClose"));
        QVERIFY(!shown(closed, "tradeNote"));

        // Any other status is withdrawn; another player's request has the chat button; a date
        // too short for the label gives none.
        QQuickItem *withdrawn = list[2];
        QVERIFY(visibleTexts(withdrawn).contains(QStringLiteral("取下げ")));
        QCOMPARE(fadeOf(withdrawn), 0.55);
        QVERIFY(shown(withdrawn, "tradeChat"));
        QVERIFY(!shown(withdrawn, "tradePostedAt"));
        QCOMPARE(findNamed(withdrawn, QStringLiteral("tradeFavorite"))->property("iconName").toString(),
                 QStringLiteral("star_border"));

        // An unlinked author: the placeholder name, no chat button, nothing to press.
        QQuickItem *unlinked = list[3];
        QVERIFY(visibleTexts(unlinked).contains(QStringLiteral("（連携解除済み）")));
        QVERIFY(!shown(unlinked, "tradeChat"));
        QVERIFY(!findNamed(unlinked, QStringLiteral("tradeAuthorHead"))->property("tappable").toBool());
        QVERIFY(!findNamed(unlinked, QStringLiteral("tradeAuthorButton"))->isEnabled());
        click(view.get(), findNamed(unlinked, QStringLiteral("tradeAuthorHead")));
        click(view.get(), findNamed(unlinked, QStringLiteral("tradeAuthorName")));
        QTest::qWait(50);
        QCOMPARE(_screens.dialogs->kind(), int(Dialogs::None));

        // The two boxes of a card share the width.
        QCOMPARE(findNamed(open, QStringLiteral("tradePayment"))->width(),
                 findNamed(open, QStringLiteral("tradeGoods"))->width());
        // The long goods name opened up for the picture.
        click(view.get(), findNamed(open, QStringLiteral("tradeGoods")));
        QTRY_VERIFY(shown(findNamed(open, QStringLiteral("tradeGoods")), "itemBoxQuantityBelow"));
        QTest::qWait(100);
        Screenshots::keep(view.get(),
                          QStringLiteral("trade-board-") + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // The author's head and name open the player pop-up; the mail button looks the player up
    // and opens the conversation.
    void authorActions()
    {
        _screens.backend = [](const ScriptedRequest &r) {
            if (pathOf(r) == "/trades")
                return ScriptedAnswer::json(200, kBoard);
            if (r.target == "/players/Alex")
                return ScriptedAnswer::json(200, R"({"mc_name": "Alex", "mc_uuid": "0002"})");
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "見つかりません"})");
        };
        // The scripted dialogs answer for the pop-up.
        auto view = openBoard({1000, 900}, {}, false);
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_COMPARE(cardsOnView(root).size(), 4);
        QQuickItem *alex = cardsOnView(root)[2];
        for (const char *part : {"tradeAuthorHead", "tradeAuthorName"}) {
            click(view.get(), findNamed(alex, QString::fromLatin1(part)));
            QTRY_COMPARE(_screens.dialogs->dialog(), QStringLiteral("PlayerPopupDialog"));
            QCOMPARE(_screens.dialogs->args().value(QStringLiteral("playerName")).toString(),
                     QStringLiteral("Alex"));
            _screens.dialogs->answerCurrent(QVariant());
            QTRY_COMPARE(_screens.dialogs->kind(), int(Dialogs::None));
        }
        click(view.get(), findNamed(alex, QStringLiteral("tradeChat")));
        QTRY_COMPARE(_screens.stack->navigator.pushed, QStringList{QStringLiteral("ChatRoomScreen")});
        QCOMPARE(_screens.stack->navigator.args.first().value(QStringLiteral("peerUuid")).toString(),
                 QStringLiteral("0002"));
        QCOMPARE(_screens.stack->navigator.args.first().value(QStringLiteral("peerName")).toString(),
                 QStringLiteral("Alex"));
    }

    // A box opens and closes by a click and by Enter or Space once Tab has reached it.
    void itemBox()
    {
        TestSupport::LogCapture log;
        auto view = openBoard();
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_COMPARE(cardsOnView(root).size(), 4);
        QQuickItem *box = findNamed(cardsOnView(root)[0], QStringLiteral("tradeGoods"));
        QQuickItem *name = findNamed(box, QStringLiteral("itemBoxName"));
        const qreal collapsedHeight = box->height();
        QVERIFY(shown(box, "itemBoxQuantity"));
        QVERIFY(!shown(box, "itemBoxQuantityBelow"));
        QVERIFY(name->property("truncated").toBool());

        click(view.get(), box);
        QTRY_VERIFY(shown(box, "itemBoxQuantityBelow"));
        QVERIFY(!shown(box, "itemBoxQuantity"));
        QVERIFY(!name->property("truncated").toBool());
        // The layout follows on the next polish.
        QTRY_VERIFY(box->height() > collapsedHeight);
        click(view.get(), box);
        QTRY_VERIFY(shown(box, "itemBoxQuantity"));
        QTRY_COMPARE(box->height(), collapsedHeight);

        QQuickItem *toggle = findNamed(box, QStringLiteral("itemBoxToggle"));
        toggle->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_VERIFY(shown(box, "itemBoxQuantityBelow"));
        QTest::keyClick(view.get(), Qt::Key_Space);
        QTRY_VERIFY(shown(box, "itemBoxQuantity"));
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // Enter in either filter, the search button and F5 search with both filters, trimmed;
    // nothing is asked while typing.
    void filters()
    {
        auto view = openBoard();
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_COMPARE(cardsOnView(root).size(), 4);
        QCOMPARE(sent("GET", "/trades").size(), 1);
        const QUrlQuery first = queryOf(sent("GET", "/trades").first());
        QCOMPARE(first.queryItems(QUrl::FullyDecoded),
                 (QList<std::pair<QString, QString>>{{"status", "open"}, {"page", "1"}}));

        QQuickItem *payment = findNamed(root, QStringLiteral("tradePaymentFilter"));
        QQuickItem *goods = findNamed(root, QStringLiteral("tradeGoodsFilter"));
        // The screen opens with the first filter focused.
        QCOMPARE(findNamed(root, QStringLiteral("board"))->property("initialFocus").value<QQuickItem *>(),
                 payment);
        payment->forceActiveFocus();
        for (char c : QByteArray("dia"))
            QTest::keyClick(view.get(), c);
        goods->setProperty("text", QStringLiteral(" 1000pt "));
        QTest::qWait(50);
        QCOMPARE(sent("GET", "/trades").size(), 1);
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_COMPARE(sent("GET", "/trades").size(), 2);
        const QUrlQuery query = queryOf(sent("GET", "/trades").last());
        QCOMPARE(query.queryItemValue(QStringLiteral("offer")), QStringLiteral("dia"));
        QCOMPARE(query.queryItemValue(QStringLiteral("want")), QStringLiteral("1000pt"));
        QCOMPARE(query.queryItemValue(QStringLiteral("status")), QStringLiteral("open"));

        goods->forceActiveFocus();
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_COMPARE(sent("GET", "/trades").size(), 3);
        click(view.get(), findNamed(root, QStringLiteral("tradeSearchButton")));
        QTRY_COMPARE(sent("GET", "/trades").size(), 4);
        QTest::keyClick(view.get(), Qt::Key_F5);
        QTRY_COMPARE(sent("GET", "/trades").size(), 5);
        QCOMPARE(queryOf(sent("GET", "/trades").last()).queryItemValue(QStringLiteral("want")),
                 QStringLiteral("1000pt"));
    }

    // The favourites load on the first visit of their tab only; a star asks the backend and
    // then reads both lists again; F5 on the tab reloads it. Favourites have no close button.
    void favourites()
    {
        TestSupport::LogCapture log;
        bool starred = false;
        _screens.backend = [&starred](const ScriptedRequest &r) {
            if (r.target == "/trades/favorites")
                return ScriptedAnswer::json(200, starred
                                                     ? QByteArray(R"({"trades": [{"id": 1, "author_mc_name":
                    "Steve", "offer_item": "diamond", "offer_qty": 3, "want_item": "1000pt", "want_qty": 1,
                    "is_mine": true, "is_favorite": true}]})")
                                                     : QByteArray(R"({"trades": []})"));
            if (r.target == "/trades/3/favorite" && r.method == "POST") {
                starred = true;
                return ScriptedAnswer::json(200, "{}");
            }
            if (pathOf(r) == "/trades")
                return ScriptedAnswer::json(200, kBoard);
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "見つかりません"})");
        };
        auto view = openBoard();
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_COMPARE(cardsOnView(root).size(), 4);
        QCOMPARE(sent("GET", "/trades/favorites").size(), 0);

        click(view.get(), findNamed(root, QStringLiteral("tab1")));
        QTRY_VERIFY(shown(root, "tradeEmpty"));
        QVERIFY(!shown(root, "tradeBoardTab"));
        QVERIFY(visibleTexts(root).contains(
            QStringLiteral("お気に入りの取引はありません（終了分は表示されません）")));
        QCOMPARE(QuickItems::shownText(firstVisibleNamed(root, QStringLiteral("emptyStateIcon"))),
                 QStringLiteral("star_border"));
        click(view.get(), findNamed(root, QStringLiteral("tab0")));
        QTRY_VERIFY(shown(root, "tradeBoardTab"));
        click(view.get(), findNamed(root, QStringLiteral("tab1")));
        QTRY_VERIFY(shown(root, "tradeFavoritesTab"));
        QTest::qWait(50);
        QCOMPARE(sent("GET", "/trades/favorites").size(), 1);
        click(view.get(), findNamed(root, QStringLiteral("tab0")));
        QTRY_VERIFY(shown(root, "tradeBoardTab"));

        // Alex's request gets a star: the request, the board again, the favourites again.
        _steps.clear();
        click(view.get(), findNamed(cardsOnView(root)[2], QStringLiteral("tradeFavorite")));
        QTRY_COMPARE(_steps,
                     (QStringList{"POST /trades/3/favorite", "GET /trades", "GET /trades/favorites"}));

        click(view.get(), findNamed(root, QStringLiteral("tab1")));
        QTRY_COMPARE(cardsOnView(root).size(), 1);
        QVERIFY(!shown(cardsOnView(root)[0], "tradeClose"));
        QTest::qWait(100);
        Screenshots::keep(view.get(), QStringLiteral("trade-favourites"));
        QTest::keyClick(view.get(), Qt::Key_F5);
        QTRY_COMPARE(sent("GET", "/trades/favorites").size(), 3);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // "取引を終了する" closes without asking, then searches again; a failure says why and
    // leaves the list.
    void closing()
    {
        bool failing = true;
        _screens.backend = [&failing](const ScriptedRequest &r) {
            if (r.method == "PATCH")
                return failing ? ScriptedAnswer::json(500,
                                                      R"({"error": "internal", "message": "混雑しています"})")
                               : ScriptedAnswer::json(200, "{}");
            if (pathOf(r) == "/trades")
                return ScriptedAnswer::json(200, kBoard);
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "見つかりません"})");
        };
        auto view = openBoard();
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_COMPARE(cardsOnView(root).size(), 4);
        _steps.clear();
        click(view.get(), findNamed(cardsOnView(root)[0], QStringLiteral("tradeClose")));
        QTRY_COMPARE(MessageBars::instance()->current(), QStringLiteral("混雑しています"));
        QCOMPARE(_steps, QStringList{"PATCH /trades/1"});
        QCOMPARE(cardsOnView(root).size(), 4);

        failing = false;
        _steps.clear();
        click(view.get(), findNamed(cardsOnView(root)[0], QStringLiteral("tradeClose")));
        QTRY_COMPARE(_steps, (QStringList{"PATCH /trades/1", "GET /trades"}));
        QCOMPARE(sent("PATCH", "/trades/1").last().body, QByteArray(R"({"status":"closed"})"));
        QVERIFY(_screens.dialogs->kind() == int(Dialogs::None));
    }

    // One author's requests: no tabs, no favourites, every status; no posting for another
    // player. A failed first search shows the empty state, not a spinner.
    void singleAuthor_data()
    {
        QTest::addColumn<QByteArray>("args");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("empty");
        QTest::addColumn<bool>("compose");
        QTest::addColumn<QString>("author");
        QTest::newRow("own") << QByteArray("mine: true") << QStringLiteral("取引掲示板（自分の投稿）")
                             << QStringLiteral("あなたの取引依頼はまだありません") << true
                             << QStringLiteral("mine=1");
        QTest::newRow("one player") << QByteArray("mcName: \"Alex\"")
                                    << QStringLiteral("取引掲示板（Alexの投稿）")
                                    << QStringLiteral("取引依頼はまだありません") << false
                                    << QStringLiteral("mc_name=Alex");
    }
    void singleAuthor()
    {
        QFETCH(QByteArray, args);
        QFETCH(QString, title);
        QFETCH(QString, empty);
        QFETCH(bool, compose);
        QFETCH(QString, author);
        TestSupport::LogCapture log;
        _screens.backend = [](const ScriptedRequest &) {
            return ScriptedAnswer::json(500, R"({"error": "internal", "message": "混雑しています"})");
        };
        auto view = openBoard({900, 800}, args);
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_VERIFY(shown(root, "tradeEmpty"));
        QVERIFY(!shown(root, "tradeBoardLoading"));
        QCOMPARE(MessageBars::instance()->current(), QStringLiteral("混雑しています"));
        const QStringList texts = visibleTexts(root);
        QVERIFY(texts.contains(title));
        QVERIFY(texts.contains(empty));
        QVERIFY(!shown(root, "tradeTabs"));
        QVERIFY(shown(root, "tradeFilters"));
        QCOMPARE(shown(root, "tradeCompose"), compose);
        const QUrlQuery query = queryOf(sent("GET", "/trades").first());
        QCOMPARE(query.queryItemValue(QStringLiteral("status")), QStringLiteral("all"));
        QVERIFY(query.toString(QUrl::FullyDecoded).endsWith(author));
        QVERIFY(sent("GET", "/trades/favorites").isEmpty());
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // Opened by name with its arguments, as the player page does; Escape goes back.
    void openedByName()
    {
        TestSupport::LogCapture log;
        Navigator::setInstance(nullptr);
        auto view = QuickViews::showDocument(
            "import QtQuick\nimport Zelora\nItem { NavigatorHost {} DialogHost {} }\n", QSize(900, 800),
            QQuickView::SizeRootObjectToView);
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        Navigator::instance()->open(QStringLiteral("TradeBoardScreen"), {{QStringLiteral("mine"), true}});
        QTRY_COMPARE(Navigator::instance()->top(), QStringLiteral("TradeBoardScreen"));
        QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("取引掲示板（自分の投稿）")));
        QTRY_COMPARE(cardsOnView(root).size(), 4);
        QCOMPARE(queryOf(sent("GET", "/trades").first()).queryItemValue(QStringLiteral("mine")),
                 QStringLiteral("1"));
        // The first filter has the keyboard; Escape from there closes the screen.
        QTRY_COMPARE(focusName(view->activeFocusItem()), QStringLiteral("tradePaymentFilter"));
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTRY_COMPARE(Navigator::instance()->depth(), 0);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // The form opens from the floating button with the first field focused and Tab walks it in
    // reading order; what is missing is said, Ctrl+Enter posts the five keys, and the board
    // searches again once it has closed. Escape leaves without posting.
    void composer()
    {
        TestSupport::LogCapture log;
        _screens.backend = [](const ScriptedRequest &r) {
            if (r.method == "POST" && r.target == "/trades") {
                ScriptedAnswer created = ScriptedAnswer::json(200, R"({"id": 9})");
                created.headerDelayMs = 1500; // long enough to try leaving the form meanwhile
                return created;
            }
            if (pathOf(r) == "/trades")
                return ScriptedAnswer::json(200, R"({"trades": []})");
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "見つかりません"})");
        };
        auto view = openBoard({1000, 760});
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        // The dialog lies in the window's overlay, outside the document's root.
        QQuickItem *scene = view->contentItem();
        QTRY_VERIFY(shown(root, "tradeEmpty"));
        QVERIFY(visibleTexts(root).contains(QStringLiteral("該当する取引依頼がありません")));
        QCOMPARE(QuickItems::shownText(firstVisibleNamed(root, QStringLiteral("emptyStateIcon"))),
                 QStringLiteral("swap_horiz"));

        findNamed(root, QStringLiteral("tradeCompose"))->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_COMPARE(_screens.dialogs->dialog(), QStringLiteral("TradeComposer"));
        QTRY_VERIFY(firstVisibleNamed(scene, QStringLiteral("tradeComposerTitle")));
        QTRY_COMPARE(focusName(view->activeFocusItem()), QStringLiteral("tradePaymentItem"));
        QCOMPARE(firstVisibleNamed(scene, QStringLiteral("tradePaymentQty"))->property("text").toString(),
                 QStringLiteral("1"));
        QCOMPARE(firstVisibleNamed(scene, QStringLiteral("tradeGoodsQty"))->property("text").toString(),
                 QStringLiteral("1"));
        for (const char *next :
             {"tradePaymentQty", "tradeGoodsItem", "tradeGoodsQty", "tradeNoteField", "tradeSubmit"}) {
            QTest::keyClick(view.get(), Qt::Key_Tab);
            QTRY_COMPARE(focusName(view->activeFocusItem()), QString::fromLatin1(next));
        }

        // Names of blanks, then a quantity of 0: the notice, nothing sent.
        QQuickItem *paymentItem = firstVisibleNamed(scene, QStringLiteral("tradePaymentItem"));
        QQuickItem *paymentQty = firstVisibleNamed(scene, QStringLiteral("tradePaymentQty"));
        QQuickItem *goodsItem = firstVisibleNamed(scene, QStringLiteral("tradeGoodsItem"));
        paymentItem->setProperty("text", QStringLiteral("   "));
        goodsItem->setProperty("text", QStringLiteral("1000pt"));
        paymentItem->forceActiveFocus();
        QTest::keyClick(view.get(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(MessageBars::instance()->current(),
                     QStringLiteral("アイテム名と数量を入力してください"));
        MessageBars::instance()->clear();
        paymentItem->setProperty("text", QStringLiteral(" diamond "));
        paymentQty->setProperty("text", QString());
        paymentQty->forceActiveFocus();
        for (char c : QByteArray("x0"))
            QTest::keyClick(view.get(), c); // letters do not go in
        QCOMPARE(paymentQty->property("text").toString(), QStringLiteral("0"));
        QTest::keyClick(view.get(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(MessageBars::instance()->current(),
                     QStringLiteral("アイテム名と数量を入力してください"));
        QVERIFY(sent("POST", "/trades").isEmpty());
        QCOMPARE(_screens.dialogs->dialog(), QStringLiteral("TradeComposer"));

        paymentQty->setProperty("text", QStringLiteral("3"));
        QTest::qWait(300); // the dialog's opening transition, for the picture
        Screenshots::keep(view.get(), QStringLiteral("trade-composer"));
        // A stray press outside does not throw away what was typed.
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(4, 4));
        QTest::qWait(50);
        QCOMPARE(_screens.dialogs->kind(), int(Dialogs::Custom));
        // Ctrl+Enter from the note, whose plain Enter is a line break.
        QQuickItem *note = firstVisibleNamed(scene, QStringLiteral("tradeNoteField"));
        note->property("area").value<QQuickItem *>()->forceActiveFocus();
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTest::qWait(50);
        QVERIFY(sent("POST", "/trades").isEmpty());
        const int searches = sent("GET", "/trades").size();
        QTest::keyClick(view.get(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(sent("POST", "/trades").size(), 1);
        QCOMPARE(
            sent("POST", "/trades").first().body,
            QByteArray(
                R"({"offer_item":"diamond","offer_qty":3,"want_item":"1000pt","want_qty":1,"note":""})"));
        // While it is being sent, Escape does not close the form: its answer reloads the board.
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QCOMPARE(_screens.dialogs->kind(), int(Dialogs::Custom));
        QTRY_COMPARE(_screens.dialogs->kind(), int(Dialogs::None));
        QTRY_COMPARE(sent("GET", "/trades").size(), searches + 1);

        // Escape closes a fresh form without a post or a search.
        QTest::qWait(300); // the closing dialog's exit transition still takes the clicks
        click(view.get(), findNamed(root, QStringLiteral("tradeCompose")));
        QTRY_COMPARE(_screens.dialogs->dialog(), QStringLiteral("TradeComposer"));
        QTRY_COMPARE(focusName(view->activeFocusItem()), QStringLiteral("tradePaymentItem"));
        QCOMPARE(QuickItems::shownText(firstVisibleNamed(scene, QStringLiteral("tradePaymentItem"))),
                 QString());
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTRY_COMPARE(_screens.dialogs->kind(), int(Dialogs::None));
        // So does a press outside, while nothing has been typed.
        QTest::qWait(300);
        click(view.get(), findNamed(root, QStringLiteral("tradeCompose")));
        QTRY_COMPARE(_screens.dialogs->dialog(), QStringLiteral("TradeComposer"));
        QTest::qWait(200);
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(4, 4));
        QTRY_COMPARE(_screens.dialogs->kind(), int(Dialogs::None));
        QTest::qWait(50);
        QCOMPARE(sent("POST", "/trades").size(), 1);
        QCOMPARE(sent("GET", "/trades").size(), searches + 1);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }
};

QTEST_MAIN(TestTradeViews)
#include "tst_trade_views.moc"
