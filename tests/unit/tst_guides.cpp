// The join guide's game-account link, the slime-chunk page's token and header, the web page
// addresses and the fixed rules and commands content.

#include "TestSupport.h"
#include "auth/MemoryIdentityProvider.h"
#include "constants.h"
#include "platform/Platform.h"
#include "providers/AuthProvider.h"
#include "screens/JoinServerScreen.h"
#include "screens/MapScreen.h"
#include "screens/SlimechunkViewer.h"
#include "screens/WebViewScreen.h"
#include "services/ApiExceptions.h"
#include "services/ApiService.h"
#include "services/AuthService.h"
#include "services/MessageBars.h"
#include "transport/ScriptedHttpServer.h"
#include "widgets/CommandsContent.h"
#include "widgets/RulesContent.h"
#include "widgets/WebPage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The token is taken by value so that it is stored in the coroutine's own frame; with a reference
// parameter the task could outlive the string it was handed.
QCoro::Task<QString> answerToken(QString token)
{
    co_return token;
}

// Stands for a lookup that fails while it is being awaited, rather than one that fails at the
// call.
QCoro::Task<QString> failToken()
{
    // The co_return below is unreachable but makes this function a coroutine. Without it the
    // exception would leave the call itself; as it stands it is held in the task and rethrown
    // where the caller awaits it.
    throw AuthException();
    co_return QString();
}

// A token source that answers from a script, one answer per call, and records whether each
// call forced a refresh. An empty answer in the script means "fail".
struct ScriptedTokens
{
    // Consumed from the front, so the list reads in call order. Tests pass the whole script when
    // they build the struct.
    QStringList answers;
    // One entry per call, in order. Tests compare the whole list, which checks both how often a
    // token was asked for and whether a refresh was demanded.
    QList<bool> forced;

    // The returned function keeps a pointer to this struct, so the struct must outlive the viewer
    // that holds the function. The tests declare it before the viewer, which makes it die later.
    SlimechunkViewer::TokenSource source()
    {
        // The call is recorded before an answer is picked, so failing calls count too. The
        // "<fail>" marker gives a task that throws, while an empty string or a script that has run
        // out gives a task that succeeds with an empty token. Those are two different paths for
        // the viewer to handle.
        return [this](bool force) {
            forced << force;
            const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
            if (answer == QLatin1String("<fail>"))
                return failToken();
            return answerToken(answer);
        };
    }
};

// Backend address handed to the viewers under test. The page address they should build from it is
// this origin plus "/slime.php".
const QUrl kBackend(QStringLiteral("http://127.0.0.1:8790"));

// Stands in for the web module: records what the controller hands over, and accepts or
// refuses as told.
class RecordingAuthorizer
    : public QObject
    , public WebProfileAuthorizer
{
    Q_OBJECT
    Q_INTERFACES(WebProfileAuthorizer)
public:
    // Set to false to play a web module that refuses the token. It can be switched in the middle
    // of a test, since it is read on each call.
    bool accept = true;
    QStringList calls; // "<page> <token>"
    bool authorizeFirstRequest(QObject *, const QUrl &page, const QString &token) override
    {
        // Recorded before the answer is given, so a refused hand-over still adds to the list.
        calls << page.toString() + QLatin1Char(' ') + token;
        return accept;
    }
};

} // namespace

// Runs each screen or controller against in-memory replacements: a scripted HTTP server as the
// backend and a memory identity provider as the sign-in service. init() builds the whole set
// afresh for each test and each data row, and cleanup() takes it down. Tests steer the backend
// through the link fields before they submit, then read the results from the recorded requests,
// the message bar and the signals.
class TestGuides : public QObject
{
    Q_OBJECT

private:
    // These objects are owned here as raw pointers: created in init(), deleted in cleanup(). They
    // are rebuilt for each data row as well, so a sign-out or a recorded request in one row does
    // not reach the next.
    QTemporaryDir *_dir = nullptr;
    MemoryIdentityProvider *_identity = nullptr;
    PlatformRegistry *_registry = nullptr;
    ScriptedHttpServer *_server = nullptr;
    ApiService *_api = nullptr;
    AuthService *_auth = nullptr;
    AuthProvider *_state = nullptr;
    // How the backend answers a link: status and body.
    int _linkStatus = 200;
    // Read when a request arrives, not when the handler is installed, so a test can change status,
    // body and delay after init() has run.
    QByteArray _linkBody = R"({"ok": true})";
    // Holds back the answer's headers, which keeps a link in flight long enough to act on the
    // screen meanwhile.
    int _linkDelayMs = 0;

    // Filters by path because a successful link also leads to an account reload; counting all
    // requests would mix the two.
    QList<ScriptedRequest> linkRequests() const
    {
        QList<ScriptedRequest> out;
        for (const auto &r : _server->requests())
            if (r.target == "/account/links/minecraft")
                out << r;
        return out;
    }

    // The bars are one shared instance, not part of the per-test set, so a message left by one
    // test would be seen by the next unless it is cleared.
    MessageBars *bars() { return MessageBars::instance(); }

private slots:
    void init()
    {
        _dir = new QTemporaryDir;
        // Done before any service is built, so that the objects created below start with
        // preferences kept in this test's temporary directory.
        TestSupport::isolatePreferences(*_dir);
        _identity = new MemoryIdentityProvider;
        // Tests start signed in as this user. Those that need the signed-out case reset it
        // themselves.
        _identity->current = IdentityUser{"uid-a", "a@example.com", true, false, {"password"}};
        _registry = new PlatformRegistry;
        _registry->add(QStringLiteral("firebase_auth"), _identity);
        // The registry has to be in place before AuthService is built: that constructor takes no
        // arguments, so the memory provider reaches it through the platform and not through a
        // parameter.
        Platform::setRegistry(_registry);
        _server = new ScriptedHttpServer;
        QVERIFY(_server->listen());
        _linkStatus = 200;
        _linkBody = R"({"ok": true})";
        _linkDelayMs = 0;
        // Answers three cases: the link path with whatever the test has set, the account record
        // with a fixed valid body, and anything else with 404, so an unexpected path shows up as
        // an error and not as a success.
        _server->setHandler([this](const ScriptedRequest &r) {
            if (r.target == "/account/links/minecraft") {
                auto answer = ScriptedAnswer::json(_linkStatus, _linkBody);
                answer.headerDelayMs = _linkDelayMs;
                return answer;
            }
            // The record that is reloaded after a link. Receiving it is what the tests observe
            // through hasAccount().
            if (r.target == "/account/me")
                return ScriptedAnswer::json(200, R"({"providers": ["email"], "is_banned": false})");
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "x"})");
        });
        _api = new ApiService(_server->baseUrl(), std::chrono::milliseconds(3000));
        _auth = new AuthService;
        _state = new AuthProvider(_auth, _api);
        // Clears what an earlier test may have left in the shared instance.
        bars()->clear();
        // A minute is far longer than the five seconds for which the QTRY macros poll by default,
        // so a message cannot expire before it is compared.
        bars()->setDisplayMs(60000);
    }
    void cleanup()
    {
        // Teardown runs against the order of construction. The global registry pointer is dropped
        // before the registry is deleted, the account state goes before the two services it was
        // given, and the registry goes before the provider registered in it.
        bars()->clear();
        Platform::setRegistry(nullptr);
        delete _state;
        delete _auth;
        delete _api;
        delete _server;
        delete _registry;
        delete _identity;
        delete _dir;
    }

    // --- Join guide ----------------------------------------------------------------------------

    void codeNormalisation_data()
    {
        // "sent" is what goes to the backend, which differs from what the field shows: the field
        // keeps the blanks at the ends.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("lower case with blanks") << "  abc123 \t"
                                                << "ABC123";
        QTest::newRow("already clean") << "XY7Z9Q"
                                       << "XY7Z9Q";
        // Trimming touches the ends only: " aB 12 " becomes "AB 12", with the blank between B and
        // 1 still there.
        QTest::newRow("mixed case, inner blank kept") << " aB 12 "
                                                      << "AB 12";
        QTest::newRow("blank") << " \t "
                               << "";
    }
    // Checks the two stages separately. For " aB 12 " the static function gives "AB 12", while the
    // field itself holds " AB 12 " with its outer blanks.
    void codeNormalisation()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QCOMPARE(JoinServerScreen::normalizedCode(typed), sent);
        // Letters turn to capitals as they are typed; blanks stay until submission.
        JoinServerScreen screen(_state);
        screen.setCode(typed);
        QCOMPARE(screen.code(), typed.toUpper());
    }

    // One row per outcome of a submission. "closes" separates the ordinary form, which asks to be
    // closed after a link, from the required form, which stays open; "codeAfter" tells whether the
    // field was cleared or kept for another try.
    void submission_data()
    {
        QTest::addColumn<bool>("required");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("accountType");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("sentCode"); // "" = nothing sent
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("codeAfter");
        const QString linked =
            QStringLiteral("マイクラアカウントを連携しました！サーバーへ再接続してください");
        const QByteArray ok = R"({"ok": true})";
        // The typed " abc123 " is sent as "ABC123". Success empties the field and asks for the
        // screen to be closed.
        QTest::newRow("ordinary: linked, closes") << false << " abc123 "
                                                  << "main" << 200 << ok << "ABC123" << linked << true << "";
        // Same success with the link required: the field is emptied and the same notice appears,
        // but no close is requested.
        QTest::newRow("required: linked, stays") << true << "abc123"
                                                 << "sub" << 200 << ok << "ABC123" << linked << false << "";
        // The status and body here are never used, since nothing is sent. They are filled in
        // because the columns need a value.
        QTest::newRow("empty") << false << ""
                               << "main" << 200 << ok << ""
                               << "コードを入力してください" << false << "";
        // Blanks alone count as no code, and the field keeps them: a rejected entry is not
        // rewritten.
        QTest::newRow("blank") << true << "   "
                               << "main" << 200 << ok << ""
                               << "コードを入力してください" << false << "   ";
        // A refusal leaves the code in the field in its capital form, so "zz9" reads "ZZ9"
        // afterwards and can be corrected.
        QTest::newRow("invalid code keeps the field")
            << false << "zz9"
            << "main" << 400 << QByteArray(R"({"error": "invalid_otp"})") << "ZZ9"
            << "コードが無効か、有効期限が切れています" << false << "ZZ9";
        // The backend's message consists of blanks, which must not be shown as an empty notice;
        // the screen's own text for this error is expected instead.
        QTest::newRow("cooldown") << true << "abc"
                                  << "sub" << 409 << QByteArray(R"({"error": "cooldown", "message": "  "})")
                                  << "ABC"
                                  << "連携解除から24時間は再登録できません" << false << "ABC";
        QTest::newRow("taken") << false << "abc"
                               << "main" << 409 << QByteArray(R"({"error": "uuid_taken"})") << "ABC"
                               << "このマイクラアカウントは他のアカウントで使用中です" << false << "ABC";
        // Here the body carries a usable message, and that text is shown as it came.
        QTest::newRow("backend's own message")
            << false << "abc"
            << "main" << 409 << QByteArray(R"({"error": "already_linked", "message": "連携済みです"})")
            << "ABC"
            << "連携済みです" << false << "ABC";
    }
    // Drives one submission from typing to outcome. The reload check at the end also tests
    // sentCode, because the empty and blank rows carry status 200 without any request having been
    // made.
    void submission()
    {
        QFETCH(bool, required);
        QFETCH(QString, typed);
        QFETCH(QString, accountType);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, sentCode);
        QFETCH(QString, notice);
        QFETCH(bool, closes);
        QFETCH(QString, codeAfter);
        // Set before submit(), since the handler reads both fields when the request comes in.
        _linkStatus = status;
        _linkBody = body;
        JoinServerScreen screen(_state);
        screen.setLinkRequired(required);
        screen.setAccountType(accountType);
        screen.setCode(typed);
        // Attached before submit() so that a close request cannot be missed.
        QSignalSpy close(&screen, &JoinServerScreen::closeRequested);

        // Being busy is checked straight after the call, without waiting: the flag has to be up by
        // the time submit() returns, or a second press could slip in.
        screen.submit();
        if (!sentCode.isEmpty())
            QVERIFY(screen.busy());
        QTRY_VERIFY(!screen.busy());
        QTRY_COMPARE(bars()->current(), notice);

        const auto sent = linkRequests();
        if (sentCode.isEmpty()) {
            // Stricter than looking at link requests alone: a rejected code must cause no traffic
            // whatever.
            QVERIFY(_server->requests().isEmpty());
        } else {
            // Exactly one POST, with the cleaned code and the chosen account type in its JSON
            // body.
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.first().method, QByteArray("POST"));
            const QJsonObject posted = QJsonDocument::fromJson(sent.first().body).object();
            QCOMPARE(posted.value("otp_code").toString(), sentCode);
            QCOMPARE(posted.value("account_type").toString(), accountType);
        }
        // The spy is compared with an exact count, so a screen that asked to close twice would
        // fail as well.
        QCOMPARE(close.count(), closes ? 1 : 0);
        QCOMPARE(screen.code(), codeAfter);
        // A successful link reloads the account record.
        if (status == 200 && !sentCode.isEmpty())
            QTRY_VERIFY(_state->hasAccount());
    }

    // The 300 ms delay keeps the first request open while two more submissions are made. Those
    // must be dropped and not queued: once the screen is idle again, the server has seen one link
    // request.
    void busySubmissionCannotRepeat()
    {
        _linkDelayMs = 300;
        JoinServerScreen screen(_state);
        screen.setCode(QStringLiteral("abc123"));
        QSignalSpy changed(&screen, &JoinServerScreen::changed);
        screen.submit();
        QVERIFY(screen.busy());
        screen.submit();
        screen.submit();
        QTRY_VERIFY(!screen.busy());
        QCOMPARE(linkRequests().size(), 1);
        // A lower bound, because other changes, such as the field being emptied on success, may
        // also be signalled.
        QVERIFY(changed.count() >= 2); // busy on, busy off
    }

    // Deletes the screen while its request is waiting for the 200 ms answer. The code that resumes
    // afterwards must not touch the deleted screen, yet the account reload still has to happen.
    void screenClosedDuringTheLink()
    {
        _linkDelayMs = 200;
        auto *screen = new JoinServerScreen(_state);
        screen->setCode(QStringLiteral("abc123"));
        screen->submit();
        // Deleted directly and not through deleteLater(), so the screen is already gone when the
        // answer arrives.
        delete screen;
        // Waiting for the reload also fixes the moment for the next check: by then the link has
        // been answered, and no bar may be showing for a screen that no longer exists.
        QTRY_VERIFY(_state->hasAccount()); // the link itself carried on
        QVERIFY(!bars()->showing());
    }

    // Someone held at the required form can still leave by signing out. The check looks at the
    // account state and at the identity provider, so clearing just the local state would not pass.
    void signOutFromTheRequiredForm()
    {
        JoinServerScreen screen(_state);
        screen.setLinkRequired(true);
        QVERIFY(_state->signedIn());
        screen.signOut();
        QTRY_VERIFY(!_state->signedIn());
        QVERIFY(!_identity->current);
    }

    // "stepWithValue" is an index counted from zero: 2 means the third step, whose "number" field
    // is 3.
    void editionsAndSteps_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<int>("stepCount");
        QTest::addColumn<int>("stepWithValue");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("hintStart");
        QTest::newRow("java") << "java" << 5 << 2 << QString::fromUtf8(constants::gameServerAddress)
                              << "↑ パソコンから";
        QTest::newRow("bedrock") << "bedrock" << 6 << 2 << QString::fromUtf8(constants::bedrockFriend)
                                 << "↑ スマートフォンやタブレット";
    }
    void editionsAndSteps()
    {
        QFETCH(QString, edition);
        QFETCH(int, stepCount);
        QFETCH(int, stepWithValue);
        QFETCH(QString, value);
        QFETCH(QString, hintStart);
        // The defaults are checked before any setter runs: java edition and main account.
        JoinServerScreen screen(_state);
        QCOMPARE(screen.edition(), QStringLiteral("java"));
        QCOMPARE(screen.accountType(), QStringLiteral("main"));
        screen.setEdition(edition);
        // Each step is a map. The numbers must run from 1 without gaps, and the step at the given
        // index must show its value between 【 and 】.
        const QVariantList steps = screen.steps();
        QCOMPARE(steps.size(), stepCount);
        for (int i = 0; i < steps.size(); ++i)
            QCOMPARE(steps[i].toMap().value("number").toInt(), i + 1);
        QVERIFY(steps[stepWithValue].toMap().value("text").toString().contains(QStringLiteral("【") + value
                                                                               + QStringLiteral("】")));
        QVERIFY(screen.hint().startsWith(hintStart));
        // Both editions end with the same registration step.
        QCOMPARE(steps.last().toMap().value("title").toString(), QStringLiteral("参加登録（初回のみ）"));
        // Unknown values change nothing.
        screen.setEdition(QStringLiteral("pocket"));
        // After both unknown values the edition is still the row's own, and the account type is
        // still the default, as it was never set to anything valid here.
        screen.setAccountType(QStringLiteral("third"));
        QCOMPARE(screen.edition(), edition);
        QCOMPARE(screen.accountType(), QStringLiteral("main"));
    }

    // --- Slime-chunk page ---------------------------------------------------------------------

    void slimeStates_data()
    {
        // The script of token answers; the first is used when the viewer is built, the second by
        // the retry.
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<int>("afterFirst"); // SlimechunkViewer::State
        QTest::addColumn<int>("afterRetry"); // -1: no retry
        // A token at once leads to the page. The -1 makes the test check instead that a retry is
        // ignored in that state.
        QTest::newRow("token") << QStringList{"tok"} << int(SlimechunkViewer::Page) << -1;
        QTest::newRow("failure, then a fresh token")
            << QStringList{"<fail>", "tok2"} << int(SlimechunkViewer::Failed) << int(SlimechunkViewer::Page);
        // An empty token is not an exception but must end in the failed state just like one, since
        // there would be nothing to put in the header.
        QTest::newRow("nothing, then failure again")
            << QStringList{"", "<fail>"} << int(SlimechunkViewer::Failed) << int(SlimechunkViewer::Failed);
    }
    // Building the viewer is enough to start the first token request, unforced. A retry from the
    // failed state demands a refresh, so the recorded flags go from {false} to {false, true}.
    void slimeStates()
    {
        QFETCH(QStringList, answers);
        QFETCH(int, afterFirst);
        QFETCH(int, afterRetry);
        // Declared before the viewer, whose token source points back into it.
        ScriptedTokens tokens{answers, {}};
        SlimechunkViewer viewer(tokens.source(), kBackend);
        QTRY_COMPARE(int(viewer.state()), afterFirst);
        QCOMPARE(viewer.pageUrl(), QUrl(QStringLiteral("http://127.0.0.1:8790/slime.php")));
        QCOMPARE(tokens.forced, QList<bool>{false});
        if (afterRetry < 0) {
            // Ignored because the page state is already reached: the number of token requests
            // stays at one.
            viewer.retry(); // only the failed state retries
            QCOMPARE(tokens.forced.size(), 1);
            return;
        }
        QSignalSpy changed(&viewer, &SlimechunkViewer::changed);
        viewer.retry();
        QTRY_COMPARE(int(viewer.state()), afterRetry);
        QCOMPARE(tokens.forced, (QList<bool>{false, true}));
        QVERIFY(changed.count() >= 1);
    }

    // Uses the default constructor, so the token comes from the real identity path with the memory
    // provider behind it, not from a script.
    void slimeSignedOutFailsAndRetryFailsAgain()
    {
        // Must come before the viewer is built, as the viewer asks for its token on construction.
        _identity->current.reset();
        SlimechunkViewer viewer; // the process's identity service
        QTRY_COMPARE(viewer.state(), SlimechunkViewer::Failed);
        viewer.retry();
        QTRY_COMPARE(viewer.state(), SlimechunkViewer::Failed);
        // Puts back the user that init() set up. The viewer does not have to be rebuilt: the next
        // retry asks again and reaches the page.
        _identity->current = IdentityUser{"uid-a", "a@example.com", true, false, {"password"}};
        viewer.retry();
        QTRY_COMPARE(viewer.state(), SlimechunkViewer::Page);
    }

    // Follows four tokens through one viewer. Construction uses "<fail>", the first retry "tok",
    // the refresh "tok2" and the last retry "tok3", which is why the flags end as false, true,
    // false, true.
    void slimeTokenGoesOnceToTheWebModule()
    {
        ScriptedTokens tokens{{"<fail>", "tok", "tok2", "tok3"}, {}};
        SlimechunkViewer viewer(tokens.source(), kBackend);
        RecordingAuthorizer web;
        QObject profile;
        QTRY_COMPARE(viewer.state(), SlimechunkViewer::Failed);
        QCOMPARE(viewer.failureText(), QStringLiteral("認証情報を取得できませんでした"));
        // Without a token the call is refused before the authorizer is asked, and the state is
        // left as it was.
        QVERIFY(!viewer.attachProfile(&profile, &web)); // no token to give
        QCOMPARE(viewer.state(), SlimechunkViewer::Failed);
        viewer.retry();
        QTRY_COMPARE(viewer.state(), SlimechunkViewer::Page);

        // The authorizer receives the page address together with the token, so the web side knows
        // which request the header belongs to.
        QVERIFY(viewer.attachProfile(&profile, &web));
        const QString handed = QStringLiteral("http://127.0.0.1:8790/slime.php tok");
        QCOMPARE(web.calls, QStringList{handed});
        // Once given, the token is gone from the controller.
        QVERIFY(!viewer.attachProfile(&profile, &web));
        // A second attach returns false but does not count as a failure: the authorizer is not
        // called again and the page stays up.
        QCOMPARE(web.calls.size(), 1);
        QCOMPARE(viewer.state(), SlimechunkViewer::Page);

        // A view that cannot take the token would stay empty: the screen fails instead, and
        // "再試行" starts again with a fresh token.
        viewer.refresh();
        QTRY_COMPARE(viewer.state(), SlimechunkViewer::Page);
        // From here on the authorizer refuses. In contrast to the repeated attach above, there was
        // a token to give, so the refusal must end in the failed state.
        web.accept = false;
        QVERIFY(!viewer.attachProfile(&profile, &web));
        QCOMPARE(viewer.state(), SlimechunkViewer::Failed);
        QCOMPARE(viewer.failureText(), QStringLiteral("認証情報を取得できませんでした"));
        // Refused for want of a token, even though the failed attach never delivered it: a failure
        // discards the token too.
        QVERIFY(!viewer.attachProfile(&profile, &web)); // the token went with the failure
        viewer.retry();
        QTRY_COMPARE(viewer.state(), SlimechunkViewer::Page);
        // Not the web module's object: nothing is handed over, and the screen fails too.
        QObject notAnAuthorizer;
        // A plain QObject does not implement the authorizer interface, so there is nothing to
        // call.
        QVERIFY(!viewer.attachProfile(&profile, &notAnAuthorizer));
        QCOMPARE(viewer.state(), SlimechunkViewer::Failed);
        // Two calls: the accepted "tok" and the refused "tok2". Neither the attaches without a
        // token nor the one with the plain object reached the recorder.
        QCOMPARE(web.calls.size(), 2);
        QCOMPARE(tokens.forced, (QList<bool>{false, true, false, true}));
    }

    // Shows that refresh() depends on the state. After a failure it acts like a retry and forces a
    // new token; on a shown page it asks again without forcing. With the first request that gives
    // false, true, false.
    void slimePageFailureAndRefresh()
    {
        ScriptedTokens tokens{{"tok", "tok2", "tok3"}, {}};
        SlimechunkViewer viewer(tokens.source(), kBackend);
        QTRY_COMPARE(viewer.state(), SlimechunkViewer::Page);
        QSignalSpy changed(&viewer, &SlimechunkViewer::changed);
        viewer.pageFailed();
        QCOMPARE(viewer.state(), SlimechunkViewer::Failed);
        QCOMPARE(viewer.failureText(), QStringLiteral("ページを読み込めませんでした"));
        QCOMPARE(changed.count(), 1);
        // The viewer is already in the failed state, so a second report changes nothing and sends
        // no further signal.
        viewer.pageFailed(); // only a shown page fails
        QCOMPARE(changed.count(), 1);
        // F5 on the failed page is "再試行": a forced fresh token.
        viewer.refresh();
        QTRY_COMPARE(viewer.state(), SlimechunkViewer::Page);
        // F5 on a shown page asks for a token again, without forcing.
        viewer.refresh();
        QTRY_COMPARE(viewer.state(), SlimechunkViewer::Page);
        QCOMPARE(tokens.forced, (QList<bool>{false, true, false}));
    }

    void bearerGoesOnlyWithTheFirstPageRequest_data()
    {
        // Requests in the order the engine asks about them; the column says which got the
        // header ('+'), which were stopped ('x') and which went as they were ('-').
        QTest::addColumn<QStringList>("requests"); // "<url>|main", "<url>|sub", "<url>|hop" (a redirect)
        // One character per entry of "requests", in the same order. Besides the signs above, 'o'
        // and 'x' answer navigation steps and '.' marks the end of a navigation.
        QTest::addColumn<QString>("outcomes");
        const QString page = QStringLiteral("http://127.0.0.1:8790/slime.php");
        // The third request repeats the page address and still goes without the header: it is
        // given out once, not once per load.
        QTest::newRow("page, then its own resources")
            << QStringList{page + "|main", "http://127.0.0.1:8790/slime.js|sub", page + "|main"} << "+--";
        // A different port or scheme is a different origin. Such requests neither get the header
        // nor use it up, so the page still receives it afterwards.
        QTest::newRow("another origin first gets nothing")
            << QStringList{"http://127.0.0.1:9999/slime.php|main", "https://127.0.0.1:8790/slime.php|main",
                           page + "|main"}
            << "--+";
        // The origin alone is not enough; the path has to be that of the page.
        QTest::newRow("same origin, other path")
            << QStringList{"http://127.0.0.1:8790/map/|main", page + "|main"} << "-+";
        // The address matches, but a sub-frame is not the main page, so the header is kept for the
        // main request that follows.
        QTest::newRow("page as a sub-frame") << QStringList{page + "|sub", page + "|main"} << "-+";
        // The query is left out of the comparison: "?seed=1" still counts as the page.
        QTest::newRow("query on the page") << QStringList{page + "?seed=1|main"} << "+";
        // Origins are compared by name, not by the machine behind them, so localhost does not
        // match 127.0.0.1.
        QTest::newRow("other host name of the same machine")
            << QStringList{"http://localhost:8790/slime.php|main"} << "-";

        // The engine keeps the header on each hop of the navigation that carried it.
        QTest::newRow("redirect to another origin")
            << QStringList{page + "|main", "http://127.0.0.1:9999/land|hop"} << "+x";
        QTest::newRow("redirect to another scheme")
            << QStringList{page + "|main", "https://127.0.0.1:8790/slime.php|hop"} << "+x";
        QTest::newRow("redirect to localhost")
            << QStringList{page + "|main", "http://localhost:8790/slime.php|hop"} << "+x";
        // The first hop stays on the origin and passes unchanged; the second leaves it and is
        // stopped, although the request just before it was allowed.
        QTest::newRow("same origin, then another")
            << QStringList{page + "|main", "http://127.0.0.1:8790/slime2.php|hop", "http://evil.test/|hop"}
            << "+-x";
        QTest::newRow("same origin only")
            << QStringList{page + "|main", "http://127.0.0.1:8790/slime2.php|hop",
                           "http://127.0.0.1:8790/slime.js|sub"}
            << "+--";
        // A same-origin request cannot be told from a hop: the header may still be on it.
        QTest::newRow("same origin, then away as a new navigation")
            << QStringList{page + "|main", "http://127.0.0.1:8790/go|main", "http://127.0.0.1:9999/|main"}
            << "+-x";
        // The view asks before each navigation step ("step", "framestep"; o allowed, x refused)
        // and says when its navigation ended ("end"): a hop to another origin is refused
        // before it leaves, while the token may still be on the navigation.
        QTest::newRow("view refuses the hop, then loads it afresh")
            << QStringList{page + "|step", page + "|main", "http://127.0.0.1:9999/land|step",
                           "http://127.0.0.1:9999/land|step", "http://127.0.0.1:9999/land|main"}
            << "o+xo-";
        // The step to another path of the same origin does not lift the guard: the later step to
        // localhost is still refused.
        QTest::newRow("view: same-origin hop, then another")
            << QStringList{page + "|step", page + "|main", "http://127.0.0.1:8790/next.php|step",
                           "http://127.0.0.1:8790/next.php|main", "http://localhost:8790/land|step"}
            << "o+o-x";
        // The "end" entry has no address. Once the navigation has ended, a step to another origin
        // is ordinary browsing and is allowed.
        QTest::newRow("view: elsewhere once the page has loaded")
            << QStringList{page + "|step", page + "|main", "|end", "http://127.0.0.1:9999/land|step"}
            << "o+.o";
        // A frame's step is reported as not belonging to the main frame, and passes even while the
        // guard is up.
        QTest::newRow("view: frames are never stopped")
            << QStringList{page + "|main", "http://127.0.0.1:9999/frame|framestep"} << "+o";
        // A redirect into the page is not the page's own first request.
        QTest::newRow("redirect into the page")
            << QStringList{"http://127.0.0.1:9999/|main", page + "|hop", page + "|main"} << "--+";
    }
    // Replays the row's events on one armed FirstRequestBearer and writes down one character for
    // each, then compares the whole string. A mismatch therefore shows at which event the
    // behaviour departed.
    void bearerGoesOnlyWithTheFirstPageRequest()
    {
        QFETCH(QStringList, requests);
        QFETCH(QString, outcomes);
        FirstRequestBearer bearer;
        bearer.arm(QUrl(QStringLiteral("http://127.0.0.1:8790/slime.php")), QStringLiteral("tok-1"));
        QString seen;
        for (const QString &request : requests) {
            const QStringList parts = request.split('|');
            if (parts[1] == QLatin1String("end")) {
                bearer.navigationEnded();
                seen += QLatin1Char('.');
                continue;
            }
            // Matches both "step" and "framestep"; the second argument is true for the main
            // frame's step alone.
            if (parts[1].endsWith(QLatin1String("step"))) {
                seen += bearer.allowsNavigation(QUrl(parts[0]), parts[1] == QLatin1String("step"))
                            ? QLatin1Char('o')
                            : QLatin1Char('x');
                continue;
            }
            // "main" and "hop" both count as main-frame requests, and "hop" also sets the redirect
            // flag. A header other than the expected one would be written as '?', which appears in
            // no row, so it fails the comparison.
            const auto decision = bearer.next(QUrl(parts[0]), parts[1] != QLatin1String("sub"),
                                              parts[1] == QLatin1String("hop"));
            if (decision.stop)
                seen += QLatin1Char('x');
            else if (decision.authorization == "Bearer tok-1")
                seen += QLatin1Char('+');
            else
                seen += decision.authorization.isEmpty() ? QLatin1Char('-') : QLatin1Char('?');
        }
        QCOMPARE(seen, outcomes);
        // Handing out the header disarms the object. In rows where it never went out, such as the
        // localhost one, the object must still be armed.
        QCOMPARE(bearer.armed(), !outcomes.contains('+'));
    }

    // An omitted port equals the scheme's default, so https without a port matches https on 443,
    // and the host's letter case does not matter. A different scheme, or a host that merely begins
    // with the same text, does not match.
    void sameOriginDefaultPorts()
    {
        QVERIFY(FirstRequestBearer::sameOrigin(QUrl("https://api.example.com/slime.php"),
                                               QUrl("https://API.example.com:443/x")));
        QVERIFY(!FirstRequestBearer::sameOrigin(QUrl("https://api.example.com/"),
                                                QUrl("http://api.example.com/")));
        QVERIFY(!FirstRequestBearer::sameOrigin(QUrl("https://api.example.com/"),
                                                QUrl("https://api.example.com.evil.test/")));
    }

    // --- Web page addresses and fixed content ---------------------------------------------------

    void webViewAddresses_data()
    {
        // "loads" tells whether the screen accepts the address as a page: web addresses do, while
        // local files, scripts, relative paths and an empty string do not.
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("loads");
        QTest::newRow("https") << "https://example.com/guide?x=1" << true;
        QTest::newRow("loopback http") << "http://127.0.0.1:8790/site/" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("relative") << "/site/" << false;
        QTest::newRow("empty") << "" << false;
    }
    // A rejected address is still reported by address() exactly as given, but pageUrl() stays
    // empty, so the view has nothing to load.
    void webViewAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, loads);
        WebViewScreen screen;
        screen.setAddress(address);
        QCOMPARE(screen.address(), address);
        QCOMPARE(screen.hasPage(), loads);
        QCOMPARE(screen.pageUrl(), loads ? QUrl(address) : QUrl());
        // "再試行" checks again and comes to the same answer.
        screen.retry();
        QCOMPARE(screen.hasPage(), loads);
    }

    // What the web page element makes of the view's loads.
    void webPageLoads_data()
    {
        // Events: "start <url>", "ok <url>", "fail <url> <code> <domain>", "halt <url> <code>
        // <domain>" (the load stopped), "stopped <url>" (a redirect hop refused), "retry",
        // "crash <url>". Then what the page shows.
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("text");
        // Filled from the element's own load requests. Loads that the view starts itself come in
        // as "start" events and are not listed here.
        QTest::addColumn<QStringList>("loads"); // what the element asked the view to load
        const QString a = QStringLiteral("http://127.0.0.1:8790/a");
        const QString b = QStringLiteral("http://127.0.0.1:9999/b");
        const QString failedText = QStringLiteral("ページを読み込めませんでした");
        QTest::newRow("loads") << QStringList{"start " + a, "ok " + a} << false << QString() << QStringList{};
        QTest::newRow("refused connection")
            << QStringList{"start " + a, "fail " + a + " -102 2"} << true << failedText << QStringList{};
        // The status is added to the failure text here; the other failing rows expect the plain
        // text.
        QTest::newRow("server error status") << QStringList{"start " + a, "fail " + a + " 500 7"} << true
                                             << failedText + "（HTTP 500）" << QStringList{};
        // The first load's failure report is not shown as an error, and the newer load then
        // completes as usual.
        QTest::newRow("replaced by a newer load")
            << QStringList{"start " + a, "fail " + a + " -3 1", "start " + b, "ok " + b} << false << QString()
            << QStringList{};
        // "failed" is false at the end while the old text can still be read: success lifts the
        // failed state but does not empty the text.
        QTest::newRow("retry, then shown")
            << QStringList{"start " + a, "fail " + a + " -105 6", "retry", "start " + a, "ok " + a} << false
            << failedText << QStringList{a};
        // The retry asks for the address that failed, and the second failure must also end the
        // retrying state.
        QTest::newRow("retry fails again")
            << QStringList{"start " + a, "fail " + a + " -102 2", "retry", "fail " + a + " -102 2"} << true
            << failedText << QStringList{a};
        // The refused hop is remembered, so the failure reported next for the same address leads
        // to a new load of that address and not to an error.
        QTest::newRow("stopped redirect loads afresh")
            << QStringList{"start " + a, "stopped " + b, "fail " + b + " -20 1", "start " + b, "ok " + b}
            << false << QString() << QStringList{b};
        // The same code and domain as in the row above, but with no stopped hop before it, so it
        // is a plain failure.
        QTest::newRow("refused by the profile otherwise")
            << QStringList{"start " + a, "fail " + a + " -20 1"} << true << failedText << QStringList{};
        // The same recovery when the view reports the load as stopped and not as failed.
        QTest::newRow("hop refused by the view loads afresh")
            << QStringList{"start " + a, "stopped " + b, "halt " + b + " -3 1", "start " + b, "ok " + b}
            << false << QString() << QStringList{b};
        // A stop with no refused hop before it is neither an error nor a reason to load again.
        QTest::newRow("stopped by the user")
            << QStringList{"start " + a, "halt " + a + " -3 1"} << false << QString() << QStringList{};
        // A refused hop is loaded afresh only if it leads to a web address; for a file address the
        // failure is shown and nothing is requested.
        QTest::newRow("stopped hop to a non-web address")
            << QStringList{"start " + a, "stopped file:///etc/passwd", "fail file:///etc/passwd -20 1"}
            << true << failedText << QStringList{};
        QTest::newRow("page process ended")
            << QStringList{"start " + a, "ok " + a, "crash " + a} << true << failedText << QStringList{};
        // Nothing has failed, so the retry is ignored and no load is requested.
        QTest::newRow("retry only when failed")
            << QStringList{"start " + a, "ok " + a, "retry"} << false << QString() << QStringList{};
    }
    // Feeds the row's events straight into the element, with no browser engine involved, and then
    // looks at its final state.
    void webPageLoads()
    {
        QFETCH(QStringList, events);
        QFETCH(bool, failed);
        QFETCH(QString, text);
        QFETCH(QStringList, loads);
        WebPage page;
        QStringList asked;
        // Connected before the first event, since a load may be requested while an event is being
        // handled.
        connect(&page, &WebPage::loadRequested, this, [&](const QUrl &url) { asked << url.toString(); });
        for (const QString &event : events) {
            // Word 0 is the event and word 1 the address, followed by code and domain where the
            // event has them.
            const QStringList w = event.split(' ');
            if (w[0] == "start")
                page.loadingChanged(WebPage::LoadStarted, QUrl(w[1]), 0, 0);
            else if (w[0] == "ok")
                page.loadingChanged(WebPage::LoadSucceeded, QUrl(w[1]), 0, 0);
            else if (w[0] == "fail")
                page.loadingChanged(WebPage::LoadFailed, QUrl(w[1]), w[2].toInt(), w[3].toInt());
            else if (w[0] == "halt")
                page.loadingChanged(WebPage::LoadStopped, QUrl(w[1]), w[2].toInt(), w[3].toInt());
            else if (w[0] == "stopped")
                page.redirectStopped(QUrl(w[1]));
            else if (w[0] == "retry")
                page.retry();
            else if (w[0] == "crash")
                page.pageProcessEnded(QUrl(w[1]));
        }
        QCOMPARE(page.failed(), failed);
        // Holds for all rows: whatever the events were, no retry may be left hanging at the end.
        // The text is compared only where the row names one.
        QCOMPARE(page.retrying(), false);
        if (!text.isEmpty())
            QCOMPARE(page.failureText(), text);
        QCOMPARE(asked, loads);
    }

    // The trailing slash matters because relative addresses in a page are resolved against the
    // last slash of its path.
    void mapIsTheRootPage()
    {
        const QUrl url = MapScreen::pageUrl();
        QVERIFY(url.toString().startsWith(QString::fromUtf8(constants::mapUrl)));
        QVERIFY(url.path().endsWith('/'));
    }

    // Walks sections, then groups, then entries. The totals catch a lost or doubled entry, while
    // the titles and the first and last commands pin down the order.
    void commandsContent()
    {
        const QVariantList sections = CommandsContent::sectionList();
        QCOMPARE(sections.size(), 3);
        int groups = 0;
        int entries = 0;
        QStringList titles;
        for (const QVariant &s : sections)
            for (const QVariant &g : s.toMap().value("groups").toList()) {
                ++groups;
                titles << g.toMap().value("title").toString();
                entries += g.toMap().value("entries").toList().size();
            }
        QCOMPARE(groups, 9);
        QCOMPARE(entries, 32);
        // The first group has an empty title, which is expected and has to keep its place in the
        // list.
        QCOMPARE(titles, (QStringList{"", "チェスト／土地の保護", "どこでもエンダーチェスト", "ホーム登録",
                                      "エンド探索", "ポーズをとる", "グループチャット", "ショップ／ポイント",
                                      "左手を使う"}));
        const QVariantMap first = sections.first()
                                      .toMap()
                                      .value("groups")
                                      .toList()
                                      .first()
                                      .toMap()
                                      .value("entries")
                                      .toList()
                                      .first()
                                      .toMap();
        QCOMPARE(first.value("command").toString(), QStringLiteral("/a"));
        const QVariantMap last = sections.last()
                                     .toMap()
                                     .value("groups")
                                     .toList()
                                     .last()
                                     .toMap()
                                     .value("entries")
                                     .toList()
                                     .last()
                                     .toMap();
        QCOMPARE(last.value("command").toString(), QStringLiteral("/hand"));
        QCOMPARE(CommandsContent::officialPageUrl(), QString::fromUtf8(constants::websiteUrl) + "/command");
    }

    // Adding or removing a rule means changing the expected counts here: 12, 7 and 6 items for the
    // three sections.
    void rulesContent()
    {
        const QVariantList sections = RulesContent::sectionList();
        QCOMPARE(sections.size(), 3);
        QList<int> counts;
        QStringList extras;
        for (const QVariant &s : sections) {
            counts << s.toMap().value("items").toStringList().size();
            extras << s.toMap().value("extra").toString();
        }
        QCOMPARE(counts, (QList<int>{12, 7, 6}));
        // "extra" names what goes with a section's items: notes for the first, help for the
        // second, nothing for the third.
        QCOMPARE(extras, (QStringList{"notes", "help", ""}));
        const QVariantList notes = sections.first().toMap().value("notes").toList();
        QCOMPARE(notes.size(), 4);
        // Note markers count from 1 in list order, so the first note carries ※1 and the fourth ※4.
        for (int i = 0; i < notes.size(); ++i)
            QCOMPARE(notes[i].toMap().value("marker").toString(), QStringLiteral("※%1").arg(i + 1));
        // Every note marker in the prohibited acts has its note.
        const QString prohibited = sections.first().toMap().value("items").toStringList().join('\n');
        // The reverse direction of the check above: each of the four notes is referred to
        // somewhere in the first section's items, so none is left without a reference.
        for (int i = 1; i <= 4; ++i)
            QVERIFY(prohibited.contains(QStringLiteral("※%1").arg(i)));
        QCOMPARE(RulesContent::officialPageUrl(), QString::fromUtf8(constants::websiteUrl) + "/rule/");
        QCOMPARE(RulesContent::helpPageUrl(), QString::fromUtf8(constants::websiteUrl) + "/faq/");
    }
};

// Supplies main() and runs the private slots as tests. The .moc include below is needed because
// the Q_OBJECT classes are defined in this source file and not in a header.
QTEST_MAIN(TestGuides)
#include "tst_guides.moc"
