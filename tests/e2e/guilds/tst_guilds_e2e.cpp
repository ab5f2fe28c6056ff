// Guilds on the local stack: founding one with an icon picked in the file dialog, a second
// user joining by the master's invite code, seeing the board and the members, opening a
// member's pop-up and the own card, leaving; running a guild from the administration panel
// (an invite, a promotion, a kick by an officer, handing the guild over); the private cap;
// looking players up by name and by Discord id.

#include "../../unit/transport/TaskRunner.h"
#include "../support/E2eStack.h"
#include "RecordingNavigator.h"
#include "TestSupport.h"
#include "identity/FirebaseAuthClient.h"
#include "platform/Platform.h"
#include "providers/AppDataProvider.h"
#include "providers/AuthProvider.h"
#include "screens/ProfileCardScreen.h"
#include "screens/guild/GuildAdminScreen.h"
#include "screens/guild/GuildCreateScreen.h"
#include "screens/guild/GuildLookupScreen.h"
#include "screens/guild/GuildScreen.h"
#include "services/ApiService.h"
#include "services/AuthService.h"
#include "services/Dialogs.h"
#include "services/FileSelector.h"
#include "services/MessageBars.h"
#include "widgets/PlayerPopup.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Upper limit for waits on the backend. The QTRY macros stop as soon as their condition holds, so
// the long limit costs time only in a failing test.
constexpr int networkWaitMs = 20000;
// Shared by newEmailUser and signInAs, so the address alone is enough to sign a user in again.
const QString kPassword = QStringLiteral("pw-123456");

// The file dialog's stand-in: answers with the files the test chose.
class ChosenFiles : public FileSelector
{
public:
    // Set this before the code under test opens the dialog: openFiles hands it back as it stands
    // and ignores the title, the filters and the multiple-choice flag.
    QStringList next;
    QCoro::Task<QStringList> openFiles(QString, QStringList, bool) override { co_return next; }
};

} // namespace

// Every test gets its own set of services from init, put in place as the global instances, and
// cleanup takes them down again. The tests act through the screens and play several users one
// after another in one process: signing in as the next user first signs the previous one out, so a
// screen's calls count for whoever is signed in at that moment.
class TestGuildsE2E : public QObject
{
    Q_OBJECT

private:
    // For requests made beside the application: link codes, e-mail verification and fetching the
    // stored icon.
    QNetworkAccessManager _net;
    // Plain pointers, because cleanup has to delete these objects in a fixed order.
    QTemporaryDir *_prefs = nullptr;
    MemorySecureStore *_store = nullptr;
    FirebaseAuthClient *_client = nullptr;
    PlatformRegistry *_registry = nullptr;
    ApiService *_api = nullptr;
    AuthService *_auth = nullptr;
    AuthProvider *_state = nullptr;
    AppDataProvider *_appData = nullptr;
    Dialogs *_dialogs = nullptr;
    ChosenFiles *_files = nullptr;
    RecordingNavigator *_navigator = nullptr;

    QString bar() const { return MessageBars::instance()->current(); }

    // A new anonymous user with a freshly linked main player; returns the player's name.
    QString newLinkedUser()
    {
        // The next user can only come in after the present one is out. A step counts as done only
        // if it finished within the wait and carries no error; otherwise the empty name tells the
        // caller that the setup failed.
        if (_state->hasAccount()) {
            auto out = runTask(done(_state->signOut()), networkWaitMs);
            if (!out.finished || out.error)
                return {};
        }
        auto signedIn = runTask(done(_state->signInAnonymously()), networkWaitMs);
        if (!signedIn.finished || signedIn.error)
            return {};
        // A unique name keeps users apart on a stack that still holds earlier ones; runningAGuild
        // also finds members by this name.
        const QString player = E2e::unique(QStringLiteral("G_"));
        // The code is obtained for the player outside the application, then redeemed by the
        // signed-in user, which ties the two together.
        const QString code = E2e::linkCode(_net, player);
        auto linked = runTask(done(_state->linkMinecraft(code, QStringLiteral("main"))), networkWaitMs);
        return linked.finished && !linked.error ? player : QString();
    }

    // A new user with a verified e-mail address, signed in, with a freshly linked main player;
    // returns the player's name. The address signs in again later with signInAs.
    QString newEmailUser(const QString &email)
    {
        if (_state->signedIn() && runTask(done(_state->signOut()), networkWaitMs).error)
            return {};
        // The order matters: the address must be registered before it can be verified, and
        // signInAs comes last so that the session used from here on began after the verification.
        // The chain stops at the first step that fails. The project id has to be the one init
        // passes to initializeApp.
        if (runTask(done(_state->registerWithEmail(email, kPassword)), networkWaitMs).error
            || !E2e::verifyEmailOutOfBand(_net, QStringLiteral("demo-vellix"), email) || !signInAs(email))
            return {};
        const QString player = E2e::unique(QStringLiteral("A_"));
        const QString code = E2e::linkCode(_net, player);
        auto linked = runTask(done(_state->linkMinecraft(code, QStringLiteral("main"))), networkWaitMs);
        return linked.finished && !linked.error ? player : QString();
    }
    // Ends the present session first, so after a failed sign-in nobody is signed in.
    bool signInAs(const QString &email)
    {
        if (_state->signedIn() && runTask(done(_state->signOut()), networkWaitMs).error)
            return false;
        const auto signedIn = runTask(done(_state->signInWithEmail(email, kPassword)), networkWaitMs);
        // Signing in to the identity service is not enough; the application must also have an
        // account for the user.
        return signedIn.finished && !signedIn.error && _state->hasAccount();
    }
    // The guild as the guild section shows it to the signed-in user.
    std::optional<Guild> ownGuild()
    {
        // A screen made for this one call, so the result is a snapshot for the user signed in now.
        // After a change of user or role, call it again. A load that does not finish gives
        // nullopt, so callers test the optional before they read the role.
        GuildScreen home;
        if (!runTask(done(home.load()), networkWaitMs).finished)
            return std::nullopt;
        return home.guild();
    }
    // Looks in the list the panel holds at this moment, so the panel must be loaded first. A
    // member without a player name matches nobody, and a name that is not found gives 0.
    static qint64 accountOf(const GuildAdminScreen &admin, const QString &player)
    {
        for (const GuildMember &m : admin.members()) {
            if (m.mcName == player)
                return m.accountId;
        }
        return 0;
    }
    // Reads the panel's list afresh on each call, so a QTRY macro can poll it until a role change
    // shows up. An unknown player gives an empty string.
    static QString roleOf(const GuildAdminScreen &admin, const QString &player)
    {
        for (const GuildMember &m : admin.members()) {
            if (m.mcName == player)
                return m.role;
        }
        return {};
    }

    // The value depends on the open dialog: the text for a code prompt, the index for a choice of
    // roles. The function has to stay void because the QTRY macro leaves it with a plain return on
    // failure.
    void answerDialog(const QVariant &value)
    {
        // The screen may open its dialog only after its call has returned, so wait for one before
        // answering.
        QTRY_VERIFY_WITH_TIMEOUT(_dialogs->kind() != Dialogs::None, networkWaitMs);
        _dialogs->answerCurrent(value);
    }

private slots:
    void initTestCase()
    {
        // A failure here keeps Qt Test from running any of the test functions, instead of letting
        // each one run into its network timeout.
        QVERIFY2(E2e::devserverPort() > 0 && E2e::authPort() > 0,
                 "no stack.env: run through ctest with the stack fixture");
    }

    void init()
    {
        _prefs = new QTemporaryDir;
        // Comes before the services are built, so that they start from this test's empty directory
        // and not from what another test left.
        TestSupport::isolatePreferences(*_prefs);
        _store = new MemorySecureStore;
        _client = new FirebaseAuthClient(_store, E2e::identityToolkit(), E2e::secureToken());
        _registry = new PlatformRegistry;
        // One client object serves both names, the sign-in calls and the initialisation.
        QVERIFY(_registry->add(QStringLiteral("firebase_auth"), _client));
        QVERIFY(_registry->add(QStringLiteral("firebase_core"), _client));
        Platform::setRegistry(_registry);
        // Has to succeed before any sign-in: a client that was not initialised answers with
        // "no-app".
        auto initialised = runTask(_client->initializeApp({"demo-api-key", "1:0:web:0", "0", "demo-vellix"}));
        QVERIFY(initialised.value && initialised.value->ok());
        _api = new ApiService(E2e::backendBase());
        ApiService::setInstance(_api);
        _auth = new AuthService();
        // Holds on to the two services given here, which is why cleanup deletes it before them.
        _state = new AuthProvider(_auth, _api);
        AuthProvider::setInstance(_state);
        _appData = new AppDataProvider;
        AppDataProvider::setInstance(_appData);
        _dialogs = new Dialogs(nullptr);
        Dialogs::setInstance(_dialogs);
        _files = new ChosenFiles;
        FileSelector::setInstance(_files);
        _navigator = new RecordingNavigator;
        Navigator::setInstance(_navigator);
        // The message bars are not rebuilt for each test, so a message from the previous one has
        // to go, or bar() could match it.
        MessageBars::instance()->clear();
        // 60 seconds is longer than the 20 seconds of networkWaitMs, so a message shown while a
        // test waits is still there when bar() reads it.
        MessageBars::instance()->setDisplayMs(60000);
    }

    void cleanup()
    {
        // Qt Test calls this after a failed test too. First every global instance is reset, so
        // that nothing can reach an object through it once it is deleted; then the objects go in
        // the reverse order of init, users before what they use: the provider before its services,
        // the client before its store.
        MessageBars::instance()->clear();
        Navigator::setInstance(nullptr);
        FileSelector::setInstance(nullptr);
        Dialogs::setInstance(nullptr);
        AppDataProvider::setInstance(nullptr);
        AuthProvider::setInstance(nullptr);
        ApiService::setInstance(nullptr);
        Platform::setRegistry(nullptr);
        delete _navigator;
        delete _files;
        delete _dialogs;
        delete _appData;
        delete _state;
        delete _auth;
        delete _api;
        delete _registry;
        delete _client;
        delete _store;
        delete _prefs;
    }

    void foundJoinAndLeave()
    {
        // The founder: a guild with an icon from the file dialog.
        const QString founder = newLinkedUser();
        QVERIFY(!founder.isEmpty());
        // Lives until the end of the test, so the picture file is still there whenever the form
        // reads it.
        QTemporaryDir pictures;
        const QString iconPath = pictures.filePath(QStringLiteral("emblem.png"));
        QImage icon(96, 96, QImage::Format_RGB32);
        icon.fill(QColor(0x33, 0x99, 0x66));
        QVERIFY(icon.save(iconPath));
        // Must be set before pickIcon, which gets its answer from here.
        _files->next = {iconPath};

        // A Japanese name, so the comparison after loading also shows that text outside ASCII
        // survives the way to the backend and back.
        const QString guildName = E2e::unique(QStringLiteral("猫団"));
        {
            GuildScreen home;
            QVERIFY(runTask(done(home.load()), networkWaitMs).finished);
            QVERIFY(!home.hasGuild());
            GuildCreateScreen founding;
            founding.pickIcon();
            // The pick finishes on its own after the call returns. It needs no network, so the
            // macro's default wait will do.
            QTRY_VERIFY(founding.hasIcon());
            // The blanks around the name are deliberate: the guild loaded below must carry the
            // bare guildName.
            founding.submit(QStringLiteral("  ") + guildName + QStringLiteral(" "),
                            QStringLiteral("毎週土曜に集合"));
            // The navigator is new in this test, so its count goes from 0 to 1 when the form
            // closes after a successful founding. Only then are the message and the guild looked
            // at.
            QTRY_COMPARE_WITH_TIMEOUT(_navigator->pops, 1, networkWaitMs);
            QCOMPARE(bar(), QStringLiteral("ギルドを設立しました！"));
            QVERIFY(runTask(done(home.load()), networkWaitMs).finished);
            QVERIFY(home.hasGuild());
            QCOMPARE(home.guild()->name, guildName);
            QVERIFY(home.guild()->isMaster());
            // The form was given no choice of visibility, and the guild comes out private.
            QVERIFY(!home.guild()->isPublic());
            // A master gets the settings and no way to leave; the joiner below sees the opposite.
            QVERIFY(home.showSettings() && !home.showLeave());
            // The icon was stored and is served back.
            const QString iconUrl = home.guild()->iconUrl.value_or(QString());
            QVERIFY(!iconUrl.isEmpty());
            const E2e::Reply picture = E2e::request(_net, "GET", QUrl(iconUrl));
            QCOMPARE(picture.status, 200);
        }
        // Kept in a local variable, since the shared data follows the signed-in user and another
        // one signs in below.
        const qint64 guildId = _appData->myGuild()->id;
        // The master issues an invite and writes the board.
        auto code = runTask(_api->createInvite(guildId), networkWaitMs);
        QVERIFY(code.value && !code.value->isEmpty());
        QVERIFY(!runTask(done(_api->updateGuildBoard(guildId, QStringLiteral("# 集合場所\nスポーン北"))),
                         networkWaitMs)
                     .error);

        // A second user joins by the code, sees the board and the members.
        const QString joiner = newLinkedUser();
        QVERIFY(!joiner.isEmpty());
        GuildScreen home;
        QVERIFY(runTask(done(home.load()), networkWaitMs).finished);
        QVERIFY(!home.hasGuild());
        home.joinByCode();
        // Blanks around the code, as when it was pasted, must not keep the user from joining.
        answerDialog(QStringLiteral(" ") + *code.value + QStringLiteral(" "));
        // Both conditions are needed: the checks below read the guild's details, so the screen
        // must have finished loading as well.
        QTRY_VERIFY_WITH_TIMEOUT(home.hasGuild() && !home.loading(), networkWaitMs);
        QCOMPARE(bar(), QStringLiteral("ギルドに参加しました！"));
        QCOMPARE(home.guild()->board.value_or(QString()), QStringLiteral("# 集合場所\nスポーン北"));
        QCOMPARE(home.guild()->role.value_or(QString()), QStringLiteral("member"));
        QVERIFY(!home.showSettings() && home.showLeave());
        QStringList names;
        for (const GuildMember &m : home.guild()->members)
            names << m.mcName.value_or(QString());
        // The comparison depends on the order: the founder comes before the later member.
        QCOMPARE(names, QStringList({founder, joiner}));

        // The founder's pop-up: the card with the guild line and the guild action.
        PlayerPopup popup;
        popup.setPlayerName(founder);
        popup.start();
        QTRY_COMPARE_WITH_TIMEOUT(popup.state(), PlayerPopup::Loaded, networkWaitMs);
        QCOMPARE(popup.face().value(QStringLiteral("mainName")).toString(), founder);
        // The line is made of the guild name, a middle dot and the role's label; for the joiner's
        // own card below it ends in the label for a plain member.
        QCOMPARE(popup.face().value(QStringLiteral("guildLine")).toString(),
                 guildName + QStringLiteral("・ギルドマスター"));
        QVERIFY(popup.showGuild());

        // The own card shows the new membership.
        ProfileCardScreen card;
        QVERIFY(runTask(done(card.load()), networkWaitMs).finished);
        QVERIFY(card.hasCard());
        QCOMPARE(card.face().value(QStringLiteral("guildLine")).toString(),
                 guildName + QStringLiteral("・メンバー"));
        QCOMPARE(card.face().value(QStringLiteral("mainName")).toString(), joiner);

        // Leaving brings back the start page.
        home.leave();
        // Nothing is left yet: leave() first asks, and only the answer true below goes through
        // with it.
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Confirm));
        QCOMPARE(_dialogs->text(), guildName + QStringLiteral(" を退出しますか？"));
        _dialogs->answerCurrent(true);
        QTRY_VERIFY_WITH_TIMEOUT(!home.hasGuild() && !home.loading(), networkWaitMs);
        // The data shared between the screens must forget the guild too, not just this screen.
        QVERIFY(!_appData->myGuild());
    }

    // A master issues an invite, two users join with it, the master promotes one to officer,
    // the officer kicks the other but cannot kick the master, and the master hands the guild
    // over and is an officer afterwards.
    void runningAGuild()
    {
        // These users have addresses because the test comes back to them later; an anonymous user
        // cannot be signed in again after signing out.
        const QString masterMail = E2e::unique(QStringLiteral("master-")) + QStringLiteral("@example.com");
        const QString officerMail = E2e::unique(QStringLiteral("officer-")) + QStringLiteral("@example.com");
        const QString memberMail = E2e::unique(QStringLiteral("member-")) + QStringLiteral("@example.com");
        const QString master = newEmailUser(masterMail);
        QVERIFY(!master.isEmpty());
        const QString guildName = E2e::unique(QStringLiteral("管理団"));
        // Only setup, so it goes straight to the backend; founding through the form is covered by
        // foundJoinAndLeave.
        QVERIFY(!runTask(done(_api->createGuild(QStringLiteral("運営テスト"), std::nullopt, guildName)),
                         networkWaitMs)
                     .error);

        // The master's settings button opens the panel with the shown guild.
        QString code;
        {
            GuildScreen home;
            QVERIFY(runTask(done(home.load()), networkWaitMs).finished);
            QVERIFY(home.hasGuild() && home.showSettings());
            home.openSettings();
            // value(0) gives an empty string while nothing has been pushed, so polling never reads
            // past the end of the list.
            QTRY_COMPARE(_navigator->pushed.value(0), QStringLiteral("GuildAdminScreen"));

            GuildAdminScreen admin;
            // The panel works on the guild handed to it and needs it before load().
            admin.setGuild(*home.guild());
            QVERIFY(admin.isMaster());
            QVERIFY(runTask(done(admin.load()), networkWaitMs).finished);
            // A new guild starts without invites, which makes the size of 1 below proof that
            // createInvite added one.
            QVERIFY(admin.invites().isEmpty());
            admin.createInvite();
            QTRY_COMPARE_WITH_TIMEOUT(admin.invites().size(), 1, networkWaitMs);
            code = admin.invites().first().code;
            QCOMPARE(code.size(), 8);
            QCOMPARE(bar(), QStringLiteral("招待コード ") + code + QStringLiteral(" を発行しました"));
            // An invite made this way has no end date.
            QVERIFY(!admin.invites().first().expiresAt);
        }

        // Two users join with the code.
        const QString officer = newEmailUser(officerMail);
        QVERIFY(!officer.isEmpty());
        {
            GuildScreen home;
            QVERIFY(runTask(done(home.load()), networkWaitMs).finished);
            home.joinByCode();
            answerDialog(code);
            QTRY_VERIFY_WITH_TIMEOUT(home.hasGuild() && !home.loading(), networkWaitMs);
        }
        // The same code is used a second time: joining does not use an invite up.
        const QString member = newEmailUser(memberMail);
        QVERIFY(!member.isEmpty());
        {
            GuildScreen home;
            QVERIFY(runTask(done(home.load()), networkWaitMs).finished);
            home.joinByCode();
            answerDialog(code);
            QTRY_VERIFY_WITH_TIMEOUT(home.hasGuild() && !home.loading(), networkWaitMs);
        }

        // The master promotes the first to officer.
        QVERIFY(signInAs(masterMail));
        {
            // Loaded again for each user, because isMaster and isOfficer speak about the one who
            // is signed in.
            const std::optional<Guild> guild = ownGuild();
            QVERIFY(guild && guild->isMaster());
            GuildAdminScreen admin;
            admin.setGuild(*guild);
            QVERIFY(runTask(done(admin.load()), networkWaitMs).finished);
            // The master and the two who joined.
            QCOMPARE(admin.members().size(), 3);
            // Ids go in as double, the number type of QML, which holds whole numbers exactly up to
            // 2^53.
            admin.changeRole(double(accountOf(admin, officer)));
            // The answer is the index of the chosen role: 1 makes an officer here, 0 hands over
            // the mastership further down.
            answerDialog(1);
            QTRY_COMPARE_WITH_TIMEOUT(roleOf(admin, officer), QStringLiteral("officer"), networkWaitMs);
            QCOMPARE(bar(), QStringLiteral("ロールを変更しました"));
            // A promotion leaves the panel open; only handing the guild over closes it.
            QCOMPARE(_navigator->pops, 0);
        }

        // The officer kicks the member; the master has no buttons and the backend refuses too.
        QVERIFY(signInAs(officerMail));
        {
            const std::optional<Guild> guild = ownGuild();
            QVERIFY(guild && guild->isOfficer());
            GuildAdminScreen admin;
            admin.setGuild(*guild);
            QVERIFY(runTask(done(admin.load()), networkWaitMs).finished);
            const qint64 masterId = accountOf(admin, master);
            // The master is expected in the first row. The title is checked before the flags, so
            // that they are known to belong to the right member.
            const QVariantMap masterRow = admin.membersForQml().first().toMap();
            QCOMPARE(masterRow.value("title").toString(), master);
            QVERIFY(!masterRow.value("canKick").toBool() && !masterRow.value("canChangeRole").toBool());
            // Goes past the panel on purpose: leaving out a button protects nothing unless the
            // backend refuses the call as well.
            auto refused = runTask(done(_api->kickMember(guild->id, masterId)), networkWaitMs);
            QVERIFY(refused.error);
            admin.kick(double(accountOf(admin, member)));
            QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Confirm));
            QCOMPARE(_dialogs->text(), member + QStringLiteral(" を追放しますか？"));
            _dialogs->answerCurrent(true);
            // Three members less the one kicked.
            QTRY_COMPARE_WITH_TIMEOUT(admin.members().size(), 2, networkWaitMs);
            // The master is still listed under the same id; had the refused call removed them,
            // accountOf would give 0.
            QVERIFY(accountOf(admin, master) == masterId);
        }

        // The master hands the guild over: the panel closes and the guild shows an officer.
        QVERIFY(signInAs(masterMail));
        {
            const std::optional<Guild> guild = ownGuild();
            QVERIFY(guild && guild->isMaster());
            GuildAdminScreen admin;
            admin.setGuild(*guild);
            QVERIFY(runTask(done(admin.load()), networkWaitMs).finished);
            // Compared with the count before the call, so pops from earlier steps do not matter.
            const int popsBefore = _navigator->pops;
            admin.changeRole(double(accountOf(admin, officer)));
            answerDialog(0);
            QTRY_COMPARE_WITH_TIMEOUT(_navigator->pops, popsBefore + 1, networkWaitMs);
            // Not polled: the panel must already have its new list when it closes. The two roles
            // have changed places.
            QCOMPARE(roleOf(admin, officer), QStringLiteral("master"));
            QCOMPARE(roleOf(admin, master), QStringLiteral("officer"));
        }
        // Asks the backend again, so the new role is known to be stored and not just shown in the
        // panel.
        const std::optional<Guild> after = ownGuild();
        QVERIFY(after && after->isOfficer());
    }

    void privateCapRefusesTheEleventh()
    {
        // The seeded private guild already has its ten members.
        QVERIFY(!newLinkedUser().isEmpty());
        // The attempt is refused, so the seeded guild stays as it was and the test can run again
        // on the same stack.
        GuildScreen home;
        QVERIFY(runTask(done(home.load()), networkWaitMs).finished);
        home.joinByCode();
        answerDialog(QStringLiteral("BLACKCAT"));
        // The refusal shows only as a message. init cleared the bar, so the text can only come
        // from this attempt.
        QTRY_COMPARE_WITH_TIMEOUT(bar(), QStringLiteral("ギルドの人数が上限に達しています"), networkWaitMs);
        QVERIFY(!home.hasGuild());
    }

    void lookUpByNameAndDiscordId()
    {
        QVERIFY(!newLinkedUser().isEmpty());
        GuildLookupScreen lookup;
        // The blanks are not part of the name; the card must still be found.
        lookup.search(QStringLiteral(" Sakura_mc "));
        // Waiting for the end of searching alone could pass before the search has begun, so
        // searched() is needed as well.
        QTRY_VERIFY_WITH_TIMEOUT(lookup.searched() && !lookup.searching(), networkWaitMs);
        QVERIFY(lookup.hasCard());
        QCOMPARE(lookup.face().value(QStringLiteral("mainName")).toString(), QStringLiteral("Sakura_mc"));
        QVERIFY(lookup.showGuild());

        GuildLookupScreen byDiscord;
        // The same search() takes names and ids: these 18 digits must lead to the player found by
        // name above.
        byDiscord.search(QStringLiteral("401234567890123001"));
        QTRY_VERIFY_WITH_TIMEOUT(byDiscord.searched() && !byDiscord.searching(), networkWaitMs);
        QVERIFY(byDiscord.hasCard());
        QCOMPARE(byDiscord.targetName(), QStringLiteral("Sakura_mc"));

        // A new screen for each search, so that a card from the one before cannot pass for a
        // result.
        GuildLookupScreen nobody;
        nobody.search(QStringLiteral("Nobody_at_all"));
        QTRY_VERIFY_WITH_TIMEOUT(nobody.searched() && !nobody.searching(), networkWaitMs);
        QVERIFY(!nobody.hasCard());
        QCOMPARE(bar(), QStringLiteral("プレイヤーが見つかりません"));
    }
};

// Runs with a core application only: the event loop that the waits need is there, but no display
// is required.
QTEST_GUILESS_MAIN(TestGuildsE2E)
#include "tst_guilds_e2e.moc"
