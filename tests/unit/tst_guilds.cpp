// Guild and profile card records, their labels and the requests their endpoints send.

#include "models/Guild.h"
#include "models/ProfileCard.h"
#include "platform/Platform.h"
#include "screens/guild/GuildLookupScreen.h"
#include "services/ApiService.h"
#include "transport/FakeIdentityProvider.h"
#include "transport/ScriptedHttpServer.h"
#include "transport/TaskRunner.h"
#include "utils/JsonReader.h"
#include "widgets/GuildViews.h"
#include "widgets/PlayerCardView.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Text that is not a JSON object gives an empty object and no error, so a typing slip in a test's
// JSON would look like a record with all fields missing.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// True only when fromJson throws JsonParseError. Another kind of exception is not caught here and
// so is not mistaken for a rejected record.
template<class T> bool parseFails(const QJsonObject &json)
{
    try {
        (void)T::fromJson(json);
        return false;
    } catch (const JsonParseError &) {
        return true;
    }
}

} // namespace

// The first tests feed JSON straight into the records and their labels. The endpoint tests send
// real HTTP requests through ApiService to a local scripted server and then inspect what that
// server logged.
class TestGuilds : public QObject
{
    Q_OBJECT

private:
    // Plain pointers, created in init and deleted one by one in cleanup, so both lists have to be
    // kept in step.
    ScriptedHttpServer *_server = nullptr;
    FakeIdentityProvider *_identity = nullptr;
    PlatformRegistry *_registry = nullptr;
    ApiService *_api = nullptr;

    // Gives the same body with status 200 to each request, whatever its method or path, and
    // replaces the previous handler. The body is captured by value, so it may be a temporary.
    void answerAll(const QByteArray &body)
    {
        _server->setHandler([body](const ScriptedRequest &) { return ScriptedAnswer::json(200, body); });
    }

private slots:
    // Order matters: the server has to listen before its base URL is read, and the identity
    // provider is registered before the API object is created.
    void init()
    {
        _server = new ScriptedHttpServer;
        QVERIFY(_server->listen());
        _identity = new FakeIdentityProvider;
        _registry = new PlatformRegistry;
        _registry->add(QStringLiteral("firebase_auth"), _identity);
        Platform::setRegistry(_registry);
        _api = new ApiService(_server->baseUrl(), std::chrono::milliseconds(3000));
    }
    // The global registry pointer is cleared before the registry is deleted, and the API object
    // goes before the identity provider and the server that it was set up with.
    void cleanup()
    {
        Platform::setRegistry(nullptr);
        delete _api;
        delete _registry;
        delete _identity;
        delete _server;
    }

    // An empty object is a valid record. Missing fields take their defaults instead of failing the
    // parse: id 0, private, and room for 10 members.
    void guildDefaults()
    {
        const Guild g = Guild::fromJson({});
        QCOMPARE(g.id, 0);
        QCOMPARE(g.name, QString());
        // These stay unset rather than becoming empty values, so a caller can tell a missing board
        // from one that is blank.
        QVERIFY(!g.detail && !g.iconUrl && !g.board && !g.role && !g.scores && !g.formedAt);
        QCOMPARE(g.visibility, QStringLiteral("private"));
        QVERIFY(!g.isPublic());
        QCOMPARE(g.maxMembers, 10);
        QVERIFY(g.members.isEmpty());
        // Without a role there is no right to manage the guild.
        QVERIFY(!g.canManage());

        const GuildMember m = GuildMember::fromJson({});
        QCOMPARE(m.role, QStringLiteral("member"));
        QVERIFY(!m.mcName && !m.mcUuid);
        // Nulls are the defaults too.
        const Guild nulls = Guild::fromJson(parse(R"({"visibility": null, "max_members": null,
            "members": null, "scores": null, "name": null})"));
        // An explicit null gives 10, the same as a missing key, and not the 0 that a plain number
        // conversion would yield.
        QCOMPARE(nulls.maxMembers, 10);
        QVERIFY(!nulls.scores);
    }

    // Each row has a single value of the wrong type, which must be enough to reject the whole
    // record.
    void wrongTypesFailTheWholeParse_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("record"); // 0 guild, 1 member, 2 invite, 3 scores
        QTest::newRow("id as text") << QByteArray(R"({"id": "3"})") << 0;
        // The number is valid JSON but not whole, and it is rejected rather than rounded.
        QTest::newRow("fractional member count") << QByteArray(R"({"member_count": 2.5})") << 0;
        QTest::newRow("members not an array") << QByteArray(R"({"members": {}})") << 0;
        QTest::newRow("member not an object") << QByteArray(R"({"members": [1]})") << 0;
        // The bad value sits one level down, so the error has to pass from the member through the
        // list up to the guild.
        QTest::newRow("nested member role") << QByteArray(R"({"members": [{"role": 1}]})") << 0;
        QTest::newRow("scores as number") << QByteArray(R"({"scores": 80})") << 0;
        QTest::newRow("score as text") << QByteArray(R"({"scores": {"total": "80"}})") << 0;
        QTest::newRow("joined_at as number") << QByteArray(R"({"joined_at": 5})") << 1;
        QTest::newRow("mc_name as bool") << QByteArray(R"({"mc_name": true})") << 1;
        // The field accepts booleans and numbers, as a later test shows, but text is still an
        // error.
        QTest::newRow("active as text") << QByteArray(R"({"active": "yes"})") << 2;
        QTest::newRow("created_at as number") << QByteArray(R"({"created_at": 1})") << 2;
        QTest::newRow("economy as bool") << QByteArray(R"({"economy": false})") << 3;
    }
    void wrongTypesFailTheWholeParse()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, record);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        // The row's number selects the parser. Any number above 2 falls to the scores, so a new
        // record type needs its own branch before the last one.
        const bool failed = record == 0   ? parseFails<Guild>(object)
                            : record == 1 ? parseFails<GuildMember>(object)
                            : record == 2 ? parseFails<GuildInvite>(object)
                                          : parseFails<GuildScores>(object);
        QVERIFY(failed);
    }

    // JSON writers may send 73 or 73.0 for the same score, and both must give equal records. The
    // null safety in one and the missing safety in the other both become 0.
    void scoresTakeIntegersAndReals()
    {
        const GuildScores a = GuildScores::fromJson(parse(R"({"total": 73, "size": 40})"));
        const GuildScores b =
            GuildScores::fromJson(parse(R"({"total": 73.0, "size": 40.0, "safety": null})"));
        QCOMPARE(a, b);
        QCOMPARE(a.safety, 0.0);
        // `active` as a boolean or as a number is accepted and changes nothing.
        QCOMPARE(GuildInvite::fromJson(parse(R"({"code": "A", "active": 0})")).code, QStringLiteral("A"));
        QVERIFY(!GuildInvite::fromJson(parse(R"({"code": "A", "active": true})")).expiresAt);
    }

    // Only the exact lower-case names "master" and "officer" have labels of their own. Anything
    // else, "Master" and the empty string included, is shown as an ordinary member.
    void labels_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("label");
        QTest::newRow("master") << "master"
                                << "ギルドマスター";
        QTest::newRow("officer") << "officer"
                                 << "幹部";
        QTest::newRow("member") << "member"
                                << "メンバー";
        QTest::newRow("admin") << "admin"
                               << "メンバー";
        QTest::newRow("case matters") << "Master"
                                      << "メンバー";
        QTest::newRow("empty") << ""
                               << "メンバー";
    }
    void labels()
    {
        QFETCH(QString, role);
        QFETCH(QString, label);
        QCOMPARE(GuildLabels::role(role), label);
    }

    // Covers the texts and numbers shown for a guild: the member count, the score bars, the total
    // and the visibility.
    void memberCountAndBars()
    {
        Guild g;
        // The limit is shown only when it is positive. With 0 or -1 the text is the bare count, as
        // in "12人", and with 10 it becomes "4/10人".
        g.maxMembers = 0;
        g.memberCount = 12;
        QCOMPARE(g.memberCountText(), QStringLiteral("12人"));
        g.maxMembers = 10;
        g.memberCount = 4;
        QCOMPARE(g.memberCountText(), QStringLiteral("4/10人"));
        g.maxMembers = -1;
        QCOMPARE(g.memberCountText(), QStringLiteral("4人"));

        // The bar's fill is the value divided by 100 and kept between 0 and 1, while the text
        // rounds the value without limiting it. So 150 fills the bar completely but still reads
        // "150", and -5 leaves it empty but reads "-5". 72.5 rounds up to "73", and -0.4 reads "0"
        // without a minus sign.
        const struct
        {
            double value;
            double fill;
            const char *text;
        } bars[] = {
            {150, 1.0, "150"}, {-5, 0.0, "-5"}, {72.6, 0.726, "73"}, {72.5, 0.725, "73"}, {-0.4, 0.0, "0"}};
        for (const auto &b : bars) {
            // QCOMPARE allows a small tolerance between doubles, so 72.6 / 100 does not have to
            // equal the literal 0.726 to the last bit.
            QCOMPARE(GuildLabels::fill(b.value), b.fill);
            QCOMPARE(GuildLabels::subScore(b.value), QString::fromLatin1(b.text));
        }
        // The total keeps one decimal, unlike the sub-scores, which are rounded to whole numbers.
        QCOMPARE(GuildLabels::total(73.44), QStringLiteral("73.4"));
        QCOMPARE(GuildLabels::visibility(true), QStringLiteral("公開"));
        QCOMPARE(GuildLabels::visibility(false), QStringLiteral("プライベート"));

        // The view's rows keep the table's order.
        GuildScores s;
        // Only the first and the last row get a value, so a changed order would show in the labels
        // and in the "5" of the last row.
        s.size = 1;
        s.economy = 5;
        const QVariantList rows = GuildViews::scoreRows(s);
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows.first().toMap().value("label").toString(), QStringLiteral("規模"));
        QCOMPARE(rows.last().toMap().value("label").toString(), QStringLiteral("経済力"));
        QCOMPARE(rows.last().toMap().value("valueText").toString(), QStringLiteral("5"));
    }

    void boardAndMembersForTheView()
    {
        const Guild g = Guild::fromJson(parse(R"({"board": "", "members": [
            {"account_id": 3, "mc_name": null, "role": "officer"},
            {"account_id": 4, "mc_name": "Alex", "mc_uuid": "u4"}]})"));
        const QVariantMap view = GuildViews::guild(g);
        QCOMPARE(view.value("hasBoard").toBool(), false);
        const QVariantList members = view.value("members").toList();
        QCOMPARE(members[0].toMap().value("title").toString(), QStringLiteral("（未連携）"));
        QCOMPARE(members[0].toMap().value("linked").toBool(), false);
        QCOMPARE(members[0].toMap().value("roleLabel").toString(), QStringLiteral("幹部"));
        QCOMPARE(members[1].toMap().value("title").toString(), QStringLiteral("Alex"));
        QCOMPARE(members[1].toMap().value("linked").toBool(), true);
    }

    // Every guild endpoint: method, target and body.
    void endpointRequests()
    {
        // One reply carries the keys for several endpoints together. Each parser picks out its own
        // and ignores the rest, so the server need not look at the path.
        answerAll(R"({"guild": {"id": 9, "role": "master"}, "code": "C1", "members": [{"account_id": 2}],
                     "invites": [{"code": "X", "expires_at": "2027-01-01", "active": 1}]})");
        // Looks at the newest logged request, so it must directly follow the call it checks.
        // Passing {} gives a null body, which skips the body comparison, while "" is empty but not
        // null and demands an empty body.
        const auto check = [this](const char *method, const char *target, const QByteArray &body) {
            const ScriptedRequest r = _server->requests().last();
            QCOMPARE(r.method, QByteArray(method));
            QCOMPARE(r.target, QByteArray(target));
            if (!body.isNull())
                QCOMPARE(r.body, body);
        };
        auto mine = runTask(_api->getMyGuild());
        QVERIFY(!mine.error);
        // There are two layers: the outer value says that the reply was read, the inner one that
        // the account has a guild.
        QCOMPARE(mine.value->value().role.value(), QStringLiteral("master"));
        check("GET", "/guilds/mine", {});
        QVERIFY(!runTask(_api->getGuild(9)).error);
        check("GET", "/guilds/9", {});
        // An empty search text leaves the q parameter out altogether, and the first page is still
        // asked for by number.
        QVERIFY(!runTask(_api->searchGuilds(QString())).error);
        check("GET", "/guilds?page=1", {});
        QVERIFY(!runTask(_api->searchGuilds(QStringLiteral("猫 & 犬"))).error);
        // The ampersand must be sent as %26, or the server would take what follows it for another
        // parameter.
        check("GET", "/guilds?q=%E7%8C%AB%20%26%20%E7%8A%AC&page=1", {});
        auto members = runTask(_api->getGuildMembers(9));
        QCOMPARE(members.value->size(), 1);
        check("GET", "/guilds/9/members", {});
        auto invites = runTask(_api->getInvites(9));
        QCOMPARE(invites.value->first().expiresAt.value(), QStringLiteral("2027-01-01"));
        check("GET", "/guilds/9/invites", {});
        // The code goes out with its spaces, so any trimming has to happen before this call.
        QVERIFY(!runTask(_api->joinGuildByCode(QStringLiteral(" AB "))).error);
        check("POST", "/guilds/join-by-code", R"({"code":" AB "})");
        QVERIFY(!runTask(done(_api->updateGuildBoard(9, QStringLiteral("")))).error);
        check("PUT", "/guilds/9/board", R"({"board":""})");
        auto code = runTask(_api->createInvite(9));
        QCOMPARE(*code.value, QStringLiteral("C1"));
        check("POST", "/guilds/9/invites", R"({"expires_at":null})");
        // A slash inside the code becomes %2F and so stays within one path segment. Unescaped, the
        // path would have an extra level.
        QVERIFY(!runTask(done(_api->revokeInvite(9, QStringLiteral("a/b c")))).error);
        check("DELETE", "/guilds/9/invites/a%2Fb%20c", {});
        QVERIFY(!runTask(done(_api->kickMember(9, 12))).error);
        check("DELETE", "/guilds/9/members/12", {});
        QVERIFY(!runTask(done(_api->changeMemberRole(9, 12, QStringLiteral("officer")))).error);
        check("PATCH", "/guilds/9/members/12", R"({"role":"officer"})");
        QVERIFY(!runTask(done(_api->leaveGuild(9))).error);
        // The empty string requires that this POST has no body at all.
        check("POST", "/guilds/9/leave", "");
        QVERIFY(!runTask(done(_api->disbandGuild(9))).error);
        check("DELETE", "/guilds/9", {});

        // No guild: a null or a missing `guild`.
        answerAll(R"({"guild": null})");
        // Having no guild is a normal outcome: the call succeeds and only the inner value is
        // empty.
        QVERIFY(!runTask(_api->getMyGuild()).value->has_value());
        answerAll(R"({})");
        QVERIFY(!runTask(_api->getMyGuild()).value->has_value());
        // The reply has no `code` here, and the result is an empty string and not an error.
        QCOMPARE(*runTask(_api->createInvite(9)).value, QString());
        answerAll(R"({"guild": 3})");
        // A guild that is neither null nor an object is an error, so a broken reply is not
        // mistaken for having no guild.
        QVERIFY(runTask(_api->getMyGuild()).error);
    }

    // Founding and updating a guild both send a multipart form. The test checks which parts are
    // present, since an absent value must leave its part out instead of sending an empty one.
    void multipartFounding()
    {
        answerAll(R"({"id": 4})");
        // The arguments are the detail, the icon and the name, in that order, as the body checks
        // below confirm. The first and last are both text, so swapping them would still compile.
        QVERIFY(
            !runTask(_api->createGuild(QStringLiteral("目標"), std::nullopt, QStringLiteral("猫"))).error);
        ScriptedRequest r = _server->requests().last();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.target, QByteArray("/guilds"));
        QVERIFY(r.header("Content-Type").startsWith("multipart/form-data; boundary="));
        QVERIFY(r.body.contains("name=\"name\"\r\n\r\n" + QStringLiteral("猫").toUtf8()));
        QVERIFY(r.body.contains("name=\"detail\"\r\n\r\n" + QStringLiteral("目標").toUtf8()));
        // The form has the name before the detail, the reverse of the argument order.
        QVERIFY(r.body.indexOf("name=\"name\"") < r.body.indexOf("name=\"detail\""));
        QVERIFY(!r.body.contains("name=\"icon\""));

        QTemporaryDir dir;
        const QString icon = dir.filePath(QStringLiteral("i.png"));
        QFile f(icon);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The first byte is not valid UTF-8 on its own. Finding it unchanged in the body shows
        // that the file is sent as raw bytes and not converted as text.
        f.write("\x89PNG-bytes");
        f.close();
        QVERIFY(!runTask(_api->updateGuild(4, QStringLiteral("d"), icon, std::nullopt)).error);
        r = _server->requests().last();
        QCOMPARE(r.method, QByteArray("PATCH"));
        QCOMPARE(r.target, QByteArray("/guilds/4"));
        // The name was passed as nullopt, so the update leaves it out and does not mention it.
        QVERIFY(!r.body.contains("name=\"name\""));
        // Only the file's own name is sent, without the temporary directory it lies in.
        QVERIFY(r.body.contains("name=\"icon\"; filename=\"i.png\""));
        QVERIFY(r.body.contains("\x89PNG-bytes"));
    }

    // One reply serves the three card endpoints, the own card and those looked up by player name
    // or Discord id, so the test is mainly about the targets and the conversion from the own card
    // to a player's.
    void profileCardEndpoints()
    {
        answerAll(
            R"({"card_number": 42, "mc_name": "Steve", "guild": {"id": 3, "name": "G", "role": "officer"},
                     "equipped_titles": [{"title_id": 1, "name": "A"}]})");
        auto own = runTask(_api->getProfileCard());
        QCOMPARE(own.value->cardNumber, 42);
        QCOMPARE(_server->requests().last().target, QByteArray("/account/profile-card"));
        // The space and the slash in the name are both escaped, which keeps the name a single path
        // segment.
        auto other = runTask(_api->getPlayerProfileCard(QStringLiteral("a b/c")));
        QCOMPARE(other.value->guildId().value(), 3);
        QCOMPARE(_server->requests().last().target, QByteArray("/players/a%20b%2Fc/profile-card"));
        (void)runTask(_api->getPlayerProfileCardByDiscordId(QStringLiteral("1234")));
        QCOMPARE(_server->requests().last().target, QByteArray("/players/by-discord/1234/profile-card"));

        // The own card as any player's: the name doubles as the main name, no guild number.
        const PlayerProfileCard self = PlayerProfileCard::fromSelf(*own.value);
        QCOMPARE(self.mainMcName.value(), QStringLiteral("Steve"));
        QVERIFY(!self.guildId());
        QCOMPARE(self.guild->name.value(), QStringLiteral("G"));
        // The id "3" is text and is not converted to a number. The error inside the nested guild
        // rejects the whole card, as a bad title does on the next line.
        QVERIFY(parseFails<PlayerProfileCard>(parse(R"({"guild": {"id": "3"}})")));
        QVERIFY(parseFails<ProfileCard>(parse(R"({"equipped_titles": [{"name": 4}]})")));
    }

    // Each row gives a card's JSON and the texts expected on its face, chosen so that a missing or
    // odd field shows its fallback.
    void cardFace_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("mainName");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("guildLine");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("date");
        // There is no main name, and the only name equals the sub account's, so it is not shown as
        // the main one and the card reads as not linked. The number 7 is padded to six digits.
        QTest::newRow("only name, same as sub")
            << QByteArray(R"({"mc_name": "Sub", "sub_mc_name": "Sub", "card_number": 7})") << "未連携"
            << "No.000007"
            << "" << QStringList() << "-";
        // A separate main name wins over the sub account's. Seven digits are more than the padding
        // width and are kept whole, and the timestamp is cut to its date.
        QTest::newRow("main name first")
            << QByteArray(R"({"mc_name": "Sub", "main_mc_name": "Main", "card_number": 1234567,
                              "registered_at": "2025-04-01T09:30:00Z"})")
            << "Main"
            << "No.1234567"
            << "" << QStringList() << "2025-04-01";
        // Only the first two of the three titles are shown. A date that is just "2025" is shorter
        // than a full date and passes through as it is.
        QTest::newRow("three titles, member role") << QByteArray(
            R"({"mc_name": "A", "guild": {"name": "猫", "role": "member"}, "registered_at": "2025",
                              "equipped_titles": [{"name": "一"}, {"name": "二"}, {"name": "三"}]})")
                                                   << "A"
                                                   << "No.000000"
                                                   << "猫・メンバー" << QStringList{"一", "二"} << "2025";
        // An empty role still gets a label, that of an ordinary member, and a missing registration
        // date is shown as "-".
        QTest::newRow("empty role, master")
            << QByteArray(R"({"mc_name": "A", "guild": {"name": "猫", "role": ""}})") << "A"
            << "No.000000"
            << "猫・メンバー" << QStringList() << "-";
        // Without a guild name the whole line is left empty, even though a role is present.
        QTest::newRow("guild without name") << QByteArray(R"({"guild": {"role": "master"}})") << "未連携"
                                            << "No.000000"
                                            << "" << QStringList() << "-";
    }
    // Goes from raw JSON through the record to the view's map, so a row fails if either the
    // parsing or the formatting is wrong.
    void cardFace()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, mainName);
        QFETCH(QString, number);
        QFETCH(QString, guildLine);
        QFETCH(QStringList, titles);
        QFETCH(QString, date);
        const QVariantMap face =
            PlayerCardView::face(PlayerProfileCard::fromJson(QJsonDocument::fromJson(json).object()));
        QCOMPARE(face.value("mainName").toString(), mainName);
        QCOMPARE(face.value("numberText").toString(), number);
        QCOMPARE(face.value("guildLine").toString(), guildLine);
        QCOMPARE(face.value("titles").toStringList(), titles);
        QCOMPARE(face.value("dateText").toString(), date);
        QCOMPARE(
            PlayerCardView::guildLine(ProfileCardGuild{1, QStringLiteral("G"), QStringLiteral("master")}),
            QStringLiteral("G・ギルドマスター"));
    }

    // The name used for actions is the card's own name if set, then the main name, then what the
    // user typed. The test fills the fields from the weakest to the strongest, so each step must
    // override the one before.
    void actionNameAndDiscordRule()
    {
        PlayerProfileCard card;
        QCOMPARE(card.actionName(QStringLiteral("typed")), QStringLiteral("typed"));
        card.mainMcName = QStringLiteral("Main");
        QCOMPARE(card.actionName(QStringLiteral("typed")), QStringLiteral("Main"));
        card.mcName = QStringLiteral("Own");
        QCOMPARE(card.actionName(QStringLiteral("typed")), QStringLiteral("Own"));

        // An id is one or more ASCII digits and nothing else. Full-width and Arabic digits are
        // rejected although Unicode counts them as digits, and so are a trailing line break and an
        // empty text. A lone "0" passes, so no minimum length applies.
        const struct
        {
            const char *text;
            bool discord;
        } cases[] = {{"123456789012345678", true},
                     {"0", true},
                     {"１２３", false},
                     {"12a3", false},
                     {"12 3", false},
                     {"123\n", false},
                     {"", false},
                     {"٣", false}};
        // The tested text is passed as the failure message, so the log shows which case went
        // wrong.
        for (const auto &c : cases)
            QVERIFY2(GuildLookupScreen::isDiscordId(QString::fromUtf8(c.text)) == c.discord, c.text);
    }
};

// No window or clipboard is used here, so a core application is enough and the test can run
// without a display.
QTEST_GUILESS_MAIN(TestGuilds)
#include "tst_guilds.moc"
