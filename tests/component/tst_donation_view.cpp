// The donation page's view, narrow and wide, light and dark: it loads without a QML warning,
// shows the balance and the five amounts, and every card, button and legal link opens its page
// outside.

#include "InstalledTheme.h"
#include "QuickItems.h"
#include "QuickViews.h"
#include "RecordingUrlLauncher.h"
#include "TestSupport.h"
#include "constants.h"
#include "platform/Platform.h"
#include "platform/PlatformInterfaces.h"
#include "providers/PurchasesProvider.h"
#include "screens/DonationScreen.h"
#include "services/Navigator.h"
#include "services/PurchasesService.h"
#include "theme/Fonts.h"
#include "utils/AppPaths.h"

#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
using QuickItems::click;
using QuickItems::clickAt;
using QuickItems::findNamed;
using QuickItems::visibleTexts;

// Scrolls the page so that `item` is on view.
void bringIntoView(QQuickItem *flick, QQuickItem *item)
{
    // The position is taken relative to the moving content, so it does not depend on how far the
    // page is scrolled already.
    auto *content = flick->property("contentItem").value<QQuickItem *>();
    const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
    // The lower limit of zero keeps a page shorter than its window in place and keeps the range
    // for qBound valid.
    const qreal maxY = qMax(0.0, flick->property("contentHeight").toReal() - flick->height());
    // Leaves 16 pixels above the item unless the page ends first. With an item at 900, a content
    // height of 1500 and a view height of 760, 884 is wanted but 740 is the furthest the page
    // goes.
    flick->setProperty("contentY", qBound(0.0, top - 16, maxY));
}

// A point of the text item inside the link `href`, found by asking the text where its links are.
std::optional<QPointF> linkPoint(QQuickItem *text, const QString &href)
{
    // Tries a grid of points, 3 pixels apart across and 4 down, and gives back the first hit in
    // the text item's own coordinates. The steps must stay smaller than a link's glyphs, or a
    // short link could be missed. Without a hit the result is empty, and callers check that before
    // using it.
    for (qreal y = 2; y < text->height(); y += 4) {
        for (qreal x = 1; x < text->width(); x += 3) {
            QString at;
            QMetaObject::invokeMethod(text, "linkAt", Q_RETURN_ARG(QString, at), Q_ARG(qreal, x),
                                      Q_ARG(qreal, y));
            if (at == href)
                return QPointF(x, y);
        }
    }
    return std::nullopt;
}

QCoro::Task<qint64> balanceOf1234()
{
    // Finishes at once, without a server. The lambdas that count the fetches are plain functions
    // that return this task, so no coroutine holds on to their captures.
    co_return 1234;
}
} // namespace

// Each test puts its own providers behind the global instances, opens the page in an inner block
// and takes the instances away again afterwards. The order matters because those objects live on
// the test's stack: the view goes first, then the global pointers, then the objects. The captured
// log is checked last, so warnings given while the page closes count too.
class TestDonationView : public QObject
{
    Q_OBJECT

    QTemporaryDir _prefs;
    std::unique_ptr<InstalledTheme> _theme;

    std::unique_ptr<QQuickView> load(int width, int height)
    {
        // Gives the view back even if the page did not load, so each caller checks the status
        // itself.
        auto view = std::make_unique<QQuickView>();
        QuickViews::open(*view, QUrl(QStringLiteral("qrc:/Zelora/qml/screens/DonationScreen.qml")),
                         QSize(width, height));
        return view;
    }

private slots:
    void initTestCase()
    {
        AppPaths::setAssetsDir(QStringLiteral(VELLIX_OUTPUT_DIR "/data/assets"));
        // Real glyph widths, so the card layout is measured as users see it.
        QVERIFY(Fonts::load());
    }
    void init()
    {
        // Comes before the theme is made, so settings the theme reads or saves stay in the
        // temporary directory.
        TestSupport::isolatePreferences(_prefs);
        _theme = std::make_unique<InstalledTheme>();
    }
    void cleanup() { _theme.reset(); }

    void page_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("dark");
        QTest::newRow("narrow light") << 400 << 760 << false;
        QTest::newRow("narrow dark") << 400 << 760 << true;
        QTest::newRow("wide light") << 1280 << 720 << false;
        QTest::newRow("wide dark") << 1280 << 720 << true;
    }
    void page()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, dark);
        TestSupport::LogCapture log;
        _theme->provider.setThemeMode(dark ? ThemeProvider::ThemeMode::Dark
                                           : ThemeProvider::ThemeMode::Light);
        RecordingUrlLauncher launcher;
        PlatformRegistry registry;
        registry.add(QStringLiteral("url_launcher"), &launcher);
        Platform::setRegistry(&registry);
        Navigator nav(nullptr);
        Navigator::setInstance(&nav);
        // Only listens. At the end it must have counted nothing, as all links on this page lead
        // outside and none to another screen.
        QSignalSpy pushed(&nav, &Navigator::pushRequested);
        int fetches = 0;
        PurchasesProvider coins([&fetches] {
            ++fetches;
            return balanceOf1234();
        });
        PurchasesProvider::setInstance(&coins);
        // The balance is fetched once on sign-in, and the page must fetch it a second time when it
        // opens. Checking for 1 here makes the later 2 belong to the page.
        runSignIn(coins);
        QCOMPARE(fetches, 1);
        {
            auto view = load(width, height);
            QCOMPARE(view->status(), QQuickView::Ready);
            QVERIFY(QTest::qWaitForWindowExposed(view.get()));
            QQuickItem *root = view->rootObject();

            // Opening asks for the balance again.
            QTRY_COMPARE(fetches, 2);
            QTRY_COMPARE(QuickItems::shownText(findNamed(root, QStringLiteral("balanceText"))),
                         QStringLiteral("1234 コイン"));
            const QStringList shown = visibleTexts(root);
            // Takes the first and the last amount as samples. The two names at the end are icon
            // names, which the page holds as text like any other label.
            for (const char *text : {"寄付", "金額を選ぶ", "特典ストアを開く", "¥500", "500コインを付与",
                                     "¥10,000", "10,000コインを付与", "volunteer_activism", "storefront"})
                QVERIFY2(shown.contains(QString::fromUtf8(text)), text);
            QCOMPARE(QuickItems::shownText(findNamed(root, QStringLiteral("donationExplanation"))),
                     DonationScreen::explanation());
            QCOMPARE(QuickItems::shownText(findNamed(root, QStringLiteral("donationNotes"))),
                     DonationScreen::notes());

            QQuickItem *store = findNamed(root, QStringLiteral("storeButton"));
            QVERIFY(store->isVisible());
            QVERIFY(store->isEnabled());

            // Centred, at most 720 wide, long texts wrapped inside.
            QQuickItem *flick = findNamed(root, QStringLiteral("donationScroll"));
            // The cards' parent is the column whose width is limited. The half pixel in the next
            // check allows for rounding.
            QQuickItem *column = findNamed(root, QStringLiteral("tierCard0"))->parentItem();
            QVERIFY(column->width() <= 720.5);
            const qreal left = column->mapToItem(flick, QPointF(0, 0)).x();
            // The space on the left must be half of what the column leaves free: with a 720 wide
            // column in a 1280 wide area, 280.
            QVERIFY(qAbs(left - (flick->width() - column->width()) / 2) < 1.5);
            QQuickItem *explanation = findNamed(root, QStringLiteral("donationExplanation"));
            QVERIFY(explanation->width() <= column->width());
            QVERIFY(explanation->property("lineCount").toInt() > 4);

            // Each card and each card's button opens the same billing page, once per tap.
            const QUrl billing = PurchasesService::webBillingUrl(QString::fromUtf8(constants::webBillingUrl),
                                                                 QStringLiteral("uid-7"));
            for (int i = 0; i < 5; ++i) {
                QQuickItem *card = findNamed(root, QStringLiteral("tierCard%1").arg(i));
                QVERIFY(card);
                bringIntoView(flick, card);
                // Lets the event loop handle what the scrolling has caused before a click position
                // is worked out.
                QTest::qWait(0);
                QQuickItem *yen = findNamed(card, QStringLiteral("tierYen"));
                // Hits the price text near its left end, well away from the button, so this tap
                // tests the card itself.
                clickAt(view.get(), yen, QPointF(10, yen->height() / 2));
                // The exact count matters: if a tap on the button also set off the card below it,
                // two pages would open. For card 2 the totals are 5 after the card and 6 after the
                // button.
                QTRY_COMPARE(launcher.opened.size(), 2 * i + 1);
                QQuickItem *button = findNamed(card, QStringLiteral("tierButton"));
                // On the right: its right edge at the card's inner margin.
                QVERIFY(qAbs(button->mapToItem(card, QPointF(button->width(), 0)).x() - (card->width() - 16))
                        < 1.5);
                click(view.get(), button);
                QTRY_COMPARE(launcher.opened.size(), 2 * i + 2);
            }
            QCOMPARE(launcher.opened, QList<QUrl>(10, billing));

            // The legal links: underlined links in the primary colour that open outside.
            QQuickItem *links = findNamed(root, QStringLiteral("legalLinks"));
            bringIntoView(flick, links);
            QTest::qWait(0);
            QCOMPARE(links->property("linkColor").value<QColor>(), _theme->active.colors().primary());
            // The text's links carry these short names, and the page turns them into the real
            // addresses compared below.
            const std::optional<QPointF> privacy = linkPoint(links, QStringLiteral("privacy"));
            const std::optional<QPointF> terms = linkPoint(links, QStringLiteral("terms"));
            QVERIFY(privacy && terms);
            // A hand over a link, an arrow elsewhere.
            QObject *hover = links->findChild<QObject *>(QStringLiteral("legalLinksHover"));
            QVERIFY(hover);
            // The pointer is moved onto the link first and then off it, so the second check shows
            // that the hand goes away again.
            QTest::mouseMove(view.get(), links->mapToScene(*terms).toPoint());
            QTRY_COMPARE(hover->property("cursorShape").toInt(), int(Qt::PointingHandCursor));
            QTest::mouseMove(view.get(), links->mapToScene(QPointF(2, 2)).toPoint());
            QTRY_COMPARE(hover->property("cursorShape").toInt(), int(Qt::ArrowCursor));
            clickAt(view.get(), links, *privacy);
            clickAt(view.get(), links, *terms);
            // Ten pages from the cards plus these two. mid(10) leaves only the new ones, in the
            // order of the clicks.
            QTRY_COMPARE(launcher.opened.size(), 12);
            QCOMPARE(launcher.opened.mid(10),
                     (QList<QUrl>{DonationScreen::privacyPolicyUrl(), DonationScreen::donationTermsUrl()}));

            // Each link is a keyboard stop of its own; Tab after the second leaves the text.
            links->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(view.get(), Qt::Key_Return);
            QTest::keyClick(view.get(), Qt::Key_Tab);
            // The first Tab stays inside the same text item and only moves on to its second link,
            // so the item keeps the focus. Return opened the first link and Space opens the
            // second, which brings the total from 12 to 14.
            QCOMPARE(view->activeFocusItem(), links);
            QTest::keyClick(view.get(), Qt::Key_Space);
            QTRY_COMPARE(launcher.opened.size(), 14);
            QCOMPARE(launcher.opened.mid(12),
                     (QList<QUrl>{DonationScreen::privacyPolicyUrl(), DonationScreen::donationTermsUrl()}));
            QTest::keyClick(view.get(), Qt::Key_Tab);
            QVERIFY(view->activeFocusItem() != links);
            QCOMPARE(pushed.count(), 0);
        }
        PurchasesProvider::setInstance(nullptr);
        Navigator::setInstance(nullptr);
        Platform::setRegistry(nullptr);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    void bannerWithoutBalance()
    {
        TestSupport::LogCapture log;
        int fetches = 0;
        PurchasesProvider coins([&fetches] {
            ++fetches;
            return balanceOf1234();
        });
        PurchasesProvider::setInstance(&coins);
        {
            auto view = load(480, 640);
            QCOMPARE(view->status(), QQuickView::Ready);
            QVERIFY(QTest::qWaitForWindowExposed(view.get()));
            // No fetch is expected, so there is nothing to wait for; the pause gives a wrong one
            // time to start.
            QTest::qWait(20);
            // Nobody has signed in, so the provider has no balance. The page shows a dash in its
            // place and not a zero, and opening it must not cause a fetch.
            QCOMPARE(QuickItems::shownText(findNamed(view->rootObject(), QStringLiteral("balanceText"))),
                     QStringLiteral("\u2014 コイン"));
            QCOMPARE(fetches, 0);
        }
        PurchasesProvider::setInstance(nullptr);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

private:
    static void runSignIn(PurchasesProvider &coins)
    {
        // The same user id is part of the expected billing address in page(). The empty wait runs
        // the event loop once, so that work queued by the sign-in is done before the caller counts
        // the fetches.
        coins.onSignedIn(QStringLiteral("uid-7"));
        QTest::qWait(0);
    }
};

QTEST_MAIN(TestDonationView)
#include "tst_donation_view.moc"
