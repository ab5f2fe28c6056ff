// Two players chat on the local stack: the signed-in player through the conversation screen,
// the other through the control API. Messages appear within one poll both ways, an own message
// is deleted, older messages come in pages, and the conversation list shows the result.

#include "../../unit/transport/TaskRunner.h"
#include "../support/E2eStack.h"
#include "RecordingNavigator.h"
#include "TestSupport.h"
#include "identity/FirebaseAuthClient.h"
#include "platform/Platform.h"
#include "providers/AuthProvider.h"
#include "screens/ChatListScreen.h"
#include "screens/ChatRoomScreen.h"
#include "services/ApiService.h"
#include "services/AuthService.h"
#include "services/Dialogs.h"
#include "services/MessageBars.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Plays one continuous conversation in-process, with the screens' own methods standing in for taps
// and the test answering each dialog. A single sign-in state serves both players: the peer is
// created first and then signed out, so from there on the peer speaks only through the control
// endpoint, addressed by uid. The setup builds the client objects and installs them as
// process-wide instances, which the screens rely on, and the teardown withdraws them. Each stage
// builds on the messages left by the one before, so the stages cannot be reordered.
constexpr int networkWaitMs = 20000;
// The poll interval of the screens under test: one poll takes a few milliseconds here.
constexpr int pollMs = 300;

// Keeps the window's order, so one comparison checks both the texts and their sequence.
QStringList bodiesOf(const QList<ChatMessage> &window)
{
    QStringList out;
    for (const ChatMessage &m : window)
        out << m.body;
    return out;
}

} // namespace

class TestChatE2E : public QObject
{
    Q_OBJECT

private:
    QNetworkAccessManager _net;
    QTemporaryDir *_prefs = nullptr;
    MemorySecureStore *_store = nullptr;
    FirebaseAuthClient *_client = nullptr;
    PlatformRegistry *_registry = nullptr;
    ApiService *_api = nullptr;
    AuthService *_auth = nullptr;
    AuthProvider *_state = nullptr;
    Dialogs *_dialogs = nullptr;
    RecordingNavigator *_navigator = nullptr;

    QString bar() const { return MessageBars::instance()->current(); }

    // A new anonymous user with a freshly linked main player; returns the player's name.
    QString newLinkedUser()
    {
        // Only one user can be signed in at a time, so the previous one leaves first. Any failure
        // in this helper comes back as an empty name, which the caller must check.
        if (_state->hasAccount() && runTask(done(_state->signOut()), networkWaitMs).error)
            return {};
        auto signedIn = runTask(done(_state->signInAnonymously()), networkWaitMs);
        if (!signedIn.finished || signedIn.error)
            return {};
        const QString player = E2e::unique(QStringLiteral("C_"));
        const QString code = E2e::linkCode(_net, player);
        auto linked = runTask(done(_state->linkMinecraft(code, QStringLiteral("main"))), networkWaitMs);
        return linked.finished && !linked.error ? player : QString();
    }
    QString uuidOf(const QString &player)
    {
        // Looks the player up by name through the shared client, so it works only after init() has
        // installed one. A failed lookup gives an empty string.
        auto info = runTask(ApiService::instance().getPlayer(player), networkWaitMs);
        return info.value ? info.value->mcUuid : QString();
    }
    // The other player says `text` to `toUuid`.
    bool say(const QString &uid, const QString &toUuid, const QString &text)
    {
        // The speaker is named by the uid in the path and the receiver by the UUID in the body.
        // Only status 200 counts as said.
        const QJsonObject body{{QStringLiteral("to_mc_uuid"), toUuid}, {QStringLiteral("body"), text}};
        return E2e::control(_net, "POST",
                            QStringLiteral("/dev/accounts/") + uid + QStringLiteral("/chat-messages"), body)
                   .status
               == 200;
    }

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the test functions, so a missing stack gives one clear
        // message instead of a row of timeouts.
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
        // One client object answers under both plugin names, so it is registered twice but deleted
        // once.
        QVERIFY(_registry->add(QStringLiteral("firebase_auth"), _client));
        QVERIFY(_registry->add(QStringLiteral("firebase_core"), _client));
        Platform::setRegistry(_registry);
        auto initialised = runTask(_client->initializeApp({"demo-api-key", "1:0:web:0", "0", "demo-vellix"}));
        QVERIFY(initialised.value && initialised.value->ok());
        _api = new ApiService(E2e::backendBase());
        ApiService::setInstance(_api);
        _auth = new AuthService();
        _state = new AuthProvider(_auth, _api);
        AuthProvider::setInstance(_state);
        _dialogs = new Dialogs(nullptr);
        Dialogs::setInstance(_dialogs);
        _navigator = new RecordingNavigator;
        // Screen changes are recorded in `pushed` and `args`, where the end of the test reads
        // them.
        Navigator::setInstance(_navigator);
        MessageBars::instance()->clear();
        // A bar stays for 60 s, longer than the 20 s network wait, so a message cannot vanish
        // before a check sees it.
        MessageBars::instance()->setDisplayMs(60000);
    }

    void cleanup()
    {
        MessageBars::instance()->clear();
        MessageBars::instance()->setDisplayMs(0);
        // The shared instances are withdrawn before the objects behind them go. The deletes then
        // run in reverse order of creation, so nothing outlives what it was constructed with.
        Navigator::setInstance(nullptr);
        Dialogs::setInstance(nullptr);
        AuthProvider::setInstance(nullptr);
        ApiService::setInstance(nullptr);
        Platform::setRegistry(nullptr);
        delete _navigator;
        delete _dialogs;
        delete _state;
        delete _auth;
        delete _api;
        delete _registry;
        delete _client;
        delete _store;
        delete _prefs;
    }

    void twoPlayersChat()
    {
        // The other player first, then the one at the keyboard.
        const QString peer = newLinkedUser();
        QVERIFY(!peer.isEmpty());
        // Must be read before the next newLinkedUser(), which signs this player out; after that
        // the state holds the other uid.
        const QString peerUid = _state->uid();
        const QString me = newLinkedUser();
        QVERIFY(!me.isEmpty());
        QVERIFY(_state->accountId() > 0);
        const QString peerUuid = uuidOf(peer);
        const QString myUuid = uuidOf(me);
        QVERIFY(!peerUuid.isEmpty() && !myUuid.isEmpty());

        ChatRoomScreen room;
        room.setPeerUuid(peerUuid);
        room.setPeerName(peer);
        // Set before start(), so that polling begins at the short interval.
        room.setPollIntervalMs(pollMs);
        room.start();
        QTRY_VERIFY_WITH_TIMEOUT(room.pollTimerActive(), networkWaitMs);
        QVERIFY(!room.loading());
        QVERIFY(room.window().isEmpty());

        // Mine shows through the poll after the send.
        runTask(done(room.runSend(QStringLiteral("  こんにちは！ "))), networkWaitMs);
        // Compared without retrying: the message has to be in the window when runSend() finishes,
        // with the surrounding spaces trimmed.
        QCOMPARE(bodiesOf(room.window()), QStringList{QStringLiteral("こんにちは！")});
        QCOMPARE(room.window().first().senderAccountId, _state->accountId());

        // The other player's answer within a poll.
        QVERIFY(say(peerUid, myUuid, QStringLiteral("やあ、元気？")));
        // Allows two polls plus 2 s of slack, 2 * 300 + 2000 = 2600 ms, far below the network
        // wait, so late delivery fails the test.
        QTRY_COMPARE_WITH_TIMEOUT(room.window().size(), 2, pollMs * 2 + 2000);
        QCOMPARE(room.window().last().body, QStringLiteral("やあ、元気？"));
        QCOMPARE(room.viewModel()->rowCount(), 2);
        QVERIFY(!room.canDelete(double(room.window().last().id)));

        // Deleting my own message.
        const qint64 mine = room.window().first().id;
        // The deletion waits for an answer, so the test must see the confirmation open before it
        // answers.
        room.confirmDelete(double(mine));
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Confirm));
        _dialogs->answerCurrent(true);
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(room.window()), QStringList{QStringLiteral("やあ、元気？")},
                                  networkWaitMs);

        // A long conversation: a fresh screen gets the latest window and pages back through the
        // rest, oldest first.
        for (int i = 1; i <= 70; ++i)
            QVERIFY(say(peerUid, myUuid, QStringLiteral("メッセージ %1").arg(i)));
        // 71 is the one message left after the deletion plus the 70 just sent.
        QTRY_COMPARE_WITH_TIMEOUT(room.window().size(), 71, pollMs * 2 + 5000);
        ChatRoomScreen fresh;
        fresh.setPeerUuid(peerUuid);
        runTask(done(fresh.load()), networkWaitMs);
        // Fewer than 71 messages proves that the first load brought only part of the conversation.
        QVERIFY(fresh.window().size() < 71);
        QVERIFY(fresh.canLoadEarlier());
        // An error ends the test at once, so a failing page cannot keep this loop running.
        while (fresh.canLoadEarlier())
            QVERIFY(!runTask(done(fresh.runLoadEarlier()), networkWaitMs).error);
        // The paged window must equal the one gathered by polling: nothing lost, repeated or out
        // of order where pages join.
        QCOMPARE(bodiesOf(fresh.window()), bodiesOf(room.window()));
        QCOMPARE(fresh.window().first().body, QStringLiteral("やあ、元気？"));
        // The remembered fingerprint must cover the whole window after paging, not just the part
        // loaded first.
        QCOMPARE(fresh.knownFingerprint().value_or(QString()), chatFingerprint(fresh.window()));

        // The conversation list: the other player, the last message, nothing unread.
        ChatListScreen list;
        runTask(done(list.load()), networkWaitMs);
        QCOMPARE(list.rows().size(), 1);
        const QVariantMap row = list.rows().first().toMap();
        QCOMPARE(row.value("title").toString(), peer);
        QCOMPARE(row.value("subtitle").toString(), QStringLiteral("メッセージ 70"));
        // This account has received 71 messages, so zero shows that viewing the conversation
        // marked them as read.
        QCOMPARE(row.value("unread").toInt(), 0);
        QVERIFY(!row.value("timeText").toString().isEmpty());

        // A name nobody has: the backend's message, nothing opened.
        list.startNewConversation();
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Prompt));
        _dialogs->answerCurrent(E2e::unique(QStringLiteral("N_")));
        // The bar marks the end of the lookup; only then does an empty `pushed` mean that nothing
        // was opened.
        QTRY_VERIFY_WITH_TIMEOUT(!bar().isEmpty(), networkWaitMs);
        QVERIFY(_navigator->pushed.isEmpty());
        // The other player by name opens the conversation.
        MessageBars::instance()->clear();
        list.startNewConversation();
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Prompt));
        _dialogs->answerCurrent(peer);
        QTRY_COMPARE_WITH_TIMEOUT(_navigator->pushed, QStringList{QStringLiteral("ChatRoomScreen")},
                                  networkWaitMs);
        // The dialog was given a name, yet the screen must be opened with the UUID found for it.
        QCOMPARE(_navigator->args.first().value("peerUuid").toString(), peerUuid);
    }
};

QTEST_MAIN(TestChatE2E)
#include "tst_chat_e2e.moc"
