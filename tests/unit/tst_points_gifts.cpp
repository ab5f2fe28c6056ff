// Point bookings and gift codes: records, labels, the points screen's paging and the gift-code
// screen's redemption against a scripted backend.

#include "models/GiftCode.h"
#include "models/PointTransaction.h"
#include "providers/AppDataProvider.h"
#include "screens/GiftCodeScreen.h"
#include "screens/PointsScreen.h"
#include "services/ApiExceptions.h"
#include "services/Dialogs.h"
#include "signin/SignInStack.h"
#include "transport/TaskRunner.h"
#include "utils/JsonReader.h"

#include <QJsonDocument>
#include <QTest>
#include <memory>

namespace {

// Text that does not parse gives an empty object, so a typing error in a test's JSON looks like {}
// and not like a failure.
QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// A fetcher whose answers the test hands out one by one.
struct PendingPages
{
    struct Ask
    {
        QString type;
        int page;
    };
    QList<Ask> asked;
    // Functions rather than pages, so that an answer can also throw. They are used up from the
    // front, one for each request; with none left the fetcher returns an empty page that has no
    // next one.
    QList<std::function<PointTransactionPage()>> answers;

    // The lambda captures this object, so it must outlive the screen that keeps the fetcher. The
    // tests declare it before the screen for that reason.
    PointsScreen::PageFetcher fetcher()
    {
        return [this](QString type, int page) -> QCoro::Task<PointTransactionPage> {
            // Noted before the answer runs, so a request that fails is counted too.
            asked.append({type, page});
            auto answer = answers.isEmpty() ? std::function<PointTransactionPage()>() : answers.takeFirst();
            // An exception thrown by the answer ends this coroutine and reaches the screen where
            // it awaits the page.
            co_return answer ? answer() : PointTransactionPage();
        };
    }
};

// The amounts run from 0 to count - 1, which makes the bookings differ from each other.
PointTransactionPage pageOf(int count, bool hasNext)
{
    PointTransactionPage page;
    page.hasNext = hasNext;
    for (int i = 0; i < count; ++i) {
        PointTransaction t;
        t.amount = i;
        page.transactions << t;
    }
    return page;
}

} // namespace

class TestPointsGifts : public QObject
{
    Q_OBJECT

private slots:
    void directions_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("outgoing");
        // A missing direction counts as sent: the amount gets a minus and the title is the peer's
        // name.
        QTest::newRow("no direction is sent") << QByteArray(R"({"amount": 5, "peer_name": "Alex"})") << "Alex"
                                              << "-5 pt" << true;
        QTest::newRow("purchase") << QByteArray(R"({"direction": "purchase", "amount": 40})")
                                  << "ショップで購入"
                                  << "-40 pt" << true;
        // Shop bookings have a fixed title; the peer name "x" is not used.
        QTest::newRow("sale") << QByteArray(R"({"direction": "sale", "amount": 120, "peer_name": "x"})")
                              << "ショップに売却"
                              << "+120 pt" << false;
        QTest::newRow("received without peer")
            << QByteArray(R"({"direction": "received", "amount": 3})") << ""
            << "+3 pt" << false;
        // An unknown direction falls back to received. The missing amount becomes 0 and still gets
        // the plus sign.
        QTest::newRow("any other value is received")
            << QByteArray(R"({"direction": "gift", "peer_name": "Sam"})") << "Sam"
            << "+0 pt" << false;
    }
    void directions()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, title);
        QFETCH(QString, amount);
        QFETCH(bool, outgoing);
        const PointTransaction t = PointTransaction::fromJson(parse(json));
        QCOMPARE(t.title(), title);
        QCOMPARE(t.amountLabel(), amount);
        QCOMPARE(t.isOutgoing(), outgoing);
    }

    // Labels are in Japanese time, nine hours ahead of UTC, whatever zone the timestamp was
    // written in: 05:04Z becomes 14:04.
    void timestamps_data()
    {
        QTest::addColumn<QString>("timestamp");
        QTest::addColumn<QString>("label");
        QTest::newRow("utc") << "2025-03-07T05:04:00Z"
                             << "3月7日 14:04";
        QTest::newRow("no zone is utc") << "2025-01-01 12:00:00"
                                        << "1月1日 21:00";
        // Already at +09:00, so the clock time stays the same.
        QTest::newRow("offset") << "2025-01-01T09:30:00+09:00"
                                << "1月1日 09:30";
        // 00:30 at -01:30 is 02:00 UTC, and nine hours later it is 11:00.
        QTest::newRow("offset without colon") << "2025-01-01T00:30:00-0130"
                                              << "1月1日 11:00";
        // 20:59:59 UTC is 05:59:59 on the next day, which is already January. Rounding the .999 up
        // would give 06:00. The spaces around the value are trimmed.
        QTest::newRow("fraction dropped, across new year") << " 2024-12-31T20:59:59.999Z "
                                                           << "1月1日 05:59";
        // A date alone is midnight UTC, hence 09:00.
        QTest::newRow("date only") << "2025-02-03"
                                   << "2月3日 09:00";
        // Text that cannot be read as a time is shown as it came, apart from the trimmed spaces.
        QTest::newRow("not a date") << "  きのう "
                                    << "きのう";
        // February 30 does not roll over into March; the value counts as unreadable and stays as
        // it is.
        QTest::newRow("impossible date") << "2025-02-30T00:00:00Z"
                                         << "2025-02-30T00:00:00Z";
        QTest::newRow("empty") << "   "
                               << "";
    }
    void timestamps()
    {
        QFETCH(QString, timestamp);
        QFETCH(QString, label);
        PointTransaction t;
        t.timestamp = timestamp;
        QCOMPARE(t.timestampLabel(), label);
        // The timestamp is optional, and an absent one gives an empty label like a blank one.
        t.timestamp.reset();
        QCOMPARE(t.timestampLabel(), QString());
    }

    void recordsRefuseWrongTypes()
    {
        const QByteArray bad[] = {R"({"amount": "5"})", R"({"peer_uuid": 3})", R"({"timestamp": 1})"};
        // Written out with a flag instead of the throwing macro, so that a failure can name the
        // JSON that was wrongly accepted.
        for (const QByteArray &json : bad) {
            bool failed = false;
            try {
                (void)PointTransaction::fromJson(parse(json));
            } catch (const JsonParseError &) {
                failed = true;
            }
            QVERIFY2(failed, json.constData());
        }
        QVERIFY_THROWS_EXCEPTION(JsonParseError, GiftCodeResult::fromJson(parse(R"({"granted": "yes"})")));
        // A wrong type inside a single entry fails the whole history; the entry is not skipped.
        QVERIFY_THROWS_EXCEPTION(JsonParseError,
                                 GiftCodeHistory::fromJson(parse(R"({"history": [{"id": "1"}]})")));
        // A null list is read as an empty one, and a missing next-page flag means there is no
        // further page.
        const PointTransactionPage page = PointTransactionPage::fromJson(parse(R"({"transactions": null})"));
        QVERIFY(page.transactions.isEmpty() && !page.hasNext);
    }

    void giftLabels()
    {
        const GiftCodeResult plain = GiftCodeResult::fromJson(parse(R"({"name": "ダイヤモンド"})"));
        QCOMPARE(plain.itemLabel(), QStringLiteral("ダイヤモンド"));
        QVERIFY(!plain.granted);
        // A missing quantity means one piece, and the label adds "×" only from 2 on.
        QCOMPARE(plain.qty, 1);
        QCOMPARE(GiftCodeResult::fromJson(parse(R"({"name": "ダイヤモンド", "qty": 1})")).itemLabel(),
                 QStringLiteral("ダイヤモンド"));
        QCOMPARE(GiftCodeResult::fromJson(parse(R"({"name": "ダイヤモンド", "qty": 2})")).itemLabel(),
                 QStringLiteral("ダイヤモンド ×2"));
        const GiftCodeHistoryEntry entry =
            GiftCodeHistoryEntry::fromJson(parse(R"({"code": "SPRING", "name": "x"})"));
        // The full-width space after the code stays even though nothing follows it here.
        QCOMPARE(entry.detailLabel(), QStringLiteral("SPRING\u3000"));

        // Whitespace goes wherever it stands, also in the middle, while the hyphen is kept.
        QCOMPARE(GiftCodeScreen::cleanCode(QStringLiteral(" AB CD-12\t34\n")), QStringLiteral("ABCD-1234"));
        // The cleaned code is cut to 64 UTF-16 units.
        QCOMPARE(GiftCodeScreen::cleanCode(QString(70, QLatin1Char('A'))).size(), 64);
        // The full-width space of Japanese keyboards counts as whitespace too.
        QCOMPARE(GiftCodeScreen::cleanCode(QStringLiteral("A\u3000B")), QStringLiteral("AB"));
        // A character outside the basic plane is never cut in half at the limit.
        const QString emoji = QString(63, QLatin1Char('A')) + QString::fromUtf8("😀");
        // The emoji takes two UTF-16 units, so the text has 65. A cut at 64 would leave half a
        // pair, so the whole character goes and 63 remain.
        QCOMPARE(GiftCodeScreen::cleanCode(emoji).size(), 63);
    }

    // The page number moves on only with an answer; "more" appends, a reload replaces.
    void pointsPaging()
    {
        SignInStack stack;
        AppDataProvider appData;
        PendingPages pages;
        // Counts the balance requests. The fetcher captures this and the flag below by reference,
        // so both are declared before the screen.
        int balances = 0;
        bool balanceFails = false;
        PointsScreen screen(
            &appData,
            [&](QString) -> QCoro::Task<qint64> {
                ++balances;
                if (balanceFails)
                    throw ApiException(QStringLiteral("internal"), QStringLiteral("失敗"));
                co_return 1200;
            },
            pages.fetcher());
        // load(false) reads the balance and then page 1; load(true) reads only the next page.
        pages.answers << [] { return pageOf(20, true); };
        (void)runTask(done(screen.load(false)));
        QCOMPARE(screen.balanceText(), QStringLiteral("1200 pt"));
        QCOMPARE(screen.transactions().size(), 20);
        QCOMPARE(screen.nextPage(), 2);
        QVERIFY(screen.hasNext());

        // The request for page 2 fails, so the page number stays at 2 and the next attempt asks
        // for the same page instead of skipping it.
        pages.answers << []() -> PointTransactionPage { throw NetworkException(); };
        (void)runTask(done(screen.load(true)));
        QCOMPARE(screen.nextPage(), 2);
        QCOMPARE(screen.transactions().size(), 20);
        QCOMPARE(MessageBars::instance()->current(), NetworkException().message());

        pages.answers << [] { return pageOf(5, false); };
        (void)runTask(done(screen.load(true)));
        QCOMPARE(screen.nextPage(), 3);
        // The 5 new bookings are added to the 20 already there.
        QCOMPARE(screen.transactions().size(), 25);
        QVERIFY(!screen.hasNext());
        // The last request was the repeated page 2, although nextPage() has since moved on to 3.
        QCOMPARE(pages.asked.last().page, 2);

        // A failed balance skips the bookings and keeps what is shown.
        balanceFails = true;
        // The balance is asked first, and its failure ends the load before any page is requested,
        // so this count must not change.
        const int asked = pages.asked.size();
        (void)runTask(done(screen.load(false)));
        QCOMPARE(pages.asked.size(), asked);
        QCOMPARE(screen.balanceText(), QStringLiteral("1200 pt"));
        QCOMPARE(screen.transactions().size(), 25);
        // Four loads ran, but only the two reloads asked for the balance.
        QCOMPARE(balances, 2);
    }

    // "さらに読み込む" while a load runs does nothing; the switch to "サブ" waits for it, and a
    // slot without a game account empties the page without a message.
    void pointsWhileLoadingAndUnlinked()
    {
        SignInStack stack;
        AppDataProvider appData;
        QList<std::coroutine_handle<>> waiting;
        QStringList balanceTypes;
        // A hand-made awaitable that suspends each time and puts the coroutine's handle in a list.
        // The test thereby decides when each balance is answered, by resuming the handle itself.
        struct Gate
        {
            QList<std::coroutine_handle<>> *list;
            bool await_ready() const { return false; }
            void await_suspend(std::coroutine_handle<> h) { list->append(h); }
            void await_resume() {}
        };
        PendingPages pages;
        PointsScreen screen(
            &appData,
            [&](QString type) -> QCoro::Task<qint64> {
                // Noted before the wait, so the list shows which loads have begun, not which have
                // finished.
                balanceTypes << type;
                co_await Gate{&waiting};
                if (type == QLatin1String("sub"))
                    throw ApiException(QStringLiteral("target_not_linked"), QStringLiteral("未連携"));
                co_return 10;
            },
            pages.fetcher());
        // One page is enough: the load for "sub" fails at its balance and asks for no bookings.
        pages.answers << [] { return pageOf(3, true); };
        // Runs up to the gate before it returns, so loading() is already true on the next line.
        screen.start();
        QVERIFY(screen.loading());
        screen.loadMore();
        screen.selectAccountType(1);
        QCOMPARE(appData.selectedAccountType(), QStringLiteral("sub"));
        // The selection has changed, but its load has not begun: the balance for "main" is still
        // held.
        QCOMPARE(balanceTypes, QStringList{QStringLiteral("main")});
        // The handle leaves the list before it is resumed. A coroutine must not be resumed twice
        // at the same point, and running on may add the next handle to the same list.
        waiting.takeFirst().resume();
        QTRY_COMPARE(balanceTypes.size(), 2);
        // The bookings of "main" are still there while the balance for "sub" is being waited for;
        // the page is emptied only when that answer comes.
        QCOMPARE(screen.transactions().size(), 3);
        waiting.takeFirst().resume();
        QTRY_VERIFY(!screen.loading());
        // Two loads in all: the ignored loadMore() was not put off until later.
        QCOMPARE(balanceTypes, QStringList({QStringLiteral("main"), QStringLiteral("sub")}));
        QCOMPARE(MessageBars::instance()->current(), QString());
        // The 10 points of "main" are gone as well; dashes stand for a balance that is not known.
        QCOMPARE(screen.balanceText(), QStringLiteral("---"));
        QVERIFY(screen.transactions().isEmpty());
        QVERIFY(screen.showEmpty());
    }

    // Every refusal of a code reaches the user as its text; a redemption clears the field,
    // reloads the history and shows what it gave.
    void redeeming()
    {
        SignInStack stack;
        stack.signIn(QStringLiteral("gift@example.com"), true);
        // The screen is built without arguments and reaches the backend through this global. It
        // points into a local object, so it is cleared again at the end of the test.
        ApiService::setInstance(stack.api.get());
        Dialogs dialogs(nullptr);
        Dialogs::setInstance(&dialogs);
        // While this holds an error code the handler refuses each redemption with it; empty means
        // the code is accepted.
        QByteArray refusal;
        int redemptions = 0;
        stack.server.setHandler([&](const ScriptedRequest &r) {
            // The history is empty until the first redemption request and has one entry from then
            // on.
            if (r.target == "/gift-codes/history?page=1")
                return ScriptedAnswer::json(200, redemptions
                                                     ? R"({"history": [{"code": "GOOD", "name": "ケーキ",
                    "qty": 3, "mc_granted": false, "redeemed_at": "2026-12-15 10:00"}]})"
                                                     : R"({"history": []})");
            if (r.target == "/gift-codes/redeem") {
                // Counted before the refusal is decided, so refused attempts are included.
                ++redemptions;
                if (!refusal.isEmpty())
                    return ScriptedAnswer::json(409, R"({"error": ")" + refusal + R"("})");
                return ScriptedAnswer::json(
                    200, R"({"name": "ケーキ", "qty": 3, "description": "甘い", "granted": true})");
            }
            return ScriptedAnswer::json(404, R"({"error": "not_found"})");
        });
        GiftCodeScreen screen;
        screen.start();
        QTRY_VERIFY(!screen.firstLoad());

        // Blanks alone are cleaned to an empty code, which redeem() turns down by itself without
        // sending a request.
        screen.setCode(QStringLiteral("   "));
        QCOMPARE(screen.code(), QString());
        screen.redeem();
        QCOMPARE(MessageBars::instance()->current(), QStringLiteral("ギフトコードを入力してください"));
        QCOMPARE(redemptions, 0);

        // The backend sends only the error code, so these texts have to come from the app.
        const struct
        {
            const char *code;
            const char *text;
        } refusals[] = {{"gift_code_not_found", "ギフトコードが見つかりません"},
                        {"gift_code_not_started", "このギフトコードはまだ引き換え期間ではありません"},
                        {"gift_code_expired", "このギフトコードは引き換え期間が終了しています"},
                        {"gift_code_exhausted", "このギフトコードは引き換え上限に達しました"},
                        {"gift_code_already_used", "このギフトコードは引き換え済みです"}};
        screen.setCode(QStringLiteral("GO OD"));
        for (const auto &r : refusals) {
            refusal = r.code;
            screen.redeem();
            // The next round must wait for this, because redeem() does nothing while a redemption
            // is running.
            QTRY_VERIFY(!screen.redeeming());
            QCOMPARE(MessageBars::instance()->current(), QString::fromUtf8(r.text));
            // A refused code stays in the field, already cleaned from "GO OD" to "GOOD", so the
            // user can correct it.
            QCOMPARE(screen.code(), QStringLiteral("GOOD"));
        }

        refusal.clear();
        // Five by now, one for each refusal above.
        const int before = redemptions;
        screen.redeem();
        // The second call comes while the first is still running and must not redeem again: the
        // count goes from 5 to 6, not to 7.
        screen.redeem();
        QTRY_COMPARE(dialogs.kind(), int(Dialogs::Custom));
        QCOMPARE(redemptions, before + 1);
        // The history was the last thing asked, so it is reloaded by the time the dialog appears.
        QCOMPARE(stack.server.requests().last().target, QByteArray("/gift-codes/history?page=1"));
        QCOMPARE(dialogs.dialog(), QStringLiteral("GiftCodeResultDialog"));
        QCOMPARE(dialogs.args().value("itemLabel").toString(), QStringLiteral("ケーキ ×3"));
        QCOMPARE(dialogs.args().value("granted").toBool(), true);
        QCOMPARE(screen.code(), QString());
        QCOMPARE(screen.entries().size(), 1);
        // Busy until the dialog is closed.
        QVERIFY(screen.redeeming());
        dialogs.answerCurrent(true);
        QTRY_VERIFY(!screen.redeeming());
        // The dialogs object and the stack are locals, so both global pointers are cleared before
        // they are destroyed.
        Dialogs::setInstance(nullptr);
        ApiService::setInstance(nullptr);
    }
};

// The screens are tested as plain objects, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TestPointsGifts)
#include "tst_points_gifts.moc"
