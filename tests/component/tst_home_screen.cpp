// The home screen's gates and layouts, and the views of the sign-in, introduction and rules
// screens, loaded in a window with their controllers.

#include "LoopbackRedirect.h"
#include "QuickItems.h"
#include "RecordingUrlLauncher.h"
#include "Screenshots.h"
#include "platform/HostInterface.h"
#include "providers/ThemeProvider.h"
#include "screens/HomeScreen.h"
#include "services/oauth/OAuthSignIns.h"
#include "signin/SignInStack.h"
#include "theme/ActiveTheme.h"
#include "theme/Fonts.h"
#include "transport/TaskRunner.h"
#include "utils/AppPaths.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrlQuery>

namespace {

using View = HomeScreen::View;

// A window with one view of the module in it, sized like the application's window.
class ViewHost
{
public:
    // When the file does not compile or its root is not an item, `root` stays null and the window
    // is not shown, so tests check `host.root` before anything else.
    explicit ViewHost(const QString &file, QSize size = {1280, 720})
    {
        // The engine resolves modules by import path; with `qrc:/` added, a module compiled into
        // the resources under that prefix can be imported by the view.
        engine.addImportPath(QStringLiteral("qrc:/"));
        window.resize(size);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelora/qml/screens/") + file));
        if (component.isError())
            qWarning().noquote() << component.errorString();
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root)
            return;
        // A visual parent only: the `unique_ptr` keeps ownership, the window just draws the item.
        root->setParentItem(window.contentItem());
        root->setSize(window.size());
        // With `root` as the context object the connection ends when the item is deleted. This is
        // how `window.resize(800, 720)` in a test reaches the view's own width.
        QObject::connect(&window, &QQuickWindow::widthChanged, root.get(),
                         [this] { root->setSize(window.size()); });
        QObject::connect(&window, &QQuickWindow::heightChanged, root.get(),
                         [this] { root->setSize(window.size()); });
        window.show();
    }
    // The item goes first, while the engine that runs its bindings and the window that draws it
    // still exist.
    ~ViewHost() { root.reset(); }

    // Searches the QObject tree below `root`, not `root` itself, and gives null when no object of
    // type T has the name. `root` must not be null.
    template<class T = QQuickItem> T *find(const QString &name) const { return root->findChild<T *>(name); }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};

// A Text on view with something in it, and the part of the window it draws in (cut to the
// areas that clip it, such as a scrolling page).
struct ShownText
{
    // Borrowed from the view, so a list of these is of use only while its `ViewHost` lives.
    QQuickItem *item;
    QString text;
    // In scene coordinates, so boxes from different parents can be compared directly.
    QRectF rect;
};

// Walks the items under `root` and keeps one entry for each text a user could see. Hidden, blank,
// fully transparent and fully clipped texts are left out, because they cannot collide with
// anything.
QList<ShownText> shownTexts(QQuickItem *root)
{
    QList<ShownText> out;
    QuickItems::forEach(root, [&out](QQuickItem *item) {
        // The type is matched by class name, as the class of a QML Text is not in Qt's public
        // headers. `isVisible()` already takes hidden ancestors into account; opacity does not
        // work that way, hence the walk up below.
        if (!item->inherits("QQuickText") || !item->isVisible())
            return;
        const QString text = QuickItems::shownText(item).trimmed();
        if (text.isEmpty())
            return;
        const qreal contentWidth = item->property("contentWidth").toReal();
        const qreal contentHeight = item->property("contentHeight").toReal();
        // The larger of box and content counts, so a text that spills out of its box is measured
        // with the spill: a box 100 wide holding content 130 wide gives a rectangle 130 wide.
        QRectF rect = item->mapRectToScene(QRectF(0, 0, std::max<qreal>(item->width(), contentWidth),
                                                  std::max<qreal>(item->height(), contentHeight)));
        // Opacity 0 on the item or on an ancestor hides the text. Each clipping ancestor cuts the
        // rectangle down to its own area; the item's own clip is passed over, so a spill past its
        // box still counts.
        for (QQuickItem *up = item; up; up = up->parentItem()) {
            if (up->opacity() <= 0)
                return;
            if (up != item && up->clip())
                rect &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
        }
        // A text scrolled wholly out of a clipping page is left with an empty intersection and is
        // dropped here.
        if (rect.width() > 0 && rect.height() > 0)
            out.append({item, text, rect});
    });
    return out;
}

// Texts that share more than a sliver: the boxes of glyphs of neighbouring lines may touch.
bool overlap(const QRectF &a, const QRectF &b)
{
    // Both directions must exceed 2 px: two lines sharing a strip 300 wide and 1.5 high do not
    // count, a shared patch of 3 by 3 does.
    const QRectF both = a & b;
    return both.width() > 2 && both.height() > 2;
}

} // namespace

// Tests build their own `SignInStack`, so accounts, rules and the navigator's counts start fresh,
// while the theme is shared by the whole run. A test that changes the theme therefore has to put
// it back before it ends.
class TestHomeScreen : public QObject
{
    Q_OBJECT

private:
    // Declared before `_theme`, which is built on a raw pointer to it, so that it also outlives
    // the theme when the members are destroyed.
    std::unique_ptr<ThemeProvider> _themeProvider;
    std::unique_ptr<ActiveTheme> _theme;

    // Everything checked off: a verified user past both gates with a main game account.
    static void throughTheGates(SignInStack &stack)
    {
        stack.signIn(QStringLiteral("done@example.com"), true);
        stack.rules.completeOnboarding();
        stack.rules.agreeRules();
        stack.rules.load();
        // Runs the refresh to its end, so the account record is already loaded when the caller
        // creates its view.
        QVERIFY(!runTask(done(stack.authProvider->refreshAccount())).error);
    }

private slots:
    void initTestCase()
    {
        // The macro is a string literal given at build time and is joined to the path by the
        // compiler. The directory is set before anything below asks for assets.
        AppPaths::setAssetsDir(QStringLiteral(VELLIX_OUTPUT_DIR "/data/assets"));
        Fonts::load();
        // A plain card stands in for the map's web page.
        HomeScreen::setMapScreen(QStringLiteral("AppCard"));
        _themeProvider = std::make_unique<ThemeProvider>();
        _theme = std::make_unique<ActiveTheme>(_themeProvider.get());
        ActiveTheme::setInstance(_theme.get());
    }
    void cleanupTestCase()
    {
        // The global pointer is cleared first so that it does not point at a deleted theme, then
        // the theme goes before the provider it was built on.
        ActiveTheme::setInstance(nullptr);
        _theme.reset();
        _themeProvider.reset();
    }

    // The rows fix the order of the gates as well as the gates themselves: sign-in, e-mail
    // verification, introduction, rules, game account, and last the width. Rows in which two
    // conditions hold at once show which one wins.
    void gates_data()
    {
        QTest::addColumn<QString>("user");  // none, unverified, verified, anonymous, google
        QTest::addColumn<int>("rules");     // -1 not loaded, 0 nothing done, 1 introduction done, 2 both
        QTest::addColumn<QByteArray>("me"); // empty: the account record is not loaded
        QTest::addColumn<int>("width");
        QTest::addColumn<View>("expected");
        // The three records differ in which kinds of game account they hold; an empty `minecraft`
        // object means the record is loaded but nothing is linked.
        const QByteArray mainOnly = R"({"minecraft": {"main": {"mc_name": "Steve", "mc_uuid": "1"}}})";
        const QByteArray subOnly = R"({"minecraft": {"sub": {"mc_name": "Alex", "mc_uuid": "2"}}})";
        const QByteArray noGame = R"({"minecraft": {}})";

        // Finished rules do not help without a user: the sign-in screen comes before every other
        // condition.
        QTest::newRow("no user") << "none" << 2 << QByteArray() << 1280 << View::Login;
        QTest::newRow("no user, rules not loaded") << "none" << -1 << QByteArray() << 1280 << View::Login;
        QTest::newRow("unverified") << "unverified" << 2 << QByteArray() << 1280 << View::EmailVerification;
        QTest::newRow("unverified comes before the introduction")
            << "unverified" << 0 << QByteArray() << 1280 << View::EmailVerification;
        // `gates()` gives this user a password provider besides Google. With Google alone the same
        // unverified address passes, as the start of `onlySignOutClosesOpenScreens` shows.
        QTest::newRow("google with an unverified address")
            << "google" << 2 << QByteArray() << 1280 << View::EmailVerification;
        QTest::newRow("anonymous never verifies") << "anonymous" << 2 << mainOnly << 1280 << View::Wide;
        // Rules that are not loaded hold nobody back: neither the introduction nor the agreement
        // shows, and the later conditions decide.
        QTest::newRow("rules not loaded") << "verified" << -1 << mainOnly << 1280 << View::Wide;
        QTest::newRow("rules not loaded, no game account")
            << "verified" << -1 << noGame << 1280 << View::JoinServer;
        QTest::newRow("introduction") << "verified" << 0 << mainOnly << 1280 << View::Onboarding;
        QTest::newRow("introduction before the link")
            << "verified" << 0 << noGame << 1280 << View::Onboarding;
        // The user also lacks a game account, so this row proves that the rules come before the
        // link to the server.
        QTest::newRow("rules") << "verified" << 1 << noGame << 1280 << View::RulesAgreement;
        QTest::newRow("no game account") << "verified" << 2 << noGame << 1280 << View::JoinServer;
        // Either kind of game account opens the sections; a main one is not required.
        QTest::newRow("only a sub account") << "verified" << 2 << subOnly << 1280 << View::Wide;
        // A record that is not loaded says nothing about game accounts, so it must not lead to
        // `JoinServer`. Compare the row with `noGame`, which is loaded and empty.
        QTest::newRow("account not loaded") << "verified" << 2 << QByteArray() << 1280 << View::Wide;
        // Both sides of the boundary: 801 is the first wide width, 800 still counts as narrow.
        QTest::newRow("width 801") << "verified" << 2 << mainOnly << 801 << View::Wide;
        QTest::newRow("width 800") << "verified" << 2 << mainOnly << 800 << View::Narrow;
        QTest::newRow("no user at width 800") << "none" << 2 << mainOnly << 800 << View::Login;
    }
    // Builds the state of one row, asks a real `HomeScreen` for its view, then hands the same
    // facts to the static `decide` and expects the same answer.
    void gates()
    {
        QFETCH(QString, user);
        QFETCH(int, rules);
        QFETCH(QByteArray, me);
        QFETCH(int, width);
        QFETCH(View, expected);
        SignInStack stack;
        if (user == QLatin1String("unverified") || user == QLatin1String("verified"))
            stack.signIn(QStringLiteral("u@example.com"), user == QLatin1String("verified"));
        else if (user == QLatin1String("google"))
            stack.signIn(QStringLiteral("g@example.com"), false,
                         {QStringLiteral("google.com"), QStringLiteral("password")});
        else if (user == QLatin1String("anonymous"))
            stack.identity.setCurrent(IdentityUser{QStringLiteral("anon"), {}, false, true, {}});
        // The steps add up: -1 runs none of the three calls, 0 only `load()`, 1 the introduction
        // and `load()`, 2 all of them.
        if (rules >= 1)
            stack.rules.completeOnboarding();
        if (rules >= 2)
            stack.rules.agreeRules();
        if (rules >= 0)
            stack.rules.load();
        // One row without a user still carries a record (width 800), so the user is checked too:
        // with nobody signed in there is no account to refresh.
        if (!me.isEmpty() && user != QLatin1String("none")) {
            stack.me = me;
            QVERIFY(!runTask(done(stack.authProvider->refreshAccount())).error);
            QVERIFY(stack.authProvider->hasAccount());
        }

        // Created after the state is complete, so its first answer has to come from reading the
        // current state and not from a change it was told about.
        HomeScreen home;
        home.setWindowWidth(width);
        QCOMPARE(home.view(), expected);
        // The decision reads the notifiers only: the same state decided directly agrees.
        HomeScreen::State state;
        state.signedIn = stack.authProvider->signedIn();
        state.needsEmailVerification = stack.authProvider->needsEmailVerification();
        state.rulesLoaded = stack.rules.loaded();
        state.onboardingDone = stack.rules.onboardingDone();
        state.rulesAgreed = stack.rules.rulesAgreed();
        state.accountLoaded = stack.authProvider->hasAccount();
        // `account()` is dereferenced only behind `accountLoaded`; the short circuit keeps a
        // missing record from being read.
        state.hasGameAccount =
            state.accountLoaded
            && (stack.authProvider->account()->minecraftMain || stack.authProvider->account()->minecraftSub);
        state.width = width;
        QCOMPARE(HomeScreen::decide(state), expected);
    }

    // Leaving a gate needs no navigation: the notifiers change and the home screen follows.
    void followsTheNotifiers()
    {
        // Here the home screen exists before the user does, so every later view is the result of a
        // change that reached it.
        SignInStack stack;
        HomeScreen home;
        home.setWindowWidth(1280);
        QCOMPARE(home.view(), View::Login);
        // Section 2 is the one selected at the start. The choice of 4 made next, while the sign-in
        // screen shows, has to survive all the gates.
        QCOMPARE(home.selectedIndex(), 2);
        home.setSelectedIndex(4);

        // Loaded with nothing done, so that the introduction and the rules both stand between the
        // verified address and the sections.
        stack.rules.load();
        stack.signIn(QStringLiteral("u@example.com"), false);
        QCOMPARE(home.view(), View::EmailVerification);
        stack.identity.verifyOnReload = true;
        QVERIFY(!runTask(stack.authProvider->checkEmailVerified()).error);
        QCOMPARE(home.view(), View::Onboarding);
        stack.rules.completeOnboarding();
        QCOMPARE(home.view(), View::RulesAgreement);
        stack.rules.agreeRules();
        QCOMPARE(home.view(), View::Wide);
        home.setWindowWidth(640);
        QCOMPARE(home.view(), View::Narrow);
        QCOMPARE(home.selectedIndex(), 4);

        // Signing out from a section shows the sign-in screen at once, above any open screen.
        const std::optional<IdentityUser> user = stack.identity.current;
        // Compared as a difference, because the steps above are not what is being counted. The
        // user was copied before the sign-out so that the same one can be put back afterwards.
        const int popAllsBefore = stack.navigator.popAlls;
        QVERIFY(!runTask(done(stack.authProvider->signOut())).error);
        QCOMPARE(home.view(), View::Login);
        QCOMPARE(stack.navigator.popAlls, popAllsBefore + 1);
        // Signing in again shows the section that was selected before.
        stack.identity.setCurrent(user);
        // Narrow, not wide: the window width of 640 set earlier still applies after the new
        // sign-in.
        QCOMPARE(home.view(), View::Narrow);
        QCOMPARE(home.selectedIndex(), 4);

        // The sections are numbered 0 to 4. An index past either end is ignored and the selection
        // stays where it was, rather than moving to the nearest valid section.
        home.setSelectedIndex(5);
        home.setSelectedIndex(-1);
        QCOMPARE(home.selectedIndex(), 4);
    }

    // Screens opened over the sections stay open when a gate other than the sign-in screen
    // takes the window; the gate shows when the user goes back. A sign-out closes them.
    void onlySignOutClosesOpenScreens_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<View>("expected");
        // How many times the navigator is expected to close all open screens during the whole
        // test.
        QTest::addColumn<int>("closes");
        QTest::newRow("an e-mail address linked, not verified yet")
            << "linkEmail" << View::EmailVerification << 0;
        QTest::newRow("the last game account unlinked") << "unlinkGame" << View::JoinServer << 0;
        QTest::newRow("signed out") << "signOut" << View::Login << 1;
    }
    void onlySignOutClosesOpenScreens()
    {
        QFETCH(QString, change);
        QFETCH(View, expected);
        QFETCH(int, closes);
        SignInStack stack;
        // Google is the only provider here, so the unverified address does not bring up the
        // verification screen yet.
        stack.signIn(QStringLiteral("g@example.com"), false, {QStringLiteral("google.com")});
        stack.rules.completeOnboarding();
        stack.rules.agreeRules();
        stack.rules.load();
        QVERIFY(!runTask(done(stack.authProvider->refreshAccount())).error);
        HomeScreen home;
        home.setWindowWidth(1280);
        // Each row starts from the open sections, so the view found later is due to the one change
        // made below.
        QCOMPARE(home.view(), View::Wide);

        if (change == QLatin1String("linkEmail")) {
            // Adds a password to the account while its address is still unverified; that
            // combination is what calls for verification.
            QVERIFY(!runTask(done(stack.authProvider->linkEmail(QStringLiteral("g@example.com"),
                                                                QStringLiteral("secret12"))))
                         .error);
        } else if (change == QLatin1String("unlinkGame")) {
            // The new record takes effect with the refresh, which replaces the account that had a
            // game account linked.
            stack.me = R"({"minecraft": {}})";
            QVERIFY(!runTask(done(stack.authProvider->refreshAccount())).error);
        } else {
            QVERIFY(!runTask(done(stack.authProvider->signOut())).error);
        }
        QCOMPARE(home.view(), expected);
        // An absolute count, so it also fails if signing in or passing the gates had already
        // closed screens.
        QCOMPARE(stack.navigator.popAlls, closes);
    }

    void viewsLoadWithoutWarnings_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        // Eight files in two shapes make sixteen rows: one wide window and one that is taller than
        // it is wide.
        for (const char *file : {"LoginScreen.qml", "EmailLoginScreen.qml", "EmailRegisterScreen.qml",
                                 "EmailVerificationScreen.qml", "PasswordResetScreen.qml",
                                 "OnboardingScreen.qml", "RulesAgreementScreen.qml", "HomeScreen.qml"}) {
            QTest::addRow("%s wide", file) << QString::fromLatin1(file) << QSize(1280, 720);
            QTest::addRow("%s narrow", file) << QString::fromLatin1(file) << QSize(720, 1000);
        }
    }
    void viewsLoadWithoutWarnings()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        SignInStack stack;
        // The user is unverified, so `HomeScreen.qml` shows its verification gate here; its
        // sections are loaded by the tests that go through the gates.
        stack.signIn(QStringLiteral("v@example.com"), false);
        // Starts before the view is created, and the inner block destroys the view before the log
        // is read. Warnings from loading, from showing and from tearing down are all caught.
        TestSupport::LogCapture log;
        {
            ViewHost host(file, size);
            QVERIFY(host.root);
            QVERIFY(QTest::qWaitForWindowExposed(&host.window));
            // Gives the event loop time for work the view puts off until after its first frame.
            QTest::qWait(50);
        }
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join(QLatin1Char('\n'))));
    }

    // At the smallest window the host allows, and at the usual sizes, no text runs into another
    // or out of the window's sides, and every text fits the box it was given.
    void textsFitEveryWindowSize_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("page"); // introduction page, or -1
        QTest::addColumn<QSize>("size");
        const QSize smallest(vellixMinimumWindowWidth, vellixMinimumWindowHeight);
        // Each size gets six screens and three introduction pages, so there are 27 rows. The row
        // name doubles as the screenshot's name, which is why it holds the size.
        for (QSize size : {smallest, QSize(720, 1000), QSize(1280, 720)}) {
            const QByteArray at = QByteArray::number(size.width()) + "x" + QByteArray::number(size.height());
            for (const char *file :
                 {"LoginScreen.qml", "EmailLoginScreen.qml", "EmailRegisterScreen.qml",
                  "PasswordResetScreen.qml", "EmailVerificationScreen.qml", "HomeScreen.qml"})
                QTest::addRow("%s %s", file, at.constData()) << QString::fromLatin1(file) << -1 << size;
            for (int page = 0; page < 3; ++page)
                QTest::addRow("introduction page %d %s", page + 1, at.constData())
                    << QStringLiteral("OnboardingScreen.qml") << page << size;
        }
    }
    void textsFitEveryWindowSize()
    {
        QFETCH(QString, file);
        QFETCH(int, page);
        QFETCH(QSize, size);
        SignInStack stack;
        // Without passing the gates the home screen would show one of them, and the texts of the
        // sections would go unmeasured.
        if (file == QLatin1String("HomeScreen.qml"))
            throughTheGates(stack);
        else
            stack.signIn(QStringLiteral("v@example.com"), false);
        ViewHost host(file, size);
        QVERIFY(host.root);
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        if (page >= 0) {
            auto *next = QuickItems::findNamed(host.window.contentItem(), QStringLiteral("next"));
            QVERIFY(next);
            // Page 0 is already on view, page 2 needs two clicks. Invoking the signal runs the
            // button's handler directly, without a pointer event and without regard to where the
            // button lies.
            for (int i = 0; i < page; ++i)
                QMetaObject::invokeMethod(next, "clicked");
        }
        QTest::qWait(400); // page turns and the tab circle settle
        Screenshots::keep(&host.window, QString::fromLatin1(QTest::currentDataTag()));
        // The dark pictures are taken only when a directory for them is set. The theme is then
        // switched back and given time to blend, so the checks below and the next rows see it as
        // before.
        if (qEnvironmentVariableIsSet("VELLIX_SCREENSHOT_DIR")) {
            _theme->setSystemDark(true);
            QTest::qWait(300); // the theme's blend
            Screenshots::keep(&host.window,
                              QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral("-dark"));
            _theme->setSystemDark(false);
            QTest::qWait(300);
        }

        // The limits come from the requested size. `QRectF::right()` is x plus width, so for a
        // 1280 px window it is 1280 and not 1279 as with `QRect`.
        const QRectF window(0, 0, size.width(), size.height());
        const QList<ShownText> texts = shownTexts(host.window.contentItem());
        QVERIFY(!texts.isEmpty());
        for (int i = 0; i < texts.size(); ++i) {
            const ShownText &a = texts[i];
            // Half a pixel is allowed for fractional positions. Top and bottom are not checked,
            // since pages may scroll.
            QVERIFY2(a.rect.left() >= -0.5 && a.rect.right() <= window.right() + 0.5,
                     qPrintable(QStringLiteral("outside the window: %1").arg(a.text)));
            // A text that elides is meant to be shortened to its box, so the width comparison
            // applies to the others, with 1 px for rounding.
            const bool elides = a.item->property("elide").toInt() != Qt::ElideNone;
            QVERIFY2(elides || a.item->property("contentWidth").toReal() <= a.item->width() + 1,
                     qPrintable(QStringLiteral("wider than its box: %1").arg(a.text)));
            // Starting at `i + 1` compares each pair once and keeps a text from being compared
            // with itself.
            for (int j = i + 1; j < texts.size(); ++j)
                QVERIFY2(!overlap(a.rect, texts[j].rect),
                         qPrintable(QStringLiteral("%1 runs into %2").arg(a.text, texts[j].text)));
        }
        // The narrow layout's raised circle stays inside the window.
        if (auto *circle = QuickItems::findNamed(host.window.contentItem(), QStringLiteral("tabCircle"));
            circle && circle->isVisible()) {
            // Mapped to the scene because the circle is raised; its position within its parent
            // would not show whether it crosses the window's edge.
            const QRectF drawn = circle->mapRectToScene(QRectF(0, 0, circle->width(), circle->height()));
            QVERIFY2(window.contains(drawn),
                     qPrintable(QStringLiteral("circle at %1,%2").arg(drawn.x()).arg(drawn.y())));
        }
    }

    // Sections keep their state while another is shown, and come anew with a layout change.
    void sectionsKeepStateAndComeAnew()
    {
        SignInStack stack;
        throughTheGates(stack);
        TestSupport::LogCapture log;
        ViewHost host(QStringLiteral("HomeScreen.qml"), {1280, 720});
        QVERIFY(host.root);
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        // Found by type, this is the controller the view itself created, so the test and the view
        // act on the same object.
        auto *home = host.root->findChild<HomeScreen *>();
        QVERIFY(home);
        QCOMPARE(home->view(), View::Wide);
        QVERIFY(host.find(QStringLiteral("wideLayout")));

        // `QPointer` turns null when its item is deleted. That is how the test later tells
        // sections that were replaced from sections that were merely hidden.
        QList<QPointer<QQuickItem>> sections;
        for (int i = 0; i < 5; ++i) {
            sections << host.find(QStringLiteral("section%1").arg(i));
            QVERIFY(sections.last());
            // All five sections exist from the start and visibility alone picks the one on view,
            // here the initial section 2.
            QCOMPARE(sections.last()->isVisible(), i == 2);
        }
        // The map's page is not created before the map is first shown.
        auto *mapLoader = host.find(QStringLiteral("mapLoader"));
        QVERIFY(mapLoader);
        QVERIFY(!mapLoader->property("active").toBool());

        // `setProperty` with a name the item does not declare attaches the value to this one
        // object. It stays as long as the object does, and a newly created section has no trace of
        // it.
        sections[3]->setProperty("typedText", QStringLiteral("作りかけ"));
        auto *railItem = host.find(QStringLiteral("railItem3"));
        QVERIFY(railItem);
        QMetaObject::invokeMethod(railItem, "clicked");
        QCOMPARE(home->selectedIndex(), 3);
        QVERIFY(sections[3]->isVisible());
        home->setSelectedIndex(1);
        // Section 1 is the map: selecting it turns the loader on, and its item is the card set in
        // `initTestCase`.
        QVERIFY(mapLoader->property("active").toBool());
        QVERIFY(mapLoader->property("item").value<QObject *>());
        home->setSelectedIndex(0);
        QVERIFY(mapLoader->property("active").toBool()); // stays once made
        for (int i = 0; i < 5; ++i) {
            // The same pointer as before, so switching between sections neither deletes nor
            // rebuilds them.
            QCOMPARE(host.find(QStringLiteral("section%1").arg(i)), sections[i].data());
            QCOMPARE(sections[i]->isVisible(), i == 0);
        }
        home->setSelectedIndex(3);
        QCOMPARE(sections[3]->property("typedText").toString(), QStringLiteral("作りかけ"));

        // Across the 800 px line: the narrow layout with new sections, the same one selected.
        host.window.resize(800, 720);
        // The new size arrives through window events and the old items are deleted later still, so
        // both are waited for.
        QTRY_COMPARE(home->view(), View::Narrow);
        QTRY_VERIFY(sections[3].isNull());
        QVERIFY(host.find(QStringLiteral("narrowLayout")));
        QVERIFY(!host.find(QStringLiteral("wideLayout")));
        // Looked up after the old section is known to be gone, so the name cannot find the old
        // item.
        auto *fresh = host.find(QStringLiteral("section3"));
        QVERIFY(fresh);
        QVERIFY(fresh->isVisible());
        QVERIFY(!fresh->property("typedText").isValid());
        // The map had been opened in the wide layout, but the new layout's loader starts switched
        // off again.
        QVERIFY(!host.find(QStringLiteral("mapLoader"))->property("active").toBool());
        auto *tab = host.find(QStringLiteral("tab4"));
        QVERIFY(tab);
        QMetaObject::invokeMethod(tab, "clicked");
        QCOMPARE(home->selectedIndex(), 4);

        // One pixel back over the line returns the wide layout, with the section chosen in the
        // narrow one still selected.
        host.window.resize(801, 720);
        QTRY_COMPARE(home->view(), View::Wide);
        QCOMPARE(home->selectedIndex(), 4);
        QVERIFY(host.find(QStringLiteral("section4"))->isVisible());

        // A gate taking the window, then leaving it, also brings the sections back anew.
        QPointer<QQuickItem> before = host.find(QStringLiteral("section4"));
        // The view changes at once, while the sections are deleted a little later; hence a plain
        // comparison followed by a wait.
        QVERIFY(!runTask(done(stack.authProvider->signOut())).error);
        QCOMPARE(home->view(), View::Login);
        QTRY_VERIFY(before.isNull());
        // Puts the user recorded for this address back without going through a sign-in form. The
        // gates stay passed, so the sections return directly.
        stack.identity.setCurrent(stack.identity.byEmail[QStringLiteral("done@example.com")].user);
        QCOMPARE(home->view(), View::Wide);
        QTRY_VERIFY(host.find(QStringLiteral("section4")));
        QVERIFY(host.find(QStringLiteral("section4"))->isVisible());
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join(QLatin1Char('\n'))));
    }

    void rulesAgreementView()
    {
        // No user is signed in: this view depends on the loaded rules and the typed sentence.
        SignInStack stack;
        stack.rules.load();
        ViewHost host(QStringLiteral("RulesAgreementScreen.qml"));
        QVERIFY(host.root);
        auto *field = host.find(QStringLiteral("sentence"));
        auto *agree = host.find(QStringLiteral("agree"));
        QVERIFY(field && agree);
        QVERIFY(!agree->isEnabled());
        // The rules scroll in the space above the sentence instead of running under it.
        auto *rules = host.find(QStringLiteral("rulesScroll"));
        QVERIFY(rules);
        QVERIFY(rules->clip());
        // Makes sure there is something to scroll. If the rules fitted in full, the position check
        // that follows would say little about long content.
        QTRY_VERIFY(rules->property("contentHeight").toReal() > rules->height());
        // The lower edge of the scrolling area must not lie below the upper edge of the field,
        // both taken in scene coordinates.
        QVERIFY(rules->mapToScene(QPointF(0, rules->height())).y() <= field->mapToScene(QPointF(0, 0)).y());
        // Blanks around the sentence are forgiven, but the text itself must match in full: the
        // next attempt lacks just the last character and disables the button again.
        field->setProperty("text", QStringLiteral(" ルールを遵守します "));
        QVERIFY(agree->isEnabled());
        field->setProperty("text", QStringLiteral("ルールを遵守しま"));
        QVERIFY(!agree->isEnabled());
        // Enter in the field agrees only once the sentence is right.
        QMetaObject::invokeMethod(field, "accepted");
        QVERIFY(!stack.rules.rulesAgreed());
        field->setProperty("text", QStringLiteral("ルールを遵守します"));
        QMetaObject::invokeMethod(agree, "clicked");
        QVERIFY(stack.rules.rulesAgreed());

        // Enter with the right sentence agrees as the button does.
        SignInStack again;
        // A fresh stack is needed because the first has agreed already and could not show that
        // Enter did it.
        again.rules.load();
        ViewHost second(QStringLiteral("RulesAgreementScreen.qml"));
        QVERIFY(second.root);
        second.find(QStringLiteral("sentence"))->setProperty("text", QStringLiteral("ルールを遵守します"));
        QMetaObject::invokeMethod(second.find(QStringLiteral("sentence")), "accepted");
        QVERIFY(again.rules.rulesAgreed());
    }

    // The Google sign-in waits in the browser with its own state on the start screen; Escape,
    // "キャンセル" or closing the screen end it at once: the loopback port closes, no error shows
    // and the buttons come back.
    void browserWaitCancels_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("Escape, 1280x720 light") << QStringLiteral("escape") << QSize(1280, 720) << false;
        QTest::newRow("Escape, 720x1000 dark") << QStringLiteral("escape") << QSize(720, 1000) << true;
        QTest::newRow("cancel button, 720x1000 light")
            << QStringLiteral("button") << QSize(720, 1000) << false;
        QTest::newRow("screen closed, 1280x720 dark") << QStringLiteral("close") << QSize(1280, 720) << true;
    }

    // Runs the real desktop sign-in flow up to the opened browser, with a recorder in the
    // browser's place, then ends the wait in the row's way and looks at the port, the view and the
    // messages.
    void browserWaitCancels()
    {
        QFETCH(QString, how);
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        _themeProvider->setThemeMode(dark ? ThemeProvider::ThemeMode::Dark : ThemeProvider::ThemeMode::Light);
        TestSupport::LogCapture log;
        SignInStack stack;
        RecordingUrlLauncher browser;
        // Registered under the launcher's name, so the address the flow opens lands in
        // `browser.opened` and no real browser starts.
        stack.registry.add(QStringLiteral("url_launcher"), &browser);
        DesktopOAuthFlow::Settings settings = OAuthSignIns::desktopGoogleSettings({});
        settings.port = 0; // any free loopback port; the browser never comes back
        // The service owns the flow. The provider below borrows the service, so it is declared
        // after it and destroyed before it.
        AuthService auth(std::make_unique<DesktopOAuthFlow>(settings), nullptr);
        AuthProvider provider(&auth, stack.api.get());
        // Replaces the provider of the stack for the view created next. The stack's own is put
        // back at the end, before this local one is destroyed.
        AuthProvider::setInstance(&provider);
        {
            // On the heap so that the "close" row can destroy the whole screen in the middle of
            // the wait.
            auto host = std::make_unique<ViewHost>(QStringLiteral("LoginScreen.qml"), size);
            QVERIFY(host->root);
            // Active focus and key presses need an active window; one that is merely exposed is
            // not enough.
            host->window.requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(&host->window));
            auto *google = host->find(QStringLiteral("google"));
            auto *wait = host->find(QStringLiteral("browserWait"));
            auto *cancel = host->find(QStringLiteral("cancelBrowserWait"));
            QVERIFY(google && wait && cancel);
            QVERIFY(!wait->isVisible());

            QMetaObject::invokeMethod(google, "clicked");
            QTRY_COMPARE(browser.opened.size(), 1);
            QVERIFY(wait->isVisible());
            QVERIFY(!google->isEnabled());
            QVERIFY(cancel->hasActiveFocus()); // Escape reaches it without a click first
            if (!qEnvironmentVariableIsEmpty("VELLIX_SCREENSHOT_DIR")) {
                QTest::qWait(300); // the theme's change of brightness is animated
                Screenshots::keep(&host->window, QStringLiteral("login-browser-wait-")
                                                     + QString::fromUtf8(QTest::currentDataTag()));
            }
            // With port 0 the real port is not known until the flow runs, so the check works from
            // the address the flow opened.
            const QUrl authorization = browser.opened.first();
            const auto listening = [authorization] { return loopbackRedirectListening(authorization); };
            // Proves the port was open in the first place; otherwise finding it closed later would
            // mean nothing.
            QVERIFY(listening());

            if (how == QLatin1String("escape"))
                QTest::keyClick(&host->window, Qt::Key_Escape);
            else if (how == QLatin1String("button"))
                QMetaObject::invokeMethod(cancel, "clicked");
            else
                host.reset();
            QVERIFY(!listening()); // closed at once, not after the time limit
            if (host) {
                // The waiting state must be gone at once, while the button may need a few turns of
                // the event loop to be enabled again.
                QVERIFY(!wait->isVisible());
                QTRY_VERIFY(google->isEnabled());
            }
            // Leaves time for a late message to turn up before the message bar is expected to be
            // empty.
            QTest::qWait(50);
            QCOMPARE(stack.bar(), QString());
            QVERIFY(!stack.authProvider->signedIn());
            if (host) // a screen that is gone only writes its diagnostic line
                QCOMPARE(log.lines().filter(QStringLiteral("[error]")), QStringList());
        }
        AuthProvider::setInstance(stack.authProvider.get());
        // The theme provider is shared with the other tests, so the fixed light or dark mode must
        // not outlast this one.
        _themeProvider->setThemeMode(ThemeProvider::ThemeMode::System);
    }

    // Messages appear under their fields when the form is submitted, not before.
    void registerFormView()
    {
        SignInStack stack;
        ViewHost host(QStringLiteral("EmailRegisterScreen.qml"));
        QVERIFY(host.root);
        auto *email = host.find(QStringLiteral("email"));
        auto *password = host.find(QStringLiteral("password"));
        auto *confirmation = host.find(QStringLiteral("confirmation"));
        auto *submit = host.find(QStringLiteral("submit"));
        QVERIFY(email && password && confirmation && submit);
        // Each form field wraps an inner item named `field`, and that one carries the message. A
        // field without a message gives an empty string.
        auto errorOf = [](QQuickItem *field) {
            return field->findChild<QQuickItem *>(QStringLiteral("field"))->property("errorText").toString();
        };
        email->setProperty("text", QStringLiteral("new@example.com"));
        password->setProperty("text", QStringLiteral("secret1"));
        confirmation->setProperty("text", QStringLiteral("secret2"));
        // The two passwords differ already, yet nothing is reported until the form is submitted.
        QCOMPARE(errorOf(confirmation), QString());
        QMetaObject::invokeMethod(submit, "clicked");
        QCOMPARE(errorOf(confirmation), QStringLiteral("パスワードが一致しません"));
        QCOMPARE(errorOf(password), QString());
        QCOMPARE(errorOf(email), QString());
        QVERIFY(!stack.identity.byEmail.contains(QStringLiteral("new@example.com")));
        // One eye button shows both passwords.
        QCOMPARE(confirmation->property("revealed").toBool(), false);
        // Set on the first field and read from the second: the two share one state, although only
        // one button changes it.
        password->setProperty("revealed", true);
        QCOMPARE(confirmation->property("revealed").toBool(), true);
    }
};

// Supplies `main()` with an application object and runs the private slots as tests. The `.moc`
// file is included below because a class with `Q_OBJECT` is defined in this source file and not in
// a header.
QTEST_MAIN(TestHomeScreen)
#include "tst_home_screen.moc"
