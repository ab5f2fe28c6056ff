// The perk store and the coin history: records, category and grid rules, the redemption texts
// and cases, a redemption against a scripted backend, and the history's paging.

#include "models/Store.h"
#include "providers/PurchasesProvider.h"
#include "providers/SubscriptionProvider.h"
#include "screens/store/StoreHistoryScreen.h"
#include "screens/store/StoreProductDetailScreen.h"
#include "screens/store/StoreScreen.h"
#include "services/ApiExceptions.h"
#include "services/Dialogs.h"
#include "signin/SignInStack.h"
#include "transport/TaskRunner.h"
#include "utils/JsonReader.h"

#include <QCoroSignal>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

// Malformed JSON or a top-level array yields an empty object here instead of an error, so a typing
// mistake in a fixture shows up as a record full of defaults.
QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Lets JsonParseError pass through, which products() relies on for its wrong-type cases.
StoreProduct product(const QByteArray &json)
{
    return StoreProduct::fromJson(parse(json));
}

// A status with just enough set for the redeem rules: subscribed, the product held and the renewal
// flag. Other fields keep their defaults, so texts built from it have no name, price or expiry.
SubscriptionStatus holding(qint64 productId, bool autoRenew = false)
{
    SubscriptionStatus s;
    s.isSubscription = true;
    s.autoRenew = autoRenew;
    s.productId = productId;
    return s;
}

// History pages the test answers one by one.
class PendingHistory : public QObject
{
    Q_OBJECT
public:
    // Page numbers in the order they were requested, noted before the wait. A test can therefore
    // see that a request is pending while it is still unanswered.
    QList<int> asked;
    // Replies handed out from the front, one for each successful release.
    QList<CoinHistoryPage> pages;
    // Looked at after the release and not when the page is asked for, so a test may still set it
    // while the request is waiting.
    bool fail = false;
    // Builds the coroutine that StoreHistoryScreen calls for a page. It reaches this object
    // through the lambda's capture, so both the lambda and this object must live until the running
    // task ends; the tests declare PendingHistory before the screen for that reason.
    StoreHistoryScreen::PageFetcher fetcher()
    {
        return [this](int page) -> QCoro::Task<CoinHistoryPage> {
            asked << page;
            // Suspends until release() is emitted. An emission with nobody waiting is lost, so
            // tests first wait for asked to grow and emit afterwards.
            co_await qCoro(this, &PendingHistory::release);
            if (fail)
                throw ApiException(QStringLiteral("server"), QStringLiteral("失敗しました"));
            // With no reply queued, the answer is a default page instead of a failure.
            co_return pages.isEmpty() ? CoinHistoryPage() : pages.takeFirst();
        };
    }
signals:
    // Emitted by the tests themselves to let a pending fetch go on.
    void release();
};

// Fills in keys only, since the paging tests identify rows by key alone.
CoinHistoryPage historyPage(const QStringList &keys, bool hasNext)
{
    CoinHistoryPage page;
    page.hasNext = hasNext;
    for (const QString &key : keys) {
        CoinHistoryEntry e;
        e.key = key;
        page.history << e;
    }
    return page;
}

// Reduces the shown rows to their keys, in display order, so that a whole list is checked in one
// comparison.
QStringList keysOf(const StoreHistoryScreen &screen)
{
    QStringList out;
    for (const CoinHistoryEntry &e : screen.entries())
        out << e.key;
    return out;
}

} // namespace

// Covers the store from single records up to whole screens. The first tests feed JSON to the model
// classes and static helpers and need no services. The later ones build a SignInStack, hand
// providers scripted coroutines in place of real loaders, and run the product, history and store
// screens against them. Singletons such as Dialogs and ApiService are pointed at local objects for
// a test and set back to null before those objects are destroyed.
class TestStore : public QObject
{
    Q_OBJECT

private slots:
    // 0 doubles as "no usable category", so the rejected inputs share that result.
    void parseCategory_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("category");
        QTest::newRow("integer") << QByteArray(R"({"c": 3})") << 3;
        QTest::newRow("fraction truncated") << QByteArray(R"({"c": 3.9})") << 3;
        // Truncation and not rounding down, which would give -2.
        QTest::newRow("negative fraction toward zero") << QByteArray(R"({"c": -1.5})") << -1;
        QTest::newRow("decimal text") << QByteArray(R"({"c": "3"})") << 3;
        QTest::newRow("text with blanks") << QByteArray(R"({"c": " 4 "})") << 4;
        // Text must be a whole number. "3.5" is refused although the number 3.9 above is cut to 3.
        QTest::newRow("fraction text") << QByteArray(R"({"c": "3.5"})") << 0;
        QTest::newRow("words") << QByteArray(R"({"c": "pet"})") << 0;
        QTest::newRow("boolean") << QByteArray(R"({"c": true})") << 0;
        QTest::newRow("null") << QByteArray(R"({"c": null})") << 0;
        QTest::newRow("missing") << QByteArray(R"({})") << 0;
        // A number outside the int range is dropped, not clamped to the largest int.
        QTest::newRow("beyond int") << QByteArray(R"({"c": 1e20})") << 0;
        QTest::newRow("array") << QByteArray(R"({"c": [1]})") << 0;
    }
    void parseCategory()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, category);
        // For the "missing" row, value() returns an undefined QJsonValue, a different case from
        // the null row.
        QCOMPARE(StoreCategories::_parseCategory(parse(json).value(QStringLiteral("c"))), category);
    }

    void products()
    {
        // Defaults: redeemable, no category, price 0.
        const StoreProduct bare = product("{}");
        // An absent kind must leave the product redeemable; of the kinds used here, "coin_topup"
        // is the one that turns this off.
        QVERIFY(bare.isRedeemable());
        QCOMPARE(bare.categoryLabel(), QStringLiteral("その他"));
        QCOMPARE(bare.cardPriceText(), QStringLiteral("0 コイン"));
        QVERIFY(!bare.isSubscription);

        const StoreProduct topup = product(R"({"kind": "coin_topup", "price_coins": 500, "category": 2})");
        QVERIFY(topup.isCoinTopup());
        QVERIFY(!topup.isRedeemable());
        // The price of 500 is not shown for a top-up, since it cannot be bought with coins in the
        // store.
        QCOMPARE(topup.cardPriceText(), QStringLiteral("コインチャージ"));
        QCOMPARE(topup.detailPriceText(), QStringLiteral("コインのチャージ特典"));

        // Category 1 is a membership unless the backend says otherwise.
        const StoreProduct plan = product(R"({"category": 1, "price_coins": 300})");
        QVERIFY(plan.isSubscription);
        // No period was sent, so the default of one month is appended.
        QCOMPARE(plan.cardPriceText(), QStringLiteral("300 コイン / 1か月"));
        // An explicit false wins over category 1, and the price loses its period suffix.
        QCOMPARE(product(R"({"category": 1, "is_subscription": false, "price_coins": 300})").cardPriceText(),
                 QStringLiteral("300 コイン"));
        // The category arrives as text and still makes this a membership; the period sent along
        // replaces the one-month default.
        QCOMPARE(product(R"({"category": "1", "price_coins": 1200, "subscription_period": "3か月"})")
                     .detailPriceText(),
                 QStringLiteral("1200 コイン / 3か月"));
        // A label from the backend takes precedence over the built-in name of category 3, which
        // the next check shows.
        QCOMPARE(product(R"({"category": 3, "category_label": "限定"})").categoryLabel(),
                 QStringLiteral("限定"));
        QCOMPARE(product(R"({"category": "3"})").categoryLabel(), QStringLiteral("コスチューム"));

        // Prices stay exact; one too large to be exact counts as missing.
        QCOMPARE(product(R"({"price_coins": 9007199254740991})").price(), Q_INT64_C(9007199254740991));
        QVERIFY(!product(R"({"price_coins": 1e300})").priceCoins.has_value());

        // A wrong type anywhere but "category" fails the record.
        for (const QByteArray &json :
             {QByteArray(R"({"price_coins": "5"})"), QByteArray(R"({"price_coins": 2.5})"),
              QByteArray(R"({"kind": 1})"), QByteArray(R"({"display_order": "1"})"),
              QByteArray(R"({"is_subscription": 1})")})
            QVERIFY_THROWS_EXCEPTION(JsonParseError, (void)product(json));
        // A null list is read as an empty one and is not a parse error.
        QVERIFY(StoreProduct::listFromJson(parse(R"({"products": null})")).isEmpty());
    }

    void gridColumns_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        // The expected values fit one column for each full 180 units, held between 2 and 6. 539.9
        // / 180 is just under 3 and gives 2, 540 gives 3, 1079 / 180 = 5.99 gives 5, and 2000 /
        // 180 = 11.1 is capped at 6. Width 0, as before the first layout, still gets 2.
        for (const auto &[w, c] : {std::pair{0.0, 2},
                                   {300.0, 2},
                                   {359.0, 2},
                                   {360.0, 2},
                                   {539.9, 2},
                                   {540.0, 3},
                                   {1079.0, 5},
                                   {1200.0, 6},
                                   {2000.0, 6}})
            QTest::addRow("%g", w) << w << c;
    }
    void gridColumns()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QCOMPARE(StoreScreen::_gridColumns(width), columns);
    }

    void sections()
    {
        // The products are deliberately out of order and mix number and text categories, so
        // grouping and sorting both have to work on the parsed value.
        const QList<StoreProduct> list = StoreProduct::listFromJson(parse(R"({"products": [
            {"id": 1, "category": 9},
            {"id": 2, "category": "3"},
            {"id": 3, "category": 1, "category_description": "毎月の特典"},
            {"id": 4, "category": 3},
            {"id": 5, "category": 7, "category_label": "季節限定"},
            {"id": 6, "category": 1}]})"));
        const QList<StoreSection> sections = StoreScreen::_sections(list);
        QStringList titles;
        for (const StoreSection &s : sections)
            titles << s.title;
        // Sections follow the category numbers 1, 3, 7, 9 and not the order of arrival 9, 3, 1, 7.
        // Category 7 takes its title from the product's label; 9 has none and falls back to the
        // general title.
        QCOMPARE(titles, (QStringList{"通常パック", "コスチューム", "季節限定", "その他"}));
        // Product 3 brings its own description, which becomes that of the section. Category 3 has
        // none in the data and uses the built-in one instead.
        QCOMPARE(sections[0].description, std::optional<QString>(QStringLiteral("毎月の特典")));
        QCOMPARE(sections[1].description, StoreCategories::description(3));
        QVERIFY(!sections[3].description.has_value());
        // Products 2 and 4 meet in one section although one sent "3" and the other 3.
        QCOMPARE(sections[1].products.size(), 2);
        QCOMPARE(sections[1].products[0].id, 2);
        // Inside a section the order of arrival is kept: product 3, then product 6.
        QCOMPARE(sections[0].products[1].id, 6);
    }

    void redeemCases()
    {
        const StoreProduct plan = product(R"({"id": 10, "category": 1})");
        const StoreProduct perk = product(R"({"id": 20, "category": 3})");
        using C = StoreProductDetailScreen::RedeemCase;
        QCOMPARE(StoreProductDetailScreen::redeemCase(plan, SubscriptionStatus()), C::Open);
        // The held plan is recognised by its product id: 10 matches, while 11 below means a
        // different membership is in the way.
        QCOMPARE(StoreProductDetailScreen::redeemCase(plan, holding(10)), C::Held);
        QCOMPARE(StoreProductDetailScreen::redeemCase(plan, holding(11)), C::Other);
        QCOMPARE(StoreProductDetailScreen::redeemCase(perk, holding(11)), C::Open);
        // Even an equal id does not matter here. Category 3 is no membership, so a perk can be
        // redeemed repeatedly.
        QCOMPARE(StoreProductDetailScreen::redeemCase(perk, holding(20)), C::Open);
    }

    void confirmationTexts()
    {
        const StoreProduct perk =
            product(R"({"id": 20, "name": "矢の炎", "category": 4, "price_coins": 150})");
        const StoreProduct plan =
            product(R"({"id": 10, "name": "ゴールド", "category": 1, "price_coins": 300})");
        QCOMPARE(StoreProductDetailScreen::confirmationTitle(false), QStringLiteral("交換の確認"));
        QCOMPARE(StoreProductDetailScreen::confirmationTitle(true), QStringLiteral("自動更新つきで交換"));
        // A perk gets no validity line; the target code "main" is turned into its display name in
        // brackets.
        QCOMPARE(StoreProductDetailScreen::confirmationText(perk, QStringLiteral("Steve"),
                                                            QStringLiteral("main"), false),
                 QStringLiteral(
                     "「矢の炎」を 150 コインで交換します。\n付与先: Steve（メイン）\n\nよろしいですか？"));
        // A membership adds the validity line, with one month as the default period.
        QCOMPARE(StoreProductDetailScreen::confirmationText(plan, QStringLiteral("Alex"),
                                                            QStringLiteral("sub"), false),
                 QStringLiteral("「ゴールド」を 300 コインで交換します。\n付与先: Alex（サブ）\n有効期間: "
                                "1か月\n\nよろしいですか？"));
        // With renewal on, the text also has to state the recurring charge and that it can be
        // stopped, since this is what the user agrees to.
        QCOMPARE(StoreProductDetailScreen::confirmationText(plan, QStringLiteral("Alex"),
                                                            QStringLiteral("main"), true),
                 QStringLiteral(
                     "「ゴールド」を 300 コインで交換します。\n付与先: Alex（メイン）\n有効期間: 1か月\n"
                     "\n1か月 ごとに 300 コインが自動で引き落とされ、プランが更新されます。\n"
                     "自動更新はいつでも停止できます。\n\nよろしいですか？"));

        QCOMPARE(StoreProductDetailScreen::successText(parse(R"({"granted": true})")),
                 QStringLiteral("交換が完了しました！ゲーム内で特典を確認してください"));
        // Only a JSON true counts as granted. A missing field, false or the text "true" leads to
        // the message that the perk will follow later.
        for (const QByteArray &json :
             {QByteArray("{}"), QByteArray(R"({"granted": false})"), QByteArray(R"({"granted": "true"})")})
            QCOMPARE(StoreProductDetailScreen::successText(parse(json)),
                     QStringLiteral("交換が完了しました。特典は後ほどゲーム内で付与されます"));

        // The address passed in has to end up as the target of a Markdown link, which the check
        // for the bracketed form covers.
        const QString perks =
            StoreProductDetailScreen::perksMarkdown(QStringLiteral("https://chat.example/1"));
        QVERIFY(
            perks.startsWith(QStringLiteral("---\n\n✅Discord: 鯖内チャットへの書き込み権限【永久】\n\n")));
        QVERIFY(perks.contains(QStringLiteral(
            "(https://chat.example/1)に、メッセージを送信できるようになります。\n\n---\n\n✅")));
        // The quoted block needs a bare ">" line between paragraphs; without it Markdown would
        // join the two or end the quote.
        QVERIFY(perks.contains(QStringLiteral("できるようになります。\n>\n> ※本サーバー")));
        QVERIFY(perks.endsWith(QStringLiteral("支援者メンバーさんを表示します。\n")));
        // The rule at the very start has no line break in front of it and is therefore not among
        // these five.
        QCOMPARE(perks.count(QStringLiteral("\n---\n")), 5);
        // An empty description must not leave blank lines above the general perks text.
        QCOMPARE(StoreProductDetailScreen::descriptionMarkdown(product(R"({"description": ""})"), {}),
                 StoreProductDetailScreen::perksMarkdown({}));
        QCOMPARE(StoreProductDetailScreen::descriptionMarkdown(product(R"({"description": "**炎**"})"), {}),
                 QStringLiteral("**炎**\n\n") + StoreProductDetailScreen::perksMarkdown({}));
    }

    void heldMembershipTexts()
    {
        // Built with renewal on; the copy further down switches it off to reach the second set of
        // texts.
        SubscriptionStatus status = holding(10, true);
        status.periodLabel = QStringLiteral("1か月");
        status.expiresAt = QStringLiteral("2026-01-31T09:30:00Z");
        status.target = QStringLiteral("sub");
        status.targetMcName = QStringLiteral("Alex");
        SubscriptionProvider subscription(
            [status]() -> QCoro::Task<SubscriptionStatus> { co_return status; });
        // Sets the status directly, without running the loader passed to the constructor.
        subscription._apply(status);
        PurchasesProvider purchases;
        // No auth provider is given, as the texts depend on the subscription alone.
        StoreProductDetailScreen screen(nullptr, &purchases, &subscription);
        // No product loaded: the status's price is all there is; without one, 0.
        QVariantMap held = screen.held();
        QCOMPARE(held.value("heading").toString(), QStringLiteral("加入中（自動更新あり）"));
        // The clock time is printed as it stands in the status: 09:30Z is shown as 09:30.
        QCOMPARE(held.value("expires").toString(), QStringLiteral("有効期限: 2026/01/31 09:30"));
        QCOMPARE(held.value("target").toString(), QStringLiteral("付与先: Alex（サブ）"));
        QCOMPARE(held.value("note").toString(), QStringLiteral("1か月ごとに 0 コインで自動更新されます。"));

        SubscriptionStatus other = status;
        other.autoRenew = false;
        other.expiresAt.reset();
        other.target.reset();
        // The price is set but must not show: with renewal off, the note speaks of the end of the
        // period and names no amount.
        other.priceCoins = 300;
        subscription._apply(other);
        // held() returns a snapshot by value, so it has to be fetched again after the status
        // changes.
        held = screen.held();
        QCOMPARE(held.value("heading").toString(), QStringLiteral("加入中（自動更新なし）"));
        // With no expiry a dash is shown, and with no target the main account is assumed.
        QCOMPARE(held.value("expires").toString(), QStringLiteral("有効期限: -"));
        QCOMPARE(held.value("target").toString(), QStringLiteral("付与先: Alex（メイン）"));
        QCOMPARE(held.value("note").toString(),
                 QStringLiteral("期間終了までご利用いただけます。自動更新はONにできます。"));
        // The status has no product name, so a neutral wording takes its place in the title.
        QCOMPARE(screen.otherTitle(), QStringLiteral("現在「別のプラン」に加入中です"));
        QCOMPARE(screen.otherSubtitle(),
                 QStringLiteral("有料プランは1つまでです。 の期間終了後に交換できます。"));
    }

    // Redemption on the product screen against a scripted backend.
    void redeem()
    {
        // Walks one product screen through four attempts in sequence: no sub account, cancelled,
        // confirmed and refused. Later steps depend on the state left by earlier ones, so their
        // order matters.
        SignInStack stack;
        stack.signIn(QStringLiteral("s@example.com"), true);
        Dialogs dialogs(nullptr);
        // The screen finds the dialog service through this global pointer, and the local object
        // plays the part of the window that would show the question.
        Dialogs::setInstance(&dialogs);
        ApiService::setInstance(stack.api.get());
        (void)runTask(done(stack.authProvider->refreshAccount()));
        // Counts loads of the balance, so that the refresh after a purchase can be told from the
        // first load at sign-in.
        int balanceCalls = 0;
        PurchasesProvider purchases([&balanceCalls]() -> QCoro::Task<qint64> {
            ++balanceCalls;
            co_return 700;
        });
        (void)runTask(done(purchases.onSignedIn(QStringLiteral("uid-1"))));
        SubscriptionProvider subscription(
            []() -> QCoro::Task<SubscriptionStatus> { co_return SubscriptionStatus(); });
        // The reply carries the new membership as well. Its product_id equals the id of the
        // product on screen, which is what later turns the case into "held".
        QByteArray redeemReply =
            R"({"granted": true, "balance": 400, "subscription": {"is_subscription": true,
            "auto_renew": true, "product_id": 10, "product_name": "ゴールド"}})";
        // Captures by reference, so changes to the reply and to the account data take effect on
        // the next request.
        stack.server.setHandler([&](const ScriptedRequest &r) {
            if (r.target == "/account/me")
                return ScriptedAnswer::json(200, stack.me);
            if (r.target == "/store/products/10")
                return ScriptedAnswer::json(
                    200, R"({"id": 10, "name": "ゴールド", "category": 1, "price_coins": 300})");
            if (r.target == "/store/redeem")
                return ScriptedAnswer::json(200, redeemReply);
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "x"})");
        });

        StoreProductDetailScreen screen(stack.authProvider.get(), &purchases, &subscription);
        // The id has to be set before _load(), which asks for /store/products/10.
        screen.setProductId(10);
        QCOMPARE(screen.title(), QStringLiteral("特典詳細"));
        (void)runTask(done(screen._load()));
        QVERIFY(screen.loaded());
        QCOMPARE(screen.title(), QStringLiteral("ゴールド"));
        QCOMPARE(screen.redeemCaseName(), QStringLiteral("open"));
        // 300 comes from the product and 700 from the balance loader above.
        QCOMPARE(screen.redeemText(), QStringLiteral("300 コインで交換（残高: 700）"));
        QCOMPARE(screen.chips(), (QStringList{"通常パック", "1か月ごとの月額"}));

        // No sub account: a message and no request.
        screen.selectTarget(1);
        screen.redeem(false);
        QTRY_COMPARE(stack.bar(), QStringLiteral("サブアカウントが連携されていません"));
        QCOMPARE(stack.requestsTo("/store/redeem"), 0);
        // No dialog may be open: the target is checked before the user is asked to confirm.
        QCOMPARE(dialogs.kind(), int(Dialogs::None));

        // Cancelled: nothing sent.
        screen.selectTarget(0);
        screen.redeem(true);
        QTRY_COMPARE(dialogs.kind(), int(Dialogs::Confirm));
        QCOMPARE(dialogs.title(), QStringLiteral("自動更新つきで交換"));
        QCOMPARE(dialogs.confirmLabel(), QStringLiteral("交換する"));
        QCOMPARE(dialogs.cancelLabel(), QStringLiteral("キャンセル"));
        // The answer names the request it belongs to, so it applies to the question now open.
        dialogs.answer(dialogs.requestId(), false);
        // Time for a wrongly sent request to arrive before its absence is checked.
        QTest::qWait(50);
        QCOMPARE(stack.requestsTo("/store/redeem"), 0);
        QVERIFY(!screen.busy());

        // Confirmed: the body, the message, the new membership and a fresh balance.
        const int callsBefore = balanceCalls;
        screen.redeem(true);
        QTRY_COMPARE(dialogs.kind(), int(Dialogs::Confirm));
        dialogs.answer(dialogs.requestId(), true);
        QTRY_COMPARE(stack.requestsTo("/store/redeem"), 1);
        QTRY_VERIFY(!screen.busy());
        // Compared byte for byte, including key order. QJsonObject would write its keys sorted,
        // with auto_renew first, so building the body from one would break this check.
        QCOMPARE(stack.server.requests().last().body,
                 QByteArray(R"({"product_id":10,"target":"main","auto_renew":true})"));
        QCOMPARE(stack.bar(), QStringLiteral("交換が完了しました！ゲーム内で特典を確認してください"));
        QVERIFY(subscription.subscription().isSubscription);
        QCOMPARE(screen.redeemCaseName(), QStringLiteral("held"));
        // The balance is asked for again although the reply already contains one.
        QCOMPARE(balanceCalls, callsBefore + 1);

        // A refusal reaches the user with its text; busy is cleared.
        subscription.clear();
        redeemReply.clear();
        // Replaces the handler so that the purchase is refused; the membership was cleared before,
        // because a held plan would no longer be open for redemption.
        stack.server.setHandler([&](const ScriptedRequest &r) {
            if (r.target == "/store/redeem")
                return ScriptedAnswer::json(
                    400, R"({"error": "insufficient_coins", "message": "コインが不足しています"})");
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "x"})");
        });
        // Removes the success message of the previous step, which would otherwise satisfy the wait
        // for a non-empty bar below.
        MessageBars::instance()->clear();
        screen.redeem(false);
        QTRY_COMPARE(dialogs.kind(), int(Dialogs::Confirm));
        dialogs.answer(dialogs.requestId(), true);
        QTRY_VERIFY(!stack.bar().isEmpty());
        QVERIFY(stack.bar() != QStringLiteral("交換が完了しました。特典は後ほどゲーム内で付与されます"));
        QTRY_VERIFY(!screen.busy());

        // dialogs is a local object, so the global pointer is withdrawn before it goes out of
        // scope.
        Dialogs::setInstance(nullptr);
        ApiService::setInstance(nullptr);
    }

    void renewalSwitch()
    {
        SignInStack stack;
        Dialogs dialogs(nullptr);
        Dialogs::setInstance(&dialogs);
        // Records the value of each call to the setter, including a refused one, as it is appended
        // before the exception.
        QList<bool> sets;
        bool refuse = false;
        // The loader is left empty and just the setter is supplied. It reads refuse at call time,
        // so one provider serves the accepted and the refused cases.
        SubscriptionProvider subscription({}, [&](bool enabled) -> QCoro::Task<SubscriptionStatus> {
            sets << enabled;
            if (refuse)
                throw ApiException(QStringLiteral("not_subscribed"), QStringLiteral("加入していません"));
            co_return holding(10, enabled);
        });
        // Starts from a held membership without renewal, the state in which switching on makes
        // sense.
        subscription._apply(holding(10, false));
        PurchasesProvider purchases;
        StoreProductDetailScreen screen(nullptr, &purchases, &subscription);

        // Switched on without asking.
        screen.startAutoRenew();
        QTRY_COMPARE(sets, QList<bool>{true});
        QTRY_COMPARE(stack.bar(), QStringLiteral("自動更新を開始しました"));
        // The provider has taken over the status returned by the setter.
        QVERIFY(subscription.subscription().autoRenew);
        QCOMPARE(dialogs.kind(), int(Dialogs::None));

        // Switched off only after the question.
        screen.stopAutoRenew();
        QTRY_COMPARE(dialogs.kind(), int(Dialogs::Confirm));
        QCOMPARE(dialogs.title(), QStringLiteral("自動更新の停止"));
        QCOMPARE(
            dialogs.text(),
            QStringLiteral("自動更新を停止します。現在の期間が終わるまでは引き続きご利用いただけます。"));
        QCOMPARE(dialogs.confirmLabel(), QStringLiteral("停止する"));
        QCOMPARE(dialogs.cancelLabel(), QStringLiteral("やめる"));
        dialogs.answer(dialogs.requestId(), false);
        QTest::qWait(20);
        // Still the single call from switching on: answering no must not reach the setter.
        QCOMPARE(sets.size(), 1);
        screen.stopAutoRenew();
        QTRY_COMPARE(dialogs.kind(), int(Dialogs::Confirm));
        dialogs.answer(dialogs.requestId(), true);
        // The second entry is false, so the confirmed question led to exactly one more call.
        QTRY_COMPARE(sets, (QList<bool>{true, false}));
        QTRY_COMPARE(stack.bar(), QStringLiteral("自動更新を停止しました"));
        QVERIFY(!subscription.subscription().autoRenew);

        // A refusal leaves the status and clears busy.
        refuse = true;
        screen.startAutoRenew();
        // The refused call is counted too, which proves that the request was made and not blocked
        // beforehand.
        QTRY_COMPARE(sets.size(), 3);
        QTRY_VERIFY(!screen.busy());
        // Renewal was off before the attempt and must stay off, so the screen may not show the new
        // state ahead of the reply.
        QVERIFY(!subscription.subscription().autoRenew);
        QVERIFY(stack.bar() != QStringLiteral("自動更新を開始しました"));
        Dialogs::setInstance(nullptr);
    }

    void historyEntries()
    {
        const CoinHistoryEntry bare = CoinHistoryEntry::fromJson(parse("{}"));
        // Without a key from the backend one is made from type and id, here from the defaults
        // "redeem" and 0. The deposit with id 12 below gives "deposit-12".
        QCOMPARE(bare.key, QStringLiteral("redeem-0"));
        QCOMPARE(bare.status, QStringLiteral("granted"));
        QCOMPARE(bare.subtitle(), QStringLiteral("付与先 メイン"));
        QVERIFY(!bare.categoryLabel.has_value());
        QCOMPARE(CoinHistoryEntry::fromJson(parse(R"({"type": "deposit", "id": 12})")).key,
                 QStringLiteral("deposit-12"));

        const CoinHistoryEntry topup = CoinHistoryEntry::fromJson(
            parse(R"({"type": "deposit", "source": "in_app_purchase", "amount": 500})"));
        QCOMPARE(topup.subtitle(), QStringLiteral("コインチャージ"));
        // A gain gets an explicit plus sign; a loss keeps its minus, and 0 has no sign.
        QCOMPARE(topup.amountLabel(), QStringLiteral("+500"));
        QCOMPARE(CoinHistoryEntry::fromJson(parse(R"({"type": "deposit", "source": "staff"})")).subtitle(),
                 QStringLiteral("運営による付与・返金"));
        // No type is given, so this is read as a redemption, and the text "1" is accepted as the
        // category.
        const CoinHistoryEntry perk = CoinHistoryEntry::fromJson(
            parse(R"({"amount": -300, "target": "sub", "target_mc_name": "Steve", "category": "1"})"));
        QCOMPARE(perk.subtitle(), QStringLiteral("付与先 サブ: Steve"));
        QCOMPARE(perk.amountLabel(), QStringLiteral("-300"));
        QVERIFY(perk.isSubscription);
        QCOMPARE(perk.categoryLabel, std::optional<QString>(QStringLiteral("通常パック")));
        // An unknown category leaves the label empty here, whereas a store product falls back to a
        // general name.
        QVERIFY(!CoinHistoryEntry::fromJson(parse(R"({"category": 9})")).categoryLabel.has_value());
        // The renewal flag alone does not make an entry a membership; the category 1 entry above
        // has no such flag and is one.
        QVERIFY(!CoinHistoryEntry::fromJson(parse(R"({"is_renewal": true})")).isSubscription);
        QCOMPARE(
            CoinHistoryEntry::fromJson(parse(R"({"category": 3, "category_label": "限定"})")).categoryLabel,
            std::optional<QString>(QStringLiteral("限定")));
        QCOMPARE(CoinHistoryEntry::fromJson(parse(R"({"amount": 0})")).amountLabel(), QStringLiteral("0"));
        // An amount too large to be exact becomes 0 and does not fail the record.
        QCOMPARE(CoinHistoryEntry::fromJson(parse(R"({"amount": 1e300})")).amount, 0);
        QVERIFY(
            CoinHistoryEntry::fromJson(parse(R"({"status": "refunded", "type": "deposit"})")).isRefunded());

        // The time is reformatted without conversion: an entry at 14:05+09:00 is shown as 14:05
        // whatever the local zone. A date with no time is returned unchanged, and empty stays
        // empty.
        const std::pair<const char *, const char *> times[] = {
            {"2025-03-07T14:05:00", "2025/03/07 14:05"},
            {"2025-03-07T14:05:00+09:00", "2025/03/07 14:05"},
            {"2025-03-07", "2025-03-07"},
            {"", ""},
        };
        for (const auto &[at, label] : times) {
            CoinHistoryEntry e;
            e.occurredAt = QString::fromLatin1(at);
            QCOMPARE(e.occurredAtLabel(), QString::fromLatin1(label));
        }

        // Text for a number, a number for a flag or a number for a key makes the whole entry fail.
        for (const QByteArray &json : {QByteArray(R"({"amount": "5"})"), QByteArray(R"({"product_id": "1"})"),
                                       QByteArray(R"({"is_renewal": 1})"), QByteArray(R"({"key": 3})")})
            QVERIFY_THROWS_EXCEPTION(JsonParseError, (void)CoinHistoryEntry::fromJson(parse(json)));
        const CoinHistoryPage page = CoinHistoryPage::fromJson(parse(R"({"history": null})"));
        QVERIFY(page.history.isEmpty());
        // A missing flag means there is no further page, so an incomplete reply ends the list
        // instead of asking on.
        QVERIFY(!page.hasNext);
    }

    void historyPaging()
    {
        // Steps through loading, appending, a failed page and a refresh on one screen. Requests
        // stay pending until the test releases them, which makes the states in between observable.
        SignInStack stack;
        PurchasesProvider purchases;
        PendingHistory pending;
        StoreHistoryScreen screen(&purchases, pending.fetcher());
        QVERIFY(!screen.loaded());

        pending.pages << historyPage({"a", "b"}, true);
        screen.start();
        // The fetch has to be waiting before release() is emitted, or the signal would be lost and
        // the screen would hang.
        QTRY_COMPARE(pending.asked, QList<int>{1});
        emit pending.release();
        QTRY_VERIFY(screen.loaded());
        QCOMPARE(keysOf(screen), (QStringList{"a", "b"}));
        QVERIFY(screen.hasMore());
        // The number moves on only after page 1 was received.
        QCOMPARE(screen.nextPage(), 2);

        // Pressed twice quickly: one page.
        screen.loadMore();
        // The first call is still waiting for its page, so this one must be dropped and not
        // queued.
        screen.loadMore();
        QTRY_COMPARE(pending.asked.size(), 2);
        QTest::qWait(10);
        QCOMPARE(pending.asked, (QList<int>{1, 2}));
        // Loading a further page and refreshing are separate states; the pull indicator must not
        // appear for the former.
        QVERIFY(!screen.refreshing());
        // The model keeps the shown rows and appends.
        QSignalSpy reset(screen.model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(screen.model(), &QAbstractItemModel::rowsInserted);
        pending.pages << historyPage({"c"}, true);
        emit pending.release();
        QTRY_COMPARE(keysOf(screen), (QStringList{"a", "b", "c"}));
        // A model reset would throw away the view's scroll position, so appending has to be
        // reported as one insertion of rows.
        QCOMPARE(reset.count(), 0);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(screen.model()->rowCount(), 3);

        // A failed page keeps the list and the page number.
        pending.fail = true;
        screen.loadMore();
        // Waits until page 3 is pending, since the failure is raised after the release.
        QTRY_COMPARE(pending.asked.size(), 3);
        emit pending.release();
        QTRY_VERIFY(!screen.loading());
        QCOMPARE(keysOf(screen), (QStringList{"a", "b", "c"}));
        // Still 3, so another attempt asks for the same page and no page is skipped.
        QCOMPARE(screen.nextPage(), 3);
        QVERIFY(!stack.bar().isEmpty());
        QCOMPARE(pending.asked.last(), 3);

        // Pull-to-refresh: from the first page; the last page ends the footer.
        pending.fail = false;
        pending.pages << historyPage({"a", "x"}, false);
        screen.refresh();
        // Set before refresh() returns, while the old rows are still in place.
        QVERIFY(screen.refreshing());
        QTRY_COMPARE(pending.asked.size(), 4);
        QCOMPARE(pending.asked.last(), 1);
        emit pending.release();
        // The result replaces the list: "b" and "c" are gone and "a" is not doubled.
        QTRY_COMPARE(keysOf(screen), (QStringList{"a", "x"}));
        QVERIFY(!screen.hasMore());
        screen.loadMore();
        QTest::qWait(10);
        // With hasNext false, loadMore() does nothing, so the count stays at four requests.
        QCOMPARE(pending.asked.size(), 4);
    }

    void historyFirstLoadFails()
    {
        SignInStack stack;
        PurchasesProvider purchases;
        PendingHistory pending;
        // Set before start(), so the very first page fails.
        pending.fail = true;
        StoreHistoryScreen screen(&purchases, pending.fetcher());
        screen.start();
        QTRY_COMPARE(pending.asked.size(), 1);
        emit pending.release();
        // A failed first load still counts as loaded. Otherwise the screen would stay in its
        // initial waiting state; the empty list and the bar tell the user what happened.
        QTRY_VERIFY(screen.loaded());
        QVERIFY(screen.entries().isEmpty());
        QVERIFY(!screen.loading());
        QVERIFY(!stack.bar().isEmpty());
    }

    void storeLoad()
    {
        SignInStack stack;
        stack.signIn(QStringLiteral("s@example.com"), true);
        ApiService::setInstance(stack.api.get());
        // Read by the handler on each request, so setting it later turns the product list into a
        // 500 reply.
        bool fail = false;
        stack.server.setHandler([&](const ScriptedRequest &r) {
            if (r.target == "/store/products" && !fail)
                return ScriptedAnswer::json(200,
                                            R"({"products": [{"id": 10, "category": 1, "name": "ゴールド"},
                    {"id": 70, "kind": "coin_topup", "category": 2}]})");
            return ScriptedAnswer::json(500, R"({"error": "server", "message": "x"})");
        });
        PurchasesProvider purchases;
        // The loader reports product 10 as held, the first product in the list above.
        SubscriptionProvider subscription([]() -> QCoro::Task<SubscriptionStatus> { co_return holding(10); });
        StoreScreen screen(&purchases, &subscription);
        QVERIFY(!screen.listed());
        (void)runTask(done(screen._load()));
        QVERIFY(screen.listed());
        QCOMPARE(screen.products()->size(), 2);
        (void)runTask(done(subscription.refresh()));
        // Read as a Qt property, the way a QML view would, and only after the membership was
        // refreshed, since the held mark combines both providers.
        const QVariantList sections = screen.property("sections").toList();
        // Category 1 comes first, so this is product 10; the top-up of category 2 is in the second
        // section.
        const QVariantMap plan = sections.at(0).toMap().value("products").toList().at(0).toMap();
        QVERIFY(plan.value("held").toBool());
        QCOMPARE(
            sections.at(1).toMap().value("products").toList().at(0).toMap().value("priceText").toString(),
            QStringLiteral("コインチャージ"));

        // A failed reload keeps the list; a failed first load gives an empty one.
        fail = true;
        (void)runTask(done(screen._load()));
        QCOMPARE(screen.products()->size(), 2);
        // A second screen without earlier data, to set a failed first load apart from a failed
        // reload.
        StoreScreen fresh(&purchases, &subscription);
        (void)runTask(done(fresh._load()));
        // listed() turns true even on failure, so the view can leave its loading state.
        QVERIFY(fresh.listed());
        QVERIFY(fresh.products()->isEmpty());
        QVERIFY(!stack.bar().isEmpty());

        // Back from a product: the balance and then the membership are asked for.
        fresh.openProduct(10);
        QTRY_COMPARE(stack.navigator.pushed, QStringList{"StoreProductDetailScreen"});
        ApiService::setInstance(nullptr);
    }
};

// As in the sign-in tests, the application object supplies the event loop on which the coroutines,
// the server and the QTRY waits depend.
QTEST_MAIN(TestStore)
#include "tst_store.moc"
