// Leaderboard entries and titles: the records, the requests their endpoints send, what the
// rows show, and the two screens' controllers against a scripted backend.

#include "TestSupport.h"
#include "models/PlayerTitle.h"
#include "models/Ranking.h"
#include "providers/AppDataProvider.h"
#include "screens/RankingScreen.h"
#include "screens/TitlesScreen.h"
#include "signin/SignInStack.h"
#include "transport/TaskRunner.h"
#include "utils/JsonReader.h"

#include <QJsonDocument>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// Malformed text or a top-level value that is not an object gives an empty object. A typo in a
// test's JSON therefore reads as a record with every key missing, not as an error.
QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// True only when fromJson() throws JsonParseError. Any other exception passes through and fails
// the test, so a crash of another kind is not mistaken for a refused record.
template<class T> bool parseFails(const QJsonObject &json)
{
    try {
        (void)T::fromJson(json);
        return false;
    } catch (const JsonParseError &) {
        return true;
    }
}

// Shared by several tests that count on its order: the two achievements (1 and 3) are not
// neighbours, 4 has an unknown category and 5 has none. That makes three sections and, with their
// headings, eight rows.
const QByteArray kTitles = R"({"titles": [
    {"id": 1, "name": "開拓者", "category": "achievement", "acquired_at": "2025-04-01T09:30:00Z"},
    {"id": 2, "name": "商人", "category": "monthly_point"},
    {"id": 3, "name": "建築家", "category": "achievement", "acquired_at": "2025"},
    {"id": 4, "name": "謎", "category": "mystery"},
    {"id": 5, "name": "古参"}]})";

} // namespace

// Each test drives the real API client and controllers against the stack's scripted server. A test
// sets _backend first, then creates its screen or calls the API, and checks both what is shown and
// which requests arrived. The sign-in in init() makes requests of its own, so the counts go
// through the two helpers below or a list the test keeps itself.
class TestRankingsTitles : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignInStack> _stack;
    // The scripted backend beyond the sign-in paths the stack answers itself.
    std::function<ScriptedAnswer(const ScriptedRequest &)> _backend;

    // Method and target must match exactly, query included. Each comparison adds 0 or 1 to the
    // count.
    int requests(const QByteArray &method, const QByteArray &target) const
    {
        int n = 0;
        for (const auto &r : _stack->server.requests())
            n += r.method == method && r.target == target;
        return n;
    }
    // Leaves out the account and sign-in requests, and keeps the order in which the server
    // received the rest.
    QList<QByteArray> rankingTargets() const
    {
        QList<QByteArray> out;
        for (const auto &r : _stack->server.requests())
            if (r.target.startsWith("/rankings/"))
                out << r.target;
        return out;
    }

private slots:
    void init()
    {
        _stack = std::make_unique<SignInStack>();
        // Must be set before refreshAccount() below, which is what brings the names "Steve" and
        // "Alex" into the provider. The highlighting in tabsLoadWhenFirstShown() depends on them.
        _stack->me = R"({"minecraft": {"main": {"mc_name": "Steve", "mc_uuid": "0001"},
                                       "sub": {"mc_name": "Alex", "mc_uuid": "0002"}}})";
        // Until a test sets its own backend, every target not answered by the handler below is a
        // 404.
        _backend = [](const ScriptedRequest &) {
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "見つかりません"})");
        };
        // The handler looks up _backend at each request, so a test can replace it without
        // installing the handler again. The two targets checked first never reach _backend, so a
        // test cannot script them there.
        _stack->server.setHandler([this](const ScriptedRequest &r) {
            if (r.target == "/account/me")
                return ScriptedAnswer::json(200, _stack->me);
            if (r.target == "/auth/sync")
                return ScriptedAnswer::json(200, R"({"account_id": 7})");
            return _backend(r);
        });
        _stack->signIn(QStringLiteral("r@example.com"), true);
        // The instance is a plain pointer to an object the stack owns. That is why cleanup()
        // clears it before it destroys the stack.
        ApiService::setInstance(_stack->api.get());
        QVERIFY(!runTask(done(_stack->authProvider->refreshAccount())).error);
    }
    void cleanup()
    {
        ApiService::setInstance(nullptr);
        _stack.reset();
    }

    // The guild entry's breakdown: `total` holds the entry's score unless `scores` has one.
    void guildEntries_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("score");
        QTest::addColumn<bool>("hasScores");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("activity");
        // `scores` has no total of its own here, so the entry's 80 is carried into it: total 80,
        // activity 12.
        QTest::newRow("integer score")
            << QByteArray(R"({"score": 80, "scores": {"activity": 12}})") << 80.0 << true << 80.0 << 12.0;
        QTest::newRow("real score") << QByteArray(R"({"score": 72.5, "scores": {"activity": 1.5}})") << 72.5
                                    << true << 72.5 << 1.5;
        // With no score to carry over, the total reads as 0, as does the missing activity.
        QTest::newRow("no score: total null")
            << QByteArray(R"({"scores": {"size": 3}})") << 0.0 << true << 0.0 << 0.0;
        QTest::newRow("null score") << QByteArray(R"({"score": null, "scores": {}})") << 0.0 << true << 0.0
                                    << 0.0;
        QTest::newRow("own total wins")
            << QByteArray(R"({"score": 80, "scores": {"total": 55.5}})") << 80.0 << true << 55.5 << 0.0;
        // The presence of the key decides, not its value: a null total still counts as the
        // breakdown's own and reads as 0, so the 80 is not carried over.
        QTest::newRow("own null total wins")
            << QByteArray(R"({"score": 80, "scores": {"total": null}})") << 80.0 << true << 0.0 << 0.0;
        // Without a breakdown the last two columns are not compared; their zeros only fill the
        // row.
        QTest::newRow("no breakdown") << QByteArray(R"({"score": 9})") << 9.0 << false << 0.0 << 0.0;
        QTest::newRow("null breakdown")
            << QByteArray(R"({"score": 9, "scores": null})") << 9.0 << false << 0.0 << 0.0;
    }
    void guildEntries()
    {
        QFETCH(QByteArray, json);
        QFETCH(double, score);
        QFETCH(bool, hasScores);
        QFETCH(double, total);
        QFETCH(double, activity);
        const GuildRankingEntry e = GuildRankingEntry::fromJson(parse(json));
        QCOMPARE(e.score, score);
        QCOMPARE(e.scores.has_value(), hasScores);
        // The breakdown is optional and may be read only when it is there.
        if (hasScores) {
            QCOMPARE(e.scores->total, total);
            QCOMPARE(e.scores->activity, activity);
        }
        // What the card shows: the total with one decimal, bars only with a breakdown.
        const QVariantMap row = RankingScreen::guildRow(e);
        // The text comes from the entry's score, not from the breakdown: in the "own total wins"
        // row it is "80.0" although the breakdown's total is 55.5.
        QCOMPARE(row.value("scoreText").toString(), QString::number(score, 'f', 1));
        QCOMPARE(row.contains("scoreRows"), hasScores);
        // None of these entries sends a rank, and the row still says that it has one.
        QCOMPARE(row.value("hasRank").toBool(), true);
    }

    void defaultsAndWrongTypes_data()
    {
        QTest::addColumn<QByteArray>("json");
        // A type cannot be a column value, so a number picks the record. The test turns it into
        // the matching template call and takes everything other than 0, 1 and 2 as a title.
        QTest::addColumn<int>("record"); // 0 activity, 1 points, 2 guild, 3 title
        QTest::newRow("rank as text") << QByteArray(R"({"rank": "1"})") << 0;
        // An activity score must be a whole number, whereas a guild score may have a fraction, as
        // 72.5 does in guildEntries().
        QTest::newRow("fractional activity score") << QByteArray(R"({"score": 2.5})") << 0;
        QTest::newRow("name as number") << QByteArray(R"({"mc_name": 5})") << 0;
        QTest::newRow("points as text") << QByteArray(R"({"points": "100"})") << 1;
        QTest::newRow("uuid as bool") << QByteArray(R"({"mc_uuid": true})") << 1;
        QTest::newRow("guild score as text") << QByteArray(R"({"score": "80"})") << 2;
        QTest::newRow("scores as list") << QByteArray(R"({"scores": [1]})") << 2;
        // A wrong type inside the nested object fails the whole entry, not just that sub-score.
        QTest::newRow("sub-score as text") << QByteArray(R"({"scores": {"size": "3"}})") << 2;
        QTest::newRow("fractional guild id") << QByteArray(R"({"guild_id": 1.5})") << 2;
        QTest::newRow("icon as number") << QByteArray(R"({"icon_url": 1})") << 2;
        QTest::newRow("title id as text") << QByteArray(R"({"id": "1"})") << 3;
        QTest::newRow("category as number") << QByteArray(R"({"category": 1})") << 3;
        QTest::newRow("acquired_at as number") << QByteArray(R"({"acquired_at": 20250401})") << 3;
    }
    void defaultsAndWrongTypes()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, record);
        const QJsonObject object = parse(json);
        const bool failed = record == 0   ? parseFails<ActivityRankingEntry>(object)
                            : record == 1 ? parseFails<PointRankingEntry>(object)
                            : record == 2 ? parseFails<GuildRankingEntry>(object)
                                          : parseFails<PlayerTitle>(object);
        QVERIFY(failed);

        // Missing and null keys take the defaults.
        const ActivityRankingEntry a = ActivityRankingEntry::fromJson(parse(R"({"rank": null})"));
        // From here on nothing depends on the row, so these checks simply repeat for each one. A
        // null rank gives 0, the same as a missing one.
        QCOMPARE(a.rank, 0);
        QVERIFY(a.mcName.isEmpty() && a.mcUuid.isEmpty());
        QCOMPARE(PointRankingEntry::fromJson({}).points, 0);
        const GuildRankingEntry g = GuildRankingEntry::fromJson({});
        // The icon and the breakdown stay unset instead of getting an empty value, so "not sent"
        // can still be told apart.
        QVERIFY(!g.iconUrl && !g.scores);
        const PlayerTitle t = PlayerTitle::fromJson(parse(R"({"category": null})"));
        // A null category becomes the key "other", which is shown under the same heading as an
        // unknown one.
        QCOMPARE(t.category, QStringLiteral("other"));
        QVERIFY(!t.acquiredAt);
    }

    void titleLabels_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("date");
        // Only the date part of a full time is shown: "2025-04-01T09:30:00Z" gives "2025-04-01".
        QTest::newRow("achievement, full time") << QByteArray(R"({"category": "achievement",
            "acquired_at": "2025-04-01T09:30:00Z"})")
                                                << "実績"
                                                << "取得日: 2025-04-01";
        QTest::newRow("monthly guild, date only")
            << QByteArray(R"({"category": "monthly_guild", "acquired_at": "2025-04-01"})") << "月間ギルド"
            << "取得日: 2025-04-01";
        // A text shorter than a full date is shown as it was sent, not refused or padded.
        QTest::newRow("monthly point, short date")
            << QByteArray(R"({"category": "monthly_point", "acquired_at": "2025-4"})") << "月間富豪"
            << "取得日: 2025-4";
        // An empty date gives an empty label, not the prefix with nothing after it.
        QTest::newRow("role, empty date")
            << QByteArray(R"({"category": "role", "acquired_at": ""})") << "役職"
            << "";
        // Categories match by exact case, so "Achievement" is not the known "achievement".
        QTest::newRow("unknown key") << QByteArray(R"({"category": "Achievement"})") << "その他"
                                     << "";
        QTest::newRow("no category") << QByteArray("{}") << "その他"
                                     << "";
    }
    void titleLabels()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, heading);
        QFETCH(QString, date);
        const PlayerTitle t = PlayerTitle::fromJson(parse(json));
        QCOMPARE(t.categoryHeading(), heading);
        QCOMPARE(t.acquiredLabel(), date);
    }

    // Headings in the order of their first title; every unknown category under one "その他".
    void sectionsKeepReplyOrder()
    {
        QList<PlayerTitle> titles;
        for (const QJsonObject &o : JsonReader(parse(kTitles), "t").objects("titles"))
            titles << PlayerTitle::fromJson(o);
        // Title 1 opens 実績, 2 opens 月間富豪, 3 joins the first section, 4 opens その他 and 5 joins it.
        // Within a section the titles keep the order of the reply.
        const auto sections = TitlesScreen::sections(titles);
        QCOMPARE(sections.size(), 3);
        QCOMPARE(sections[0].first, QStringLiteral("実績"));
        QCOMPARE(sections[0].second.size(), 2);
        QCOMPARE(sections[0].second[1].name, QStringLiteral("建築家"));
        QCOMPARE(sections[1].first, QStringLiteral("月間富豪"));
        QCOMPARE(sections[2].first, QStringLiteral("その他"));
        QCOMPARE(sections[2].second.size(), 2);
        QCOMPARE(sections[2].second[0].name, QStringLiteral("謎"));
        QCOMPARE(sections[2].second[1].name, QStringLiteral("古参"));
    }

    // Every endpoint: method, target, body, and the array it reads.
    void endpointRequests()
    {
        // The ranking targets are matched by prefix because a page query follows them. The four
        // boards answer differently on purpose: one entry, two entries, no `rankings` key, and an
        // element that is not an object.
        _backend = [](const ScriptedRequest &r) {
            if (r.target.startsWith("/rankings/guild"))
                return ScriptedAnswer::json(200, R"({"rankings": [{"rank": 1, "guild_id": 5, "score": 1}]})");
            if (r.target.startsWith("/rankings/point"))
                return ScriptedAnswer::json(200, R"({"rankings": [{"rank": 1, "points": 30},
                                                                   {"rank": 2, "points": 20}]})");
            if (r.target.startsWith("/rankings/tc"))
                return ScriptedAnswer::json(200, R"({"has_next": true})");
            if (r.target.startsWith("/rankings/vc"))
                return ScriptedAnswer::json(200, R"({"rankings": [3]})");
            if (r.target == "/account/titles")
                return ScriptedAnswer::json(200, kTitles);
            if (r.target == "/account/profile-card/titles")
                return ScriptedAnswer::json(200, R"({"equipped_titles": [{"title_id": 3, "slot": 1}]})");
            return ScriptedAnswer::json(404, R"({"error": "not_found"})");
        };
        ApiService &api = *_stack->api;
        auto guilds = runTask(api.getGuildRanking());
        QCOMPARE(guilds.value->first().guildId, 5);
        // Called without arguments, each ranking method asks for page 1. runTask() has returned
        // the answer by now, so the last recorded request is the one just made.
        QCOMPARE(_stack->server.requests().last().target, QByteArray("/rankings/guild?page=1"));
        auto points = runTask(api.getPointRanking());
        QCOMPARE(points.value->size(), 2);
        QCOMPARE(points.value->last().points, 20);
        QCOMPARE(_stack->server.requests().last().target, QByteArray("/rankings/point?page=1"));
        auto tc = runTask(api.getTcRanking());
        QVERIFY(tc.value->isEmpty()); // no `rankings`: an empty board
        QCOMPARE(_stack->server.requests().last().target, QByteArray("/rankings/tc?page=1"));
        auto vc = runTask(api.getVcRanking());
        QVERIFY(vc.error); // an element that is not an object fails the whole answer
        QCOMPARE(_stack->server.requests().last().target, QByteArray("/rankings/vc?page=1"));

        auto titles = runTask(api.getMyTitles());
        QCOMPARE(titles.value->size(), 5);
        QCOMPARE(_stack->server.requests().last().method, QByteArray("GET"));
        QCOMPARE(_stack->server.requests().last().target, QByteArray("/account/titles"));
        auto equipped = runTask(api.updateEquippedTitles({3, 1}));
        QCOMPARE(equipped.value->first().titleId, 3);
        // Kept as a copy, so the three checks below look at the same request.
        const ScriptedRequest put = _stack->server.requests().last();
        QCOMPARE(put.method, QByteArray("PUT"));
        QCOMPARE(put.target, QByteArray("/account/profile-card/titles"));
        // The ids go out in the order given, 3 before 1, because that order decides the slots.
        QCOMPARE(put.body, QByteArray(R"({"title_ids":[3,1]})"));
        // An empty list is still sent, as an empty array. savingTitles() relies on this to take
        // every title off the card.
        QVERIFY(!runTask(api.updateEquippedTitles({})).error);
        QCOMPARE(_stack->server.requests().last().body, QByteArray(R"({"title_ids":[]})"));
    }

    // A row is the user's own when its name is exactly the main or the sub game name.
    void playerRows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("highlighted");
        QTest::newRow("main") << "Steve" << true;
        QTest::newRow("sub") << "Alex" << true;
        // The comparison is exact, so a different case or a longer name that starts the same is
        // somebody else.
        QTest::newRow("case differs") << "steve" << false;
        QTest::newRow("longer") << "Steve2" << false;
        QTest::newRow("someone else") << "Notch" << false;
        QTest::newRow("no name") << "" << false;
    }
    void playerRows()
    {
        QFETCH(QString, name);
        QFETCH(bool, highlighted);
        // The names are passed in directly, so these checks need neither a screen nor the
        // signed-in account.
        const QStringList own{QStringLiteral("Steve"), QStringLiteral("Alex")};
        QCOMPARE(RankingScreen::playerRow(4, name, QStringLiteral("u"), QStringLiteral("1"), own)
                     .value("highlighted")
                     .toBool(),
                 highlighted);
        // A link without a name does not make nameless rows the user's.
        QVERIFY(!RankingScreen::playerRow(4, QString(), {}, {}, {QString()}).value("highlighted").toBool());
        // No thousands separator is put in: 1200 stays "1200".
        QCOMPARE(RankingScreen::pointsText(1200), QStringLiteral("1200 pt"));
        QCOMPARE(RankingScreen::scoreText(0), QStringLiteral("0"));
    }

    // A tab loads when it is first shown and keeps its list; a refresh loads that tab alone.
    void tabsLoadWhenFirstShown()
    {
        _backend = [](const ScriptedRequest &r) {
            if (r.target.startsWith("/rankings/guild"))
                return ScriptedAnswer::json(200,
                                            R"({"rankings": [{"rank": 1, "guild_id": 5, "name": "G"}]})");
            if (r.target.startsWith("/rankings/point"))
                return ScriptedAnswer::json(200,
                                            R"({"rankings": [{"rank": 2, "mc_name": "Alex", "points": 1200},
                                          {"rank": 1, "mc_name": "Notch", "points": 900}]})");
            if (r.target.startsWith("/rankings/tc"))
                return ScriptedAnswer::json(
                    200, R"({"rankings": [{"rank": 1, "mc_name": "Steve", "score": 42}]})");
            // Reached only by the voice chat board, which therefore loads successfully with
            // nothing in it.
            return ScriptedAnswer::json(200, R"({"rankings": []})");
        };
        RankingScreen screen(_stack->authProvider.get());
        QCOMPARE(screen.tabLabels(), QStringList({"ギルド", "富豪", "チャット", "通話"}));
        // Creating the screen requests nothing. start() loads the tab that is current, here the
        // guild tab, and leaves the others alone.
        QVERIFY(!screen.guildTab()->loaded());
        screen.start();
        QTRY_VERIFY(screen.guildTab()->loaded());
        QCOMPARE(rankingTargets(), QList<QByteArray>{"/rankings/guild?page=1"});
        QVERIFY(!screen.pointTab()->loaded());

        screen.selectTab(RankingScreen::Point);
        QTRY_VERIFY(screen.pointTab()->loaded());
        // The order of the reply, ranks as sent; the sub account is the user's too.
        const QVariantList rows = screen.pointTab()->rows();
        QCOMPARE(rows.size(), 2);
        // The reply puts rank 2 before rank 1, and the rows do too: nothing is sorted by rank.
        QCOMPARE(rows[0].toMap().value("rank").toInt(), 2);
        QCOMPARE(rows[0].toMap().value("valueText").toString(), QStringLiteral("1200 pt"));
        QCOMPARE(rows[0].toMap().value("highlighted").toBool(), true);
        QCOMPARE(rows[1].toMap().value("highlighted").toBool(), false);

        // Ctrl+Tab and Ctrl+Shift+Tab go round.
        screen.nextTab();
        QCOMPARE(screen.currentTab(), int(RankingScreen::TextChat));
        QTRY_VERIFY(screen.textChatTab()->loaded());
        QCOMPARE(screen.textChatTab()->rows()[0].toMap().value("valueText").toString(), QStringLiteral("42"));
        screen.nextTab();
        // The tab has no entries, so waiting for its empty state is how the test knows that the
        // load has finished.
        QTRY_VERIFY(screen.voiceChatTab()->showEmpty());
        // Going on from the last tab leads to the first, and the step back below leads from the
        // first to the last.
        screen.nextTab();
        QCOMPARE(screen.currentTab(), int(RankingScreen::Guild));
        screen.previousTab();
        QCOMPARE(screen.currentTab(), int(RankingScreen::VoiceChat));
        // An index outside the four tabs is ignored, so the current tab stays.
        screen.selectTab(7);
        QCOMPARE(screen.currentTab(), int(RankingScreen::VoiceChat));
        // Gives an unwanted request time to arrive before the count. Guild and voice chat have
        // been shown twice by now, and four requests still means one for each tab.
        QTest::qWait(20);
        QCOMPARE(rankingTargets().size(), 4);

        // Shown again: no request. A refresh: that tab alone.
        screen.selectTab(RankingScreen::Guild);
        // The refreshed tab is not the one on screen: guild is selected while points reloads. The
        // fifth request must be for points alone.
        screen.refresh(RankingScreen::Point);
        QTRY_COMPARE(rankingTargets().size(), 5);
        QCOMPARE(rankingTargets().last(), QByteArray("/rankings/point?page=1"));
        // The server counts a request before its answer is handled, so the test waits for the load
        // to end. Two entries afterwards means the list was replaced, not added to.
        QTRY_VERIFY(!screen.pointTab()->loading());
        QCOMPARE(screen.points()->size(), 2);
    }

    // A first load that fails shows the tab's empty text, not a spinner; a failure after a load
    // keeps the list. Either way the message shows.
    void failuresKeepWhatWasShown()
    {
        // Captured by reference, so the test can switch the backend between failing and working
        // without replacing it.
        bool up = false;
        _backend = [&up](const ScriptedRequest &r) {
            if (!up)
                return ScriptedAnswer::json(500, R"({"error": "internal", "message": "集計中です"})");
            if (r.target.startsWith("/rankings/point"))
                return ScriptedAnswer::json(200, R"({"rankings": [{"rank": 1, "mc_name": "Notch"}]})");
            // Status 200, but the rank is a text, so the entry cannot be read. Only the guild tab
            // gets this answer, at the end of the test.
            return ScriptedAnswer::json(200, R"({"rankings": [{"rank": "1"}]})");
        };
        RankingScreen screen(_stack->authProvider.get());
        // Chosen before start(), so the points tab is the first to load and the guild tab stays
        // unloaded until it is selected further down.
        screen.selectTab(RankingScreen::Point);
        screen.start();
        // loaded() means that the first attempt has ended, not that it worked. After this failure
        // it is true while points() is still null.
        QTRY_VERIFY(screen.pointTab()->loaded());
        QVERIFY(screen.pointTab()->showEmpty());
        QCOMPARE(screen.pointTab()->emptyText(), QStringLiteral("ランキングデータがありません"));
        QCOMPARE(_stack->bar(), QStringLiteral("集計中です"));
        QVERIFY(!screen.points());
        QVERIFY(!screen.guildTab()->loaded());

        up = true;
        screen.refresh(RankingScreen::Point);
        QTRY_COMPARE(screen.pointTab()->rows().size(), 1);
        QVERIFY(!screen.pointTab()->showEmpty());
        up = false;
        // The next failure brings the same text. Without clearing, the wait below could be met at
        // once by the old message.
        MessageBars::instance()->clear();
        screen.refresh(RankingScreen::Point);
        QTRY_COMPARE(_stack->bar(), QStringLiteral("集計中です"));
        // The message can appear before loading ends, so both are waited for before the kept row
        // is counted.
        QTRY_VERIFY(!screen.pointTab()->loading());
        QCOMPARE(screen.pointTab()->rows().size(), 1);

        // An answer the app cannot read: the generic message, and the guild tab's empty text.
        up = true;
        MessageBars::instance()->clear();
        screen.selectTab(RankingScreen::Guild);
        QTRY_VERIFY(screen.guildTab()->loaded());
        QVERIFY(screen.guildTab()->showEmpty());
        QCOMPARE(screen.guildTab()->emptyText(), QStringLiteral("公開ギルドがまだありません"));
        // The reply was a success and carries no message to pass on, so the app's own general text
        // appears.
        QCOMPARE(_stack->bar(), QStringLiteral("エラーが発生しました"));
    }

    // The choice: the card's first two titles, then toggles in tap order, at most two.
    void choosingTitles()
    {
        // The card lists 3, 3, 99 and 1. Dropping the repeat and keeping the first two leaves 3
        // and 99, so title 1 is not chosen even though the card has it.
        _backend = [](const ScriptedRequest &r) {
            if (r.target == "/account/titles")
                return ScriptedAnswer::json(200, kTitles);
            if (r.target == "/account/profile-card")
                return ScriptedAnswer::json(200, R"({"card_number": 1, "equipped_titles": [
                    {"title_id": 3, "name": "建築家", "slot": 1}, {"title_id": 3, "name": "建築家"},
                    {"title_id": 99, "name": "昔の称号", "slot": 2}, {"title_id": 1, "name": "開拓者"}]})");
            return ScriptedAnswer::json(404, R"({"error": "not_found"})");
        };
        AppDataProvider appData;
        TitlesScreen screen(&appData);
        // Nothing is known before the load, so the empty choice shown here must not be savable.
        QVERIFY(!screen.canSave());
        QCOMPARE(screen.chosenHeading(), QStringLiteral("カードに設定中（0/2・タップ順がスロット順）"));
        screen.start();
        QTRY_VERIFY(screen.loaded());
        QVERIFY(screen.canSave());
        // The same title twice counts once; a title no longer owned shows as its number.
        QCOMPARE(screen.chosen(), (QList<qint64>{3, 99}));
        QCOMPARE(screen.chosenHeading(), QStringLiteral("カードに設定中（2/2・タップ順がスロット順）"));
        QVariantList chips = screen.chips();
        QCOMPARE(chips[0].toMap().value("label").toString(), QStringLiteral("建築家"));
        // Labels come from the user's own titles. 99 is not among them, so its number appears even
        // though the card sent a name for it.
        QCOMPARE(chips[1].toMap().value("label").toString(), QStringLiteral("#99"));

        // A third title: refused with the notice, the two stay.
        screen.toggle(2);
        QCOMPARE(_stack->bar(), QStringLiteral("称号は最大2つまで設定できます"));
        QCOMPARE(screen.chosen(), (QList<qint64>{3, 99}));
        // Taking the first off moves the second up; the next one chosen is slot 2.
        screen.toggle(3);
        QCOMPARE(screen.chosen(), QList<qint64>{99});
        screen.toggle(2);
        QCOMPARE(screen.chosen(), (QList<qint64>{99, 2}));
        QCOMPARE(screen.chips()[1].toMap().value("label").toString(), QStringLiteral("商人"));
        // Tapping a chosen title takes it off, so the two taps empty the list.
        screen.toggle(99);
        screen.toggle(2);
        QVERIFY(screen.chosen().isEmpty());
        QCOMPARE(screen.chosenHeading(), QStringLiteral("カードに設定中（0/2・タップ順がスロット順）"));

        // The rows: headings, then their titles with the acquisition line.
        const QVariantList rows = screen.rows();
        // Three headings plus five titles. The achievements fill rows 0 to 2, the monthly title
        // rows 3 and 4, and その他 begins at row 5.
        QCOMPARE(rows.size(), 8);
        QCOMPARE(rows[0].toMap().value("heading").toString(), QStringLiteral("実績"));
        QCOMPARE(rows[1].toMap().value("dateText").toString(), QStringLiteral("取得日: 2025-04-01"));
        QCOMPARE(rows[2].toMap().value("dateText").toString(), QStringLiteral("取得日: 2025"));
        QCOMPARE(rows[5].toMap().value("heading").toString(), QStringLiteral("その他"));
    }

    // Saving sends the choice in slot order (nothing chosen: an empty list) and refreshes the
    // stored profile card; a refusal keeps the choice and says why.
    void savingTitles()
    {
        // The backend uses these by reference: it records each save in `sent`, reads `refuse`, and
        // replaces `card` when a save is accepted.
        QList<QByteArray> sent;
        bool refuse = false;
        QByteArray card = R"({"card_number": 1, "equipped_titles": [{"title_id": 1, "name": "開拓者"}]})";
        _backend = [&](const ScriptedRequest &r) {
            if (r.target == "/account/titles")
                return ScriptedAnswer::json(200, kTitles);
            if (r.target == "/account/profile-card")
                return ScriptedAnswer::json(200, card);
            if (r.target == "/account/profile-card/titles") {
                sent << r.body;
                if (refuse)
                    return ScriptedAnswer::json(400, R"({"error": "validation"})");
                // The new card is served only after an accepted save, and the reply to the save
                // itself is empty. A changed card in appData can therefore only come from fetching
                // it again.
                card = R"({"card_number": 1, "equipped_titles": [{"title_id": 2, "name": "商人"},
                                                                  {"title_id": 1, "name": "開拓者"}]})";
                return ScriptedAnswer::json(200, "{}");
            }
            return ScriptedAnswer::json(404, R"({"error": "not_found"})");
        };
        AppDataProvider appData;
        TitlesScreen screen(&appData);
        screen.save(); // nothing known yet: nothing is sent
        screen.start();
        QTRY_VERIFY(screen.loaded());
        QCOMPARE(screen.chosen(), QList<qint64>{1});
        // From the loaded {1}, the three taps give {}, then {2}, then {2, 1}. The title put back
        // goes to the end, so the order sent differs from the one loaded.
        screen.toggle(1);
        screen.toggle(2);
        screen.toggle(1);
        screen.save();
        // save() sets the flag before it returns, with the request still open. That is what lets
        // it ignore the second press.
        QVERIFY(screen.saving());
        QVERIFY(!screen.canSave());
        screen.save(); // a second press while saving sends nothing more
        QTRY_VERIFY(!screen.saving());
        // Comparing the whole list also proves that neither the save before the load nor the
        // second press reached the server.
        QCOMPARE(sent, QList<QByteArray>{R"({"title_ids":[2,1]})"});
        QCOMPARE(_stack->bar(), QStringLiteral("カードに設定する称号を保存しました"));
        QCOMPARE(appData.profileCard()->equippedTitles.first().name, QStringLiteral("商人"));

        refuse = true;
        // The chosen titles are 2 and 1, so these taps empty the choice and the refused save
        // carries an empty list.
        screen.toggle(2);
        screen.toggle(1);
        screen.save();
        QTRY_VERIFY(!screen.saving());
        QCOMPARE(sent.last(), QByteArray(R"({"title_ids":[]})"));
        // The reply has an error code but no message, so the text comes from the app.
        QCOMPARE(_stack->bar(), QStringLiteral("入力内容に誤りがあります"));
        QVERIFY(screen.chosen().isEmpty());
        // The stored card still has both titles while the screen keeps its empty choice, so the
        // user can try again.
        QCOMPARE(appData.profileCard()->equippedTitles.size(), 2);
    }

    // A failed first load shows the empty state and cannot save: with the card's choice
    // unknown, a save would clear both slots. A later load that works makes it possible.
    void failedLoadCannotClearTheCard_data()
    {
        QTest::addColumn<bool>("titlesFail");
        QTest::newRow("titles fail") << true;
        QTest::newRow("card fails") << false;
    }
    void failedLoadCannotClearTheCard()
    {
        QFETCH(bool, titlesFail);
        bool up = false;
        _backend = [&](const ScriptedRequest &r) {
            // With titlesFail true, this holds for the titles request alone. With false, it holds
            // for every other target, so the next line narrows it to the card.
            const bool failing = !up && (r.target == "/account/titles") == titlesFail;
            if (failing && (r.target == "/account/titles" || r.target == "/account/profile-card"))
                return ScriptedAnswer::json(503, R"({"error": "upstream"})");
            if (r.target == "/account/titles")
                return ScriptedAnswer::json(200, kTitles);
            if (r.target == "/account/profile-card")
                return ScriptedAnswer::json(200, R"({"equipped_titles": [{"title_id": 4}]})");
            return ScriptedAnswer::json(200, "{}");
        };
        AppDataProvider appData;
        TitlesScreen screen(&appData);
        screen.start();
        QTRY_VERIFY(screen.loaded());
        // Holds in both rows: even when the titles arrive, a card that fails leaves the screen in
        // its empty state.
        QVERIFY(screen.showEmpty());
        QCOMPARE(_stack->bar(), QStringLiteral("サーバーのデータに現在アクセスできません"));
        QVERIFY(!screen.canSave());
        // Calls save() directly, as a disabled button alone would not prove that the method itself
        // refuses. The short wait gives a wrongly sent request time to be counted.
        screen.save();
        QTest::qWait(20);
        QCOMPARE(requests("PUT", "/account/profile-card/titles"), 0);

        up = true;
        screen.refresh();
        QTRY_VERIFY(!screen.showEmpty());
        QVERIFY(screen.canSave());
        // The choice now comes from the card, which has only title 4, so saving can no longer
        // clear slots the user never saw.
        QCOMPARE(screen.chosen(), QList<qint64>{4});
    }
};

// Runs with a QCoreApplication, so no display is needed: the screens are tested as controllers,
// without windows. The class is declared in a source file, so its moc output is included below.
QTEST_GUILESS_MAIN(TestRankingsTitles)
#include "tst_rankings_titles.moc"
