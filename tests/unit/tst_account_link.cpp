// The account link screen's rows, its link, unlink and Discord steps, and the e-mail link
// dialog, against an in-memory identity service and a scripted backend on loopback.

#include "RecordingUrlLauncher.h"
#include "TestSupport.h"
#include "auth/MemoryIdentityProvider.h"
#include "platform/Platform.h"
#include "platform/PlatformInterfaces.h"
#include "providers/AuthProvider.h"
#include "screens/AccountLinkScreen.h"
#include "screens/EmailLinkDialog.h"
#include "services/ApiService.h"
#include "services/AuthService.h"
#include "services/Dialogs.h"
#include "services/MessageBars.h"
#include "services/Navigator.h"
#include "transport/ScriptedHttpServer.h"
#include "transport/TaskRunner.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Takes the place of the Google sign-in step. AuthService receives it in init(), so linking Google
// gets its tokens without a browser; the third member is left empty.
QCoro::Task<std::optional<OAuthTokens>> googleTokens()
{
    co_return OAuthTokens{QStringLiteral("access"), QStringLiteral("id-token"), {}};
}

// "title|line|mark|action" for each row, the shape the tables below compare.
QStringList summary(const QVariantList &rows)
{
    QStringList out;
    for (const QVariant &v : rows) {
        const QVariantMap r = v.toMap();
        // A key missing from the map becomes an empty part, so "Google||linked|" means a row
        // without a second line and without a button.
        out << QStringList{r.value("title").toString(), r.value("line").toString(),
                           r.value("mark").toString(), r.value("action").toString()}
                   .join('|');
    }
    return out;
}

// Gives an empty map when no section has the key. rowsOf() then returns no rows, so an empty
// result does not tell a missing section from an empty one.
QVariantMap sectionOf(const AccountLinkScreen &screen, const QString &key)
{
    for (const QVariant &s : screen.sections())
        if (s.toMap().value("key").toString() == key)
            return s.toMap();
    return {};
}

QVariantList rowsOf(const AccountLinkScreen &screen, const QString &key)
{
    return sectionOf(screen, key).value("rows").toList();
}

// The members are user id, address, address verified, anonymous, and the identity service's
// provider ids.
const IdentityUser kEmailUser{"uid-a", "a@example.com", true, false, {"password"}};

// The part of the question that follows the player's name, shared by the main and sub rows. The
// Discord question has its own text without the 24-hour warning.
const QString kUnlinkText = QStringLiteral(" の連携を解除しますか？\n\n⚠️ "
                                           "解除すると24時間、このマイクラアカウントは再連携できません。"
                                           "ホワイトリストからも外れ、サーバーに参加できなくなります。");

} // namespace

// Runs the real screen, state and services against replaceable ends: the identity provider, the
// URL launcher and the HTTP server. A test usually creates the screen, loads a record through
// signedIn(), changes _me to play a change on the backend, acts on the screen and then compares
// rows, dialogs, notices and recorded requests. init() builds a fresh set for each data row and
// cleanup() takes it down, so nothing carries over between rows.
class TestAccountLink : public QObject
{
    Q_OBJECT

private:
    // These are owned by the test and freed by hand in cleanup(), because the order of their
    // deletion matters.
    QTemporaryDir *_dir = nullptr;
    MemoryIdentityProvider *_identity = nullptr;
    RecordingUrlLauncher *_launcher = nullptr;
    PlatformRegistry *_registry = nullptr;
    ScriptedHttpServer *_server = nullptr;
    ApiService *_api = nullptr;
    AuthService *_auth = nullptr;
    AuthProvider *_state = nullptr;
    Dialogs *_dialogs = nullptr;
    Navigator *_navigator = nullptr;
    // What /account/me answers; the Discord authorisation switches it to `_meAfterDiscord`
    // when that is set, as the browser step would.
    QByteArray _me;
    // Left empty, it leaves _me alone, which plays a user who did not finish in the browser.
    QByteArray _meAfterDiscord;

    // One instance serves the whole process, so init() and cleanup() both clear it to keep notices
    // from leaking into the next test.
    MessageBars *bars() { return MessageBars::instance(); }

    // Compares the whole target, so a request with a query string would not match its bare path.
    QList<ScriptedRequest> requestsTo(const QByteArray &method, const QByteArray &path) const
    {
        QList<ScriptedRequest> out;
        for (const auto &r : _server->requests())
            if (r.method == method && r.target == path)
                out << r;
        return out;
    }

    // Signs `user` in and loads the account record `me`.
    void signedIn(const IdentityUser &user, const QByteArray &me)
    {
        // Both the user and _me must be in place before the refresh, since the server answers
        // /account/me with whatever _me holds at that moment.
        _identity->setCurrent(user);
        _me = me;
        QVERIFY(!runTask(done(_state->refreshAccount())).error);
        QVERIFY(_state->hasAccount());
    }

private slots:
    // Builds the fixture from the outside in: preferences and platform services first, then the
    // server, then the services that need its address, and last the dialogs and navigator.
    void init()
    {
        _dir = new QTemporaryDir;
        // Comes before any service is created, so that none of them starts from the preferences of
        // the machine.
        TestSupport::isolatePreferences(*_dir);
        _identity = new MemoryIdentityProvider;
        _launcher = new RecordingUrlLauncher;
        _registry = new PlatformRegistry;
        _registry->add(QStringLiteral("firebase_auth"), _identity);
        _registry->add(QStringLiteral("url_launcher"), _launcher);
        // The registry is installed before the services below exist, so the identity provider and
        // launcher they look up are the ones from this test.
        Platform::setRegistry(_registry);
        _server = new ScriptedHttpServer;
        // The port is chosen here; the base URL passed to ApiService below is only valid after
        // this.
        QVERIFY(_server->listen());
        _me = R"({"providers": ["email"]})";
        _meAfterDiscord.clear();
        // Reads _me at the time of each request, so a test can change the backend's record at any
        // point and the next load sees it.
        _server->setHandler([this](const ScriptedRequest &r) {
            if (r.target == "/auth/sync")
                return ScriptedAnswer::json(200, R"({"account_id": 7})");
            if (r.target == "/account/me")
                return ScriptedAnswer::json(200, _me);
            if (r.target == "/account/links/discord/authorize") {
                if (!_meAfterDiscord.isEmpty())
                    _me = _meAfterDiscord;
                return ScriptedAnswer::json(200,
                                            "{\"authorize_url\": \"https://discord.example/oauth2?s=1\"}");
            }
            // The removal is accepted, but _me stays as it is, so a reload after it still shows
            // the link. The unlink tests therefore check requests and the notice, not the rows.
            if (r.method == "DELETE"
                && (r.target == "/account/links/minecraft" || r.target == "/account/links/discord"))
                return ScriptedAnswer::json(200, "{}");
            // Any path not listed gets an error, so an unexpected request does not look like a
            // success.
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "x"})");
        });
        // Three seconds is ample on loopback and keeps a request without an answer from stalling
        // the run for long.
        _api = new ApiService(_server->baseUrl(), std::chrono::milliseconds(3000));
        _auth = new AuthService(googleTokens);
        _state = new AuthProvider(_auth, _api);
        _dialogs = new Dialogs(nullptr);
        Dialogs::setInstance(_dialogs);
        _navigator = new Navigator(nullptr);
        Navigator::setInstance(_navigator);
        bars()->clear();
        // Keeps a notice up for a minute, longer than the waits below, so that it cannot expire
        // between the action and the check.
        bars()->setDisplayMs(60000);
    }
    // Takes the fixture down in exactly the reverse order of init(), so each object goes before
    // the ones it was given.
    void cleanup()
    {
        bars()->clear();
        // The process-wide pointers are reset before their objects are deleted, so that nothing
        // can reach a deleted object through them.
        Navigator::setInstance(nullptr);
        Dialogs::setInstance(nullptr);
        Platform::setRegistry(nullptr);
        delete _navigator;
        delete _dialogs;
        delete _state;
        delete _auth;
        delete _api;
        delete _server;
        delete _registry;
        delete _launcher;
        delete _identity;
        delete _dir;
    }

    // --- What the screen shows ---------------------------------------------------------------

    void signInRows_data()
    {
        QTest::addColumn<IdentityUser>("user");
        QTest::addColumn<QByteArray>("me");
        QTest::addColumn<QStringList>("rows");
        // Appended to a title, this gives the full row of a method that can still be linked: no
        // mark and a "link" action.
        const QString unlinked = QStringLiteral("|未連携||link");
        // An anonymous user gets an extra row on top, marked as linked but with a warning in its
        // second line, and all three real methods stay open.
        QTest::newRow("anonymous") << IdentityUser{"uid-anon", {}, false, true, {}}
                                   << QByteArray(R"({"providers": ["anonymous"]})")
                                   << QStringList{"匿名|端末変更時にデータを引き継げません|linked|",
                                                  "Google" + unlinked, "Apple" + unlinked,
                                                  "メールアドレス" + unlinked};
        // The backend lists the e-mail as linked, but the identity user is not verified. The row
        // then shows a warning and has no button.
        QTest::newRow("google, e-mail not verified")
            << IdentityUser{"uid-g", "g@example.com", false, false, {"google.com", "password"}}
            << QByteArray(R"({"providers": ["google", "email"]})")
            << QStringList{"Google||linked|", "Apple" + unlinked,
                           "メールアドレス|確認メール未対応（受信箱をご確認ください）|warning|"};
        QTest::newRow("verified e-mail only")
            << kEmailUser << QByteArray(R"({"providers": ["email"]})")
            << QStringList{"Google" + unlinked, "Apple" + unlinked, "メールアドレス||linked|"};
        // With a second provider the account no longer counts as anonymous, so the extra row
        // disappears.
        QTest::newRow("anonymous beside google is not anonymous")
            << IdentityUser{"uid-g", "g@example.com", true, false, {"google.com"}}
            << QByteArray(R"({"providers": ["anonymous", "google"]})")
            << QStringList{"Google||linked|", "Apple" + unlinked, "メールアドレス" + unlinked};
    }
    void signInRows()
    {
        QFETCH(IdentityUser, user);
        QFETCH(QByteArray, me);
        QFETCH(QStringList, rows);
        // Created before the account is loaded, so the rows below show that the screen takes up a
        // record that arrives later.
        AccountLinkScreen screen(_state);
        signedIn(user, me);
        QCOMPARE(summary(rowsOf(screen, "signIn")), rows);
        // Unlinked methods draw their icon grey; linked ones do not.
        for (const QVariant &v : rowsOf(screen, "signIn")) {
            const QVariantMap r = v.toMap();
            // A grey icon and the link button have to go together on each row, in both directions.
            QCOMPARE(r.value("muted").toBool(), r.value("action").toString() == QLatin1String("link"));
            const QString mark = r.value("mark").toString();
            // Green for linked, orange for a warning, and transparent when there is no mark.
            QCOMPARE(r.value("markColor").value<QColor>(),
                     mark == QLatin1String("linked")    ? QColor(0x4C, 0xAF, 0x50)
                     : mark == QLatin1String("warning") ? QColor(0xFF, 0x98, 0x00)
                                                        : QColor(Qt::transparent));
        }
    }

    // Follows one screen through its whole life: no account, a loaded record, a refresh with a
    // different record, and sign-out.
    void sectionsAndLinkRows()
    {
        AccountLinkScreen screen(_state);
        QVERIFY(!screen.hasAccount());
        QVERIFY(screen.sections().isEmpty());
        // Set up before the load, so it catches the signal the load causes.
        QSignalSpy changed(&screen, &AccountLinkScreen::changed);
        // The empty global name makes the Discord row fall back to "steve_d", and the short link
        // date tests the uncut case.
        signedIn(kEmailUser, R"({
            "providers": ["email"],
            "minecraft": {"main": {"mc_name": "Steve", "mc_uuid": "1", "linked_at": "2024-05-03T01:05:00Z"}},
            "discord": {"name": "steve_d", "global_name": "", "linked_at": "2024-6"},
            "devices": {"active": [{"udid": "fp-0123456789abcdef0123456789abcdef", "platform": "windows"}]}
        })");
        // Only a lower limit, because one load may announce more than one change.
        QVERIFY(changed.count() >= 1);

        QStringList headings;
        for (const QVariant &s : screen.sections())
            headings << s.toMap().value("heading").toString();
        // No earlier devices: no "過去の端末".
        QCOMPARE(headings, (QStringList{"ログイン方法", "マイクラアカウント", "Discord", "現在の端末"}));
        // The date is the first 10 characters of linked_at. The missing sub account still gets a
        // row, with a link button.
        QCOMPARE(summary(rowsOf(screen, "minecraft")),
                 (QStringList{"Steve|メインアカウント / 連携日: 2024-05-03||unlink",
                              "サブアカウント|未連携||link"}));
        // A date shorter than 10 characters is shown whole.
        QCOMPARE(summary(rowsOf(screen, "discord")), QStringList{"steve_d|連携日: 2024-6||unlink"});
        // The id is cut to its first 24 characters, counting the "fp-", and followed by an
        // ellipsis.
        QCOMPARE(summary(rowsOf(screen, "devices")), QStringList{"windows|fp-0123456789abcdef01234…||"});

        // The opposite of the first record: only the sub account, no Discord, and a device only in
        // the history. Whatever is left over from the old record would show up below.
        _me = R"({
            "minecraft": {"sub": {"mc_name": "Alex", "mc_uuid": "2"}},
            "devices": {"history": [{"udid": "fp-old"}]}
        })";
        screen.refresh();
        // Checked before the event loop runs again, so the flag has to be set within refresh()
        // itself.
        QVERIFY(screen.refreshing());
        QTRY_VERIFY(!screen.refreshing());
        // The rows swap roles, and a link without a date shows "-" in its place.
        QCOMPARE(summary(rowsOf(screen, "minecraft")),
                 (QStringList{"メインアカウント|未連携||link", "Alex|サブアカウント / 連携日: -||unlink"}));
        // The new record does not mention Discord, so the earlier link is gone and the row offers
        // linking again.
        QCOMPARE(summary(rowsOf(screen, "discord")), QStringList{"Discordアカウント|未連携||link"});
        QVERIFY(rowsOf(screen, "devices").isEmpty());
        const QVariantList past = rowsOf(screen, "pastDevices");
        // Without a platform the device is called "unknown"; its short id is shown whole.
        QCOMPARE(summary(past), QStringList{"unknown|fp-old||"});
        QCOMPARE(past.first().toMap().value("icon").toString(), QStringLiteral("phonelink_erase"));
        QVERIFY(past.first().toMap().value("muted").toBool());
        QCOMPARE(sectionOf(screen, "pastDevices").value("heading").toString(), QStringLiteral("過去の端末"));

        // Sign-out clears the record: the screen is back to its progress indicator.
        QVERIFY(!runTask(done(_state->signOut())).error);
        QVERIFY(!screen.hasAccount());
        QVERIFY(screen.sections().isEmpty());
    }

    // Both label helpers are tested at their limits: 24 against 25 characters for a device id, and
    // 10 characters for a date.
    void labels_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input"); // "<none>" for an absent date
        QTest::addColumn<QString>("shown");
        QTest::newRow("device id of 24") << "device" << QString(24, 'a') << QString(24, 'a');
        // The ellipsis is added to the 24 characters that are kept, so the label ends up with 25.
        QTest::newRow("device id of 25") << "device" << QString(24, 'a') + 'b' << QString(24, 'a') + "…";
        QTest::newRow("empty device id") << "device"
                                         << ""
                                         << "";
        QTest::newRow("full date-time") << "date"
                                        << "2024-05-03T01:05:00Z"
                                        << "2024-05-03";
        QTest::newRow("exactly a date") << "date"
                                        << "2024-05-03"
                                        << "2024-05-03";
        QTest::newRow("shorter than a date") << "date"
                                             << "2024"
                                             << "2024";
        QTest::newRow("empty date") << "date"
                                    << ""
                                    << "-";
        // The marker is needed because an empty text is a case of its own in the row above. Both
        // must show "-".
        QTest::newRow("no date") << "date"
                                 << "<none>"
                                 << "-";
    }
    void labels()
    {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, shown);
        if (kind == QLatin1String("device"))
            QCOMPARE(AccountLinkScreen::deviceLabel(input), shown);
        else
            QCOMPARE(AccountLinkScreen::linkDateLabel(
                         input == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(input)),
                     shown);
    }

    // --- Sign-in methods ---------------------------------------------------------------------

    void emailDialogValidation_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("passwordError");
        const QString noEmail = QStringLiteral("メールアドレスを入力してください");
        const QString badEmail = QStringLiteral("メールアドレスの形式が正しくありません");
        const QString shortPassword = QStringLiteral("パスワードは6文字以上で入力してください");
        QTest::newRow("valid, blanks around the address") << "  b@example.com "
                                                          << "secret"
                                                          << ""
                                                          << "";
        // Six characters only if both blanks count, so this row fails as soon as the password is
        // trimmed.
        QTest::newRow("password kept as typed") << "b@example.com"
                                                << " pass "
                                                << ""
                                                << "";
        QTest::newRow("empty address") << ""
                                       << "secret" << noEmail << "";
        QTest::newRow("blank address") << "   "
                                       << "secret" << noEmail << "";
        QTest::newRow("no dot after @") << "b@example"
                                        << "secret" << badEmail << "";
        QTest::newRow("space inside") << "b c@example.com"
                                      << "secret" << badEmail << "";
        QTest::newRow("two @") << "b@c@example.com"
                               << "secret" << badEmail << "";
        QTest::newRow("five characters") << "b@example.com"
                                         << "12345"
                                         << "" << shortPassword;
        QTest::newRow("empty password") << "b@example.com"
                                        << ""
                                        << "" << shortPassword;
        // Both errors have to appear at once; the check does not stop at the first field.
        QTest::newRow("both wrong") << "x"
                                    << "" << badEmail << shortPassword;
    }
    void emailDialogValidation()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, emailError);
        QFETCH(QString, passwordError);
        // Derived from the expected errors, so a row cannot contradict itself about whether the
        // dialog closes.
        const bool valid = emailError.isEmpty() && passwordError.isEmpty();

        // The running task writes its result here through a pointer, so this is declared first and
        // outlives it.
        TaskOutcome<QVariant> shown;
        // The task runs up to its first wait right away, so the dialog is already open on the next
        // line.
        auto running = detail::captureTask(_dialogs->show(QStringLiteral("EmailLinkDialog")), &shown);
        QCOMPARE(_dialogs->kind(), int(Dialogs::Custom));
        // The form is not told which dialog it belongs to; its answer has to reach the open one by
        // itself.
        EmailLinkDialog form;
        form.submit(email, password);
        QCOMPARE(form.emailError(), emailError);
        QCOMPARE(form.passwordError(), passwordError);
        // Only a valid form closes the dialog.
        QCOMPARE(_dialogs->kind(), valid ? int(Dialogs::None) : int(Dialogs::Custom));
        if (!valid) {
            // Without this the dialog would stay open after a refused form and the task would
            // still be waiting at the end of the test.
            form.cancel();
            QTRY_VERIFY(shown.finished);
            QVERIFY(!EmailLinkDialog::requestFrom(*shown.value));
            return;
        }
        QTRY_VERIFY(shown.finished);
        const auto request = EmailLinkDialog::requestFrom(*shown.value);
        QVERIFY(request);
        // Only the address loses its surrounding blanks; the password goes through as typed.
        QCOMPARE(request->email, email.trimmed());
        QCOMPARE(request->password, password);
    }

    // Answers that must not lead to a link, including two that claim to be a link request but
    // carry bad values.
    void dialogAnswersThatLinkNothing_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::newRow("dismissed") << QVariant();
        QTest::newRow("cancel") << QVariant(QVariantMap{{"action", "cancel"}});
        // This answer bypasses the form, so requestFrom() has to check the address itself and not
        // rely on the form having done so.
        QTest::newRow("link with a bad address")
            << QVariant(QVariantMap{{"action", "link"}, {"email", "nope"}, {"password", "secret"}});
        QTest::newRow("link with a short password")
            << QVariant(QVariantMap{{"action", "link"}, {"email", "b@example.com"}, {"password", "12"}});
    }
    void dialogAnswersThatLinkNothing()
    {
        QFETCH(QVariant, answer);
        QVERIFY(!EmailLinkDialog::requestFrom(answer));
        AccountLinkScreen screen(_state);
        signedIn(IdentityUser{"uid-g", "g@example.com", true, false, {"google.com"}},
                 R"({"providers": ["google"]})");
        // Counted after the sign-in, so the requests for loading the account do not matter.
        const qsizetype before = _server->requests().size();
        screen.linkProvider(QStringLiteral("email"));
        QCOMPARE(_dialogs->dialog(), QStringLiteral("EmailLinkDialog"));
        // Answers the dialog directly, without the form and its validation.
        _dialogs->answerCurrent(answer);
        // Nothing is expected to happen, so there is no condition to wait for; the pause gives a
        // wrong request time to show up.
        QTest::qWait(50);
        QCOMPARE(_identity->current->providerIds, QStringList{"google.com"});
        QCOMPARE(_server->requests().size(), before);
        QVERIFY(!bars()->showing());
    }

    // Two outcomes share one path: a new link sends a verification mail, while an identity that
    // already has "password" gets a different notice. Both finish by updating the account.
    void emailLinkOutcome_data()
    {
        QTest::addColumn<QStringList>("providers");
        QTest::addColumn<QString>("notice");
        QTest::newRow("linked") << QStringList{"google.com"}
                                << "確認メールを送信しました。メール内のリンクから認証を完了してください";
        QTest::newRow("already linked")
            << QStringList{"google.com", "password"} << "このアカウントはすでにメールアドレスと連携済みです";
    }
    void emailLinkOutcome()
    {
        QFETCH(QStringList, providers);
        QFETCH(QString, notice);
        AccountLinkScreen screen(_state);
        // The identity service holds the linked address as not verified yet.
        signedIn(IdentityUser{"uid-g", "g@example.com", false, false, providers},
                 R"({"providers": ["google"]})");
        // Set after the first load, so the e-mail row can only change if the account is loaded
        // again.
        _me = R"({"providers": ["google", "email"]})";
        // The player page starts the same dialog with its own controller.
        QObject otherScreen;
        // The screen does not start this step itself, so its rows can only change through the
        // shared state. The task is kept in a local so that it lives as long as the test.
        auto running = linkEmailWithDialog(&otherScreen, _state);
        QCOMPARE(_dialogs->dialog(), QStringLiteral("EmailLinkDialog"));
        EmailLinkDialog form;
        // The blanks around the address must be gone by the time it reaches the identity service,
        // as the last check confirms.
        form.submit(QStringLiteral(" new@example.com "), QStringLiteral("secret1"));
        QTRY_COMPARE(bars()->current(), notice);
        QVERIFY(_identity->current->providerIds.contains(QStringLiteral("password")));
        // Either way the state was brought up to date and the screen redrawn from it.
        QCOMPARE(requestsTo("POST", "/auth/sync").size(), 1);
        QTRY_COMPARE(summary(rowsOf(screen, "signIn")).last(),
                     QStringLiteral("メールアドレス|確認メール未対応（受信箱をご確認ください）|warning|"));
        // A single provider marks the row in which the link really happened, and only there is the
        // new address expected.
        if (providers.size() == 1)
            QCOMPARE(_identity->current->email, QStringLiteral("new@example.com"));
    }

    void googleLinkAndRowButtons()
    {
        // Set up before any row is activated, so the count below covers the whole test.
        QSignalSpy pushed(_navigator, &Navigator::pushRequested);
        AccountLinkScreen screen(_state);
        signedIn(IdentityUser{"uid-anon", {}, false, true, {}}, R"({"providers": ["anonymous"]})");
        // The backend's answer after linking; the first load above has already used the anonymous
        // record.
        _me = R"({"providers": ["google"]})";
        const QVariantList rows = rowsOf(screen, "signIn");
        // Row 0 is the extra row of the anonymous user, so Google is at index 1. The row goes back
        // to the screen just as it was handed out.
        screen.activate(rows[1].toMap()); // Google's "連携する"
        QTRY_COMPARE(bars()->current(), QStringLiteral("アカウントを連携しました"));
        // The anonymous row is gone, which moves Google to the top.
        QCOMPARE(summary(rowsOf(screen, "signIn")).first(), QStringLiteral("Google||linked|"));
        const QJsonObject sync =
            QJsonDocument::fromJson(requestsTo("POST", "/auth/sync").last().body).object();
        // The backend is told "google", not "google.com" as the identity users in these tests have
        // it.
        QCOMPARE(sync.value("providers").toArray().first().toString(), QStringLiteral("google"));

        // A game account's "連携する" opens the join guide in its ordinary form.
        screen.activate(rowsOf(screen, "minecraft").first().toMap());
        QCOMPARE(pushed.size(), 1);
        // The second argument of the signal names the screen and the third holds its parameters.
        QCOMPARE(pushed.first()[1].toString(), QStringLiteral("JoinServerScreen"));
        // A missing key also reads as false, so this holds whether the flag is left out or sent as
        // false.
        QVERIFY(!pushed.first()[2].toMap().value("linkRequired").toBool());
        // A row without a button does nothing.
        screen.activate(rowsOf(screen, "signIn").first().toMap());
        // Google is linked by now and its row has an empty action, so neither a dialog nor another
        // page may open.
        QCOMPARE(_dialogs->kind(), int(Dialogs::None));
        QCOMPARE(pushed.size(), 1);
    }

    // --- Unlinking and Discord -----------------------------------------------------------------

    void unlinkConfirmation_data()
    {
        QTest::addColumn<QString>("target"); // "main", "sub" or "discord"
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        const QByteArray mc = "/account/links/minecraft";
        const QByteArray dc = "/account/links/discord";
        for (bool confirm : {true, false}) {
            const char *suffix = confirm ? ", confirmed" : ", cancelled";
            // Both game accounts use the same path; the account_type in the body tells them apart.
            QTest::addRow("main%s", suffix)
                << "main" << confirm << "マイクラ連携を解除"
                << "Steve" + kUnlinkText << mc << QByteArray(R"({"account_type":"main"})");
            QTest::addRow("sub%s", suffix)
                << "sub" << confirm << "マイクラ連携を解除"
                << "Alex" + kUnlinkText << mc << QByteArray(R"({"account_type":"sub"})");
            // The name is the global one, "Disco", not "d". This request has no body, as the path
            // alone says what to remove.
            QTest::addRow("discord%s", suffix) << "discord" << confirm << "Discord連携を解除"
                                               << "Disco の連携を解除しますか？\n\n"
                                               << dc << QByteArray();
        }
    }
    void unlinkConfirmation()
    {
        QFETCH(QString, target);
        QFETCH(bool, confirm);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        AccountLinkScreen screen(_state);
        signedIn(kEmailUser, R"({
            "providers": ["email"],
            "minecraft": {"main": {"mc_name": "Steve", "mc_uuid": "1"}, "sub": {"mc_name": "Alex", "mc_uuid": "2"}},
            "discord": {"name": "d", "global_name": "Disco"}
        })");
        // Discord has its own entry point, while the two game accounts share one that takes the
        // type.
        if (target == QLatin1String("discord"))
            screen.confirmDiscordUnlink();
        else
            screen.confirmUnlink(target);
        QCOMPARE(_dialogs->kind(), int(Dialogs::Confirm));
        QCOMPARE(_dialogs->title(), title);
        QCOMPARE(_dialogs->text(), text);
        QCOMPARE(_dialogs->confirmLabel(), QStringLiteral("解除する"));
        QCOMPARE(_dialogs->cancelLabel(), QStringLiteral("キャンセル"));
        // Marks the question as one whose confirmation removes something.
        QVERIFY(_dialogs->destructive());
        // Taken after the sign-in has loaded the account, so the difference below counts only what
        // the answer causes.
        const qsizetype meBefore = requestsTo("GET", "/account/me").size();
        _dialogs->answerCurrent(confirm);
        if (!confirm) {
            // A cancelled question should cause nothing, so the test waits a moment and then looks
            // for requests.
            QTest::qWait(50);
            QVERIFY(requestsTo("DELETE", path).isEmpty());
            QCOMPARE(requestsTo("GET", "/account/me").size(), meBefore);
            QVERIFY(!bars()->showing());
            return;
        }
        QTRY_COMPARE(bars()->current(), QStringLiteral("連携を解除しました"));
        const auto sent = requestsTo("DELETE", path);
        QCOMPARE(sent.size(), 1);
        // Compared as parsed documents, so spacing and key order do not matter. For Discord both
        // sides are empty and equal.
        QCOMPARE(QJsonDocument::fromJson(sent.first().body), QJsonDocument::fromJson(body));
        // A removal is followed by exactly one reload of the account.
        QCOMPARE(requestsTo("GET", "/account/me").size(), meBefore + 1);
    }

    void unlinkOfWhatIsNotThereAsksNothing()
    {
        AccountLinkScreen screen(_state);
        // Asked before any account is loaded; the call must simply return.
        screen.confirmUnlink(QStringLiteral("main")); // no account yet
        signedIn(kEmailUser, R"({"minecraft": {"main": {"mc_name": "Steve", "mc_uuid": "1"}}})");
        screen.confirmUnlink(QStringLiteral("sub"));
        // An unknown type asks nothing here, although Account::linkOf would fall back to the main
        // account. Otherwise a wrong type would offer to remove "Steve".
        screen.confirmUnlink(QStringLiteral("third"));
        screen.confirmDiscordUnlink();
        QCOMPARE(_dialogs->kind(), int(Dialogs::None));
        // No question may be waiting behind the visible dialog either.
        QCOMPARE(_dialogs->pending(), 0);
    }

    // Covers the ways the browser step can end. The notice is empty where the screen has to stay
    // silent.
    void discordLink_data()
    {
        QTest::addColumn<bool>("launches");
        QTest::addColumn<QByteArray>("meAfter"); // empty: the browser step was not finished
        QTest::addColumn<QVariant>("answer");    // true "完了", false "あとで", invalid dismissed
        QTest::addColumn<QString>("notice");
        const QByteArray linked = R"({"discord": {"name": "d_name", "global_name": "ディスコ"}})";
        QTest::newRow("done, linked")
            << true << linked << QVariant(true) << "Discordアカウント「ディスコ」を連携しました";
        // The user claims to be done, but the reloaded record has no Discord link, so the screen
        // must trust the record and not the answer.
        QTest::newRow("done without finishing")
            << true << QByteArray() << QVariant(true) << "連携が確認できませんでした。もう一度お試しください";
        // Even though the link exists by then, "later" must neither check nor announce it.
        QTest::newRow("later") << true << linked << QVariant(false) << "";
        QTest::newRow("dismissed") << true << linked << QVariant() << "";
        QTest::newRow("browser refused")
            << false << linked << QVariant() << "通信エラーが発生しました。時間をおいて再度お試しください";
    }
    void discordLink()
    {
        QFETCH(bool, launches);
        QFETCH(QByteArray, meAfter);
        QFETCH(QVariant, answer);
        QFETCH(QString, notice);
        AccountLinkScreen screen(_state);
        signedIn(kEmailUser, R"({"providers": ["email"]})");
        // Set after the sign-in, so the first record has no Discord link; the switch comes with
        // the authorisation request.
        _meAfterDiscord = meAfter;
        _launcher->accept = launches;
        const qsizetype meBefore = requestsTo("GET", "/account/me").size();
        screen.startDiscordLink();
        // The address is recorded also when the launcher refuses it, so this wait works for every
        // row. It comes from the backend's reply and has to be opened unchanged.
        QTRY_COMPARE(_launcher->opened.size(), 1);
        QCOMPARE(_launcher->opened.first(), QUrl(QStringLiteral("https://discord.example/oauth2?s=1")));
        // With no browser open there is nothing to confirm, so a notice takes the place of the
        // question.
        if (!launches) {
            QTRY_COMPARE(bars()->current(), notice);
            QCOMPARE(_dialogs->kind(), int(Dialogs::None));
            return;
        }
        QCOMPARE(_dialogs->kind(), int(Dialogs::Confirm));
        QCOMPARE(_dialogs->title(), QStringLiteral("Discordで認証"));
        QCOMPARE(_dialogs->text(), QStringLiteral("ブラウザでDiscordの認証を完了してください。\n\n"
                                                  "完了したらこの画面に戻り、「完了」を押してください。"));
        QCOMPARE(_dialogs->confirmLabel(), QStringLiteral("完了"));
        QCOMPARE(_dialogs->cancelLabel(), QStringLiteral("あとで"));
        _dialogs->answerCurrent(answer);
        // Neither a notice nor a reload may follow when the user puts the step off or dismisses
        // it.
        if (notice.isEmpty()) {
            QTest::qWait(50);
            QVERIFY(!bars()->showing());
            QCOMPARE(requestsTo("GET", "/account/me").size(), meBefore);
            return;
        }
        QTRY_COMPARE(bars()->current(), notice);
        // Both "done" rows reload once, whether or not the link turns up.
        QCOMPARE(requestsTo("GET", "/account/me").size(), meBefore + 1);
    }

    // If the backend refuses at the first step, the browser stays closed and no question is asked.
    void discordAuthorizeFailureShowsItsMessage()
    {
        AccountLinkScreen screen(_state);
        signedIn(kEmailUser, R"({"providers": ["email"]})");
        // Replaced only after the sign-in, because this handler refuses every request, including
        // the load of the account.
        _server->setHandler([](const ScriptedRequest &) {
            // The reply has an error code but no message, so the text shown must be derived from
            // the code.
            return ScriptedAnswer::json(409, R"({"error": "already_linked"})");
        });
        screen.startDiscordLink();
        QTRY_COMPARE(bars()->current(), QStringLiteral("すでに連携されています"));
        QVERIFY(_launcher->opened.isEmpty());
        QCOMPARE(_dialogs->kind(), int(Dialogs::None));
    }

    // --- The screen closes while a step waits -----------------------------------------------------

    void stepAfterCloseShowsNothing_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("game account unlink confirmed") << "unlink";
        QTest::newRow("e-mail dialog answered") << "email";
        QTest::newRow("Discord done") << "discord";
    }
    void stepAfterCloseShowsNothing()
    {
        QFETCH(QString, step);
        // Allocated on the heap, so the test can delete it while a step is still waiting.
        auto *screen = new AccountLinkScreen(_state);
        signedIn(IdentityUser{"uid-g", "g@example.com", true, false, {"google.com"}}, R"({
            "providers": ["google"], "minecraft": {"main": {"mc_name": "Steve", "mc_uuid": "1"}}
        })");
        if (step == QLatin1String("discord")) {
            screen->startDiscordLink();
            // This question only comes after the authorisation reply, so it needs a wait; the
            // other two dialogs open within the call.
            QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Confirm));
        } else if (step == QLatin1String("email")) {
            screen->linkProvider(QStringLiteral("email"));
        } else {
            screen->confirmUnlink(QStringLiteral("main"));
        }
        // Makes sure a step is really waiting; without an open dialog the checks below would prove
        // nothing.
        QVERIFY(_dialogs->kind() != int(Dialogs::None));
        // Counted after the dialog is open, so the authorisation request is already included and
        // only later ones would show.
        const qsizetype before = _server->requests().size();
        delete screen;
        // The values are valid, so if nothing gets linked it is because the screen has closed and
        // not because the form refused them.
        if (step == QLatin1String("email"))
            EmailLinkDialog().submit(QStringLiteral("new@example.com"), QStringLiteral("secret1"));
        else
            _dialogs->answerCurrent(true);
        // Gives a step that wrongly went on the time to send a request or show a notice.
        QTest::qWait(100);
        QCOMPARE(_server->requests().size(), before);
        // The e-mail row would add "password" here if the step went on without its screen.
        QCOMPARE(_identity->current->providerIds, QStringList{"google.com"});
        QVERIFY(!bars()->showing());
    }
};

// Unlike the account record tests, these use screens and dialogs, so the runner creates the full
// application object.
QTEST_MAIN(TestAccountLink)
#include "tst_account_link.moc"
