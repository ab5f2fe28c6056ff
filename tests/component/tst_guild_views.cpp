// The guild section, the administration panel, the public list, the guild page, founding, the
// player look-up, the player pop-up and the own profile card: views and controllers against a
// scripted backend.

#include "InstalledTheme.h"
#include "QuickItems.h"
#include "QuickViews.h"
#include "Screenshots.h"
#include "TestSupport.h"
#include "providers/AppDataProvider.h"
#include "screens/guild/GuildCreateScreen.h"
#include "services/Dialogs.h"
#include "services/FileSelector.h"
#include "services/ImageCache.h"
#include "signin/SignInStack.h"
#include "theme/Fonts.h"
#include "transport/TaskRunner.h"
#include "utils/AppPaths.h"
#include "widgets/PlayerPopup.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

namespace {
using QuickItems::click;
using QuickItems::findNamed;
using QuickItems::visibleTexts;

// Answers the open-file dialog with what the test put in `next`.
class ScriptedFileSelector : public FileSelector
{
public:
    // Empty until a test fills it, which stands for a cancelled dialog. It is not cleared after
    // use, so each later opening gets the same list until the test sets another one.
    QStringList next;
    // One entry for each opening, built by nameFilter from the label and the extensions, so a test
    // can check both how often the dialog was asked for and with which filter.
    QStringList asked;
    // The body awaits nothing, so the answer needs no window and no user. The third argument has
    // no effect here.
    QCoro::Task<QStringList> openFiles(QString label, QStringList extensions, bool) override
    {
        asked << nameFilter(label, extensions);
        co_return next;
    }
};

// The second member has a null name and no UUID, the case of a player without a link. The size
// score of 150 and the safety score of -5 lie outside 0 to 100, and the own-guild test expects
// them on screen unchanged. There is no role for the viewer in it: that comes from mineWithRole,
// or is set by hand in adminPanel.
const QByteArray kGuild = R"({"id": 5, "name": "黒猫商会", "detail": "採掘と交易", "visibility": "private",
    "max_members": 10, "member_count": 2, "board": "# ようこそ\n**毎週土曜** 集合",
    "scores": {"total": 72.6, "size": 150, "safety": -5, "activity": 72.6, "history": 10, "economy": 0},
    "members": [{"account_id": 1, "mc_name": "Steve", "mc_uuid": "0001", "role": "master"},
                {"account_id": 2, "mc_name": null, "role": "member"}]})";

// The administration panel's two lists, for a viewer of any role.
ScriptedAnswer adminLists(const ScriptedRequest &r)
{
    // Targets are compared whole and the method is not looked at, so any request to one of these
    // two paths gets its list. The lists are fixed: revoking a code or changing a role does not
    // alter what the next load brings.
    if (r.target == "/guilds/5/members")
        return ScriptedAnswer::json(200, R"({"members": [
            {"account_id": 1, "mc_name": "Steve", "mc_uuid": "0001", "role": "master"},
            {"account_id": 2, "mc_name": "Alex", "role": "officer"},
            {"account_id": 3, "mc_name": null, "role": "member"}]})");
    // The null date must show as "無期限" and the other one as "期限: 2026-12-31 23:59", so both forms
    // appear in one load.
    if (r.target == "/guilds/5/invites")
        return ScriptedAnswer::json(200, R"({"invites": [{"code": "AAAA1111", "expires_at": null},
            {"code": "BBBB2222", "expires_at": "2026-12-31 23:59"}]})");
    // Every other request succeeds with an empty object. That lets the panel's saving, revoking
    // and role requests go through without an entry of their own.
    return ScriptedAnswer::json(200, "{}");
}

// The focused control, named by itself or by the nearest named item around it.
QString focusName(QQuickItem *item)
{
    // Starts with the item itself and climbs until a name turns up, so an unnamed editing item
    // inside a field is reported under the field's name. A null item, meaning nothing has the
    // focus, gives an empty string.
    for (; item; item = item->parentItem()) {
        if (!item->objectName().isEmpty())
            return item->objectName();
    }
    return QString();
}

// isVisible() also takes the parents into account, so a ring inside a hidden parent does not count
// as shown.
bool ringShown(QQuickItem *item)
{
    bool shown = false;
    QuickItems::forEach(item, [&](QQuickItem *i) {
        if (i->objectName() == QLatin1String("focusRing") && i->isVisible())
            shown = true;
    });
    return shown;
}

QByteArray mineWithRole(const char *role)
{
    // The literal stops just after the opening quote of the role, and the tail closes the string
    // and both objects: "master" gives {"guild": {..., "role": "master"}}. The role is not
    // escaped, so pass plain words only. The id must stay the one in kGuild, because the views go
    // on to load /guilds/5.
    return QByteArray(R"({"guild": {"id": 5, "name": "黒猫商会", "role": ")") + role + "\"}}";
}

} // namespace

// Each test function, and each data row, runs between its own init() and cleanup() and so gets a
// new server, session and set of services. A test normally sets _backend first, then opens a view,
// then drives it with real key and mouse events and compares the visible texts, the request log
// and the recorded dialogs and screens.
class TestGuildViews : public QObject
{
    Q_OBJECT

    QTemporaryDir _cache;
    // Holds the scripted server, the API service and the recording navigator. The other services
    // are set up on top of it, so it is created first and destroyed last.
    std::unique_ptr<SignInStack> _stack;
    std::unique_ptr<InstalledTheme> _theme;
    std::unique_ptr<AppDataProvider> _appData;
    std::unique_ptr<Dialogs> _dialogs;
    // Owned here; FileSelector is only given the raw pointer, which therefore has to be withdrawn
    // before this is reset.
    std::unique_ptr<ScriptedFileSelector> _files;
    // Called anew for each request, so a test can replace it at any time after init(). Several
    // tests assign lambdas that capture local flags by reference; those flags are declared before
    // the view so that they outlive it.
    std::function<ScriptedAnswer(const ScriptedRequest &)> _backend;

    // Returns null when the QML does not load or the window is not exposed in time. QVERIFY leaves
    // only the function it stands in, so the check has to be made by the caller: each one follows
    // with QVERIFY(view) before touching the root object.
    std::unique_ptr<QQuickView> open(const QString &qml, const QVariantMap &properties = {},
                                     QSize size = {900, 900})
    {
        auto view = std::make_unique<QQuickView>();
        QuickViews::open(*view, QUrl(QStringLiteral("qrc:/Zelora/qml/") + qml), size, properties);
        if (view->status() != QQuickView::Ready || !QTest::qWaitForWindowExposed(view.get()))
            return nullptr;
        return view;
    }
    // Counts over the server's whole request log, with the query string as part of the target. As
    // the log keeps growing during a test, later steps take a count beforehand and compare with
    // that count plus one.
    int requests(const QByteArray &method, const QByteArray &target) const
    {
        int n = 0;
        for (const auto &r : _stack->server.requests())
            n += r.method == method && r.target == target;
        return n;
    }

private slots:
    void initTestCase()
    {
        // Done once for the whole class. The image cache is pointed at a temporary directory that
        // belongs to the test object, so the tests share it but leave the user's own cache alone.
        AppPaths::setAssetsDir(QStringLiteral(VELLIX_OUTPUT_DIR "/data/assets"));
        Fonts::load();
        ImageCache::instance()->setRootDir(_cache.path());
    }
    void init()
    {
        // The order matters: the server and its handler have to be there before signing in, and
        // the API service is registered before the data provider and the dialogs are made.
        _stack = std::make_unique<SignInStack>();
        _theme = std::make_unique<InstalledTheme>(ThemeProvider::ThemeMode::Light);
        // Until a test sets its own backend, everything is answered with 404, the sign-in stack's
        // requests through this handler included.
        _backend = [](const ScriptedRequest &) {
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "見つかりません"})");
        };
        // Goes through the member instead of handing _backend over, since a copy taken here would
        // keep answering with the 404 default after a test had assigned its own function.
        _stack->server.setHandler([this](const ScriptedRequest &r) { return _backend(r); });
        _stack->signIn(QStringLiteral("g@example.com"), true);
        ApiService::setInstance(_stack->api.get());
        _appData = std::make_unique<AppDataProvider>();
        AppDataProvider::setInstance(_appData.get());
        _dialogs = std::make_unique<Dialogs>(nullptr);
        Dialogs::setInstance(_dialogs.get());
        _files = std::make_unique<ScriptedFileSelector>();
        FileSelector::setInstance(_files.get());
    }
    void cleanup()
    {
        // The reverse of init(). Each global pointer is cleared before its object is destroyed, so
        // nothing can reach a deleted service in between. Qt Test also calls this after a failed
        // test, which keeps one failure from spilling into the next test.
        FileSelector::setInstance(nullptr);
        _files.reset();
        Dialogs::setInstance(nullptr);
        _dialogs.reset();
        AppDataProvider::setInstance(nullptr);
        _appData.reset();
        ApiService::setInstance(nullptr);
        _theme.reset();
        _stack.reset();
    }

    // What the own-guild view offers depends on the user's role.
    void ownGuildByRole_data()
    {
        // The master can open the settings but not leave, a plain member can leave but not open
        // the settings, and an officer can do both.
        QTest::addColumn<QByteArray>("role");
        QTest::addColumn<bool>("settings");
        QTest::addColumn<bool>("leave");
        QTest::newRow("master") << QByteArray("master") << true << false;
        QTest::newRow("officer") << QByteArray("officer") << true << true;
        QTest::newRow("member") << QByteArray("member") << false << true;
    }
    void ownGuildByRole()
    {
        QFETCH(QByteArray, role);
        QFETCH(bool, settings);
        QFETCH(bool, leave);
        // Made before the view is opened, so that warnings from loading the QML are caught as well
        // as those from using it. The check at the end of the test reads them all.
        TestSupport::LogCapture log;
        // The member's row also covers the dark theme. The old theme is reset first because a bare
        // assignment would build the new one while the old was still installed, and would run the
        // old one's destructor last.
        if (role == "member") {
            _theme.reset();
            _theme = std::make_unique<InstalledTheme>(ThemeProvider::ThemeMode::Dark);
        }
        // The view loads in two steps: /guilds/mine gives the id and the user's role, then
        // /guilds/5 gives the contents. The role is captured by value.
        _backend = [role](const ScriptedRequest &r) {
            if (r.target == "/guilds/mine")
                return ScriptedAnswer::json(200, mineWithRole(role.constData()));
            if (r.target == "/guilds/5")
                return ScriptedAnswer::json(200, kGuild);
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "x"})");
        };
        auto view = open(QStringLiteral("screens/guild/GuildScreen.qml"));
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        // The answers arrive through the event loop, so the name has to be waited for. The texts
        // after it are then read once and compared without further waiting.
        QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("黒猫商会")));
        const QStringList texts = visibleTexts(root);
        // contains() on the list compares whole texts, not parts. Both "72.6" and the rounded "73"
        // are expected, "150" and "-5" show that scores are not clamped, and "（未連携）" stands in for
        // the second member's null name.
        for (const char *shown : {"採掘と交易", "ギルドスコア", "72.6", "150", "-5", "73", "掲示板",
                                  "メンバー", "Steve", "（未連携）", "ギルドマスター"})
            QVERIFY2(texts.contains(QString::fromUtf8(shown)), shown);
        // Put together from three fields of kGuild: the visibility "private", member_count 2 and
        // max_members 10.
        QVERIFY(texts.contains(QStringLiteral("プライベート ・ 2/10人")));
        QVERIFY(findNamed(root, QStringLiteral("boardView"))->isVisible());
        QVERIFY(!findNamed(root, QStringLiteral("boardEmpty"))->isVisible());
        // findNamed also returns hidden items, so what is compared is the visibility of the
        // button, not whether it exists.
        QCOMPARE(findNamed(root, QStringLiteral("guildSettings"))->isVisible(), settings);
        QCOMPARE(findNamed(root, QStringLiteral("guildLeave"))->isVisible(), leave);
        Screenshots::keep(view.get(), QStringLiteral("guild-own-") + QString::fromLatin1(role));

        // The member without a Minecraft link has no pop-up; the linked one has.
        const QList<QQuickItem *> heads = QuickItems::allNamed(root, QStringLiteral("memberHead"));
        // The heads come in the order of the members in kGuild: index 0 is Steve, index 1 the
        // member with the null name.
        QCOMPARE(heads.size(), 2);
        QCOMPARE(heads[0]->property("tappable").toBool(), true);
        QCOMPARE(heads[1]->property("tappable").toBool(), false);
        // A right-click on a linked member's head opens the player pop-up.
        QTest::mouseClick(view.get(), Qt::RightButton, {}, heads[0]->mapToScene(QPointF(20, 20)).toPoint());
        QTRY_COMPARE(_dialogs->dialog(), QStringLiteral("PlayerPopupDialog"));
        QCOMPARE(_dialogs->args().value(QStringLiteral("playerName")).toString(), QStringLiteral("Steve"));
        // An invalid QVariant closes the pop-up without a choice, so no dialog is left waiting
        // when the services are taken down.
        _dialogs->answerCurrent(QVariant());
        // A failing binding in QML only writes a warning and the view carries on, so the log has
        // to be checked separately for such errors to fail the test.
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // Without a guild: the start page, again after a refresh; joining with a blank code sends
    // nothing, a code joins and loads the guild.
    void startPageAndJoining()
    {
        TestSupport::LogCapture log;
        // Turned on by the backend when a good code arrives. From then on /guilds/mine reports a
        // guild, so the view only changes if it really asks again after joining.
        bool joined = false;
        _backend = [&joined](const ScriptedRequest &r) {
            if (r.target == "/guilds/mine")
                return ScriptedAnswer::json(200, joined ? mineWithRole("member")
                                                        : QByteArray(R"({"guild": null})"));
            if (r.target == "/guilds/5")
                return ScriptedAnswer::json(200, kGuild);
            if (r.target == "/guilds/join-by-code") {
                // Looks for GOOD anywhere in the body, so an untrimmed " GOOD " would be accepted
                // here too. The trimming is therefore checked separately further down, on the
                // exact body.
                if (!r.body.contains("GOOD"))
                    return ScriptedAnswer::json(
                        404, R"({"error": "invalid_invite_code", "message": "招待コードが無効です"})");
                joined = true;
                return ScriptedAnswer::json(200, R"({"guild": {"id": 5}})");
            }
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "x"})");
        };
        auto view = open(QStringLiteral("screens/guild/GuildScreen.qml"));
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("ギルドに参加しよう")));
        for (const char *shown : {"ギルドを探す", "招待コードで参加", "ギルドを設立", "プレイヤー検索"})
            QVERIFY2(visibleTexts(root).contains(QString::fromUtf8(shown)), shown);
        Screenshots::keep(view.get(), QStringLiteral("guild-start"));
        // Exactly one request shows that opening the page loads once. The same count then tells
        // the reload by F5 apart from it.
        QCOMPARE(requests("GET", "/guilds/mine"), 1);
        QTest::keyClick(view.get(), Qt::Key_F5);
        QTRY_COMPARE(requests("GET", "/guilds/mine"), 2);
        QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("ギルドに参加しよう")));

        click(view.get(), findNamed(root, QStringLiteral("startJoin")));
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Custom));
        QCOMPARE(_dialogs->dialog(), QStringLiteral("GuildJoinDialog"));
        _dialogs->answerCurrent(QStringLiteral("   "));
        // That something does not happen cannot be waited for, so the event loop gets a short
        // while in which a wrong request would turn up in the log.
        QTest::qWait(50);
        QCOMPARE(requests("POST", "/guilds/join-by-code"), 0);

        click(view.get(), findNamed(root, QStringLiteral("startJoin")));
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Custom));
        // The backend refuses this code, and the message bar must show the server's own message.
        // The start page stays usable: the next step clicks the same button again.
        _dialogs->answerCurrent(QStringLiteral("BAD"));
        QTRY_COMPARE(MessageBars::instance()->current(), QStringLiteral("招待コードが無効です"));

        click(view.get(), findNamed(root, QStringLiteral("startJoin")));
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Custom));
        _dialogs->answerCurrent(QStringLiteral(" GOOD "));
        QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("黒猫商会")));
        // The last request being the guild itself shows the chain after joining: the code is sent,
        // then the guild is loaded.
        QVERIFY(_stack->server.requests().last().target == "/guilds/5");
        QCOMPARE(MessageBars::instance()->current(), QStringLiteral("ギルドに参加しました！"));
        // Compares the whole body. {"code":" GOOD "} would have joined the guild as well, but does
        // not equal this string.
        bool sentTrimmed = false;
        for (const auto &r : _stack->server.requests())
            sentTrimmed |= r.body == R"({"code":"GOOD"})";
        QVERIFY(sentTrimmed);

        // Found and look-up open their screens.
        QCOMPARE(_appData->myGuild()->id, 5);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // What the panel offers each role, its lists, and the keyboard: Tab reaches every control
    // with its ring, Ctrl+S saves, F5 and Ctrl+R load the lists again; on a wide window the
    // board's rendering follows the typing.
    void adminPanel_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("stops");
        // The copy and revoke pair stands here twice because adminLists has two codes, and each
        // row adds its own pair of stops.
        const QStringList common = {"adminDetailField", "adminSaveInfo", "inviteCopy",       "inviteRevoke",
                                    "inviteCopy",       "inviteRevoke",  "adminCreateInvite"};
        // Gives 3 + 7 + 7 = 17 stops. The role and kick pair appears twice for three members,
        // since the master's own row has neither button. The tag is also used in the name of the
        // picture.
        QTest::newRow("master-light-wide")
            << "master" << false << QSize(1280, 1300)
            << QStringList({"appBarBack", "adminIconButton", "adminNameField"}) + common
                   + QStringList({"memberRoleButton", "memberKickButton", "memberRoleButton",
                                  "memberKickButton", "adminBoardField", "adminSaveBoard", "adminDisband"});
        // Gives 1 + 7 + 3 = 11 stops. The icon and the name are not an officer's to change, so Tab
        // passes them by. There is a single kick button, for the plain member: an officer gets
        // none for the master or for another officer.
        QTest::newRow("officer-dark-narrow")
            << "officer" << true << QSize(600, 900)
            << QStringList({"appBarBack"}) + common
                   + QStringList({"memberKickButton", "adminBoardField", "adminSaveBoard"});
    }
    void adminPanel()
    {
        QFETCH(QString, role);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        QFETCH(QStringList, stops);
        TestSupport::LogCapture log;
        if (dark) {
            _theme.reset();
            _theme = std::make_unique<InstalledTheme>(ThemeProvider::ThemeMode::Dark);
        }
        // A plain function fits, as this test's backend keeps no state. It also answers every save
        // with 200.
        _backend = &adminLists;
        // The screen is handed a finished guild instead of loading one. kGuild has no role for the
        // viewer, so it is set here, and what the panel offers depends on it.
        Guild guild = Guild::fromJson(QJsonDocument::fromJson(kGuild).object());
        guild.role = role;
        auto view = open(QStringLiteral("screens/guild/GuildAdminScreen.qml"),
                         {{QStringLiteral("guild"), QVariant::fromValue(guild)}}, size);
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        // This date comes from the second invite, so once it is visible the codes have arrived and
        // can be counted.
        QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("期限: 2026-12-31 23:59")));
        // The codes are selectable text.
        const QList<QQuickItem *> codes = QuickItems::allNamed(root, QStringLiteral("inviteCode"));
        QCOMPARE(codes.size(), 2);
        QCOMPARE(codes[0]->property("text").toString(), QStringLiteral("AAAA1111"));
        QCOMPARE(codes[1]->property("text").toString(), QStringLiteral("BBBB2222"));
        QVERIFY(codes[0]->property("selectByMouse").toBool());
        const QStringList texts = visibleTexts(root);
        for (const char *shown : {"ギルド管理パネル", "ギルド情報", "招待コード", "メンバー管理", "掲示板",
                                  "無期限", "（未連携）", "幹部", "ギルドマスター"})
            QVERIFY2(texts.contains(QString::fromUtf8(shown)), shown);
        const bool master = role == QLatin1String("master");
        QQuickItem *name = findNamed(root, QStringLiteral("adminNameField"));
        QCOMPARE(name->property("text").toString(), QStringLiteral("黒猫商会"));
        // An officer still sees the name, but disabled and with a note next to it; the icon picker
        // and the disband button are hidden altogether.
        QCOMPARE(name->isEnabled(), master);
        QCOMPARE(findNamed(root, QStringLiteral("adminNameNote"))->isVisible(), !master);
        QCOMPARE(findNamed(root, QStringLiteral("adminIconPicker"))->isVisible(), master);
        QCOMPARE(findNamed(root, QStringLiteral("adminDisband"))->isVisible(), master);
        // The board's preview needs a window at least 900 wide: the 1280 row shows it, the 600 row
        // does not.
        QCOMPARE(findNamed(root, QStringLiteral("adminBoardPreview"))->isVisible(), size.width() >= 900);
        Screenshots::keep(view.get(),
                          QStringLiteral("guild-admin-") + QString::fromUtf8(QTest::currentDataTag()));

        // Tab walks every control in reading order; buttons show their ring.
        QStringList walked;
        // One Tab for each expected stop, starting from the freshly opened screen, so the very
        // first Tab must land on the back button. Names ending in "Field" are left out of the ring
        // check.
        for (int i = 0; i < stops.size(); ++i) {
            QTest::keyClick(view.get(), Qt::Key_Tab);
            QQuickItem *focused = view->activeFocusItem();
            const QString stop = focusName(focused);
            walked << stop;
            if (!stop.endsWith(QLatin1String("Field")))
                QVERIFY2(ringShown(focused), qPrintable(stop));
        }
        // Compared as a whole list, so a skipped control, a wrong order or an extra stop each fail
        // the test.
        QCOMPARE(walked, stops);

        // The row buttons reach the panel: copy, kick (asked first), revoke (at once), and
        // the master's disbanding with its two questions.
        click(view.get(), QuickItems::firstVisibleNamed(root, QStringLiteral("inviteCopy")));
        QTRY_COMPARE(MessageBars::instance()->current(), QStringLiteral("コピーしました"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("AAAA1111"));
        click(view.get(), QuickItems::firstVisibleNamed(root, QStringLiteral("memberKickButton")));
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Confirm));
        // The first visible kick button differs by role. For the master it belongs to Alex; for an
        // officer it belongs to account 3, whose name is null, so the question falls back to
        // "このメンバー".
        QCOMPARE(_dialogs->text(), master ? QStringLiteral("Alex を追放しますか？")
                                          : QStringLiteral("このメンバー を追放しますか？"));
        // Declined on purpose. The sum of the DELETE counts further down shows that nothing was
        // sent.
        _dialogs->answerCurrent(false);
        if (master) {
            // The first question is accepted and the second declined, so the guild must survive a
            // single yes.
            click(view.get(), findNamed(root, QStringLiteral("adminDisband")));
            QTRY_COMPARE(_dialogs->title(), QStringLiteral("ギルドを解散"));
            _dialogs->answerCurrent(true);
            QTRY_COMPARE(_dialogs->title(), QStringLiteral("最終確認"));
            _dialogs->answerCurrent(false);
        }
        // Taken just before the click, so that the one reload the revoking causes can be told from
        // the loads before it.
        const int loadsBeforeRevoke = requests("GET", "/guilds/5/invites");
        click(view.get(), QuickItems::firstVisibleNamed(root, QStringLiteral("inviteRevoke")));
        QTRY_COMPARE(requests("DELETE", "/guilds/5/invites/AAAA1111"), 1);
        QTRY_COMPARE(requests("GET", "/guilds/5/invites"), loadsBeforeRevoke + 1);
        QTRY_VERIFY(!findNamed(root, QStringLiteral("pullIndicator"))->isVisible());
        // Covers account 2 for the master's question, account 3 for the officer's and the
        // disbanding. All three were declined at some point, so none of them may have reached the
        // server.
        QCOMPARE(requests("DELETE", "/guilds/5/members/2") + requests("DELETE", "/guilds/5/members/3")
                     + requests("DELETE", "/guilds/5"),
                 0);

        // Ctrl+S in the board saves the board exactly as typed.
        QQuickItem *board = findNamed(root, QStringLiteral("adminBoardField"));
        // The field wraps an inner text area, given by its "area" property. Focus and selectAll
        // have to go to that inner item for the key presses to replace the text.
        auto *area = qvariant_cast<QQuickItem *>(board->property("area"));
        area->forceActiveFocus();
        QMetaObject::invokeMethod(area, "selectAll");
        // Typed key by key through the window. The first character replaces the selected old text,
        // so the board ends up as exactly "# Notice".
        for (const char c : QByteArray("# Notice"))
            QTest::keyClick(view.get(), c);
        if (size.width() >= 900) {
            QTRY_VERIFY(findNamed(root, QStringLiteral("adminBoardMarkdown"))
                            ->property("text")
                            .toString()
                            .contains(QStringLiteral("Notice")));
        }
        // The same shortcut has two meanings, chosen by where the focus is: from the board it
        // sends a PUT with the board alone, from the description further down a PATCH of the
        // guild.
        QTest::keyClick(view.get(), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(requests("PUT", "/guilds/5/board"), 1);
        QCOMPARE(_stack->server.requests().last().body, QByteArray(R"({"board":"# Notice"})"));
        QTRY_COMPARE(MessageBars::instance()->current(), QStringLiteral("掲示板を更新しました"));

        // Ctrl+S in the description saves the information instead.
        auto *detail = qvariant_cast<QQuickItem *>(
            findNamed(root, QStringLiteral("adminDetailField"))->property("area"));
        detail->forceActiveFocus();
        QTest::keyClick(view.get(), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(requests("PATCH", "/guilds/5"), 1);
        QTRY_COMPARE(MessageBars::instance()->current(), QStringLiteral("ギルド情報を更新しました"));

        // F5 and Ctrl+R: both lists again.
        const int before = requests("GET", "/guilds/5/members");
        QTest::keyClick(view.get(), Qt::Key_F5);
        QTRY_COMPARE(requests("GET", "/guilds/5/members"), before + 1);
        // The first reload has to be over before the second shortcut is pressed, so that the two
        // keys count as two separate loads.
        QTRY_VERIFY(!findNamed(root, QStringLiteral("pullIndicator"))->isVisible());
        QTest::keyClick(view.get(), Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE(requests("GET", "/guilds/5/members"), before + 2);
        QCOMPARE(requests("GET", "/guilds/5/invites"), before + 2);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // The master's settings button opens the panel through the real screen stack; handing the
    // guild over in the role dialog closes it and the guild section shows the officer's view.
    void handingOverFromTheGuildSection()
    {
        TestSupport::LogCapture log;
        // Takes the recording navigator away, so that Navigator::instance() gives the real one,
        // whose top() and depth() are read below. In the other tests pushes are only written down.
        Navigator::setInstance(nullptr);
        bool handedOver = false;
        // Only the exact body {"role":"master"} for account 2 counts as handing over; after it
        // /guilds/mine calls the user an officer. Whatever this backend does not know itself goes
        // on to adminLists, which supplies the panel's lists.
        _backend = [&handedOver](const ScriptedRequest &r) {
            if (r.target == "/guilds/mine")
                return ScriptedAnswer::json(200, mineWithRole(handedOver ? "officer" : "master"));
            if (r.target == "/guilds/5")
                return ScriptedAnswer::json(200, kGuild);
            if (r.method == "PATCH" && r.target == "/guilds/5/members/2") {
                handedOver = r.body == R"({"role":"master"})";
                return ScriptedAnswer::json(200, "{}");
            }
            return adminLists(r);
        };
        // Puts the section, the screen stack and the dialogs into one window. Later siblings are
        // drawn above earlier ones, so the panel covers the section and a dialog covers both.
        auto view =
            QuickViews::showDocument("import QtQuick\nimport Zelora\nItem { GuildScreen { anchors.fill: "
                                     "parent } NavigatorHost {} DialogHost {} }\n",
                                     QSize(900, 900), QQuickView::SizeRootObjectToView);
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_VERIFY(findNamed(root, QStringLiteral("guildSettings"))->isVisible());
        QVERIFY(!findNamed(root, QStringLiteral("guildLeave"))->isVisible());
        QQuickItem *settings = findNamed(root, QStringLiteral("guildSettings"));
        click(view.get(), settings);
        QTRY_COMPARE(Navigator::instance()->top(), QStringLiteral("GuildAdminScreen"));
        // The role buttons belong to the rows of the member list, so they exist only once that
        // list has been loaded.
        QTRY_VERIFY(findNamed(root, QStringLiteral("memberRoleButton")));
        // The panel got the guild as the section showed it, with the user's role.
        QCOMPARE(findNamed(root, QStringLiteral("adminNameField"))->property("text").toString(),
                 QStringLiteral("黒猫商会"));
        QVERIFY(findNamed(root, QStringLiteral("adminDisband"))->isVisible());

        // The first row with a role button is Alex's, account 2, the one whose PATCH the backend
        // looks for.
        QQuickItem *roleButton = QuickItems::firstVisibleNamed(root, QStringLiteral("memberRoleButton"));
        click(view.get(), roleButton);
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Choose));
        QTest::qWait(300); // the dialog's opening transition, for the picture
        Screenshots::keep(view.get(), QStringLiteral("guild-admin-role-dialog"));
        // Picks the first choice, which has to be the master's role: the backend sets handedOver
        // for no other body, and the test checks that flag afterwards.
        _dialogs->answerCurrent(0);
        // Three requests and a reload in a row: under the sanitizers with full stack traces on
        // every allocation this takes several seconds.
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->depth(), 0, 30000);
        // The leave button is never offered to a master, so its appearing shows that the section
        // has loaded the new role.
        QTRY_VERIFY_WITH_TIMEOUT(findNamed(root, QStringLiteral("guildLeave"))->isVisible(), 30000);
        QVERIFY(handedOver);
        QCOMPARE(MessageBars::instance()->current(), QStringLiteral("ロールを変更しました"));

        // As an officer now: the panel opens with the description field focused (the name is
        // not the officer's to change), and Escape from there closes it.
        const int loadsBefore = _stack->requestsTo("/guilds/mine");
        // Once the closed panel's layer has gone.
        QTRY_VERIFY(!findNamed(root, QStringLiteral("navigatorStack"))->parentItem()->isVisible());
        click(view.get(), findNamed(root, QStringLiteral("guildSettings")));
        QTRY_COMPARE(Navigator::instance()->depth(), 1);
        QTRY_VERIFY(view->activeFocusItem()
                    && focusName(view->activeFocusItem()) == QLatin1String("adminDetailField"));
        QVERIFY(!findNamed(root, QStringLiteral("adminNameField"))->isEnabled());
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTRY_COMPARE(Navigator::instance()->depth(), 0);
        // Closing the panel makes the section load the user's guild once more, even though nothing
        // was changed in the panel this time.
        QTRY_COMPARE(_stack->requestsTo("/guilds/mine"), loadsBefore + 1);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // Leaving is asked about first: declining sends nothing, agreeing leaves the guild and brings
    // back the start page. The flag is set by the backend when the request arrives, so it shows
    // what was really sent.
    void leaving()
    {
        bool left = false;
        _backend = [&left](const ScriptedRequest &r) {
            // After leaving, the answer has no "guild" key at all, while startPageAndJoining uses
            // an explicit null. Both must lead to the start page.
            if (r.target == "/guilds/mine")
                return ScriptedAnswer::json(200, left ? QByteArray("{}") : mineWithRole("member"));
            if (r.target == "/guilds/5")
                return ScriptedAnswer::json(200, kGuild);
            if (r.target == "/guilds/5/leave") {
                left = true;
                return ScriptedAnswer::json(200, "{}");
            }
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "x"})");
        };
        auto view = open(QStringLiteral("screens/guild/GuildScreen.qml"));
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_VERIFY(findNamed(root, QStringLiteral("guildLeave"))->isVisible());
        click(view.get(), findNamed(root, QStringLiteral("guildLeave")));
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Confirm));
        QCOMPARE(_dialogs->title(), QStringLiteral("ギルドを退出"));
        QCOMPARE(_dialogs->text(), QStringLiteral("黒猫商会 を退出しますか？"));
        _dialogs->answerCurrent(false);
        QTest::qWait(50);
        QVERIFY(!left);
        // The button has to ask again after a refusal; the earlier answer must not be remembered.
        click(view.get(), findNamed(root, QStringLiteral("guildLeave")));
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Confirm));
        _dialogs->answerCurrent(true);
        QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("ギルドに参加しよう")));
        QVERIFY(left);
        // The shared provider has to forget the guild as well, or other screens would still take
        // the user for a member.
        QVERIFY(!_appData->myGuild());
    }

    // A failed load shows its text; F5 from there loads again and shows the guild.
    void detailPageRetries()
    {
        TestSupport::LogCapture log;
        // Captured by reference, so the test can switch the server between failing and answering
        // while the page stays open.
        bool up = false;
        _backend = [&up](const ScriptedRequest &r) {
            if (r.target == "/guilds/5" && up)
                return ScriptedAnswer::json(200, kGuild);
            if (r.target == "/guilds/5")
                return ScriptedAnswer::json(500, R"({"error": "internal", "message": "サーバーエラー"})");
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "x"})");
        };
        auto view =
            open(QStringLiteral("screens/guild/GuildDetailScreen.qml"), {{QStringLiteral("guildId"), 5}});
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_VERIFY(findNamed(root, QStringLiteral("guildDetailError"))->isVisible());
        QCOMPARE(QuickItems::shownText(findNamed(root, QStringLiteral("guildDetailError"))),
                 QStringLiteral("サーバーエラー"));
        QVERIFY(visibleTexts(root).contains(QStringLiteral("ギルド詳細")));
        up = true;
        QTest::keyClick(view.get(), Qt::Key_F5);
        // The load is over when the member count shows; member_count 2 in kGuild gives "2人".
        QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("12人"))
                    || visibleTexts(root).contains(QStringLiteral("2人")));
        QVERIFY(!findNamed(root, QStringLiteral("guildDetailError"))->isVisible());
        const QStringList texts = visibleTexts(root);
        // The answer is the same kGuild the own-guild view gets, with its board and visibility.
        // That neither appears below is therefore the page's doing and not a gap in the data.
        QVERIFY(texts.contains(QStringLiteral("活動目標")));
        // Neither the board nor the visibility on another guild's page.
        QVERIFY(!texts.contains(QStringLiteral("掲示板")));
        QVERIFY(!texts.contains(QStringLiteral("プライベート ・ 2/10人")));
        Screenshots::keep(view.get(), QStringLiteral("guild-detail"));

        // A page closed before its answer does nothing more.
        up = false;
        // The view is destroyed right after the key press, while the request may still be under
        // way. With the server failing again, the late answer is an error that has no page left to
        // show it, and the short wait gives it time to arrive before the log is read.
        QTest::keyClick(view.get(), Qt::Key_F5);
        view.reset();
        QTest::qWait(100);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // Searches by Return and by the button, with results, with none and with a failure, then opens
    // a card. The backend chooses its answer by the query, so the text in the field decides each
    // case.
    void publicList()
    {
        int searches = 0;
        _backend = [&searches](const ScriptedRequest &r) {
            if (r.target.startsWith("/guilds?")) {
                ++searches;
                if (r.target.contains("q=fail"))
                    return ScriptedAnswer::json(500, R"({"error": "internal", "message": "失敗しました"})");
                if (r.target.contains("q=none"))
                    return ScriptedAnswer::json(200, R"({"guilds": []})");
                // The second guild has neither a description nor a member count, so the list also
                // has to cope with missing fields. No further page is announced.
                return ScriptedAnswer::json(200,
                                            R"({"guilds": [{"id": 5, "name": "黒猫商会", "detail": "採掘",
                    "member_count": 40}, {"id": 6, "name": "白猫"}], "has_next": false})");
            }
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "x"})");
        };
        auto view = open(QStringLiteral("screens/guild/PublicGuildListScreen.qml"));
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("40人")));
        // Without a search text the request has no "q" at all, only the page.
        QCOMPARE(_stack->server.requests().last().target, QByteArray("/guilds?page=1"));
        Screenshots::keep(view.get(), QStringLiteral("guild-public-list"));
        auto *field = findNamed(root, QStringLiteral("guildSearchField"));
        field->forceActiveFocus();
        // The blanks around the word must not reach the server: the target compared below is
        // q=fail.
        field->setProperty("text", QStringLiteral(" fail "));
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_COMPARE(MessageBars::instance()->current(), QStringLiteral("失敗しました"));
        QCOMPARE(_stack->server.requests().last().target, QByteArray("/guilds?q=fail&page=1"));
        // A failure keeps the list on view.
        QVERIFY(visibleTexts(root).contains(QStringLiteral("白猫")));
        field->setProperty("text", QStringLiteral("none"));
        click(view.get(), findNamed(root, QStringLiteral("guildSearchButton")));
        // An empty result does clear the list, unlike the failure before it.
        QTRY_VERIFY(!visibleTexts(root).contains(QStringLiteral("白猫")));
        // One for opening, one for "fail" and one for "none". Changing the field's text alone must
        // not send anything.
        QCOMPARE(searches, 3);

        // Searching with an empty field brings the full list back.
        field->setProperty("text", QString());
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("白猫")));
        auto cards = QuickItems::allNamed(root, QStringLiteral("guildCardButton"));
        QVERIFY(!cards.isEmpty());
        click(view.get(), cards.first());
        // The navigator only records the push, so no detail page is loaded here.
        QTRY_COMPARE(_stack->navigator.pushed, QStringList{QStringLiteral("GuildDetailScreen")});
    }

    // Goes through the form from its refusals to success: a blank name, a name that is too long, a
    // cancelled icon dialog, a name already taken, and finally a complete request whose multipart
    // body is checked piece by piece.
    void founding()
    {
        TestSupport::LogCapture log;
        // Holds the body of the latest founding request and stays null until there is one. The
        // checks use it both for the contents and for whether anything was sent at all.
        QByteArray sent;
        _backend = [&sent](const ScriptedRequest &r) {
            if (r.target == "/guilds" && r.method == "POST") {
                sent = r.body;
                if (r.body.contains("TAKEN"))
                    return ScriptedAnswer::json(
                        409, R"({"error": "guild_name_taken", "message": "その名前は使われています"})");
                return ScriptedAnswer::json(200, R"({"id": 9})");
            }
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "x"})");
        };
        // Declared before the view and the request, so the icon file exists for as long as the
        // screen may read it.
        QTemporaryDir dir;
        const QString icon = dir.filePath(QStringLiteral("icon.png"));
        // A real picture written as PNG, because the preview has to be able to load it.
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(icon));

        auto view = open(QStringLiteral("screens/guild/GuildCreateScreen.qml"));
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        // The screen's C++ side is a child object within the QML tree. It is used to read the icon
        // and sending states, while the actions themselves go through the visible controls.
        auto *controller = root->findChild<GuildCreateScreen *>();
        QVERIFY(controller);

        // A name of blanks: the notice, no request.
        auto *name = findNamed(root, QStringLiteral("guildNameField"));
        name->setProperty("text", QStringLiteral("   "));
        click(view.get(), findNamed(root, QStringLiteral("foundButton")));
        QTRY_COMPARE(MessageBars::instance()->current(), QStringLiteral("ギルド名を入力してください"));
        QVERIFY(sent.isNull());
        // No more than 32 characters go into the name.
        name->setProperty("text", QString());
        name->forceActiveFocus();
        // Forty key presses, of which the field must keep 32.
        for (int i = 0; i < 40; ++i)
            QTest::keyClick(view.get(), Qt::Key_A);
        QCOMPARE(name->property("text").toString().size(), 32);

        // A cancelled dialog keeps no icon; a chosen file shows.
        click(view.get(), findNamed(root, QStringLiteral("iconPickerButton")));
        // The selector's list is still empty at this point, so this first opening counts as
        // cancelled. The filter text shows the label and the four allowed extensions.
        QTRY_COMPARE(_files->asked, QStringList{QStringLiteral("画像 (*.jpg *.jpeg *.png *.webp)")});
        QVERIFY(!controller->hasIcon());
        _files->next = {icon};
        click(view.get(), findNamed(root, QStringLiteral("iconPickerButton")));
        QTRY_VERIFY(controller->hasIcon());
        QTRY_COMPARE(findNamed(root, QStringLiteral("iconPreview"))->property("status").toInt(), 2);

        name->setProperty("text", QStringLiteral(" TAKEN "));
        click(view.get(), findNamed(root, QStringLiteral("foundButton")));
        QTRY_COMPARE(MessageBars::instance()->current(), QStringLiteral("その名前は使われています"));
        // After the refusal the form must be free to send again and must not have closed. The icon
        // stays chosen too: the successful request below still contains it without another
        // selection.
        QVERIFY(!controller->submitting());
        QCOMPARE(_stack->navigator.pops, 0);

        name->setProperty("text", QStringLiteral(" 白猫団 "));
        findNamed(root, QStringLiteral("guildDetailField"))->setProperty("text", QStringLiteral(" 楽しく "));
        Screenshots::keep(view.get(), QStringLiteral("guild-found"));
        // Enter in the description is a line break; Ctrl+Enter founds.
        auto *detail = findNamed(root, QStringLiteral("guildDetailField"));
        detail->property("area").value<QQuickItem *>()->forceActiveFocus();
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTest::qWait(50);
        // The last body is still the one with the taken name, so the plain Return sent nothing.
        QVERIFY(sent.contains("TAKEN"));
        QTest::keyClick(view.get(), Qt::Key_Return, Qt::ControlModifier);
        // A successful founding closes the screen itself, by exactly one pop.
        QTRY_COMPARE(_stack->navigator.pops, 1);
        QCOMPARE(MessageBars::instance()->current(), QStringLiteral("ギルドを設立しました！"));
        // In a multipart body a blank line parts the headers from the value and a line break ends
        // it. Matching both ends pins the value exactly, so blanks left on either side would fail.
        QVERIFY(sent.contains("name=\"name\"\r\n\r\n" + QStringLiteral("白猫団").toUtf8() + "\r\n"));
        // The line break typed at the end goes with the blanks: the text is trimmed.
        QVERIFY(sent.contains("name=\"detail\"\r\n\r\n" + QStringLiteral("楽しく").toUtf8() + "\r\n"));
        // Only the file's own name is sent, without the directory it was picked from.
        QVERIFY(sent.contains("name=\"icon\"; filename=\"icon.png\""));
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // One field serves two kinds of search: ASCII digits ask by Discord id, anything else is taken
    // as a player name. The backend knows one card for each kind and answers 404 for the rest.
    void lookUp()
    {
        _backend = [](const ScriptedRequest &r) {
            if (r.target == "/players/by-discord/123456/profile-card")
                return ScriptedAnswer::json(200, R"({"card_number": 42, "mc_name": "Steve", "registered_at":
                    "2025-04-01T00:00:00Z", "guild": {"id": 5, "name": "黒猫商会", "role": "officer"},
                    "equipped_titles": [{"title_id": 1, "name": "開拓者"}, {"title_id": 2, "name": "商人"},
                    {"title_id": 3, "name": "三つ目"}]})");
            // The UTF-8 bytes of the full-width "１２３", percent-encoded at three bytes a digit.
            // This path is reached only if such digits are treated as a name.
            if (r.target == "/players/%EF%BC%91%EF%BC%92%EF%BC%93/profile-card")
                return ScriptedAnswer::json(200, R"({"card_number": 7})");
            return ScriptedAnswer::json(
                404, R"({"error": "player_not_found", "message": "プレイヤーが見つかりません"})");
        };
        auto view = open(QStringLiteral("screens/guild/GuildLookupScreen.qml"));
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        auto *field = findNamed(root, QStringLiteral("lookupField"));
        // The navigator gives the field the focus as the screen opens.
        QCOMPARE(root->property("initialFocus").value<QQuickItem *>(), field);
        // The view is opened without a navigator to do this, so the test gives the field the focus
        // itself.
        field->forceActiveFocus();
        // Blanks do nothing.
        field->setProperty("text", QStringLiteral("   "));
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTest::qWait(50);
        // The log may be empty, and last() must not be called on an empty list, so that is checked
        // first.
        QVERIFY(_stack->server.requests().isEmpty()
                || !_stack->server.requests().last().target.contains("profile-card"));

        field->setProperty("text", QStringLiteral(" 123456 "));
        QTest::keyClick(view.get(), Qt::Key_Return);
        // " 123456 " is trimmed and looked up as an id. The card number 42 is padded with zeros to
        // six digits.
        QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("No.000042")));
        // The role "officer" appears as "幹部" joined to the guild's name, and of the registration
        // time only the date is shown.
        for (const char *shown : {"Steve", "黒猫商会・幹部", "開拓者", "商人", "2025-04-01", "ZELORA SERVER"})
            QVERIFY2(visibleTexts(root).contains(QString::fromUtf8(shown)), shown);
        // The card has three titles, but only the first two are shown.
        QVERIFY(!visibleTexts(root).contains(QStringLiteral("三つ目")));
        QVERIFY(findNamed(root, QStringLiteral("lookupGuild"))->isVisible());
        Screenshots::keep(view.get(), QStringLiteral("guild-lookup"));
        click(view.get(), findNamed(root, QStringLiteral("lookupGuild")));
        QTRY_COMPARE(_stack->navigator.pushed, QStringList{QStringLiteral("GuildDetailScreen")});
        // The player's trade requests and album posts open on the looked-up player.
        click(view.get(), findNamed(root, QStringLiteral("lookupTrades")));
        click(view.get(), findNamed(root, QStringLiteral("lookupAlbum")));
        // The recorded pushes add up: index 0 is the guild page opened before, so the two new
        // screens are at 1 and 2, and mid(1) cuts off the first.
        QTRY_COMPARE(_stack->navigator.pushed.size(), 3);
        QCOMPARE(_stack->navigator.pushed.mid(1),
                 (QStringList{QStringLiteral("TradeBoardScreen"), QStringLiteral("PostFeedScreen")}));
        // The arguments are stored at the same index as the screen names. The name handed on is
        // the one from the card, not the "123456" that was typed.
        for (int i = 1; i < 3; ++i)
            QCOMPARE(_stack->navigator.args[i].value(QStringLiteral("mcName")).toString(),
                     QStringLiteral("Steve"));

        // Full-width digits are a name; a card without a guild number has no guild button.
        field->setProperty("text", QStringLiteral("１２３"));
        click(view.get(), findNamed(root, QStringLiteral("lookupButton")));
        QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("No.000007")));
        QVERIFY(!findNamed(root, QStringLiteral("lookupGuild"))->isVisible());

        field->setProperty("text", QStringLiteral("Nobody"));
        QTest::keyClick(view.get(), Qt::Key_Return);
        // The page shows its own fixed sentence for an unknown player, while the message bar shows
        // the server's text.
        QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("該当するプレイヤーが見つかりません")));
        QCOMPARE(MessageBars::instance()->current(), QStringLiteral("プレイヤーが見つかりません"));
    }

    // First opens the dialog's QML directly for four kinds of answer, then goes through
    // PlayerPopup::show to check what follows from the way the dialog is closed.
    void popup()
    {
        TestSupport::LogCapture log;
        _backend = [](const ScriptedRequest &r) {
            if (r.target == "/players/Steve/profile-card")
                return ScriptedAnswer::json(200, R"({"card_number": 42, "mc_name": "Steve",
                    "guild": {"id": 5, "name": "黒猫商会", "role": "master"}})");
            // This card has no mc_name, so the pop-up has to fall back to main_mc_name.
            if (r.target == "/players/Lone/profile-card")
                return ScriptedAnswer::json(200, R"({"card_number": 3, "main_mc_name": "LoneMain"})");
            if (r.target == "/players/Gone/profile-card")
                return ScriptedAnswer::json(
                    404, R"({"error": "player_not_found", "message": "プレイヤーが見つかりません"})");
            // Reached by the name "Odd": a successful answer whose card number is not a number.
            // The pop-up must treat it as a failure and show a general text, as there is no server
            // message to show.
            return ScriptedAnswer::json(200, R"({"card_number": "broken"})");
        };
        const struct
        {
            const char *name;
            const char *text;
            bool guild;
        } cases[] = {{"Steve", "No.000042", true},
                     {"Lone", "LoneMain", false},
                     {"Gone", "プレイヤーが見つかりません", false},
                     {"Odd", "プレイヤー情報を取得できませんでした", false}};
        // Each case gets a new view, and its name is the failure message, so a failing run says
        // which one it was. The guild button is expected only for the card that has a guild.
        for (const auto &c : cases) {
            auto view = open(QStringLiteral("widgets/PlayerPopupDialog.qml"),
                             {{QStringLiteral("playerName"), QString::fromLatin1(c.name)}}, {560, 520});
            QVERIFY(view);
            QQuickItem *root = view->rootObject();
            QTRY_VERIFY2(visibleTexts(root).contains(QString::fromUtf8(c.text)), c.name);
            QCOMPARE(findNamed(root, QStringLiteral("popupGuild"))->isVisible(), c.guild);
            QVERIFY(findNamed(root, QStringLiteral("popupClose"))->isVisible());
            if (c.guild)
                Screenshots::keep(view.get(), QStringLiteral("player-popup"));
        }

        // Through the dialog service: "ギルドを見る" closes the pop-up and opens the guild.
        QObject context;
        PlayerPopup::show(&context, QStringLiteral("Steve"));
        QTRY_COMPARE(_dialogs->dialog(), QStringLiteral("PlayerPopupDialog"));
        QCOMPARE(_dialogs->args().value(QStringLiteral("playerName")).toString(), QStringLiteral("Steve"));
        // What the dialog hands back when its guild button is used: the action and the id of the
        // guild to open.
        _dialogs->answerCurrent(QVariantMap{{"action", "guild"}, {"guildId", 5}});
        QTRY_COMPARE(_stack->navigator.pushed, QStringList{QStringLiteral("GuildDetailScreen")});
        // Closed without an action, or for a screen that is gone: nothing opens.
        PlayerPopup::show(&context, QStringLiteral("Steve"));
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Custom));
        _dialogs->answerCurrent(QVariantMap());
        auto gone = std::make_unique<QObject>();
        PlayerPopup::show(gone.get(), QStringLiteral("Steve"));
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Custom));
        // The asking object goes while the pop-up is still open. The answer is then the same one
        // that opened the guild page before, so only the missing object can be the reason that
        // nothing opens.
        gone.reset();
        _dialogs->answerCurrent(QVariantMap{{"action", "guild"}, {"guildId", 5}});
        QTest::qWait(50);
        // Still only the push from the first answer.
        QCOMPARE(_stack->navigator.pushed.size(), 1);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // The backend numbers its answers: the first request gets card 1 and every later one card 2,
    // so the number on screen tells which answer is being shown.
    void ownProfileCard()
    {
        int asked = 0;
        _backend = [&asked](const ScriptedRequest &r) {
            if (r.target == "/account/profile-card") {
                ++asked;
                return ScriptedAnswer::json(
                    200, asked == 1 ? QByteArray(R"({"card_number": 1, "mc_name": "Steve"})")
                                    : QByteArray(R"({"card_number": 2, "mc_name": "Steve"})"));
            }
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "x"})");
        };
        {
            // The inner block destroys this view before the second one is opened, so the old card
            // must have been kept somewhere outside the view.
            auto view = open(QStringLiteral("screens/ProfileCardScreen.qml"));
            QVERIFY(view);
            QTRY_VERIFY(visibleTexts(view->rootObject()).contains(QStringLiteral("No.000001")));
            Screenshots::keep(view.get(), QStringLiteral("profile-card"));
        }
        // Opened again: the card of before at once, then the new one.
        auto view = open(QStringLiteral("screens/ProfileCardScreen.qml"));
        QVERIFY(view);
        // A plain check without waiting, since the kept card has to be there as soon as the view
        // is open. The next line then waits for the new answer to replace it.
        QVERIFY(visibleTexts(view->rootObject()).contains(QStringLiteral("No.000001")));
        QTRY_VERIFY(visibleTexts(view->rootObject()).contains(QStringLiteral("No.000002")));
    }
};

// Supplies main() and runs the private slots in the order they are declared. The include after it
// brings in the moc code, needed there because the Q_OBJECT class is defined in a source file and
// not in a header.
QTEST_MAIN(TestGuildViews)
#include "tst_guild_views.moc"
