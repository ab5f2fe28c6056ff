// Leaderboards and titles on the local stack: the seeded guild board in rank order, a new
// player at the top of the three player boards and highlighted there, and titles granted by
// the staff chosen, saved and shown on the card, then read back as the card's choice.

#include "../../unit/transport/TaskRunner.h"
#include "../support/E2eStack.h"
#include "RecordingNavigator.h"
#include "TestSupport.h"
#include "identity/FirebaseAuthClient.h"
#include "platform/Platform.h"
#include "providers/AppDataProvider.h"
#include "providers/AuthProvider.h"
#include "screens/ProfileCardScreen.h"
#include "screens/RankingScreen.h"
#include "screens/TitlesScreen.h"
#include "services/ApiService.h"
#include "services/AuthService.h"
#include "services/MessageBars.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a real client stack for each test, with identity client, API service, providers and a
// recording navigator, and reads what the screens expose as plain data. Each test first makes a
// linked player, then shapes that account through control calls on the devserver, and only then
// opens a screen, so the first load already sees the prepared state. The objects are reached
// through process-wide instances, which init installs and cleanup takes away again. Network steps
// are waited for with a time limit, because the screens load asynchronously.
constexpr int networkWaitMs = 20000;
// Above every seeded score and balance.
constexpr qint64 topScore = 999999937;

// Places as sent: from 1, never going down along the list.
bool ranksInOrder(const QVariantList &rows)
{
    // Starting at 1 makes a first rank of 0 fail, which is also what a missing or non-numeric rank
    // converts to. Equal ranks are ties and pass: 1, 1, 3 is in order, while 1, 3, 2 stops at the
    // 2.
    qint64 previous = 1;
    for (const QVariant &row : rows) {
        const qint64 rank = row.toMap().value(QStringLiteral("rank")).toLongLong();
        if (rank < previous)
            return false;
        previous = rank;
    }
    // The empty check comes first because first() needs at least one element. The loop alone would
    // accept a list such as 2, 3, so the opening rank is also held to exactly 1.
    return !rows.isEmpty() && rows.first().toMap().value(QStringLiteral("rank")).toLongLong() == 1;
}

} // namespace

class TestRankingsTitlesE2E : public QObject
{
    Q_OBJECT

private:
    // Serves the test's own link-code and control requests and lives for the whole run, while the
    // pointers below are rebuilt for each test.
    QNetworkAccessManager _net;
    QTemporaryDir *_prefs = nullptr;
    MemorySecureStore *_store = nullptr;
    FirebaseAuthClient *_client = nullptr;
    PlatformRegistry *_registry = nullptr;
    ApiService *_api = nullptr;
    AuthService *_auth = nullptr;
    AuthProvider *_state = nullptr;
    AppDataProvider *_appData = nullptr;
    RecordingNavigator *_navigator = nullptr;

    // Text of the message bar now showing; the tests compare it with an empty string to say that
    // nothing was reported.
    QString bar() const { return MessageBars::instance()->current(); }

    // A new anonymous user with a freshly linked main player; returns the player's name.
    QString newLinkedUser()
    {
        // Failures come back as an empty name, because QVERIFY expands to a plain return and does
        // not fit a function with a result. Callers must therefore check the name before going on.
        auto signedIn = runTask(done(_state->signInAnonymously()), networkWaitMs);
        if (!signedIn.finished || signedIn.error)
            return {};
        const QString player = E2e::unique(QStringLiteral("R_"));
        // The code is issued for the player name and then redeemed by the signed-in user, so the
        // sign-in above has to come first.
        const QString code = E2e::linkCode(_net, player);
        auto linked = runTask(done(_state->linkMinecraft(code, QStringLiteral("main"))), networkWaitMs);
        // A task that ran out of time may carry no error, so both finished and error are looked
        // at.
        return linked.finished && !linked.error ? player : QString();
    }
    // Takes the uid from the current user at the moment of the call, so it is meaningful only
    // after newLinkedUser has succeeded.
    QString accountPath(const QString &rest) const
    {
        return QStringLiteral("/dev/accounts/") + _state->uid() + rest;
    }

private slots:
    void initTestCase()
    {
        // A failure in initTestCase makes Qt Test skip the test functions, so a missing stack
        // gives one clear message.
        QVERIFY2(E2e::devserverPort() > 0 && E2e::authPort() > 0,
                 "no stack.env: run through ctest with the stack fixture");
    }

    void init()
    {
        _prefs = new QTemporaryDir;
        TestSupport::isolatePreferences(*_prefs);
        _store = new MemorySecureStore;
        _client = new FirebaseAuthClient(_store, E2e::identityToolkit(), E2e::secureToken());
        _registry = new PlatformRegistry;
        // One client object answers under both names. The test keeps ownership of it and deletes
        // it once, separately from the registry.
        QVERIFY(_registry->add(QStringLiteral("firebase_auth"), _client));
        QVERIFY(_registry->add(QStringLiteral("firebase_core"), _client));
        Platform::setRegistry(_registry);
        // The value is tested before ok() is called on it, since a task that failed or timed out
        // has none.
        auto initialised = runTask(_client->initializeApp({"demo-api-key", "1:0:web:0", "0", "demo-vellix"}));
        QVERIFY(initialised.value && initialised.value->ok());
        _api = new ApiService(E2e::backendBase());
        ApiService::setInstance(_api);
        _auth = new AuthService();
        _state = new AuthProvider(_auth, _api);
        AuthProvider::setInstance(_state);
        _appData = new AppDataProvider;
        AppDataProvider::setInstance(_appData);
        _navigator = new RecordingNavigator;
        Navigator::setInstance(_navigator);
        MessageBars::instance()->clear();
        // A single network wait may take 20 seconds, so bars stay up for 60; otherwise a message
        // could vanish before bar() reads it.
        MessageBars::instance()->setDisplayMs(60000);
    }

    void cleanup()
    {
        MessageBars::instance()->clear();
        MessageBars::instance()->setDisplayMs(0);
        // The shared instances are cleared before anything is deleted, so no lookup can return a
        // dead object. The deletes then run in the reverse order of init, which removes _state
        // before the _auth and _api it was built on, and _client before its _store.
        Navigator::setInstance(nullptr);
        AppDataProvider::setInstance(nullptr);
        AuthProvider::setInstance(nullptr);
        ApiService::setInstance(nullptr);
        Platform::setRegistry(nullptr);
        delete _navigator;
        delete _appData;
        delete _state;
        delete _auth;
        delete _api;
        delete _registry;
        delete _client;
        delete _store;
        delete _prefs;
    }

    void boardsShowTheSeedAndTheUser()
    {
        const QString player = newLinkedUser();
        QVERIFY(!player.isEmpty());
        // Set before the screen is opened, so the first load of each board already includes the
        // new scores.
        const QJsonObject activity{{QStringLiteral("text_chat"), topScore},
                                   {QStringLiteral("voice_chat"), topScore}};
        QCOMPARE(E2e::control(_net, "PUT", accountPath(QStringLiteral("/activity")), activity).status, 200);
        const QJsonObject points{{QStringLiteral("target"), QStringLiteral("main")},
                                 {QStringLiteral("amount"), topScore}};
        QCOMPARE(E2e::control(_net, "POST", accountPath(QStringLiteral("/points")), points).status, 200);

        // The guild tab loads from start() alone; the player tabs are waited for only after
        // selectTab in the loop below.
        RankingScreen screen(_state);
        screen.start();
        QTRY_VERIFY_WITH_TIMEOUT(screen.guildTab()->loaded(), networkWaitMs);
        // The seeded public guilds with their scores, best first; a card opens its guild.
        const QVariantList guilds = screen.guildTab()->rows();
        // This also proves the list is not empty, which the first() calls after it depend on.
        QVERIFY(ranksInOrder(guilds));
        QVERIFY(guilds.first().toMap().contains(QStringLiteral("scoreRows")));
        QVERIFY(!guilds.first().toMap().value(QStringLiteral("name")).toString().isEmpty());
        // The id is passed as a double, which holds whole numbers exactly up to 2^53, so it can be
        // compared with the guildId argument afterwards.
        screen.openGuild(guilds.first().toMap().value(QStringLiteral("id")).toDouble());
        // The whole list is compared, so a second push or a different screen would fail as well.
        QTRY_COMPARE(_navigator->pushed, QStringList{QStringLiteral("GuildDetailScreen")});
        QCOMPARE(_navigator->args.first().value(QStringLiteral("guildId")),
                 guilds.first().toMap().value(QStringLiteral("id")));

        // The new player leads the three player boards, highlighted there alone.
        const struct
        {
            // The expected text differs by board: points read "999999937 pt", while the chat
            // boards show the bare number, with no digit grouping.
            int tab;
            QString value;
        } boards[] = {{RankingScreen::Point, QString::number(topScore) + QStringLiteral(" pt")},
                      {RankingScreen::TextChat, QString::number(topScore)},
                      {RankingScreen::VoiceChat, QString::number(topScore)}};
        for (const auto &b : boards) {
            screen.selectTab(b.tab);
            QTRY_VERIFY_WITH_TIMEOUT(screen.tab(b.tab)->loaded(), networkWaitMs);
            const QVariantList rows = screen.tab(b.tab)->rows();
            QVERIFY2(ranksInOrder(rows), qPrintable(screen.tab(b.tab)->label()));
            // With a single row the loop over the others would check nothing, so a second row is
            // required.
            QVERIFY(rows.size() > 1);
            const QVariantMap top = rows.first().toMap();
            QCOMPARE(top.value(QStringLiteral("mcName")).toString(), player);
            QCOMPARE(top.value(QStringLiteral("valueText")).toString(), b.value);
            QVERIFY(top.value(QStringLiteral("highlighted")).toBool());
            // Starts at 1 because row 0 is the player's own and was just found highlighted.
            for (int i = 1; i < rows.size(); ++i)
                QVERIFY(!rows[i].toMap().value(QStringLiteral("highlighted")).toBool());
        }
        QCOMPARE(bar(), QString());
    }

    void titlesWornOnTheCard()
    {
        const QString player = newLinkedUser();
        QVERIFY(!player.isEmpty());
        // The three arrays run in parallel: names[i], categories[i] and ids[i] describe the same
        // title, and the checks below rely on that.
        const QString names[] = {E2e::unique(QStringLiteral("開拓者")), E2e::unique(QStringLiteral("商人")),
                                 E2e::unique(QStringLiteral("管理人"))};
        const char *categories[] = {"achievement", "monthly_point", "role"};
        qint64 ids[3] = {};
        for (int i = 0; i < 3; ++i) {
            const E2e::Reply granted =
                E2e::control(_net, "POST", accountPath(QStringLiteral("/titles")),
                             {{QStringLiteral("name"), names[i]},
                              {QStringLiteral("category"), QString::fromLatin1(categories[i])}});
            QCOMPARE(granted.status, 200);
            ids[i] = granted.json.value(QStringLiteral("id")).toInteger();
        }

        {
            // The inner scope destroys this screen before the second one opens, so the later
            // checks cannot lean on its state.
            TitlesScreen screen(_appData);
            screen.start();
            QTRY_VERIFY_WITH_TIMEOUT(screen.loaded() && !screen.loading(), networkWaitMs);
            QCOMPARE(screen.titles()->size(), 3);
            // Being granted a title does not put it on the card; the choice starts empty.
            QVERIFY(screen.chosen().isEmpty());
            QStringList headings;
            // The headings are compared in order, one for each granted category.
            for (const auto &[heading, titles] : TitlesScreen::sections(*screen.titles()))
                headings << heading;
            QCOMPARE(headings, (QStringList{"実績", "月間富豪", "役職"}));
            // Tap order is slot order; a third is refused here before the backend is asked.
            screen.toggle(double(ids[2]));
            screen.toggle(double(ids[0]));
            screen.toggle(double(ids[1]));
            // The refused tap leaves the choice as it was: ids[2] then ids[0], which is what
            // save() sends.
            QCOMPARE(bar(), QStringLiteral("称号は最大2つまで設定できます"));
            screen.save();
            // Saving also ends when it fails, so the bar text on the next line is what tells
            // success apart.
            QTRY_VERIFY_WITH_TIMEOUT(!screen.saving(), networkWaitMs);
            QCOMPARE(bar(), QStringLiteral("カードに設定する称号を保存しました"));
            // The stored card already carries them.
            QStringList worn;
            // Read from the provider with no reload in between. The expected order, third title
            // then first, differs from the grant order, so a sorted or reshuffled list would fail.
            for (const EquippedTitle &t : _appData->profileCard()->equippedTitles)
                worn << t.name;
            QCOMPARE(worn, (QStringList{names[2], names[0]}));
        }

        // The card screen shows them; the titles screen opened again starts from them.
        ProfileCardScreen card(_appData);
        QVERIFY(runTask(done(card.load()), networkWaitMs).finished);
        QCOMPARE(card.face().value(QStringLiteral("titles")).toStringList(),
                 (QStringList{names[2], names[0]}));
        // A new screen on the same provider has no taps of its own, so its choice can only come
        // from the saved card. Ids are compared here, names on the card above.
        TitlesScreen again(_appData);
        again.start();
        QTRY_VERIFY_WITH_TIMEOUT(again.loaded() && !again.loading(), networkWaitMs);
        QCOMPARE(again.chosen(), (QList<qint64>{ids[2], ids[0]}));
    }
};

// The screens are driven as plain objects, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestRankingsTitlesE2E)
#include "tst_rankings_titles_e2e.moc"
