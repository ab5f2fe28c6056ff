// Two players chatting with each other on the local stack while the chat routes misbehave:
// answers are late, connections drop, requests fail with 500 and differences do not add up.
// Two signed-in clients run in this process, each conversation screen with its own backend
// client, and a seeded sequence of thousands of sends, deletes of own messages, loads of
// earlier messages, ticks and typing runs on a shortened poll interval. Once the trouble
// stops, both screens show the backend's window within two polls, no message twice, and every
// text typed is either on the backend, in the input, or in a message its author deleted.

#include "../../unit/transport/TaskRunner.h"
#include "../support/E2eStack.h"
#include "TestSupport.h"
#include "identity/FirebaseAuthClient.h"
#include "platform/Platform.h"
#include "providers/AuthProvider.h"
#include "screens/ChatRoomScreen.h"
#include "services/ApiExceptions.h"
#include "services/ApiService.h"
#include "services/AuthService.h"
#include "services/Dialogs.h"
#include "services/MessageBars.h"
#include "widgets/ChatViewModel.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

constexpr int networkWaitMs = 20000;
constexpr quint32 soakSeed = 20240611;
constexpr int operations = 4000;
constexpr int pollIntervalMs = 120;

// The devserver's trouble on the chat routes while the operations run.
const QJsonObject faults{{QStringLiteral("delay_ms"), 60},
                         {QStringLiteral("drop_rate"), 0.05},
                         {QStringLiteral("error_rate"), 0.08},
                         {QStringLiteral("wrong_delta_rate"), 0.15},
                         {QStringLiteral("seed"), 7}};

// What the log says about the screens, counted rather than printed (there are thousands).
QHash<QString, int> chatLogLines;
QtMessageHandler previousHandler = nullptr;

void countChatLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg && message.startsWith(QLatin1String("[ChatRoom] "))) {
        ++chatLogLines[message.section(QLatin1Char(':'), 0, 0)];
        return;
    }
    // Requests that failed, and the error bars shown for sends and deletes that did.
    if (type == QtDebugMsg
        && (message.startsWith(QLatin1String("[ApiService] "))
            || message.startsWith(QLatin1String("[error] "))))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

QCoro::Task<QString> tokenOf(FirebaseAuthClient *client)
{
    const IdentityResult<QString> result = co_await client->getIdToken(false);
    if (!result.ok() || !result.value || result.value->isEmpty())
        throw AuthException();
    co_return *result.value;
}

QList<qint64> idsOf(const QList<ChatMessage> &messages)
{
    QList<qint64> ids;
    for (const ChatMessage &m : messages)
        ids << m.id;
    return ids;
}

// One signed-in player with a game account: its own identity client, backend client and
// account state, and the screen of its conversation with the other player.
struct Player
{
    QString name;
    std::unique_ptr<MemorySecureStore> store;
    std::unique_ptr<FirebaseAuthClient> identity;
    std::unique_ptr<PlatformRegistry> registry;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<AuthProvider> state;
    std::unique_ptr<ChatRoomScreen> room;
    QString mcUuid;
    // Every text typed into this player's input, untrimmed.
    QStringList typed;
    // Bodies of the own messages this player asked to delete, by id.
    QHash<qint64, QString> deleteAsked;
    int windowPolls = 0;
    // Texts that came back into the input after a send that did not go out.
    int restores = 0;
};

} // namespace

class TestChatSoak : public QObject
{
    Q_OBJECT

private:
    QNetworkAccessManager _net;
    QTemporaryDir _prefs;
    std::unique_ptr<Dialogs> _dialogs;
    // Stands in for the shared client: nothing in the screens may reach it.
    std::unique_ptr<ApiService> _nowhere;

    bool signUp(Player &p)
    {
        p.store = std::make_unique<MemorySecureStore>();
        p.identity =
            std::make_unique<FirebaseAuthClient>(p.store.get(), E2e::identityToolkit(), E2e::secureToken());
        p.registry = std::make_unique<PlatformRegistry>();
        if (!p.registry->add(QStringLiteral("firebase_auth"), p.identity.get())
            || !p.registry->add(QStringLiteral("firebase_core"), p.identity.get()))
            return false;
        // Signing in and linking run through the process's identity provider, one player at a
        // time; afterwards each backend client takes its tokens from its own identity client.
        Platform::setRegistry(p.registry.get());
        auto initialised =
            runTask(p.identity->initializeApp({"demo-api-key", "1:0:web:0", "0", "demo-vellix"}));
        if (!initialised.value || !initialised.value->ok())
            return false;
        p.api = std::make_unique<ApiService>(E2e::backendBase());
        ApiService::setInstance(p.api.get());
        p.auth = std::make_unique<AuthService>();
        p.state = std::make_unique<AuthProvider>(p.auth.get(), p.api.get());
        if (runTask(done(p.state->signInAnonymously()), networkWaitMs).error)
            return false;
        p.name = E2e::unique(QStringLiteral("C_"));
        const QString code = E2e::linkCode(_net, p.name);
        if (runTask(done(p.state->linkMinecraft(code, QStringLiteral("main"))), networkWaitMs).error)
            return false;
        if (!p.state->account() || !p.state->account()->minecraftMain || p.state->accountId() <= 0)
            return false;
        p.mcUuid = p.state->account()->minecraftMain->mcUuid;
        FirebaseAuthClient *identity = p.identity.get();
        p.api->setIdTokenSource([identity] { return tokenOf(identity); });
        // Window polls that got an answer (whatever it was), to count polls after the trouble.
        QObject::connect(
            p.api->network(), &QNetworkAccessManager::finished, p.api.get(), [&p](QNetworkReply *reply) {
                if (reply->request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray() == "GET"
                    && reply->url().path() == QLatin1String("/chat/messages"))
                    ++p.windowPolls;
            });
        return true;
    }

    // The backend's current window for `p`'s screen, asked afresh (no fingerprint), from the
    // screen's first message as the screen itself asks.
    ChatWindow serverWindow(Player &p)
    {
        auto fetched =
            runTask(p.api->getChatMessages(p.room->peerUuid(), p.room->windowStartId()), networkWaitMs);
        if (!fetched.value || !std::holds_alternative<ChatWindow>(*fetched.value))
            return {};
        return std::get<ChatWindow>(*fetched.value);
    }

    // Every message of the conversation the backend still holds, oldest first.
    QList<ChatMessage> wholeConversation(Player &p)
    {
        auto latest = runTask(p.api->getChatMessages(p.room->peerUuid()), networkWaitMs);
        if (!latest.value || !std::holds_alternative<ChatWindow>(*latest.value))
            return {};
        const ChatWindow &window = std::get<ChatWindow>(*latest.value);
        QList<ChatMessage> all = window.messages;
        bool more = window.hasMore;
        while (more && !all.isEmpty()) {
            auto page = runTask(p.api->getChatHistory(p.room->peerUuid(), all.first().id), networkWaitMs);
            if (!page.value)
                return {};
            all = page.value->messages + all;
            more = page.value->hasMore && !page.value->messages.isEmpty();
        }
        return all;
    }

    static bool quiet(const Player &p)
    {
        return !p.room->sending() && !p.room->loadingEarlier() && !p.room->fetching();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(E2e::devserverPort() > 0 && E2e::authPort() > 0,
                 "no stack.env: run through ctest with the stack fixture");
        TestSupport::isolatePreferences(_prefs);
        _dialogs = std::make_unique<Dialogs>(nullptr);
        Dialogs::setInstance(_dialogs.get());
        MessageBars::instance()->clear();
        MessageBars::instance()->setDisplayMs(60000);
    }

    void cleanupTestCase()
    {
        (void)E2e::control(_net, "DELETE", QStringLiteral("/dev/faults/chat"));
        qInstallMessageHandler(previousHandler);
        MessageBars::instance()->clear();
        Dialogs::setInstance(nullptr);
        AuthProvider::setInstance(nullptr);
        ApiService::setInstance(nullptr);
        Platform::setRegistry(nullptr);
    }

    void soakUnderFaults()
    {
        Player a, b;
        // The registry and the stand-in client go before the players they point at.
        auto reset = qScopeGuard([this] {
            ApiService::setInstance(nullptr);
            Platform::setRegistry(nullptr);
            _nowhere.reset();
        });
        QVERIFY(signUp(a));
        QVERIFY(signUp(b));
        // Port 1 on loopback: a screen that forgot whose client it uses fails loudly.
        _nowhere = std::make_unique<ApiService>(QStringLiteral("http://127.0.0.1:1"));
        ApiService::setInstance(_nowhere.get());
        AuthProvider::setInstance(nullptr);

        // A few messages from before the screens open, more than one window's worth, so that
        // earlier messages can be loaded from the start.
        for (int i = 0; i < 60; ++i) {
            Player &from = i % 3 ? a : b;
            Player &to = i % 3 ? b : a;
            const QString text = QStringLiteral("%1 前置き %2").arg(from.name).arg(i);
            from.typed << text;
            const E2e::Reply sent = E2e::control(
                _net, "POST", QStringLiteral("/dev/accounts/%1/chat-messages").arg(from.state->uid()),
                QJsonObject{{QStringLiteral("to_mc_uuid"), to.mcUuid}, {QStringLiteral("body"), text}});
            QCOMPARE(sent.status, 200);
        }

        for (Player *p : {&a, &b}) {
            Player &peer = p == &a ? b : a;
            p->room = std::make_unique<ChatRoomScreen>();
            p->room->useAccount(p->api.get(), p->state.get());
            p->room->setPeerUuid(peer.mcUuid);
            p->room->setPeerName(peer.name);
            p->room->setPollIntervalMs(pollIntervalMs);
            QObject::connect(p->room->input(), &ChatInput::restored, p->room.get(), [p] { ++p->restores; });
        }

        previousHandler = qInstallMessageHandler(countChatLines);
        const E2e::Reply trouble = E2e::control(_net, "POST", QStringLiteral("/dev/faults/chat"), faults);
        QCOMPARE(trouble.status, 200);
        QVERIFY(trouble.json.value(QStringLiteral("active")).toBool());
        a.room->start();
        b.room->start();

        QRandomGenerator random(soakSeed);
        const QStringList phrases{
            QStringLiteral("こんにちは"), QStringLiteral("ダイヤ掘りに行こう"), QStringLiteral("ok"),
            QStringLiteral("拠点の北側に村を見つけた。明日案内するね"), QStringLiteral("👍 了解")};
        int serial = 0;
        const auto newText = [&](Player &p) {
            QString text = QStringLiteral("%1#%2 %3")
                               .arg(p.name)
                               .arg(++serial)
                               .arg(phrases[random.bounded(int(phrases.size()))]);
            // Now and then with spaces around it, which the screen trims.
            if (random.bounded(5) == 0)
                text = QStringLiteral("  ") + text + QStringLiteral(" \n");
            p.typed << text;
            return text;
        };

        int sends = 0, deletes = 0, earlier = 0, ticks = 0, typedOnly = 0;
        QElapsedTimer clock;
        clock.start();
        for (int op = 0; op < operations; ++op) {
            Player &p = random.bounded(2) ? a : b;
            const int kind = random.bounded(100);
            if (kind < 40) {
                // The view hands over what the input holds and empties it; with nothing there
                // the user types a new text first.
                const QString held = p.room->input()->text();
                const QString text = held.trimmed().isEmpty() ? newText(p) : held;
                p.room->input()->clear();
                p.room->send(text);
                ++sends;
            } else if (kind < 47) {
                QList<ChatMessage> own;
                for (const ChatMessage &m : p.room->window())
                    if (m.senderAccountId == p.state->accountId())
                        own << m;
                if (!own.isEmpty()) {
                    const ChatMessage &m = own[random.bounded(int(own.size()))];
                    p.room->confirmDelete(double(m.id));
                    if (_dialogs->kind() == Dialogs::Confirm) {
                        p.deleteAsked.insert(m.id, m.body);
                        _dialogs->answerCurrent(true);
                        ++deletes;
                    }
                }
            } else if (kind < 63) {
                if (p.room->canLoadEarlier())
                    ++earlier;
                p.room->loadEarlier();
            } else if (kind < 83) {
                p.room->tick();
                ++ticks;
            } else if (kind < 88) {
                // Typing without sending yet: a failed send that comes back meets this text.
                if (p.room->input()->text().isEmpty()) {
                    p.room->input()->setText(newText(p));
                    ++typedOnly;
                }
            }
            QTest::qWait(random.bounded(kind < 95 ? 25 : 150));
            if (op % 200 == 199)
                MessageBars::instance()->clear();
        }
        const qint64 soakMs = clock.elapsed();

        // The trouble stops; whatever is on its way settles.
        QCOMPARE(E2e::control(_net, "DELETE", QStringLiteral("/dev/faults/chat")).status, 200);
        QTRY_VERIFY_WITH_TIMEOUT(quiet(a) && quiet(b), networkWaitMs);
        // Within two polls after that, both screens show the backend's window.
        for (Player *p : {&a, &b}) {
            QTRY_VERIFY_WITH_TIMEOUT(!p->room->fetching(), networkWaitMs);
            const int polls = p->windowPolls;
            QTRY_VERIFY_WITH_TIMEOUT(p->windowPolls >= polls + 2 && !p->room->fetching(), networkWaitMs);
        }
        qInstallMessageHandler(previousHandler);
        for (Player *p : {&a, &b}) {
            const ChatWindow server = serverWindow(*p);
            QVERIFY(!server.messages.isEmpty());
            QCOMPARE(idsOf(p->room->window()), idsOf(server.messages));
            QCOMPARE(p->room->knownFingerprint().value_or(QStringLiteral("none")), server.fingerprint);
            for (int i = 0; i < server.messages.size(); ++i) {
                QCOMPARE(p->room->window()[i].body, server.messages[i].body);
                QCOMPARE(p->room->window()[i].senderAccountId, server.messages[i].senderAccountId);
            }
            // Each message shown once, the same ones as the window.
            QList<qint64> shown;
            for (const ChatViewMessage &m : p->room->viewModel()->messages())
                shown << m.id;
            QCOMPARE(QSet<qint64>(shown.cbegin(), shown.cend()).size(), shown.size());
            std::sort(shown.begin(), shown.end());
            QCOMPARE(shown, idsOf(server.messages));
        }

        // Nothing typed is lost: every text is, once, in a message on the backend, in the input,
        // or in a message its author deleted; and nothing else is anywhere.
        const QList<ChatMessage> conversation = wholeConversation(a);
        QVERIFY(!conversation.isEmpty());
        QSet<qint64> onServer;
        for (const ChatMessage &m : conversation)
            onServer.insert(m.id);
        int totalTyped = 0, totalOnServer = 0, totalInInput = 0, totalDeleted = 0, totalRestores = 0;
        for (Player *p : {&a, &b}) {
            QHash<QString, int> found;
            const auto count = [&found](const QString &body) {
                for (const QString &line : body.split(QLatin1Char('\n'))) {
                    if (!line.trimmed().isEmpty())
                        ++found[line.trimmed()];
                }
            };
            int mine = 0;
            for (const ChatMessage &m : conversation) {
                if (m.senderAccountId == p->state->accountId()) {
                    count(m.body);
                    ++mine;
                }
            }
            count(p->room->input()->text());
            int deleted = 0;
            for (auto it = p->deleteAsked.cbegin(); it != p->deleteAsked.cend(); ++it) {
                if (!onServer.contains(it.key())) {
                    count(it.value());
                    ++deleted;
                }
            }
            for (const QString &text : p->typed)
                QVERIFY2(
                    found.value(text.trimmed()) == 1,
                    qPrintable(
                        QStringLiteral("%1: %2 times").arg(text.trimmed()).arg(found.value(text.trimmed()))));
            QCOMPARE(found.size(), p->typed.size());
            totalTyped += int(p->typed.size());
            totalOnServer += mine;
            totalDeleted += deleted;
            totalInInput += p->room->input()->text().isEmpty() ? 0 : 1;
            totalRestores += p->restores;
        }

        const int mismatches =
            chatLogLines.value(QStringLiteral("[ChatRoom] 差分適用が不整合。全量で取り直します"));
        const int failedPolls =
            chatLogLines.value(QStringLiteral("[ChatRoom] メッセージ取得に失敗（表示は維持）"));
        qInfo(
            "%d operations in %.1f s: %d sends, %d deletes, %d loads of earlier messages, %d ticks, %d texts "
            "typed without sending; %d texts typed, %d messages on the backend, %d deleted, %d inputs "
            "holding "
            "text; %d texts back in the input, %d failed polls, %d differences that did not add up",
            operations, soakMs / 1000.0, sends, deletes, earlier, ticks, typedOnly, totalTyped, totalOnServer,
            totalDeleted, totalInInput, totalRestores, failedPolls, mismatches);
        // The trouble really happened, and every path it opens was taken.
        QVERIFY(mismatches > 0);
        QVERIFY(failedPolls > 0);
        QVERIFY(earlier > 0);
        QVERIFY(totalDeleted > 0);
        QVERIFY(totalRestores > 0);
        QVERIFY(totalOnServer > 0);
    }
};

QTEST_GUILESS_MAIN(TestChatSoak)
#include "tst_chat_soak.moc"
