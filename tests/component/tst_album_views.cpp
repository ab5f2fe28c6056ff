// The photo album in a window against a scripted backend: cards with and without pictures,
// authors, times, delete buttons, likes shown at once, paging, the empty state of each mode,
// the full-screen viewer and its arrow keys, and the new-post form with pictures from the file
// dialog, the clipboard and a drop, posted with Ctrl+Enter.

#include "CommunityScreens.h"
#include "QuickItems.h"
#include "QuickViews.h"
#include "Screenshots.h"
#include "TestSupport.h"
#include "services/Dialogs.h"
#include "services/FileSelector.h"
#include "services/ImageCache.h"
#include "theme/ActiveTheme.h"
#include "theme/AppThemes.h"
#include "transport/TaskRunner.h"
#include "widgets/RoundedImage.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <memory>
#include <optional>

namespace {
using QuickItems::click;
using QuickItems::findNamed;
using QuickItems::firstVisibleNamed;
using QuickItems::visibleTexts;

// Answers the open-file dialog with the next queued answer (paths joined by '|').
class ScriptedFileSelector : public FileSelector
{
public:
    QStringList queue;
    QCoro::Task<QStringList> openFiles(QString, QStringList, bool) override
    {
        const QString next = queue.isEmpty() ? QString() : queue.takeFirst();
        co_return next.isEmpty() ? QStringList() : next.split(QLatin1Char('|'));
    }
};

QByteArray encoded(QSize size, QColor colour, const char *format = "PNG")
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

double channel(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double contrast(const QColor &a, const QColor &b)
{
    const auto lum = [](const QColor &c) {
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = lum(a), lb = lum(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void settle(QQuickWindow *window)
{
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    QVERIFY(swapped.wait(2000));
}

// The nearest named item around the focused one.
QString focusName(QQuickItem *item)
{
    for (; item; item = item->parentItem())
        if (!item->objectName().isEmpty())
            return item->objectName();
    return QString();
}

// The visible items named `name` inside the card of post `index` (0 = first on the page).
QList<QQuickItem *> inCard(QQuickItem *root, int index, const QString &name)
{
    QList<QQuickItem *> cards;
    for (QQuickItem *c : QuickItems::allNamed(root, QStringLiteral("postCard")))
        if (c->isVisible())
            cards << c;
    std::sort(cards.begin(), cards.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
    });
    QList<QQuickItem *> out;
    if (index < cards.size())
        for (QQuickItem *i : QuickItems::allNamed(cards[index], name))
            if (i->isVisible())
                out << i;
    return out;
}

// The first page: text only (own, unliked), one picture (unlinked author, liked, a bare date),
// two pictures, four pictures. %1: has_next; %2 to %5: picture addresses.
const char kFirstPage[] = R"({"has_next": %1, "posts": [
            {"id": 1, "can_delete": true, "author_mc_name": "Steve", "author_mc_uuid": "0001",
             "body": "今日は村の交易所を建てました。", "image_urls": [], "like_count": 0,
             "liked_by_me": false, "created_at": "2025-04-01T09:30:00Z"},
            {"id": 2, "author_mc_name": null, "author_mc_uuid": null, "body": null,
             "image_urls": ["%2"], "like_count": 5, "liked_by_me": true, "created_at": "2025-04-01"},
            {"id": 3, "author_mc_name": "Alex", "author_mc_uuid": "0002", "body": "夕焼けの海",
             "image_urls": ["%3", "%4"], "like_count": 2, "created_at": "2025-03-30T18:05:59Z"},
            {"id": 4, "author_mc_name": "Alex", "author_mc_uuid": "0002", "body": "",
             "image_urls": ["%5", "%3", "%4", "%2"], "like_count": 12, "created_at": "2025-03-29T07:00:00Z"}]})";

} // namespace

class TestAlbumViews : public QObject
{
    Q_OBJECT

    CommunityScreens _screens;
    QTemporaryDir _files;
    std::unique_ptr<ScriptedFileSelector> _selector;

    QString img(const char *name) const
    {
        return _screens.stack->server.baseUrl() + QStringLiteral("/img/") + QString::fromLatin1(name);
    }
    QByteArray firstPage(bool hasNext) const
    {
        return QString::fromUtf8(kFirstPage)
            .arg(hasNext ? QStringLiteral("true") : QStringLiteral("false"), img("big.jpg"), img("wide.png"),
                 img("tall.png"), img("square.png"))
            .toUtf8();
    }
    ScriptedAnswer picture(const QByteArray &target) const
    {
        static const QHash<QByteArray, QByteArray> pictures{
            {"/img/big.jpg", encoded({2000, 1500}, QColor(0x2e, 0x7d, 0x32), "JPEG")},
            {"/img/wide.png", encoded({64, 36}, QColor(0xff, 0x98, 0x00))},
            {"/img/tall.png", encoded({30, 48}, QColor(0x15, 0x65, 0xc0))},
            {"/img/square.png", encoded({40, 40}, QColor(0x8e, 0x24, 0xaa))}};
        if (!pictures.contains(target))
            return ScriptedAnswer{ScriptedAnswer::Kind::Respond, 404, "", "text/plain"};
        return ScriptedAnswer{ScriptedAnswer::Kind::Respond, 200, pictures.value(target), "image/png"};
    }
    std::unique_ptr<QQuickView> open(const QString &qml, QSize size, const QVariantMap &properties = {})
    {
        auto view = std::make_unique<QQuickView>();
        QuickViews::open(*view, QUrl(QStringLiteral("qrc:/Zelora/qml/") + qml), size, properties);
        if (view->status() != QQuickView::Ready || !QTest::qWaitForWindowExposed(view.get()))
            return nullptr;
        return view;
    }
    QString makeFile(const QString &name, QColor colour)
    {
        const QString path = _files.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(encoded({48, 36}, colour));
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(_screens.prepare()); }
    void cleanupTestCase() { _screens.finish(); }
    void init()
    {
        _screens.signIn(QStringLiteral("album@example.com"), [this](const ScriptedRequest &r) {
            return r.target.startsWith("/img/") ? std::optional<ScriptedAnswer>(picture(r.target))
                                                : std::nullopt;
        });
        _selector = std::make_unique<ScriptedFileSelector>();
        FileSelector::setInstance(_selector.get());
    }
    void cleanup()
    {
        FileSelector::setInstance(nullptr);
        _selector.reset();
        _screens.signOut();
        QGuiApplication::clipboard()->clear();
    }

    // The cards: authors, times, text, picture strips decoded at their shown size, the delete
    // button only where allowed, the heart and count in pink only when liked.
    void feed_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("wide-light") << QSize(1100, 900) << false;
        QTest::newRow("narrow-dark") << QSize(420, 820) << true;
    }
    void feed()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        _screens.useTheme(dark);
        TestSupport::LogCapture log;
        _screens.backend = [this](const ScriptedRequest &r) {
            if (r.target.startsWith("/posts?"))
                return ScriptedAnswer::json(200, firstPage(false));
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "x"})");
        };
        auto view = open(QStringLiteral("screens/PostFeedScreen.qml"), size);
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_VERIFY(firstVisibleNamed(root, QStringLiteral("postCard")));
        QCOMPARE(_screens.requestsTo("GET", "/posts").size(), 1);
        const QStringList texts = visibleTexts(root);
        for (const char *shown : {"アルバム", "Steve", "2025-04-01 09:30", "今日は村の交易所を建てました。",
                                  "（連携解除済み）", "0", "5"})
            QVERIFY2(texts.contains(QString::fromUtf8(shown)), shown);
        // A bare date is no time at all.
        QVERIFY(!texts.contains(QStringLiteral("2025-04-01")));
        QVERIFY(!firstVisibleNamed(root, QStringLiteral("postEmpty")));
        QVERIFY(firstVisibleNamed(root, QStringLiteral("postCompose")));

        // Text only: no strip; the own post alone has a delete button.
        QVERIFY(inCard(root, 0, QStringLiteral("postPictures")).isEmpty());
        QCOMPARE(inCard(root, 0, QStringLiteral("postDelete")).size(), 1);
        QVERIFY(inCard(root, 1, QStringLiteral("postDelete")).isEmpty());
        QCOMPARE(inCard(root, 0, QStringLiteral("postDelete")).first()->property("toolTip").toString(),
                 QStringLiteral("投稿を削除"));
        // One and two pictures, 160 high with 8 between them.
        QCOMPARE(inCard(root, 1, QStringLiteral("postPicture")).size(), 1);
        const QList<QQuickItem *> two = inCard(root, 2, QStringLiteral("postPicture"));
        QCOMPARE(two.size(), 2);
        QCOMPARE(two[0]->height(), 160.0);
        // The unlinked author's head does nothing; a linked one is a button.
        QVERIFY(!inCard(root, 1, QStringLiteral("postHead")).first()->property("tappable").toBool());
        QVERIFY(inCard(root, 0, QStringLiteral("postHead")).first()->property("tappable").toBool());

        // Pictures are decoded for 160 high, the 2000×1500 photo too (at its 4:3 shape).
        QQuickItem *photo = inCard(root, 1, QStringLiteral("postPictureImage")).first();
        QTRY_COMPARE(photo->property("status").toInt(), 2);
        const QImage decoded = qobject_cast<RoundedImage *>(photo)->image();
        QCOMPARE(decoded.height(), 160);
        QCOMPARE(decoded.width(), 213);
        QCOMPARE(photo->width(), 213.0);
        QVERIFY(QFile::exists(ImageCache::instance()->filePath(QString::fromLatin1(ImageCache::postImages),
                                                               QUrl(img("big.jpg")))));

        // Liked: filled pink heart and a bold pink count; not liked: outlined, on-surface-variant.
        const ColorScheme colors = ActiveTheme::instance()->colors();
        QQuickItem *likedHeart = inCard(root, 1, QStringLiteral("postLike")).first();
        QQuickItem *likedCount = inCard(root, 1, QStringLiteral("postLikeCount")).first();
        QQuickItem *plainHeart = inCard(root, 0, QStringLiteral("postLike")).first();
        const QColor pink = likedHeart->property("iconColor").value<QColor>();
        QCOMPARE(likedHeart->property("iconName").toString(), QStringLiteral("favorite"));
        QCOMPARE(likedHeart->property("toolTip").toString(), QStringLiteral("いいねを取り消す"));
        QCOMPARE(likedCount->property("color").value<QColor>(), pink);
        QVERIFY(likedCount->property("font").value<QFont>().bold());
        QCOMPARE(plainHeart->property("iconName").toString(), QStringLiteral("favorite_border"));
        QCOMPARE(plainHeart->property("iconColor").value<QColor>(), colors.onSurfaceVariant());
        QCOMPARE(plainHeart->property("toolTip").toString(), QStringLiteral("いいね"));
        QVERIFY(pink.red() > pink.green() && pink.red() > pink.blue());
        // The pink reads as text on the card in every scheme of this brightness.
        for (const AppThemeDefinition &theme : AppThemes::all()) {
            const ColorScheme scheme =
                AppThemes::build(theme, dark ? AppThemes::Brightness::Dark : AppThemes::Brightness::Light)
                    .colors;
            const double r = contrast(pink, scheme.surfaceContainerLow());
            QVERIFY2(r >= 4.5, qPrintable(QStringLiteral("%1: %2:1").arg(theme.id).arg(r)));
        }

        for (QQuickItem *image : inCard(root, 2, QStringLiteral("postPictureImage")))
            QTRY_COMPARE(image->property("status").toInt(), 2);
        settle(view.get());
        // Once both have their shapes: 8 between them, the wide one at most 284, the tall one at
        // least 120.
        QCOMPARE(two[1]->x() - two[0]->x() - two[0]->width(), 8.0);
        QCOMPARE(two[0]->width(), 284.0);
        QCOMPARE(two[1]->width(), 120.0);
        Screenshots::keep(view.get(),
                          QStringLiteral("album-feed-") + QString::fromLatin1(QTest::currentDataTag()));
        // The wheel over a picture strip scrolls the feed, also where the strip scrolls sideways.
        QQuickItem *list = findNamed(root, QStringLiteral("postList"));
        const qreal before = list->property("contentY").toReal();
        const QPointF over = two[0]->mapToScene(QPointF(20, 80));
        QWheelEvent wheel(over, view->mapToGlobal(over.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(view.get(), &wheel);
        QTRY_VERIFY(list->property("contentY").toReal() > before);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // The heart shows the change at once and then the backend's count; a refusal puts it back.
    // Tab reaches every head, picture, delete button and heart, and Enter acts on them.
    void likesAndKeyboard()
    {
        int likes = 0;
        bool refuse = false;
        _screens.backend = [&](const ScriptedRequest &r) {
            if (r.target.startsWith("/posts?"))
                return ScriptedAnswer::json(200, firstPage(false));
            if (r.target.endsWith("/like")) {
                ++likes;
                ScriptedAnswer a =
                    refuse
                        ? ScriptedAnswer::json(503, R"({"error": "x", "message": "いいねできませんでした"})")
                        : ScriptedAnswer::json(200, R"({"like_count": 7})");
                a.held = true;
                return a;
            }
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "x"})");
        };
        auto view = open(QStringLiteral("screens/PostFeedScreen.qml"), {900, 1000});
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_VERIFY(firstVisibleNamed(root, QStringLiteral("postCard")));
        settle(view.get());

        QQuickItem *heart = inCard(root, 0, QStringLiteral("postLike")).first();
        QQuickItem *count = inCard(root, 0, QStringLiteral("postLikeCount")).first();
        click(view.get(), heart);
        // At once, before the backend has answered.
        QTRY_COMPARE(QuickItems::shownText(count), QStringLiteral("1"));
        QCOMPARE(heart->property("iconName").toString(), QStringLiteral("favorite"));
        QVERIFY(heart->property("iconColor").value<QColor>()
                != ActiveTheme::instance()->colors().onSurfaceVariant());
        QTRY_COMPARE(likes, 1);
        QCOMPARE(_screens.requestsTo("POST", "/posts/1/like").size(), 1);
        _screens.stack->server.releaseHeld();
        QTRY_COMPARE(QuickItems::shownText(count), QStringLiteral("7"));

        // Unliking, refused: back to 7 and the filled heart, with the message.
        refuse = true;
        click(view.get(), heart);
        QTRY_COMPARE(QuickItems::shownText(count), QStringLiteral("6"));
        QCOMPARE(heart->property("iconName").toString(), QStringLiteral("favorite_border"));
        QTRY_COMPARE(likes, 2);
        _screens.stack->server.releaseHeld();
        QTRY_COMPARE(_screens.stack->bar(), QStringLiteral("いいねできませんでした"));
        QCOMPARE(QuickItems::shownText(count), QStringLiteral("7"));
        QCOMPARE(heart->property("iconName").toString(), QStringLiteral("favorite"));

        // Tab from the first head: every control of the cards on the way.
        inCard(root, 0, QStringLiteral("postHead")).first()->forceActiveFocus(Qt::TabFocusReason);
        QStringList stops{focusName(view->activeFocusItem())};
        for (int i = 0; i < 16; ++i) {
            QTest::keyClick(view.get(), Qt::Key_Tab);
            stops << focusName(view->activeFocusItem());
        }
        for (const char *stop : {"postHead", "postDelete", "postLike", "postPictureButton"})
            QVERIFY2(stops.contains(QString::fromLatin1(stop)), qPrintable(stops.join(' ')));
        QCOMPARE(stops.mid(0, 3), (QStringList{"postHead", "postDelete", "postLike"}));
        // The unlinked author's head is no stop: card 2 goes straight to its picture.
        QCOMPARE(stops.at(3), QStringLiteral("postPictureButton"));

        // Enter on a head: the pop-up; on the delete button: the question; on a picture: the viewer.
        inCard(root, 2, QStringLiteral("postHead")).first()->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_COMPARE(_screens.dialogs->dialog(), QStringLiteral("PlayerPopupDialog"));
        _screens.dialogs->answerCurrent(QVariant());
        inCard(root, 0, QStringLiteral("postDelete")).first()->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(view.get(), Qt::Key_Space);
        QTRY_COMPARE(_screens.dialogs->kind(), int(Dialogs::Confirm));
        QCOMPARE(_screens.dialogs->title(), QStringLiteral("投稿を削除しますか？"));
        _screens.dialogs->answerCurrent(false);
        QTest::qWait(50);
        QVERIFY(_screens.requestsTo("DELETE", "/posts/1").isEmpty());
        inCard(root, 0, QStringLiteral("postLike")).first()->forceActiveFocus(Qt::TabFocusReason);
        refuse = false;
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_COMPARE(likes, 3);
        _screens.stack->server.releaseHeld();
    }

    // A picture opens the viewer on all of its post's pictures, at that one; the viewer's arrow
    // keys turn the pages and Escape closes it.
    void viewer()
    {
        TestSupport::LogCapture log;
        _screens.backend = [this](const ScriptedRequest &r) {
            if (r.target.startsWith("/posts?"))
                return ScriptedAnswer::json(200, firstPage(false));
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "x"})");
        };
        auto view = open(QStringLiteral("screens/PostFeedScreen.qml"), {1000, 1400});
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_COMPARE(inCard(root, 3, QStringLiteral("postPictureButton")).size(), 4);
        settle(view.get());
        click(view.get(), inCard(root, 3, QStringLiteral("postPictureButton")).at(2));
        QTRY_COMPARE(_screens.stack->navigator.pushed, QStringList{QStringLiteral("FullscreenImageViewer")});
        const QVariantMap args = _screens.stack->navigator.args.first();
        QCOMPARE(args.value("initialIndex").toInt(), 2);
        const QStringList urls{img("square.png"), img("wide.png"), img("tall.png"), img("big.jpg")};
        QCOMPARE(args.value("imageUrls").toStringList(), urls);
        QCOMPARE(args.value("cache").toString(), QString::fromLatin1(ImageCache::postImages));

        auto shown = open(QStringLiteral("widgets/FullscreenImageViewer.qml"), {800, 600}, args);
        QVERIFY(shown);
        QQuickItem *viewer = shown->rootObject();
        viewer->forceActiveFocus();
        QQuickItem *pages = findNamed(viewer, QStringLiteral("imagePages"));
        QCOMPARE(pages->property("currentIndex").toInt(), 2);
        QVERIFY(visibleTexts(viewer).contains(QStringLiteral("3 / 4")));
        QTest::keyClick(shown.get(), Qt::Key_Right);
        QTRY_COMPARE(pages->property("currentIndex").toInt(), 3);
        QTest::keyClick(shown.get(), Qt::Key_Right);
        QTest::qWait(50);
        QCOMPARE(pages->property("currentIndex").toInt(), 3);
        QTest::keyClick(shown.get(), Qt::Key_Left);
        QTest::keyClick(shown.get(), Qt::Key_Left);
        QTRY_COMPARE(pages->property("currentIndex").toInt(), 1);
        QTest::qWait(400); // the page turn, for the picture
        Screenshots::keep(shown.get(), QStringLiteral("album-viewer"));
        QTest::keyClick(shown.get(), Qt::Key_Escape);
        QTRY_COMPARE(_screens.stack->navigator.pops, 1);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // The next page is asked for when the list nears its end, and no more after has_next false.
    void paging()
    {
        _screens.backend = [this](const ScriptedRequest &r) {
            if (r.target.startsWith("/posts?page=1"))
                return ScriptedAnswer::json(200, firstPage(true));
            if (r.target.startsWith("/posts?page=2")) {
                // Plain strings: braces left open inside raw strings confuse moc.
                QStringList posts;
                for (int id = 10; id < 30; ++id)
                    posts << QStringLiteral(
                                 "{\"id\": %1, \"author_mc_name\": \"Alex\", \"body\": \"ページ2の投稿 %1\"}")
                                 .arg(id);
                return ScriptedAnswer::json(
                    200,
                    QStringLiteral("{\"has_next\": false, \"posts\": [%1]}").arg(posts.join(',')).toUtf8());
            }
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "x"})");
        };
        auto view = open(QStringLiteral("screens/PostFeedScreen.qml"), {700, 600});
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_VERIFY(firstVisibleNamed(root, QStringLiteral("postCard")));
        settle(view.get());
        // The first page fills the window: nothing more yet.
        QTest::qWait(100);
        QCOMPARE(_screens.requestsTo("GET", "/posts").size(), 1);
        QQuickItem *list = findNamed(root, QStringLiteral("postList"));
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_COMPARE(_screens.requestsTo("GET", "/posts").size(), 2);
        QVERIFY(_screens.requestsTo("GET", "/posts").last().target.startsWith("/posts?page=2"));
        QTRY_COMPARE(list->property("count").toInt(), 24);
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("ページ2の投稿 29")));
        QTest::qWait(100);
        QCOMPARE(_screens.requestsTo("GET", "/posts").size(), 2);
        // Only the cards near the view exist, not one per post.
        const auto cards = [root] { return QuickItems::allNamed(root, QStringLiteral("postCard")).size(); };
        QTRY_VERIFY2(cards() < 20, qPrintable(QString::number(cards())));

        // F5: from the first page again.
        // (The list then sits at its end again, so page 2 may follow at once.)
        QTest::keyClick(view.get(), Qt::Key_F5);
        QTRY_VERIFY(_screens.requestsTo("GET", "/posts").size() >= 3);
        QVERIFY(_screens.requestsTo("GET", "/posts").at(2).target.startsWith("/posts?page=1"));
    }

    // The empty album in each mode: its title, its text 120 below the top, the edit button except
    // on one player's posts, and the query sent.
    void emptyModes_data()
    {
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QString>("mcName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("compose");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("everyone") << false << QString() << "アルバム"
                                  << "まだ投稿がありません。最初の投稿をしてみましょう！" << true
                                  << QByteArray("/posts?page=1");
        QTest::newRow("mine") << true << QString() << "アルバム（自分の投稿）"
                              << "まだ投稿していません。最初の投稿をしてみましょう！" << true
                              << QByteArray("/posts?page=1&mine=1");
        QTest::newRow("one player") << false << "Alex"
                                    << "アルバム（Alexの投稿）"
                                    << "まだ投稿がありません。" << false
                                    << QByteArray("/posts?page=1&mc_name=Alex");
    }
    void emptyModes()
    {
        QFETCH(bool, mine);
        QFETCH(QString, mcName);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, compose);
        QFETCH(QByteArray, query);
        TestSupport::LogCapture log;
        _screens.backend = [](const ScriptedRequest &r) {
            if (r.target.startsWith("/posts?"))
                return ScriptedAnswer::json(200, R"({"has_next": false, "posts": []})");
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "x"})");
        };
        auto view = open(QStringLiteral("screens/PostFeedScreen.qml"), {600, 700},
                         {{QStringLiteral("mine"), mine}, {QStringLiteral("mcName"), mcName}});
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_VERIFY(firstVisibleNamed(root, QStringLiteral("postEmpty")));
        QQuickItem *empty = firstVisibleNamed(root, QStringLiteral("postEmpty"));
        QCOMPARE(empty->mapToItem(findNamed(root, QStringLiteral("postList")), QPointF(0, 0)).y(), 120.0);
        // Pulling down on it loads again.
        const QPoint from = empty->mapToScene(QPointF(empty->width() / 2, 10)).toPoint();
        QTest::mousePress(view.get(), Qt::LeftButton, {}, from);
        for (int dy = 10; dy <= 200; dy += 10)
            QTest::mouseMove(view.get(), from + QPoint(0, dy), 10);
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, from + QPoint(0, 200));
        QTRY_COMPARE(_screens.requestsTo("GET", "/posts").size(), 2);
        QCOMPARE(QuickItems::shownText(findNamed(empty, QStringLiteral("emptyStateMessage"))), text);
        QCOMPARE(findNamed(empty, QStringLiteral("emptyStateIcon"))->property("text").toString(),
                 QStringLiteral("photo_library"));
        QVERIFY(visibleTexts(root).contains(title));
        QCOMPARE(bool(firstVisibleNamed(root, QStringLiteral("postCompose"))), compose);
        QCOMPARE(_screens.requestsTo("GET", "/posts").first().target, query);
        QTRY_VERIFY(!firstVisibleNamed(root, QStringLiteral("postFirstLoading")));
        if (mine)
            Screenshots::keep(view.get(), QStringLiteral("album-empty-mine"));
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // The new-post form over the feed: pictures from the file dialog, the clipboard and a drop,
    // a fifth refused, removal, text pasted as text; Ctrl+Enter sends the multipart with the
    // pictures in order, closes the form and reloads the feed.
    void composer()
    {
        TestSupport::LogCapture log;
        _screens.backend = [this](const ScriptedRequest &r) {
            if (r.target.startsWith("/posts?"))
                return ScriptedAnswer::json(200, firstPage(false));
            if (r.method == "POST" && r.target == "/posts") {
                ScriptedAnswer created = ScriptedAnswer::json(200, R"({"id": 99})");
                created.headerDelayMs = 1500; // long enough to try leaving the form meanwhile
                return created;
            }
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "x"})");
        };
        auto view =
            QuickViews::showDocument("import QtQuick\nimport Zelora\nItem { PostFeedScreen { anchors.fill: "
                                     "parent } DialogHost {} SnackBarHost {} }\n",
                                     QSize(1000, 800), QQuickView::SizeRootObjectToView);
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_VERIFY(firstVisibleNamed(root, QStringLiteral("postCard")));
        settle(view.get());
        click(view.get(), firstVisibleNamed(root, QStringLiteral("postCompose")));
        QTRY_COMPARE(_screens.dialogs->dialog(), QStringLiteral("PostComposer"));
        QQuickItem *slot = nullptr;
        QTRY_VERIFY((slot = firstVisibleNamed(view->contentItem(), QStringLiteral("dialogCustomSlot"))));
        QQuickItem *text = findNamed(slot, QStringLiteral("composerText"));
        QVERIFY(text);
        QQuickItem *area = text->property("area").value<QQuickItem *>();
        QTRY_VERIFY(area->hasActiveFocus());
        QVERIFY(visibleTexts(slot).contains(QStringLiteral("新しい投稿")));
        QVERIFY(visibleTexts(slot).contains(QStringLiteral("0/1000")));

        // Two pictures from the file dialog.
        const QString a = makeFile(QStringLiteral("a.png"), Qt::red);
        const QString b = makeFile(QStringLiteral("b.jpg"), Qt::darkGreen);
        const QString c = makeFile(QStringLiteral("c.webp"), Qt::blue);
        const QString d = makeFile(QStringLiteral("d.png"), Qt::darkYellow);
        _selector->queue = QStringList{a + '|' + b, c + '|' + d};
        QQuickItem *add = findNamed(slot, QStringLiteral("composerAddPicture"));
        QCOMPARE(add->property("toolTip").toString(), QStringLiteral("写真を追加（最大4枚）"));
        click(view.get(), add);
        QTRY_COMPARE(QuickItems::allNamed(slot, QStringLiteral("composerThumb")).size(), 2);

        // Ctrl+V in the text field with a picture on the clipboard: the third.
        QImage shot(120, 90, QImage::Format_RGB32);
        shot.fill(QColor(0xff, 0x98, 0x00));
        QGuiApplication::clipboard()->setImage(shot);
        area->forceActiveFocus();
        QTest::keyClick(view.get(), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(QuickItems::allNamed(slot, QStringLiteral("composerThumb")).size(), 3);
        QCOMPARE(area->property("text").toString(), QString());
        // Text on the clipboard is pasted as text.
        QGuiApplication::clipboard()->setText(QStringLiteral("海辺の家"));
        QTest::keyClick(view.get(), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(area->property("text").toString(), QStringLiteral("海辺の家"));

        // Two more chosen, one place left: the fifth is refused.
        click(view.get(), add);
        QTRY_COMPARE(QuickItems::allNamed(slot, QStringLiteral("composerThumb")).size(), 4);
        QTRY_COMPARE(_screens.stack->bar(), QStringLiteral("画像は4枚までです"));
        settle(view.get());
        QTest::qWait(200); // the dialog's opening transition, for the picture
        Screenshots::keep(view.get(), QStringLiteral("album-composer"));

        // A thumbnail's remove button, then a drop of a file that is not a picture and one that is.
        QList<QQuickItem *> removes = QuickItems::allNamed(slot, QStringLiteral("composerRemove"));
        click(view.get(), removes.at(1));
        QTRY_COMPARE(QuickItems::allNamed(slot, QStringLiteral("composerThumb")).size(), 3);
        QObject *controller = nullptr;
        for (QObject *o : slot->findChildren<QObject *>())
            if (QByteArray(o->metaObject()->className()).startsWith("PostComposer"))
                controller = o;
        QVERIFY(controller);
        const QString notes = _files.filePath(QStringLiteral("notes.txt"));
        QFile(notes).open(QIODevice::WriteOnly);
        int added = 0;
        QVERIFY(QMetaObject::invokeMethod(
            controller, "addImages", Q_RETURN_ARG(int, added),
            Q_ARG(QList<QUrl>, (QList<QUrl>{QUrl::fromLocalFile(notes), QUrl::fromLocalFile(c)}))));
        QCOMPARE(added, 1);
        QCOMPARE(_screens.stack->bar(),
                 QStringLiteral("追加できるのはパソコン内の画像ファイル（JPG・PNG・WebP）だけです"));
        const QStringList chosen = controller->property("images").toStringList();
        QCOMPARE(chosen.size(), 4);
        QCOMPARE(chosen[0], a);
        QVERIFY(chosen[1].endsWith(QLatin1String("pasted-1.png")));
        QCOMPARE(chosen[2], c);
        QCOMPARE(chosen[3], c);
        const QString pasted = chosen[1];

        // A stray press outside does not throw away the text and pictures.
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(4, 4));
        QTest::qWait(50);
        QCOMPARE(_screens.dialogs->kind(), int(Dialogs::Custom));
        // Ctrl+Enter posts: the text, then the pictures in order.
        area->forceActiveFocus();
        QTest::keyClick(view.get(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(_screens.requestsTo("POST", "/posts").size(), 1);
        const QByteArray body = _screens.requestsTo("POST", "/posts").first().body;
        QVERIFY(body.contains("name=\"body\"\r\n\r\n" + QStringLiteral("海辺の家").toUtf8() + "\r\n"));
        QCOMPARE(body.count("name=\"images[]\""), 4);
        qsizetype at = 0;
        for (const char *name : {"a.png", "pasted-1.png", "c.webp", "c.webp"}) {
            const qsizetype part =
                body.indexOf(QByteArray("name=\"images[]\"; filename=\"") + name + '"', at);
            QVERIFY2(part > at, name);
            at = part + 1;
        }
        // While it is being sent, neither Escape nor a press outside closes the form, and
        // "キャンセル" is off: the post's answer still has to reload the feed.
        QVERIFY(!findNamed(slot, QStringLiteral("composerCancel"))->isEnabled());
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(_screens.dialogs->dialog(), QStringLiteral("PostComposer"));
        QCOMPARE(_screens.dialogs->kind(), int(Dialogs::Custom));
        // The form closes, its pasted picture goes with it, and the feed loads again.
        QTRY_COMPARE(_screens.dialogs->kind(), int(Dialogs::None));
        QTRY_COMPARE(_screens.requestsTo("GET", "/posts").size(), 2);
        QTRY_VERIFY(!QFile::exists(pasted));
        QVERIFY(QFile::exists(a));

        // Escape closes a new form without posting.
        QTest::qWait(300); // the closing transition of the dialog frame
        click(view.get(), firstVisibleNamed(root, QStringLiteral("postCompose")));
        QTRY_COMPARE(_screens.dialogs->dialog(), QStringLiteral("PostComposer"));
        QTRY_VERIFY(firstVisibleNamed(view->contentItem(), QStringLiteral("composerText")));
        QTest::qWait(200);
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTRY_COMPARE(_screens.dialogs->kind(), int(Dialogs::None));
        QCOMPARE(_screens.requestsTo("POST", "/posts").size(), 1);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }
};

QTEST_MAIN(TestAlbumViews)
#include "tst_album_views.moc"
