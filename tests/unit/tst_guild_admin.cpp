// The guild administration panel's controller against a scripted backend: who may do what,
// the role dialog, handing over the master role, loading both lists at once, saving, invites,
// kicking and disbanding.

#include "providers/AppDataProvider.h"
#include "screens/guild/GuildAdminScreen.h"
#include "services/Dialogs.h"
#include "services/FileSelector.h"
#include "signin/SignInStack.h"
#include "transport/TaskRunner.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// Stands in for the file picker. The coroutine has no suspension point of its own, so it runs
// straight through and returns the stored paths, whatever the arguments ask for.
class ScriptedFileSelector : public FileSelector
{
public:
    // The paths the next pick returns. The list is not consumed, so the same paths come back on a
    // later pick until a test assigns others.
    QStringList next;
    QCoro::Task<QStringList> openFiles(QString, QStringList, bool) override { co_return next; }
};

// Builds the guild the panel is opened on. The role is the only part that varies. The id 5 must
// match the "/guilds/5" paths in the backends, and the name is quoted in the final disbanding
// question.
Guild guildAs(const QString &role)
{
    Guild g;
    g.id = 5;
    g.name = QStringLiteral("黒猫商会");
    g.detail = QStringLiteral("採掘と交易");
    g.board = QStringLiteral("# ようこそ");
    g.role = role;
    return g;
}

// Account ids run from 1 to 4 in list order, and permissionTable relies on this to turn a row
// index into an account. Account 3 has no name and account 4 has a role outside the usual three,
// so both exercise the fallbacks in labels and titles.
const QByteArray kMembers = R"({"members": [
    {"account_id": 1, "mc_name": "Steve", "mc_uuid": "0001", "role": "master", "joined_at": "2026-01-01"},
    {"account_id": 2, "mc_name": "Alex", "role": "officer"},
    {"account_id": 3, "mc_name": null, "role": "member"},
    {"account_id": 4, "mc_name": "Odd", "role": "admin"}]})";
// One code has a null expiry and the other a date, which gives both forms of the expiry text. The
// `active` field comes once as a boolean and once as a number, and the list must load with either.
const QByteArray kInvites = R"({"invites": [
    {"code": "AAAA1111", "expires_at": null, "active": true, "created_at": "2026-01-02"},
    {"code": "BBBB2222", "expires_at": "2026-12-31T00:00:00Z", "active": 1}]})";

} // namespace

// Each test gets its own server, API, dialogs and file picker from init. A test drives the
// controller directly, answers questions through the dialogs object, and judges the outcome by the
// requests the server logged, the notice bar and the number of navigator pops.
class TestGuildAdmin : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignInStack> _stack;
    // These objects are owned here, while the services are handed raw pointers through
    // setInstance. A pointer therefore has to be cleared before its owner is reset.
    std::unique_ptr<AppDataProvider> _appData;
    std::unique_ptr<Dialogs> _dialogs;
    std::unique_ptr<ScriptedFileSelector> _files;
    // Answers for the guild paths; anything else is not found.
    std::function<ScriptedAnswer(const ScriptedRequest &)> _backend;

    // Counts logged requests whose method and target both match exactly. Tests compare it with
    // zero after a wait to show that nothing was sent, or with an earlier count to show one more
    // reload.
    int requests(const QByteArray &method, const QByteArray &target) const
    {
        int n = 0;
        // The comparison yields 0 or 1, so adding it counts the matches.
        for (const auto &r : _stack->server.requests())
            n += r.method == method && r.target == target;
        return n;
    }
    // Returns copies in the order the server logged them, so first() is the oldest match and
    // last() the newest. Tests that send the same request twice depend on that order.
    QList<ScriptedRequest> requestsTo(const QByteArray &method, const QByteArray &target) const
    {
        QList<ScriptedRequest> out;
        for (const auto &r : _stack->server.requests()) {
            if (r.method == method && r.target == target)
                out << r;
        }
        return out;
    }
    // The default backend. It is static so that the tests' own lambdas can fall back on it without
    // capturing the fixture. Writes that a test does not script get an empty object with status
    // 200, which counts as success.
    static ScriptedAnswer lists(const ScriptedRequest &r)
    {
        if (r.target == "/guilds/5/members")
            return ScriptedAnswer::json(200, kMembers);
        // The method is checked here because a POST to the same path issues a code and must not be
        // answered with the list.
        if (r.target == "/guilds/5/invites" && r.method == "GET")
            return ScriptedAnswer::json(200, kInvites);
        return ScriptedAnswer::json(200, "{}");
    }
    // A controller for `role` whose lists have loaded.
    std::unique_ptr<GuildAdminScreen> loaded(const QString &role)
    {
        // Runs the load to its end before returning, so both list requests are already in the
        // server log. Counts and signal spies taken afterwards see only what the test itself
        // triggers.
        auto screen = std::make_unique<GuildAdminScreen>();
        screen->setGuild(guildAs(role));
        runTask(done(screen->load()));
        return screen;
    }

private slots:
    // Runs before each test and each data row. The stack comes first because the API instance
    // registered below belongs to it.
    void init()
    {
        _stack = std::make_unique<SignInStack>();
        _stack->signIn(QStringLiteral("admin@example.com"), true);
        _backend = &TestGuildAdmin::lists;
        // The handler calls through the `_backend` member instead of copying it, so a test can
        // assign a new backend, even halfway through, without touching the server again.
        _stack->server.setHandler([this](const ScriptedRequest &r) { return _backend(r); });
        ApiService::setInstance(_stack->api.get());
        _appData = std::make_unique<AppDataProvider>();
        AppDataProvider::setInstance(_appData.get());
        _dialogs = std::make_unique<Dialogs>(nullptr);
        Dialogs::setInstance(_dialogs.get());
        _files = std::make_unique<ScriptedFileSelector>();
        FileSelector::setInstance(_files.get());
    }
    // Undoes init in reverse order. Each global pointer is set to null before its object is
    // destroyed, so no service is left pointing at a dead object, and the stack with its server
    // goes last.
    void cleanup()
    {
        FileSelector::setInstance(nullptr);
        _files.reset();
        Dialogs::setInstance(nullptr);
        _dialogs.reset();
        AppDataProvider::setInstance(nullptr);
        _appData.reset();
        ApiService::setInstance(nullptr);
        _stack.reset();
    }

    // Viewer role against target role, and the row flags the view draws from the same rule.
    void permissionTable_data()
    {
        // Two viewer roles against four target roles give eight rows. The target "admin" stands
        // for a role the panel does not know.
        QTest::addColumn<QString>("viewer");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("changeRole");
        QTest::addColumn<bool>("kick");
        QTest::newRow("master on master") << "master"
                                          << "master" << false << false;
        QTest::newRow("master on officer") << "master"
                                           << "officer" << true << true;
        QTest::newRow("master on member") << "master"
                                          << "member" << true << true;
        // An unknown role is open to the master like an ordinary member, but the officer row below
        // shows that an officer may not touch it.
        QTest::newRow("master on other role") << "master"
                                              << "admin" << true << true;
        QTest::newRow("officer on master") << "officer"
                                           << "master" << false << false;
        QTest::newRow("officer on officer") << "officer"
                                            << "officer" << false << false;
        // The one row where the two permissions differ: an officer may kick a plain member but may
        // not change that member's role.
        QTest::newRow("officer on member") << "officer"
                                           << "member" << false << true;
        QTest::newRow("officer on other role") << "officer"
                                               << "admin" << false << false;
    }
    // Checks the rule three ways: the static function, the flags in the rows given to the view,
    // and the actions themselves, which must do nothing when forbidden.
    void permissionTable()
    {
        QFETCH(QString, viewer);
        QFETCH(QString, target);
        QFETCH(bool, changeRole);
        QFETCH(bool, kick);
        // The fields are filled by position, the role change first and the kick second, in the
        // same order as the data columns.
        const GuildAdminScreen::Permissions expected{changeRole, kick};
        QCOMPARE(GuildAdminScreen::permissions(viewer, target), expected);

        auto screen = loaded(viewer);
        const QVariantList rows = screen->membersForQml();
        QCOMPARE(rows.size(), 4);
        // Must list the roles in the order of kMembers, because the index found here picks the
        // row. For "member" the index is 2, which gives the third row and account 3.
        const QStringList roles{QStringLiteral("master"), QStringLiteral("officer"), QStringLiteral("member"),
                                QStringLiteral("admin")};
        const QVariantMap row = rows.at(roles.indexOf(target)).toMap();
        QCOMPARE(row.value("canChangeRole").toBool(), changeRole);
        QCOMPARE(row.value("canKick").toBool(), kick);

        // A forbidden action is not even asked about.
        const qint64 account = roles.indexOf(target) + 1;
        // The short wait lets the event loop run, so a question opened with a delay would still be
        // counted as pending.
        if (!kick) {
            screen->kick(double(account));
            QTest::qWait(20);
            QCOMPARE(_dialogs->pending(), 0);
        }
        if (!changeRole) {
            screen->changeRole(double(account));
            QTest::qWait(20);
            QCOMPARE(_dialogs->pending(), 0);
        }
    }

    // Three options in one order whatever the member's role; "幹部" for an officer sends
    // "officer" again and the panel stays.
    void roleDialogOffersThreeOptions_data()
    {
        QTest::addColumn<qint64>("account");
        QTest::addColumn<QString>("title");
        QTest::newRow("officer") << qint64(2) << "Alex のロール変更";
        // A member with a null name is called "メンバー" in the dialog title, while the list shows
        // "（未連携）" and the kick question says "このメンバー".
        QTest::newRow("member without a name") << qint64(3) << "メンバー のロール変更";
        QTest::newRow("other role") << qint64(4) << "Odd のロール変更";
    }
    // Opens the dialog twice for the same member. The first is dismissed and must send nothing,
    // the second is answered and must send exactly the chosen role and reload.
    void roleDialogOffersThreeOptions()
    {
        QFETCH(qint64, account);
        QFETCH(QString, title);
        auto screen = loaded(QStringLiteral("master"));
        screen->changeRole(double(account));
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Choose));
        QCOMPARE(_dialogs->title(), title);
        // The position in this list is what answerCurrent takes: 0 hands over the master role, 1
        // makes an officer and 2 a plain member. Reordering the options would change what the
        // answers in these tests mean.
        QCOMPARE(_dialogs->options(), QStringList({QStringLiteral("ギルドマスターに委譲（自分は幹部へ降格）"),
                                                   QStringLiteral("幹部"), QStringLiteral("メンバー")}));
        const QByteArray path = "/guilds/5/members/" + QByteArray::number(account);

        // Dismissed: nothing is sent.
        _dialogs->dismiss(_dialogs->requestId());
        // The absence of a request cannot be polled for, so the test gives a wrong one a fixed
        // time to arrive.
        QTest::qWait(50);
        QCOMPARE(requests("PATCH", path), 0);

        screen->changeRole(double(account));
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Choose));
        // Taken after the initial load and before the answer, so the one extra GET awaited below
        // can only be the reload that follows the change.
        const int loadsBefore = requests("GET", "/guilds/5/members");
        _dialogs->answerCurrent(1);
        QTRY_COMPARE(requests("GET", "/guilds/5/members"), loadsBefore + 1);
        // value(0) returns a default request when the log has no match, so a missing PATCH shows
        // up as a failed comparison rather than an out-of-range access.
        QCOMPARE(requestsTo("PATCH", path).value(0).body, QByteArray(R"({"role":"officer"})"));
        QTRY_COMPARE(_stack->bar(), QStringLiteral("ロールを変更しました"));
        QTest::qWait(50);
        QCOMPARE(_stack->navigator.pops, 0);
    }

    // Handing over the master role reloads the lists, then closes the panel; a refused change
    // keeps it open with the backend's text.
    void handingOverClosesThePanel()
    {
        // The backend lambda reads both flags by reference, so changing them later in the test
        // changes the answers without installing a new backend.
        bool refuse = true;
        bool holdLists = false;
        _backend = [&refuse, &holdLists](const ScriptedRequest &r) {
            if (r.method == "PATCH" && refuse)
                return ScriptedAnswer::json(403, R"({"error": "forbidden", "message": "権限がありません"})");
            ScriptedAnswer a = lists(r);
            // Only GETs are held. The role change is answered at once while the two list requests
            // wait, which freezes the panel between the change and its closing.
            a.held = holdLists && r.method == "GET";
            return a;
        };
        auto screen = loaded(QStringLiteral("master"));
        screen->changeRole(2);
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Choose));
        _dialogs->answerCurrent(0);
        QTRY_COMPARE(_stack->bar(), QStringLiteral("権限がありません"));
        QTest::qWait(50);
        QCOMPARE(_stack->navigator.pops, 0);

        refuse = false;
        // Set only now, because the initial load had to complete and the refused attempt needed no
        // held answers.
        holdLists = true;
        screen->changeRole(2);
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Choose));
        _dialogs->answerCurrent(0);
        // The panel waits for the reload before it closes.
        QTRY_COMPARE(_stack->server.heldAnswers(), 2);
        // last() is needed because the refused attempt logged the same PATCH earlier.
        QCOMPARE(requestsTo("PATCH", "/guilds/5/members/2").last().body, QByteArray(R"({"role":"master"})"));
        // The notice is already up while both list answers are still held, so it comes before the
        // reload completes.
        QCOMPARE(_stack->bar(), QStringLiteral("ロールを変更しました"));
        QTest::qWait(50);
        QCOMPARE(_stack->navigator.pops, 0);
        _stack->server.releaseHeld();
        QTRY_COMPARE(_stack->navigator.pops, 1);
        // The notice explains the closing, so it outlives the panel.
        screen.reset();
        // Destroying the screen must not clear the bar, since the user reads the text after the
        // panel has gone.
        QCOMPARE(_stack->bar(), QStringLiteral("ロールを変更しました"));
    }

    // Both requests are in flight together and the lists change in one update; a failure of
    // either keeps both lists as they were.
    void listsLoadTogether()
    {
        // Holding starts switched on, so that the first load can be observed while it is still in
        // flight.
        bool hold = true;
        bool failInvites = false;
        _backend = [&](const ScriptedRequest &r) {
            ScriptedAnswer a = lists(r);
            if (failInvites && r.target == "/guilds/5/invites")
                a = ScriptedAnswer::json(500,
                                         R"({"error": "internal", "message": "招待コードを取得できません"})");
            a.held = hold;
            return a;
        };
        GuildAdminScreen screen;
        screen.setGuild(guildAs(QStringLiteral("officer")));
        // Attached after setGuild and before start, so the count begins with the loading itself.
        QSignalSpy updates(&screen, &GuildAdminScreen::listsChanged);
        screen.start();
        // Two held answers at once prove the requests overlap. If the second waited for the first,
        // the count would stay at one.
        QTRY_COMPARE(_stack->server.heldAnswers(), 2);
        QCOMPARE(updates.count(), 0);
        QVERIFY(screen.refreshing());
        _stack->server.releaseHeld();
        // One signal for two answers: the view is told once, when both lists are ready.
        QTRY_COMPARE(updates.count(), 1);
        QVERIFY(!screen.refreshing());
        QCOMPARE(screen.members().size(), 4);
        const QVariantList invites = screen.invitesForQml();
        QCOMPARE(invites.size(), 2);
        QCOMPARE(invites[0].toMap().value("code").toString(), QStringLiteral("AAAA1111"));
        QCOMPARE(invites[0].toMap().value("expiryText").toString(), QStringLiteral("無期限"));
        QCOMPARE(invites[1].toMap().value("expiryText").toString(),
                 QStringLiteral("期限: 2026-12-31T00:00:00Z"));
        // Row 2 is account 3, whose name is null in the scripted list.
        const QVariantMap unlinked = screen.membersForQml().at(2).toMap();
        QCOMPARE(unlinked.value("title").toString(), QStringLiteral("（未連携）"));
        QCOMPARE(unlinked.value("roleLabel").toString(), QStringLiteral("メンバー"));

        hold = false;
        failInvites = true;
        screen.refresh();
        QTRY_COMPARE(_stack->bar(), QStringLiteral("招待コードを取得できません"));
        QTRY_VERIFY(!screen.refreshing());
        // The count is still 1. The members request succeeded this time, but its result is dropped
        // along with the failed invites, so no signal is sent.
        QCOMPARE(updates.count(), 1);
        QCOMPARE(screen.members().size(), 4);
        QCOMPARE(screen.invites().size(), 2);

        // A reply the records cannot be read from is an error, not an empty list.
        failInvites = false;
        // The status is 200, but the account id is text where a number is required. The failure
        // comes from reading the record, so the bar shows the general error text and not one from
        // the backend.
        _backend = [](const ScriptedRequest &r) {
            if (r.target == "/guilds/5/members")
                return ScriptedAnswer::json(200, R"({"members": [{"account_id": "x"}]})");
            return lists(r);
        };
        screen.refresh();
        QTRY_COMPARE(_stack->bar(), QStringLiteral("エラーが発生しました"));
        QTRY_VERIFY(!screen.refreshing());
        QCOMPARE(screen.members().size(), 4);
    }

    // An officer's save carries neither the name nor an icon; the master's carries both.
    void savingBasicInfo_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("sendsNameAndIcon");
        QTest::newRow("master") << "master" << true;
        QTest::newRow("officer") << "officer" << false;
    }
    // Saves twice with the same input, first refused and then accepted, to show what survives a
    // failure and what is cleared by success.
    void savingBasicInfo()
    {
        QFETCH(QString, role);
        QFETCH(bool, sendsNameAndIcon);
        QTemporaryDir dir;
        const QString icon = dir.filePath(QStringLiteral("icon.png"));
        QFile file(icon);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // These bytes are searched for in the request body later, to show that the file's content
        // was sent and not just its name.
        file.write("png!");
        file.close();
        _files->next = {icon};
        bool fail = true;
        _backend = [&fail](const ScriptedRequest &r) {
            // Only the PATCH is refused. The list requests must still succeed, or the screen could
            // not be loaded.
            if (r.method == "PATCH" && fail)
                return ScriptedAnswer::json(400, R"({"error": "validation", "message": "名前が長すぎます"})");
            return lists(r);
        };
        auto screen = loaded(role);
        // Only the master may pick an icon.
        screen->pickIcon();
        QTRY_COMPARE(screen->hasIcon(), sendsNameAndIcon);

        // A failed save keeps the picked icon and clears the saving flag.
        screen->saveBasicInfo(QStringLiteral("  新しい名前 "), QStringLiteral(" 説明 "));
        // Checked straight after the call, with no event loop run between, so the flag has to be
        // set before the first wait on the network.
        QVERIFY(screen->saving());
        QTRY_COMPARE(_stack->bar(), QStringLiteral("名前が長すぎます"));
        QVERIFY(!screen->saving());
        QCOMPARE(screen->hasIcon(), sendsNameAndIcon);

        fail = false;
        screen->saveBasicInfo(QStringLiteral("  新しい名前 "), QStringLiteral(" 説明 "));
        QTRY_COMPARE(_stack->bar(), QStringLiteral("ギルド情報を更新しました"));
        QVERIFY(!screen->saving());
        // A successful save drops the picked icon, so a later save would not upload it again.
        QVERIFY(!screen->hasIcon());
        // last() skips the refused save, which sent a PATCH to the same path.
        const QByteArray body = requestsTo("PATCH", "/guilds/5").last().body;
        // A form part is its header, a blank line, then the value. " 説明 " must arrive as "説明" with
        // the line end directly after it, which proves that spaces on both sides were trimmed.
        QVERIFY(body.contains("name=\"detail\"\r\n\r\n説明\r\n"));
        QCOMPARE(body.contains("name=\"name\"\r\n\r\n新しい名前\r\n"), sendsNameAndIcon);
        // Looks for the field itself and not its value, so an officer's request may not carry a
        // name in any form.
        QCOMPARE(body.contains("name=\"name\""), sendsNameAndIcon);
        QCOMPARE(body.contains("name=\"icon\""), sendsNameAndIcon);
        QCOMPARE(body.contains("png!"), sendsNameAndIcon);
    }

    // The board goes exactly as typed; an empty one clears it.
    void savingTheBoard_data()
    {
        QTest::addColumn<QString>("board");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("empty") << "" << QByteArray(R"({"board":""})");
        // The two leading spaces stay and the line break arrives as the JSON escape \n, so the
        // text is encoded but not trimmed, unlike the name and detail.
        QTest::newRow("untrimmed") << "  # 告知\n" << QByteArray("{\"board\":\"  # 告知\\n\"}");
    }
    void savingTheBoard()
    {
        QFETCH(QString, board);
        QFETCH(QByteArray, sent);
        auto screen = loaded(QStringLiteral("officer"));
        // The flag is set during this call, which is why the second call on the next lines is
        // already ignored.
        screen->saveBoard(board);
        // One save at a time: a second press while saving sends nothing more.
        screen->saveBoard(QStringLiteral("twice"));
        QTRY_COMPARE(_stack->bar(), QStringLiteral("掲示板を更新しました"));
        const QList<ScriptedRequest> puts = requestsTo("PUT", "/guilds/5/board");
        // Counted after the success notice, so both presses have had their chance to send.
        QCOMPARE(puts.size(), 1);
        QCOMPARE(puts.first().body, sent);
        QVERIFY(!screen->saving());
    }

    // Issuing reports the code and reloads; copying puts it on the clipboard; revoking goes on
    // the first press without a question.
    void invites()
    {
        _backend = [](const ScriptedRequest &r) {
            // The POST needs its own answer, because the default backend would return an empty
            // object without a code to report.
            if (r.method == "POST" && r.target == "/guilds/5/invites")
                return ScriptedAnswer::json(201, R"({"code": "NEWCODE9"})");
            if (r.method == "DELETE")
                return ScriptedAnswer::json(200, "{}");
            return lists(r);
        };
        auto screen = loaded(QStringLiteral("officer"));
        QSignalSpy updates(screen.get(), &GuildAdminScreen::listsChanged);
        screen->createInvite();
        QTRY_COMPARE(_stack->bar(), QStringLiteral("招待コード NEWCODE9 を発行しました"));
        QTRY_COMPARE(updates.count(), 1);
        // The expiry is sent as an explicit null, the form that the list shows as "無期限".
        QCOMPARE(requestsTo("POST", "/guilds/5/invites").first().body, QByteArray(R"({"expires_at":null})"));

        screen->copyInvite(QStringLiteral("AAAA1111"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("AAAA1111"));
        QCOMPARE(_stack->bar(), QStringLiteral("コピーしました"));

        screen->revokeInvite(QStringLiteral("AAAA1111"));
        QTRY_COMPARE(requests("DELETE", "/guilds/5/invites/AAAA1111"), 1);
        QCOMPARE(_dialogs->pending(), 0);
        // The second update is the reload after the revocation; the first followed the issuing.
        QTRY_COMPARE(updates.count(), 2);
    }

    // An officer asks to remove account 3 twice. Cancelling must send nothing, and confirming
    // sends one DELETE and then reloads the list.
    void kicking()
    {
        _backend = [](const ScriptedRequest &r) {
            if (r.method == "DELETE")
                return ScriptedAnswer::json(200, "{}");
            return lists(r);
        };
        auto screen = loaded(QStringLiteral("officer"));
        screen->kick(3);
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Confirm));
        QCOMPARE(_dialogs->title(), QStringLiteral("メンバーを追放"));
        // Account 3 has a null name, so the question uses the wording for a nameless member.
        QCOMPARE(_dialogs->text(), QStringLiteral("このメンバー を追放しますか？"));
        QCOMPARE(_dialogs->confirmLabel(), QStringLiteral("追放"));
        QCOMPARE(_dialogs->cancelLabel(), QStringLiteral("キャンセル"));
        _dialogs->answerCurrent(false);
        QTest::qWait(50);
        QCOMPARE(requests("DELETE", "/guilds/5/members/3"), 0);

        // Taken before the second attempt, so the single additional GET is the reload after the
        // removal.
        const int loadsBefore = requests("GET", "/guilds/5/members");
        screen->kick(3);
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Confirm));
        _dialogs->answerCurrent(true);
        QTRY_COMPARE(requests("DELETE", "/guilds/5/members/3"), 1);
        QTRY_COMPARE(requests("GET", "/guilds/5/members"), loadsBefore + 1);
    }

    // Two questions; cancelling the second sends nothing; after both the shared guild is
    // forgotten and the panel closes.
    void disbanding()
    {
        _backend = [](const ScriptedRequest &r) {
            if (r.target == "/guilds/mine")
                return ScriptedAnswer::json(200, R"({"guild": {"id": 5, "role": "master"}})");
            if (r.method == "DELETE" && r.target == "/guilds/5")
                return ScriptedAnswer::json(200, "{}");
            return lists(r);
        };
        // Fills the shared guild first, so that there is something for the disbanding to clear at
        // the end.
        runTask(done(_appData->fetchMyGuild()));
        QVERIFY(_appData->myGuild());
        auto screen = loaded(QStringLiteral("master"));
        screen->disband();
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Confirm));
        QCOMPARE(_dialogs->title(), QStringLiteral("ギルドを解散"));
        QCOMPARE(_dialogs->text(), QStringLiteral("ギルドを解散すると元に戻せません。本当に解散しますか？"));
        QCOMPARE(_dialogs->confirmLabel(), QStringLiteral("次へ"));
        _dialogs->answerCurrent(true);
        // Both questions are of the Confirm kind, so the title is what tells the second from the
        // first.
        QTRY_COMPARE(_dialogs->title(), QStringLiteral("最終確認"));
        QCOMPARE(_dialogs->text(), QStringLiteral("「黒猫商会」を完全に解散します。よろしいですか？"));
        QCOMPARE(_dialogs->confirmLabel(), QStringLiteral("解散する"));
        QVERIFY(_dialogs->destructive());
        _dialogs->answerCurrent(false);
        QTest::qWait(50);
        QCOMPARE(requests("DELETE", "/guilds/5"), 0);
        QCOMPARE(_stack->navigator.pops, 0);

        // After a cancelled second question the whole sequence starts again from the first one.
        screen->disband();
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Confirm));
        _dialogs->answerCurrent(true);
        QTRY_COMPARE(_dialogs->title(), QStringLiteral("最終確認"));
        _dialogs->answerCurrent(true);
        QTRY_COMPARE(_stack->navigator.pops, 1);
        // Exactly one DELETE in the log also confirms that the cancelled round sent none.
        QCOMPARE(requests("DELETE", "/guilds/5"), 1);
        QVERIFY(!_appData->myGuild());
        QCOMPARE(_stack->bar(), QStringLiteral("ギルドを解散しました"));

        // An officer has no disbanding at all.
        auto officer = loaded(QStringLiteral("officer"));
        officer->disband();
        QTest::qWait(20);
        QCOMPARE(_dialogs->pending(), 0);
    }

    // A panel closed while its request is out does nothing when the answer comes.
    void closedWhileWaiting()
    {
        _backend = [](const ScriptedRequest &r) {
            ScriptedAnswer a = lists(r);
            // Holds each answer, the save's included, so that all requests are still open when the
            // panel is destroyed.
            a.held = true;
            return a;
        };
        auto screen = std::make_unique<GuildAdminScreen>();
        screen->setGuild(guildAs(QStringLiteral("master")));
        screen->start();
        screen->saveBoard(QStringLiteral("x"));
        // Two list requests and one board save. The save goes out although the lists are still
        // loading.
        QTRY_COMPARE(_stack->server.heldAnswers(), 3);
        // The order matters: the screen must be gone before the answers are released, so that they
        // arrive with no panel behind them.
        screen.reset();
        _stack->server.releaseHeld();
        QTest::qWait(100);
        // An empty bar shows that neither a success nor an error notice was raised for the closed
        // panel.
        QCOMPARE(_stack->bar(), QString());
    }
};

// This main creates a GUI application, which the clipboard check in the invites test needs.
QTEST_MAIN(TestGuildAdmin)
#include "tst_guild_admin.moc"
