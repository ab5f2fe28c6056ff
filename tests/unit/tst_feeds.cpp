// The photo album and the trade board: their records and labels, and the requests their
// endpoints send to a scripted backend (queries, multipart order, body key order).

#include "models/Post.h"
#include "models/Trade.h"
#include "screens/PostComposer.h"
#include "screens/PostFeedScreen.h"
#include "screens/TradeBoardScreen.h"
#include "screens/TradeComposer.h"
#include "services/ApiExceptions.h"
#include "services/ApiService.h"
#include "services/Dialogs.h"
#include "services/FileSelector.h"
#include "signin/SignInStack.h"
#include "transport/TaskRunner.h"
#include "utils/JsonReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <functional>
#include <limits>

namespace {

// Malformed text gives a null document, whose object() is empty, so a typo in a JSON literal reads
// exactly like "{}". A row that expects default values would then pass without testing what it
// names.
QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// The query of a request as "key=value" items in the order sent, decoded.
QStringList queryItems(const ScriptedRequest &r)
{
    // The target is split into items first and decoded afterwards, which is why an escaped sign
    // stays inside its value: mc_name=a%26b%3Dc%20d comes out as the single item "mc_name=a&b=c
    // d". A client that forgot to escape the & would yield two items here and fail the comparison.
    QStringList out;
    const QUrlQuery query(QUrl(QString::fromUtf8(r.target)));
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
        out << key + QLatin1Char('=') + value;
    return out;
}

QByteArray pathOf(const ScriptedRequest &r)
{
    // split() returns at least one element even for an empty target or one without '?', so first()
    // always has something to return.
    return r.target.split('?').first();
}

// Hands out the queued answers one question at a time: paths joined by '|' (several chosen at
// once); an empty answer is a cancel. Records what each question asked for.
class ScriptedFileSelector : public FileSelector
{
public:
    // A path containing '|' cannot be queued, since openFiles() would cut it in two. Tests also
    // read what is left here to prove that a question was never asked.
    QStringList queue;
    // Filters and multiples grow together, one entry per question, so the same index in both
    // describes the same call.
    QStringList filters;
    QList<bool> multiples;
    QCoro::Task<QStringList> openFiles(QString label, QStringList extensions, bool multiple) override
    {
        filters << nameFilter(label, extensions);
        multiples << multiple;
        // An empty queue answers like a cancel instead of asserting in takeFirst(). A question the
        // test did not plan for therefore adds nothing and goes unnoticed unless the test looks at
        // the queue or the recorded filters.
        const QString next = queue.isEmpty() ? QString() : queue.takeFirst();
        co_return next.isEmpty() ? QStringList() : next.split(QLatin1Char('|'));
    }
};

// Small files named `names` in `dir` (their content is their name); their paths.
QStringList makeFiles(const QTemporaryDir &dir, const QStringList &names)
{
    // Names may contain a subfolder, but opening a file does not create directories, so the caller
    // must make the folder first, as composerDrops() does with "before". The path is returned even
    // when the file could not be written.
    QStringList paths;
    for (const QString &name : names) {
        paths << dir.filePath(name);
        QFile f(paths.last());
        if (f.open(QIODevice::WriteOnly))
            f.write(name.toUtf8());
    }
    return paths;
}

// The ceiling a like count is held to, 2147483647. The rows that go past it, and the tap at the
// top, all expect exactly this value.
constexpr int mostLikes = std::numeric_limits<int>::max();

} // namespace

// Each test row gets a freshly signed-in stack with a scripted server behind the real ApiService.
// A test chooses the reply through answer() or _route, runs a request or a screen's coroutine with
// runTask(), then reads what went out through sent() and last() and what the user sees through the
// message bar and _dialogs. Where a call only starts work, the QTRY macros keep the event loop
// running until the effect shows.
class TestFeeds : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignInStack> _stack;
    // Owned here, while the code under test sees only the raw pointer registered with
    // setInstance(). The registration must therefore be withdrawn before the object is destroyed.
    std::unique_ptr<Dialogs> _dialogs;
    std::unique_ptr<ScriptedFileSelector> _files;
    // Status and body of the fixed reply, read when a request arrives rather than when it is sent.
    // Both last across requests until answer() is called again.
    int _status = 200;
    QByteArray _answer = "{}";
    // When set, answers the album and board requests instead of `_answer`.
    std::function<ScriptedAnswer(const ScriptedRequest &)> _route;

    // Borrowed from the stack, so the pointer holds only until cleanup() resets _stack.
    ApiService *api() const { return _stack->api.get(); }
    // The requests after sign-in, to the album or the board only.
    QList<ScriptedRequest> sent() const
    {
        // Filtering by path prefix drops the sign-in traffic and also the player lookups under
        // /players, so counts and "nothing sent" checks see album and board requests alone. The
        // server's order is kept, which the tests of step order rely on.
        QList<ScriptedRequest> out;
        for (const ScriptedRequest &r : _stack->server.requests())
            if (r.target.startsWith("/posts") || r.target.startsWith("/trades"))
                out << r;
        return out;
    }
    ScriptedRequest last() const
    {
        // With nothing sent this yields a blank request, so a comparison on its method or target
        // fails with a readable message instead of calling last() on an empty list.
        const QList<ScriptedRequest> all = sent();
        return all.isEmpty() ? ScriptedRequest() : all.last();
    }
    // Leaving out the status sets it back to 200, so a plain answer("{}") after a refusal restores
    // success. It has no effect on album and board requests while _route is set, because the
    // handler asks _route first.
    void answer(QByteArray body, int status = 200)
    {
        _answer = std::move(body);
        _status = status;
    }

private slots:
    // Runs before every test function and before each of its data rows, so no list, dialog, bar
    // text or request carries over from the row before.
    void init()
    {
        _stack = std::make_unique<SignInStack>();
        // The test object itself lives through all rows, so the reply set by the previous one has
        // to be put back by hand.
        answer("{}");
        // The handler captures this and looks at _route, _status and _answer on every request.
        // Tests can change them midway without installing a new handler.
        _stack->server.setHandler([this](const ScriptedRequest &r) {
            // The sign-in paths are matched before _route, so a test's route never has to know
            // about them and cannot break signIn().
            if (r.target == "/auth/sync")
                return ScriptedAnswer::json(200, R"({"account_id": 7})");
            if (r.target == "/account/me")
                return ScriptedAnswer::json(200, _stack->me);
            if (_route)
                return _route(r);
            return ScriptedAnswer::json(_status, _answer);
        });
        // A route from an earlier test may hold references to that test's local variables, which
        // no longer exist. It must be dropped before signIn() sends the first request through the
        // handler.
        _route = nullptr;
        _stack->signIn(QStringLiteral("feeds@example.com"), true);
        // The screens and composers are built without being handed a service, so the registered
        // instances are what leads them to this stack, these dialogs and the scripted file picker.
        // All three must be in place before a test creates a screen.
        ApiService::setInstance(api());
        _dialogs = std::make_unique<Dialogs>(nullptr);
        Dialogs::setInstance(_dialogs.get());
        _files = std::make_unique<ScriptedFileSelector>();
        FileSelector::setInstance(_files.get());
    }
    // Undoes init() in reverse. Each instance pointer is cleared before its object goes, so
    // nothing can reach a destroyed one, and the stack goes last because it owns the ApiService.
    void cleanup()
    {
        FileSelector::setInstance(nullptr);
        _files.reset();
        Dialogs::setInstance(nullptr);
        _dialogs.reset();
        ApiService::setInstance(nullptr);
        _stack.reset();
    }

    // Covers the defaults, a full record and copyWith(). A missing key and an explicit null must
    // read the same: optional texts stay unset rather than becoming empty strings, and the image
    // list is empty.
    void postRecord()
    {
        const Post bare = Post::fromJson(parse("{}"));
        QCOMPARE(bare.id, 0);
        QVERIFY(!bare.canDelete && !bare.likedByMe);
        QVERIFY(!bare.authorMcName && !bare.authorMcUuid && !bare.body && !bare.createdAt);
        QVERIFY(bare.imageUrls.isEmpty());
        QCOMPARE(bare.likeCount, 0);
        QVERIFY(Post::fromJson(parse(R"({"image_urls": null, "body": null})")).imageUrls.isEmpty());

        // The image list mixes a path with a number, a boolean, a null and an object. None is
        // dropped or rejected, so five elements in give five texts out, in contrast to the scalar
        // fields, where a wrong type throws.
        const Post full = Post::fromJson(parse(R"({"id": 12, "can_delete": true, "author_mc_name": "Steve",
            "author_mc_uuid": "u-1", "body": "夕焼け", "image_urls": ["/post-images/a.png", 3, true, null, {"k": 1}],
            "like_count": 4, "liked_by_me": true, "created_at": "2025-04-01T09:30:00Z"})"));
        QCOMPARE(full.id, 12);
        QVERIFY(full.canDelete && full.likedByMe);
        QCOMPARE(full.authorMcName, std::optional<QString>(QStringLiteral("Steve")));
        QCOMPARE(full.body, std::optional<QString>(QStringLiteral("夕焼け")));
        // Every element in its text form, in the order sent.
        QCOMPARE(full.imageUrls, (QStringList{"/post-images/a.png", "3", "true", "null", R"({"k":1})"}));

        // copyWith changes the count and the flag only.
        const Post unliked = full.copyWith(3, false);
        // The remaining comparisons guard against a field forgotten in the copy: a like would
        // otherwise silently strip a post of its pictures, text, time or delete right.
        QCOMPARE(unliked.likeCount, 3);
        QVERIFY(!unliked.likedByMe);
        QCOMPARE(unliked.id, full.id);
        QCOMPARE(unliked.imageUrls, full.imageUrls);
        QCOMPARE(unliked.body, full.body);
        QCOMPARE(unliked.createdAt, full.createdAt);
        QVERIFY(unliked.canDelete);
    }

    // The label is the first 16 characters of the text with a blank in place of the T. Nothing is
    // parsed as a date, so anything shorter gives an empty label.
    void postTime_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("label");
        QTest::newRow("utc") << QByteArray(R"({"created_at": "2025-04-01T09:30:00Z"})") << "2025-04-01 09:30";
        // The time stays as written: 23:59:59+09:00 shows 23:59, with neither the offset applied
        // nor the seconds rounded.
        QTest::newRow("offset") << QByteArray(R"({"created_at": "2025-04-01T23:59:59+09:00"})")
                                << "2025-04-01 23:59";
        // "2025-04-01T09:30" is ten characters of date, the T and five of time, exactly 16 and so
        // the shortest text that gives a label. The 15-character row below falls just short of it.
        QTest::newRow("exactly 16") << QByteArray(R"({"created_at": "2025-04-01T09:30"})")
                                    << "2025-04-01 09:30";
        QTest::newRow("bare date") << QByteArray(R"({"created_at": "2025-04-01"})") << "";
        QTest::newRow("15 characters") << QByteArray(R"({"created_at": "2025-04-01T09:3"})") << "";
        QTest::newRow("null") << QByteArray(R"({"created_at": null})") << "";
        QTest::newRow("missing") << QByteArray("{}") << "";
    }
    void postTime()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, label);
        QCOMPARE(Post::fromJson(parse(json)).createdAtLabel(), label);
    }

    // Counts are held to the range 0 to 2147483647 instead of being rejected. The rows stand on
    // both sides of each edge.
    void likeClamp_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("count");
        QTest::newRow("zero") << QByteArray(R"({"like_count": 0})") << 0;
        QTest::newRow("some") << QByteArray(R"({"like_count": 17})") << 17;
        QTest::newRow("negative") << QByteArray(R"({"like_count": -3})") << 0;
        QTest::newRow("int max") << QByteArray(R"({"like_count": 2147483647})") << mostLikes;
        // Cut down to 32 bits, 2147483648 would turn into a negative number. Expecting the maximum
        // shows that the limit is applied while the value is still wide.
        QTest::newRow("one beyond") << QByteArray(R"({"like_count": 2147483648})") << mostLikes;
        // This is 2 to the power of 53, up to which a double holds every whole number exactly, so
        // the reader still sees an integer here and not a rounded one.
        QTest::newRow("largest exact") << QByteArray(R"({"like_count": 9007199254740992})") << mostLikes;
        QTest::newRow("missing") << QByteArray("{}") << 0;
    }
    void likeClamp()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, count);
        QCOMPARE(Post::fromJson(parse(json)).likeCount, count);

        // The same answer to a like request.
        answer(json);
        // The reply to a like is read by a different path from the post record, so the same JSON
        // is sent through both and must give the same number. The error is checked first, because
        // value may only be dereferenced after a success.
        const auto liked = runTask(api()->setPostLiked(5, true));
        QVERIFY(!liked.error);
        QCOMPARE(*liked.value, count);
    }

    void likeSteps()
    {
        // A tap raises or lowers by one and stops at the edges.
        Post p;
        // The count is widened to qint64 before the step, since adding 1 to an int already at its
        // maximum overflows. copyWith() receives 2147483648 and brings it back to 2147483647; in
        // the same way 0 - 1 arrives as -1 and becomes 0.
        QCOMPARE(p.copyWith(qint64(p.likeCount) + 1, true).likeCount, 1);
        QCOMPARE(p.copyWith(qint64(p.likeCount) - 1, false).likeCount, 0);
        p.likeCount = mostLikes;
        QCOMPARE(p.copyWith(qint64(p.likeCount) + 1, true).likeCount, mostLikes);
        QCOMPARE(p.copyWith(qint64(p.likeCount) - 1, false).likeCount, mostLikes - 1);
    }

    // The row name is part of the test: wrongTypes() sends names starting with "post" to the album
    // record and all others to the trade record. A new row must follow that naming or it is tried
    // against the wrong type.
    void wrongTypes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("post id text") << QByteArray(R"({"id": "1"})");
        // A fraction is an error and not rounded, whereas a whole number out of range is merely
        // clamped, as likeClamp() shows.
        QTest::newRow("post like fraction") << QByteArray(R"({"like_count": 1.5})");
        QTest::newRow("post like text") << QByteArray(R"({"like_count": "3"})");
        QTest::newRow("post images text") << QByteArray(R"({"image_urls": "a.png"})");
        QTest::newRow("post can_delete number") << QByteArray(R"({"can_delete": 1})");
        QTest::newRow("post body number") << QByteArray(R"({"body": 3})");
        QTest::newRow("post created_at number") << QByteArray(R"({"created_at": 20250401})");
        QTest::newRow("trade qty text") << QByteArray(R"({"offer_qty": "2"})");
        QTest::newRow("trade item number") << QByteArray(R"({"want_item": 5})");
        QTest::newRow("trade status bool") << QByteArray(R"({"status": true})");
        QTest::newRow("trade favourite text") << QByteArray(R"({"is_favorite": "true"})");
        QTest::newRow("trade note object") << QByteArray(R"({"note": {}})");
    }
    void wrongTypes()
    {
        QFETCH(QByteArray, json);
        const QByteArray tag = QTest::currentDataTag();
        const QJsonObject object = parse(json);
        // Each bad record is tried twice, alone through fromJson() and then inside a list reply,
        // to show that the exception raised in the parser ends up as the error of the request.
        if (tag.startsWith("post")) {
            QVERIFY_THROWS_EXCEPTION(JsonParseError, (void)Post::fromJson(object));
            // Inside a page the whole reply fails.
            answer(R"({"has_next": false, "posts": [{"id": 1}, )" + json + "]}");
            // The bad record follows a good one with id 1. The caller gets an error and not a page
            // of one post, so a partly read page can never be shown.
            QVERIFY(runTask(api()->getPosts(std::nullopt, false, 1)).error);
        } else {
            QVERIFY_THROWS_EXCEPTION(JsonParseError, (void)TradeRequest::fromJson(object));
            answer(R"({"trades": [)" + json + "]}");
            QVERIFY(
                runTask(api()->searchTrades({}, {}, QStringLiteral("open"), 1, false, std::nullopt)).error);
            // The reply set above is still in force, so the favourites list is held to the same
            // strictness as the search.
            QVERIFY(runTask(api()->getFavoriteTrades()).error);
        }
    }

    // Draws the line between wrong and absent. A key present with the wrong type fails the reply,
    // while a missing key or a null list reads as empty.
    void replyShapes()
    {
        // Lists that are not arrays of objects, or flags that are not booleans, fail the reply.
        for (const QByteArray &bad : {QByteArray(R"({"posts": {}})"), QByteArray(R"({"posts": [1]})"),
                                      QByteArray(R"({"has_next": "true"})")}) {
            answer(bad);
            QVERIFY2(runTask(api()->getPosts(std::nullopt, false, 1)).error, bad.constData());
        }
        for (const QByteArray &bad : {QByteArray(R"({"trades": "x"})"), QByteArray(R"({"trades": [null]})"),
                                      QByteArray(R"({"has_next": 1})")}) {
            answer(bad);
            QVERIFY2(
                runTask(api()->searchTrades({}, {}, QStringLiteral("open"), 1, false, std::nullopt)).error,
                bad.constData());
        }
        answer(R"({"like_count": "7"})");
        QVERIFY(runTask(api()->setPostLiked(5, true)).error);
        // An object in place of the array is an error here, yet the null sent for the same key
        // further down is an empty list.
        answer(R"({"trades": {}})");
        QVERIFY(runTask(api()->getFavoriteTrades()).error);

        // Missing parts read as empty.
        answer("{}");
        const auto page = runTask(api()->getPosts(std::nullopt, false, 1));
        QVERIFY(!page.error);
        // A reply without has_next counts as the last page, so a feed stops asking rather than
        // requesting page after page.
        QVERIFY(!page.value->hasNext);
        QVERIFY(page.value->posts.isEmpty());
        answer(R"({"trades": null})");
        const auto favourites = runTask(api()->getFavoriteTrades());
        QVERIFY(!favourites.error);
        QVERIFY(favourites.value->isEmpty());
    }

    // The page always comes first and at most one of mine and mc_name follows it. The column type
    // cannot hold "no name", so "-" stands for nullopt, which keeps it apart from the empty name
    // that must act the same way.
    void postsQuery_data()
    {
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QString>("mcName"); // "-" for none
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("query");
        QTest::newRow("general") << false << "-" << 1 << QStringList{"page=1"};
        QTest::newRow("empty name is general") << false << "" << 3 << QStringList{"page=3"};
        QTest::newRow("one player") << false << "Alex" << 2 << QStringList{"page=2", "mc_name=Alex"};
        // The name contains the very signs that separate query items. Only proper escaping brings
        // it back as one item.
        QTest::newRow("name with signs")
            << false << "a&b=c d" << 1 << QStringList{"page=1", "mc_name=a&b=c d"};
        QTest::newRow("own") << true << "-" << 1 << QStringList{"page=1", "mine=1"};
        QTest::newRow("own wins over a name") << true << "Alex" << 4 << QStringList{"page=4", "mine=1"};
    }
    void postsQuery()
    {
        QFETCH(bool, mine);
        QFETCH(QString, mcName);
        QFETCH(int, page);
        QFETCH(QStringList, query);
        // The ids arrive as 9 then 3, so the checks at the end also show that the order of the
        // reply is kept and not sorted by id.
        answer(R"({"has_next": true, "posts": [{"id": 9}, {"id": 3, "image_urls": []}]})");
        // Turns the "-" of the data rows back into a missing name; an empty string stays an empty
        // but present name.
        const std::optional<QString> name =
            mcName == QLatin1String("-") ? std::nullopt : std::optional(mcName);
        const auto result = runTask(api()->getPosts(name, mine, page));
        QVERIFY(!result.error);
        QCOMPARE(last().method, QByteArray("GET"));
        QCOMPARE(pathOf(last()), QByteArray("/posts"));
        QCOMPARE(queryItems(last()), query);
        QVERIFY(result.value->hasNext);
        QCOMPARE(result.value->posts.size(), 2);
        QCOMPARE(result.value->posts[0].id, 9);
        QCOMPARE(result.value->posts[1].id, 3);
    }

    // Liking and unliking share one target and differ only in the method, with no body in either
    // case. The number returned is the one in the reply, not one worked out by the client.
    void postRequests()
    {
        answer(R"({"like_count": 8})");
        QCOMPARE(*runTask(api()->setPostLiked(42, true)).value, 8);
        QCOMPARE(last().method, QByteArray("POST"));
        QCOMPARE(last().target, QByteArray("/posts/42/like"));
        QVERIFY(last().body.isEmpty());
        answer(R"({"like_count": 7})");
        QCOMPARE(*runTask(api()->setPostLiked(42, false)).value, 7);
        QCOMPARE(last().method, QByteArray("DELETE"));
        QCOMPARE(last().target, QByteArray("/posts/42/like"));
        QVERIFY(last().body.isEmpty());

        answer("{}");
        QVERIFY(!runTask(done(api()->deletePost(42))).error);
        QCOMPARE(last().method, QByteArray("DELETE"));
        QCOMPARE(last().target, QByteArray("/posts/42"));

        // A refusal reaches the caller as the backend's error.
        answer(R"({"error": "forbidden", "message": "削除できません"})", 403);
        // The 403 has to surface as an error of the task. It is held as an exception pointer,
        // whose type can only be tested by throwing it again, as the next lines do.
        const auto refused = runTask(done(api()->deletePost(42)));
        QVERIFY(refused.error);
        QVERIFY_THROWS_EXCEPTION(AppException, std::rethrow_exception(refused.error));
    }

    // The file names are deliberately out of alphabetical order, so a client that sorted them or
    // listed the folder would be caught.
    void createPostParts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("images"); // file names, in the order chosen
        QTest::newRow("text and two images") << "海辺で" << QStringList{"b.png", "a.jpg"};
        QTest::newRow("images only") << "" << QStringList{"c.webp", "a.jpg", "b.png", "d.png"};
        QTest::newRow("text only") << "ことば" << QStringList{};
    }
    void createPostParts()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, images);
        QTemporaryDir dir;
        QStringList paths;
        // Each file holds its own name behind a marker, so a part that carries the right file name
        // but another file's bytes does not pass unnoticed.
        for (const QString &name : images) {
            paths << dir.filePath(name);
            QFile f(paths.last());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("bytes-of-" + name.toUtf8());
        }
        answer(R"({"id": 1})");
        QVERIFY(!runTask(done(api()->createPost(text, paths))).error);
        const ScriptedRequest r = last();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.target, QByteArray("/posts"));
        QVERIFY(r.header("Content-Type").startsWith("multipart/form-data; boundary="));

        // The text field first (also when empty), then one images[] part per file, in order.
        const QByteArray field = "name=\"body\"\r\n\r\n" + text.toUtf8() + "\r\n";
        const qsizetype bodyAt = r.body.indexOf(field);
        QVERIFY(bodyAt >= 0);
        QCOMPARE(r.body.count("name=\"body\""), 1);
        QCOMPARE(r.body.count("name=\"images[]\""), images.size());
        // The search for each picture starts where the previous part was found, and the first
        // starts at the text field. Requiring part > at thus proves the order, and it also fails
        // for a missing part, since indexOf() then returns -1.
        qsizetype at = bodyAt;
        for (const QString &name : images) {
            // The part carries the bare file name. The local folder the picture came from must not
            // appear in it.
            const qsizetype part = r.body.indexOf("name=\"images[]\"; filename=\"" + name.toUtf8() + '"', at);
            QVERIFY2(part > at, qPrintable(name));
            QVERIFY(r.body.indexOf("bytes-of-" + name.toUtf8(), part) > part);
            at = part;
        }
    }

    void createPostUnreadableImage()
    {
        // A chosen file that cannot be read stops the post before anything is sent.
        QTemporaryDir dir;
        // The path lies in a real folder but the file is never created. The failure is reported as
        // a NetworkException even though no connection is involved, so callers handle it like a
        // failed request.
        const QString gone = dir.filePath(QStringLiteral("gone.png"));
        const auto result = runTask(done(api()->createPost(QStringLiteral("x"), QStringList{gone})));
        QVERIFY(result.error);
        QVERIFY_THROWS_EXCEPTION(NetworkException, std::rethrow_exception(result.error));
        QVERIFY(sent().isEmpty());
    }

    // An own feed ignores any player name, and composing is offered in the general and own feeds
    // but not in another player's. That player's empty text accordingly leaves out the invitation
    // to post.
    void feedModes_data()
    {
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QString>("mcName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("empty");
        QTest::addColumn<bool>("canCompose");
        QTest::addColumn<QStringList>("query");
        QTest::newRow("general") << false << ""
                                 << "アルバム"
                                 << "まだ投稿がありません。最初の投稿をしてみましょう！" << true
                                 << QStringList{"page=1"};
        QTest::newRow("own") << true << ""
                             << "アルバム（自分の投稿）"
                             << "まだ投稿していません。最初の投稿をしてみましょう！" << true
                             << QStringList{"page=1", "mine=1"};
        QTest::newRow("own with a name") << true << "Alex"
                                         << "アルバム（自分の投稿）"
                                         << "まだ投稿していません。最初の投稿をしてみましょう！" << true
                                         << QStringList{"page=1", "mine=1"};
        QTest::newRow("one player") << false << "Alex"
                                    << "アルバム（Alexの投稿）"
                                    << "まだ投稿がありません。" << false
                                    << QStringList{"page=1", "mc_name=Alex"};
    }
    void feedModes()
    {
        QFETCH(bool, mine);
        QFETCH(QString, mcName);
        QFETCH(QString, title);
        QFETCH(QString, empty);
        QFETCH(bool, canCompose);
        QFETCH(QStringList, query);
        PostFeedScreen screen;
        // Title, empty text and the right to compose must follow from the mode alone, so they are
        // checked before anything is loaded. The request afterwards shows that the same mode also
        // shapes the query.
        screen.setMine(mine);
        screen.setMcName(mcName);
        QCOMPARE(screen.title(), title);
        QCOMPARE(screen.emptyText(), empty);
        QCOMPARE(screen.canCompose(), canCompose);
        answer(R"({"has_next": false, "posts": []})");
        (void)runTask(done(screen._load()));
        QCOMPARE(queryItems(last()), query);
        // An empty page that loaded successfully must switch to the empty state and not leave an
        // empty list standing.
        QVERIFY(!screen.showsList());
    }

    void feedPaging()
    {
        // Page n answers ids n*10 and n*10+1; page 2 is the last; `failing` refuses.
        bool failing = false;
        // The flag is captured by reference, so setting failing takes effect with the next
        // request. Page 1 gives ids 10 and 11 with more to come, page 2 gives 20 and 21 and ends
        // the list.
        _route = [&](const ScriptedRequest &r) {
            if (failing)
                return ScriptedAnswer::json(500, R"({"error": "internal", "message": "失敗しました"})");
            const int page = QUrlQuery(QUrl(QString::fromUtf8(r.target))).queryItemValue("page").toInt();
            return ScriptedAnswer::json(
                200, QStringLiteral(R"({"has_next": %1, "posts": [{"id": %2}, {"id": %3}]})")
                         .arg(page < 2 ? "true" : "false")
                         .arg(page * 10)
                         .arg(page * 10 + 1)
                         .toUtf8());
        };
        const auto ids = [](const PostFeedScreen &s) {
            QList<qint64> out;
            for (const Post &p : s.posts())
                out << p.id;
            return out;
        };
        PostFeedScreen screen;
        // start() only sets the load going and returns. The screen is therefore seen in its
        // waiting state here, loading and still showing the list area, before the event loop
        // delivers the reply.
        screen.start();
        QVERIFY(screen.loading());
        QVERIFY(screen.showsList());
        QTRY_VERIFY(!screen.loading());
        QCOMPARE(ids(screen), (QList<qint64>{10, 11}));
        QCOMPARE(screen.model()->rowCount(), 2);

        // A failed page keeps the list and the page number; the next try asks for it again.
        failing = true;
        (void)runTask(done(screen._load()));
        // The page number may move on only after a success. Had it advanced to 3, the two posts of
        // page 2 would be skipped for good.
        QCOMPARE(screen.nextPage(), 2);
        QCOMPARE(ids(screen), (QList<qint64>{10, 11}));
        QCOMPARE(_stack->bar(), QStringLiteral("失敗しました"));
        failing = false;
        (void)runTask(done(screen._load()));
        // Asking for page 2 again and adding its posts behind the first two shows that the retry
        // neither repeats nor loses an entry.
        QCOMPARE(queryItems(last()), QStringList{"page=2"});
        QCOMPARE(ids(screen), (QList<qint64>{10, 11, 20, 21}));
        QVERIFY(!screen.hasNext());

        // No further page after has_next false, until a refresh from page 1.
        const qsizetype asked = sent().size();
        (void)runTask(done(screen._load()));
        // The count of requests is unchanged, so the call ended without asking the server at all.
        QCOMPARE(sent().size(), asked);
        (void)runTask(done(screen._load(true)));
        // The refresh replaces the list instead of adding to it: four posts become two. It also
        // brings back hasNext and sets the next page to 2, so scrolling can start over.
        QCOMPARE(queryItems(last()), QStringList{"page=1"});
        QCOMPARE(ids(screen), (QList<qint64>{10, 11}));
        QVERIFY(screen.hasNext());
        QCOMPARE(screen.nextPage(), 2);

        // A failed first page leaves the empty state, not a spinner.
        failing = true;
        // A second screen is needed because the first already holds posts. With nothing to keep, a
        // failure must end the waiting and leave page 1 as the next to ask for.
        PostFeedScreen fresh;
        (void)runTask(done(fresh._load()));
        QVERIFY(!fresh.loading());
        QVERIFY(!fresh.showsList());
        QCOMPARE(fresh.nextPage(), 1);
    }

    // shownAtOnce is the client's own guess before any reply, one up or down from the given count
    // and held to the limits: 3 becomes 2, 0 stays 0 on an unlike and 2147483647 stays on a like.
    void feedLikes_data()
    {
        QTest::addColumn<QByteArray>("post");
        QTest::addColumn<int>("shownAtOnce");
        QTest::addColumn<bool>("liked");
        QTest::newRow("first like") << QByteArray(R"({"id": 5, "like_count": 0})") << 1 << true;
        QTest::newRow("unlike at zero")
            << QByteArray(R"({"id": 5, "like_count": 0, "liked_by_me": true})") << 0 << false;
        QTest::newRow("unlike") << QByteArray(R"({"id": 5, "like_count": 3, "liked_by_me": true})") << 2
                                << false;
        QTest::newRow("like at the top")
            << QByteArray(R"({"id": 5, "like_count": 2147483647})") << mostLikes << true;
    }
    void feedLikes()
    {
        QFETCH(QByteArray, post);
        QFETCH(int, shownAtOnce);
        QFETCH(bool, liked);
        // The post under test is in the list twice, at places 1 and 2, behind another post with id
        // 4. That lets the test tell a change by place from a change to every matching id.
        answer(R"({"has_next": false, "posts": [{"id": 4, "like_count": 9}, )" + post + ", " + post + "]}");
        PostFeedScreen screen;
        (void)runTask(done(screen._load()));
        // Loaded now, while the server still answers with a page, for use at the end. It sits in a
        // unique_ptr so that it can be destroyed while its request is open.
        auto closing = std::make_unique<PostFeedScreen>();
        (void)runTask(done(closing->_load()));
        const Post before = screen.posts().at(1);

        // Shown at once, then the backend's count.
        int answerCount = 77;
        bool refuse = false;
        _route = [&](const ScriptedRequest &) {
            ScriptedAnswer a =
                refuse ? ScriptedAnswer::json(404, R"({"error": "not_found", "message": "ありません"})")
                       : ScriptedAnswer::json(200, QByteArray("{\"like_count\": ")
                                                       + QByteArray::number(answerCount) + "}");
            // A held reply stays on the server until releaseHeld(), which leaves time to look at
            // what the screen shows between the tap and the answer.
            a.held = true;
            return a;
        };
        screen.toggleLike(5);
        // Checked straight after the call, without running the event loop, so the number can only
        // be the screen's own.
        QCOMPARE(screen.posts().at(1).likeCount, shownAtOnce);
        QCOMPARE(screen.posts().at(1).likedByMe, liked);
        // Only the first post with that id changes.
        QCOMPARE(screen.posts().at(2).likeCount, before.likeCount);
        QCOMPARE(screen.posts().at(0).likeCount, 9);
        // The request must have reached the server before its reply can be released or its method
        // read.
        QTRY_COMPARE(_stack->server.heldAnswers(), 1);
        QCOMPARE(last().method, liked ? QByteArray("POST") : QByteArray("DELETE"));
        _stack->server.releaseHeld();
        // 77 is far from any guess in the rows, so seeing it proves that the reply's number
        // replaced the local one.
        QTRY_COMPARE(screen.posts().at(1).likeCount, 77);
        QCOMPARE(screen.posts().at(1).likedByMe, liked);

        // A refusal puts the post back as it stood before the tap, count and heart.
        refuse = true;
        // Taken after the first answer, so the count to return to is 77. In the first row the post
        // is now liked, the second tap takes the heart away at once, and the 404 must bring back
        // both 77 and the heart.
        const Post beforeSecond = screen.posts().at(1);
        screen.toggleLike(5);
        QCOMPARE(screen.posts().at(1).likedByMe, !liked);
        QTRY_COMPARE(_stack->server.heldAnswers(), 1);
        _stack->server.releaseHeld();
        QTRY_COMPARE(_stack->bar(), QStringLiteral("ありません"));
        QCOMPARE(screen.posts().at(1).likeCount, beforeSecond.likeCount);
        QCOMPARE(screen.posts().at(1).likedByMe, beforeSecond.likedByMe);

        // A screen closed while the request waits takes no harm.
        refuse = false;
        // The request is made certain to be under way, then the screen is destroyed, then the
        // reply is let go. This order is the point: the reply arrives for a screen that no longer
        // exists.
        closing->toggleLike(5);
        QTRY_COMPARE(_stack->server.heldAnswers(), 1);
        closing.reset();
        _stack->server.releaseHeld();
        // Without running the event loop the late reply would not be handled within this test, and
        // a use of the destroyed screen would go unseen.
        QTest::qWait(30);
    }

    // Three rounds on one screen: cancel, refusal, success. The posts with id 5 stand on either
    // side of id 6, to show that all copies are removed and the neighbour is left alone.
    void feedDelete()
    {
        answer(R"({"has_next": false, "posts": [{"id": 5, "can_delete": true}, {"id": 6}, {"id": 5}]})");
        PostFeedScreen screen;
        (void)runTask(done(screen._load()));
        // Forgets the page request, so that an empty sent() after the cancel means no delete went
        // out.
        _stack->server.clear();

        // Cancel: nothing sent.
        screen.deletePost(5);
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Confirm));
        QCOMPARE(_dialogs->title(), QStringLiteral("投稿を削除しますか？"));
        QCOMPARE(_dialogs->text(),
                 QStringLiteral("この投稿を削除します。X（Twitter）やInstagramへ転載されている場合は、"
                                "そちらの投稿も自動で削除されます。"));
        QCOMPARE(_dialogs->confirmLabel(), QStringLiteral("削除する"));
        QCOMPARE(_dialogs->cancelLabel(), QStringLiteral("キャンセル"));
        _dialogs->answerCurrent(false);
        // There is no event to wait for when nothing should happen. The pause gives an unwanted
        // request time to show itself.
        QTest::qWait(30);
        QVERIFY(sent().isEmpty());
        QCOMPARE(screen.posts().size(), 3);

        // A refusal leaves the post in place.
        answer(R"({"error": "forbidden", "message": "削除できません"})", 403);
        screen.deletePost(5);
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Confirm));
        _dialogs->answerCurrent(true);
        QTRY_COMPARE(_stack->bar(), QStringLiteral("削除できません"));
        QCOMPARE(screen.posts().size(), 3);

        // Confirmed: every post with that id leaves, and the notice shows.
        answer("{}");
        screen.deletePost(5);
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Confirm));
        _dialogs->answerCurrent(true);
        QTRY_COMPARE(_stack->bar(), QStringLiteral("投稿を削除しました"));
        QCOMPARE(last().method, QByteArray("DELETE"));
        QCOMPARE(last().target, QByteArray("/posts/5"));
        // Both copies of id 5 are gone and id 6 remains. A like touches the first match only, but
        // a deleted post must not linger anywhere in the list.
        QCOMPARE(screen.posts().size(), 1);
        QCOMPARE(screen.posts().at(0).id, 6);
        // The model behind the view has to shrink along with the list, or the view would still
        // offer rows for the removed posts.
        QCOMPARE(screen.model()->rowCount(), 1);
    }

    // The general board has the tabs and asks for open trades only, while a board limited to one's
    // own or one player's trades has no tabs and asks for status=all, so closed entries appear
    // there too.
    void boardModes_data()
    {
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QString>("mcName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("tabs");
        QTest::addColumn<bool>("canCompose");
        QTest::addColumn<QString>("empty");
        QTest::addColumn<QStringList>("query");
        QTest::newRow("general") << false << ""
                                 << "取引掲示板" << true << true << "該当する取引依頼がありません"
                                 << QStringList{"offer=dia", "want=1000 pt", "status=open", "page=1"};
        QTest::newRow("own") << true << ""
                             << "取引掲示板（自分の投稿）" << false << true
                             << "あなたの取引依頼はまだありません"
                             << QStringList{"offer=dia", "want=1000 pt", "status=all", "page=1", "mine=1"};
        QTest::newRow("one player") << false << "Alex"
                                    << "取引掲示板（Alexの投稿）" << false << false
                                    << "取引依頼はまだありません"
                                    << QStringList{"offer=dia", "want=1000 pt", "status=all", "page=1",
                                                   "mc_name=Alex"};
    }
    void boardModes()
    {
        QFETCH(bool, mine);
        QFETCH(QString, mcName);
        QFETCH(QString, title);
        QFETCH(bool, tabs);
        QFETCH(bool, canCompose);
        QFETCH(QString, empty);
        QFETCH(QStringList, query);
        TradeBoardScreen screen;
        screen.setMine(mine);
        screen.setMcName(mcName);
        QCOMPARE(screen.title(), title);
        QCOMPARE(screen.showsTabs(), tabs);
        QCOMPARE(screen.canCompose(), canCompose);
        QCOMPARE(screen.boardEmptyText(), empty);
        // Filters go out trimmed.
        screen.setPaymentFilter(QStringLiteral("  dia "));
        // The tab and the wide Japanese blank at the ends must go, while the blank inside "1000
        // pt" is part of the name and stays. The payment filter travels as offer and the goods
        // filter as want.
        screen.setGoodsFilter(QStringLiteral("\t1000 pt\u3000"));
        answer(R"({"trades": []})");
        (void)runTask(done(screen._search()));
        QCOMPARE(queryItems(last()), query);
        QVERIFY(screen.boardLoaded());

        // The favourites tab loads only in the general mode.
        screen.setCurrentTab(1);
        // On a board without tabs no request should follow, so there is nothing to wait on except
        // time. On the general board the same pause lets the favourites arrive.
        QTest::qWait(30);
        QCOMPARE(screen.favoritesLoaded(), tabs);
    }

    // Walks one board through loading, card contents, the favourites tab, a star, a closing and
    // failures. The lists built at the start are what the failure checks at the end compare
    // against.
    void boardLists()
    {
        int favouriteLoads = 0;
        bool failing = false;
        _route = [&](const ScriptedRequest &r) {
            if (failing)
                return ScriptedAnswer::json(500, R"({"error": "internal", "message": "混雑しています"})");
            // Told apart by path before the general reply, which serves everything else, including
            // the POST, DELETE and PATCH requests. Their reply body is the board list, and the
            // screen takes only the success from it.
            if (pathOf(r) == "/trades/favorites") {
                ++favouriteLoads;
                return ScriptedAnswer::json(
                    200, R"({"trades": [{"id": 1, "is_mine": true, "is_favorite": true}]})");
            }
            return ScriptedAnswer::json(200, R"({"trades": [
                {"id": 1, "is_mine": true, "is_favorite": true, "author_mc_name": "Steve"},
                {"id": 2, "is_mine": true, "status": "closed"},
                {"id": 3, "author_mc_name": "Alex", "offer_qty": 64, "created_at": "2025-03-07T14:05:00"},
                {"id": 4}]})");
        };
        TradeBoardScreen screen;
        // False before start(), which keeps "not yet asked" distinct from a board that was read
        // and found empty.
        QVERIFY(!screen.boardLoaded());
        screen.start();
        QTRY_VERIFY(screen.boardLoaded());
        QCOMPARE(screen.board()->size(), 4);

        // Reads a row the way a view would, through the model's entry role, so the checks below
        // cover the values handed to the cards and not just the records.
        const auto row = [](QAbstractItemModel *model, int i) {
            return model->data(model->index(i, 0), KeyedListModel::EntryRole).toMap();
        };
        QAbstractItemModel *board = screen.boardModel();
        // Closing takes both one's own trade and an open one. Row 0 has no status and so counts as
        // open, row 1 is one's own but closed, and row 2 is open but someone else's.
        QVERIFY(row(board, 0).value("canClose").toBool());
        QVERIFY(!row(board, 0).value("canChat").toBool()); // one's own
        QCOMPARE(row(board, 0).value("favoriteTooltip").toString(), QStringLiteral("お気に入り解除"));
        QVERIFY(!row(board, 1).value("canClose").toBool()); // closed
        QCOMPARE(row(board, 1).value("statusBadge").toString(), QStringLiteral("取引終了"));
        // A trade that is no longer open is drawn faded.
        QCOMPARE(row(board, 1).value("opacity").toDouble(), 0.55);
        QVERIFY(row(board, 2).value("canChat").toBool());
        QVERIFY(!row(board, 2).value("canClose").toBool()); // someone else's
        QCOMPARE(row(board, 2).value("offerQtyText").toString(), QStringLiteral("×64"));
        QCOMPARE(row(board, 2).value("postedAt").toString(), QStringLiteral("03/07 14:05"));
        QVERIFY(!row(board, 3).value("canChat").toBool()); // unlinked author
        // An unknown author gives no value at all, not an empty text, so a card can tell a missing
        // name from a blank one.
        QVERIFY(!row(board, 3).value("authorName").isValid());
        QCOMPARE(row(board, 3).value("wantQtyText").toString(), QStringLiteral("×0"));

        // Favourites load on the first visit of their tab only; their cards never close.
        QVERIFY(!screen.favoritesLoaded());
        screen.setCurrentTab(1);
        QTRY_VERIFY(screen.favoritesLoaded());
        // Going away and coming back must not load again; the counter, still at 1, shows it.
        screen.setCurrentTab(0);
        screen.setCurrentTab(1);
        QTest::qWait(30);
        QCOMPARE(favouriteLoads, 1);
        // The same trade 1 could be closed on the board above. In the favourites the card hides
        // that action although the trade is one's own and open.
        QVERIFY(!row(screen.favoritesModel(), 0).value("canClose").toBool());

        // A star: the change, then both lists read again.
        _stack->server.clear();
        (void)runTask(done(screen._toggleFavorite(3, false)));
        // Method and path are joined in the order sent, so a single comparison covers which
        // requests were made, how many there were and that the change came before the reloads.
        // Reading the lists first would show the old star.
        QStringList steps;
        for (const ScriptedRequest &r : sent())
            steps << QString::fromUtf8(r.method + ' ' + pathOf(r));
        QCOMPARE(steps, (QStringList{"POST /trades/3/favorite", "GET /trades", "GET /trades/favorites"}));
        _stack->server.clear();
        (void)runTask(done(screen._toggleFavorite(1, true)));
        // The second argument is the present state of the star, not the wanted one: false leads to
        // a POST that sets it, true to a DELETE that removes it.
        QCOMPARE(sent().first().method, QByteArray("DELETE"));
        QCOMPARE(sent().first().target, QByteArray("/trades/1/favorite"));

        // Closing: the change, then a search.
        _stack->server.clear();
        (void)runTask(done(screen._closeTrade(1)));
        steps.clear();
        for (const ScriptedRequest &r : sent())
            steps << QString::fromUtf8(r.method + ' ' + pathOf(r));
        // A closing reloads the board alone; no request for the favourites may follow.
        QCOMPARE(steps, (QStringList{"PATCH /trades/1", "GET /trades"}));

        // Failures keep the lists as they were and reload nothing.
        failing = true;
        _stack->server.clear();
        (void)runTask(done(screen._toggleFavorite(3, false)));
        // Only the refused POST went out. With nothing changed on the server, the two list
        // requests are left out.
        QCOMPARE(sent().size(), 1);
        QCOMPARE(_stack->bar(), QStringLiteral("混雑しています"));
        (void)runTask(done(screen._search()));
        (void)runTask(done(screen._loadFavorites()));
        // Both lists were loaded before the server began to refuse, with four and one entries, and
        // must survive the failed reloads.
        QCOMPARE(screen.board()->size(), 4);
        QCOMPARE(screen.favorites()->size(), 1);

        // A failed first load shows the empty state instead of a spinner.
        TradeBoardScreen fresh;
        (void)runTask(done(fresh._search()));
        // boardLoaded() turns true after a failure as well, so it means that the first attempt has
        // ended, not that it succeeded. The favourites follow the same rule.
        QVERIFY(fresh.boardLoaded());
        QVERIFY(fresh.board()->isEmpty());
        fresh.setCurrentTab(1);
        QTRY_VERIFY(fresh.favoritesLoaded());
        QVERIFY(fresh.favorites()->isEmpty());
    }

    // Follows a post from an empty form to a refreshed feed. The composer is a separate object
    // from the dialog that the feed opens, so the test drives the form directly and watches the
    // dialog's state beside it.
    void postComposer()
    {
        QTemporaryDir dir;
        QStringList paths;
        for (const char *name : {"1.png", "2.png", "3.png", "4.png", "5.png"}) {
            paths << dir.filePath(QString::fromLatin1(name));
            QFile f(paths.last());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(name);
        }
        PostComposer composer;

        // Neither text nor picture: a notice, nothing sent.
        (void)runTask(done(composer._submit(QStringLiteral(" \n\u3000"))));
        QCOMPARE(_stack->bar(), QStringLiteral("本文または画像を指定してください"));
        QVERIFY(sent().isEmpty());

        // Pictures in the order chosen; a cancel adds none; a fifth is refused.
        _files->queue = QStringList{paths[0], QString(), paths[1], paths[2], paths[3], paths[4]};
        // Five questions use up five answers: a picture, a cancel and three more pictures. That
        // makes four, which is the limit.
        for (int i = 0; i < 5; ++i)
            (void)runTask(done(composer._pickImage()));
        QCOMPARE(composer.images(), paths.mid(0, 4));
        (void)runTask(done(composer._pickImage()));
        QCOMPARE(composer.images().size(), PostComposer::maxImages);
        QCOMPARE(_stack->bar(), QStringLiteral("画像は4枚までです"));
        // The sixth call is turned away before the picker opens, so the fifth path is still
        // waiting in the queue.
        QCOMPARE(_files->queue, QStringList{paths[4]}); // the picker did not open
        composer.removeImage(0);
        // An index beyond the end is ignored. Only the first removal has an effect, leaving
        // pictures 2, 3 and 4.
        composer.removeImage(9);
        QCOMPARE(composer.images(), paths.mid(1, 3));

        // A refusal keeps the form open with its content.
        PostFeedScreen feed;
        feed.openComposer();
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Custom));
        QCOMPARE(_dialogs->dialog(), QStringLiteral("PostComposer"));
        answer(R"({"error": "validation", "message": "画像は1枚10MBまでです"})", 400);
        (void)runTask(done(composer._submit(QStringLiteral("  "))));
        QCOMPARE(_stack->bar(), QStringLiteral("画像は1枚10MBまでです"));
        // The mark has to be cleared after a refusal, or the form would stay locked and could not
        // be sent a second time.
        QVERIFY(!composer.submitting());
        QCOMPARE(composer.images().size(), 3);
        QCOMPARE(_dialogs->kind(), int(Dialogs::Custom));

        // Only pictures: an empty text field goes out; the form closes and the feed refreshes.
        _route = [](const ScriptedRequest &r) {
            // The post and the page request that follows share the path /posts, so they are told
            // apart by method.
            if (r.method == "POST")
                return ScriptedAnswer::json(200, R"({"id": 1})");
            return ScriptedAnswer::json(200, R"({"has_next": false, "posts": [{"id": 1}]})");
        };
        _stack->server.clear();
        (void)runTask(done(composer._submit(QStringLiteral("  "))));
        // After a success the mark stays set, unlike after the refusal above: the form is closing
        // and must not send again.
        QVERIFY(composer.submitting());
        QCOMPARE(_dialogs->kind(), int(Dialogs::None));
        const ScriptedRequest post = sent().first();
        // The two blanks are trimmed away, yet the field is still sent, with nothing between the
        // header and the closing line break.
        QVERIFY(post.body.contains("name=\"body\"\r\n\r\n\r\n"));
        QCOMPARE(post.body.count("name=\"images[]\""), 3);
        // The refresh is made by the feed that opened the form, once the dialog has closed, and so
        // arrives later than the end of _submit().
        QTRY_COMPARE(feed.posts().size(), 1);
        QCOMPARE(queryItems(last()), QStringList{"page=1"});
    }

    // The file dialog offers pictures, several at once; they are added in order while they fit.
    void composerPicksSeveral()
    {
        QTemporaryDir dir;
        const QStringList paths = makeFiles(dir, {"1.png", "2.jpg", "3.webp", "4.jpeg", "5.png"});
        PostComposer composer;
        // Two answers, one of three paths and one of two, so that the limit of four falls in the
        // middle of the second choice.
        _files->queue = QStringList{paths.mid(0, 3).join('|'), paths.mid(3).join('|')};
        (void)runTask(done(composer._pickImage()));
        QCOMPARE(composer.images(), paths.mid(0, 3));
        QCOMPARE(_files->filters.first(), QStringLiteral("画像 (*.jpg *.jpeg *.png *.webp)"));
        QCOMPARE(_files->multiples.first(), true);
        QCOMPARE(_stack->bar(), QString());
        // Two more chosen, one place left: the first of them is taken, the rest refused.
        (void)runTask(done(composer._pickImage()));
        // 3 + 2 is one too many. The choice is not refused as a whole: picture 4 fills the last
        // place and only picture 5 is left out.
        QCOMPARE(composer.images(), paths.mid(0, 4));
        QCOMPARE(_stack->bar(), QStringLiteral("画像は4枚までです"));
        QCOMPARE(composer.imageSources().last(), QUrl::fromLocalFile(paths[3]));
        QVERIFY(!composer.canAddImage());
    }

    // Dropped files: local pictures only (by extension, any case), in order, up to four.
    void composerDrops_data()
    {
        // The number already chosen decides how many of the dropped files still fit, with a total
        // of four in every row.
        QTest::addColumn<int>("already");         // pictures chosen before the drop
        QTest::addColumn<QStringList>("dropped"); // file names; "http:" or "missing:" prefixes
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QString>("notice");
        const QString notPicture =
            QStringLiteral("追加できるのはパソコン内の画像ファイル（JPG・PNG・WebP）だけです");
        const QString tooMany = QStringLiteral("画像は4枚までです");
        QTest::newRow("pictures in order") << 0 << QStringList{"b.PNG", "a.jpeg", "c.Jpg"}
                                           << QStringList{"b.PNG", "a.jpeg", "c.Jpg"} << QString();
        // A GIF is refused although it is a picture, because the extension must be one of the
        // accepted types. A name without an extension is refused as well.
        QTest::newRow("other types refused") << 0 << QStringList{"doc.pdf", "a.webp", "anim.gif", "noext"}
                                             << QStringList{"a.webp"} << notPicture;
        QTest::newRow("web address refused")
            << 1 << QStringList{"http:a.png", "b.png"} << QStringList{"b.png"} << notPicture;
        QTest::newRow("missing file refused")
            << 0 << QStringList{"missing:gone.png"} << QStringList{} << notPicture;
        QTest::newRow("over the limit")
            << 2 << QStringList{"a.png", "b.png", "c.png"} << QStringList{"a.png", "b.png"} << tooMany;
        // Both reasons can apply to one drop: x.txt is no picture, a.png takes the fourth place
        // and b.png finds none left. The two notices are then joined into one message, the file
        // type first.
        QTest::newRow("both") << 3 << QStringList{"x.txt", "a.png", "b.png"} << QStringList{"a.png"}
                              << notPicture + QStringLiteral("。") + tooMany;
    }
    void composerDrops()
    {
        QFETCH(int, already);
        QFETCH(QStringList, dropped);
        QFETCH(QStringList, added);
        QFETCH(QString, notice);
        QTemporaryDir dir;
        // Pictures chosen earlier live in their own folder, so their paths cannot coincide with
        // those of the dropped files. The folder must exist before makeFiles() writes into it.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("before")));
        QStringList before;
        for (int i = 0; i < already; ++i)
            before << makeFiles(dir, {QStringLiteral("before/%1.png").arg(i)});
        PostComposer composer;
        // With nothing chosen beforehand the picker is not asked at all. Otherwise one answer
        // delivers all earlier pictures together.
        if (!before.isEmpty()) {
            _files->queue = QStringList{before.join('|')};
            (void)runTask(done(composer._pickImage()));
        }
        QList<QUrl> urls;
        // The prefix decides what kind of address is dropped, and mid() cuts it off again:
        // "http:a.png" becomes a web address ending in a.png, and "missing:gone.png" a local path
        // at which no file was made.
        for (const QString &name : dropped) {
            if (name.startsWith(QLatin1String("http:")))
                urls << QUrl(QStringLiteral("https://img.example/") + name.mid(5));
            else if (name.startsWith(QLatin1String("missing:")))
                urls << QUrl::fromLocalFile(dir.filePath(name.mid(8)));
            else
                urls << QUrl::fromLocalFile(makeFiles(dir, {name}).first());
        }
        QStringList expected = before;
        for (const QString &name : added)
            expected << dir.filePath(name);
        // The return value counts the files taken, not those dropped, and the notice stays empty
        // only when none was refused.
        QCOMPARE(composer.addImages(urls), int(added.size()));
        QCOMPARE(composer.images(), expected);
        QCOMPARE(_stack->bar(), notice);
    }

    // Ctrl+V: a picture is kept as a PNG in the form's own folder, which goes with the form;
    // files are taken as a drop; text alone is left to the text field.
    void composerPastes()
    {
        QTemporaryDir dir;
        const QStringList files = makeFiles(dir, {"a.png", "b.txt"});
        QString folder;
        {
            // The inner block exists to end the composer's life before the last two checks, which
            // look at what it leaves on disk.
            PostComposer composer;
            QMimeData text;
            text.setText(QStringLiteral("ただの文章"));
            // The return value tells whether the paste was handled. False passes it on, so
            // ordinary text still lands in the text field.
            QVERIFY(!composer.paste(&text));
            QVERIFY(composer.images().isEmpty());
            // The folder is made only once a picture has to be stored, so a form used without
            // pasted pictures leaves nothing to clear away.
            QVERIFY(composer.pasteFolder().isEmpty());

            QImage shot(40, 30, QImage::Format_RGB32);
            shot.fill(Qt::darkCyan);
            QMimeData picture;
            picture.setImageData(shot);
            QVERIFY(composer.paste(&picture));
            // The same picture pasted twice must give two files. With a shared name, removing one
            // entry would delete the file of the other.
            QVERIFY(composer.paste(&picture));
            QCOMPARE(composer.images().size(), 2);
            folder = composer.pasteFolder();
            QVERIFY(!folder.isEmpty());
            QVERIFY(composer.images()[0] != composer.images()[1]);
            for (const QString &path : composer.images()) {
                QCOMPARE(QFileInfo(path).absolutePath(), QDir(folder).absolutePath());
                QCOMPARE(QImageReader(path).format(), QByteArray("png"));
                QCOMPARE(QImage(path).size(), QSize(40, 30));
            }
            // Taken out again, a pasted picture is deleted at once.
            const QString first = composer.images()[0];
            // The path was copied out beforehand, because after the removal index 0 refers to the
            // second picture.
            composer.removeImage(0);
            QVERIFY(!QFile::exists(first));

            // Files on the clipboard count as dropped; an address alone is text.
            QMimeData copied;
            // A mixed clipboard: the PNG is taken and the text file refused. The paste still
            // counts as handled, so the file addresses do not also appear as text in the field.
            copied.setUrls({QUrl::fromLocalFile(files[0]), QUrl::fromLocalFile(files[1])});
            QVERIFY(composer.paste(&copied));
            QCOMPARE(composer.images().last(), files[0]);
            QCOMPARE(_stack->bar(),
                     QStringLiteral("追加できるのはパソコン内の画像ファイル（JPG・PNG・WebP）だけです"));
            QMimeData link;
            link.setUrls({QUrl(QStringLiteral("https://example.org/a.png"))});
            // Unlike a dropped web address, which is refused with a notice, a pasted one is left
            // to the text field, since a link may well belong in the post.
            QVERIFY(!composer.paste(&link));

            // Full: a pasted picture is refused with the notice, and nothing is written.
            QVERIFY(composer.paste(&picture) && composer.paste(&picture));
            QCOMPARE(composer.images().size(), 4);
            const int stored = int(QDir(folder).entryList(QDir::Files).size());
            // Refused but still handled, hence true. The folder is counted before and after,
            // because a picture stored first and rejected later would leave a file behind.
            QVERIFY(composer.paste(&picture));
            QCOMPARE(composer.images().size(), 4);
            QCOMPARE(_stack->bar(), QStringLiteral("画像は4枚までです"));
            QCOMPARE(int(QDir(folder).entryList(QDir::Files).size()), stored);
        }
        QVERIFY(!QFileInfo::exists(folder));
        // The form clears away only the copies it made itself. A file the user picked must still
        // be there, even though it was in the same list.
        QVERIFY(QFile::exists(files[0]));
    }

    // All four fields must hold up: names not blank after trimming, quantities whole numbers of at
    // least 1. Blanks around a number are accepted.
    void tradeComposerChecks_data()
    {
        QTest::addColumn<QString>("payItem");
        QTest::addColumn<QString>("payQty");
        QTest::addColumn<QString>("goodsItem");
        QTest::addColumn<QString>("goodsQty");
        QTest::addColumn<bool>("sends");
        QTest::newRow("valid") << "diamond"
                               << "3"
                               << "1000pt"
                               << "1" << true;
        QTest::newRow("quantities with blanks") << "diamond"
                                                << " 3 "
                                                << "1000pt"
                                                << "1" << true;
        QTest::newRow("zero") << "diamond"
                              << "0"
                              << "1000pt"
                              << "1" << false;
        QTest::newRow("negative") << "diamond"
                                  << "3"
                                  << "1000pt"
                                  << "-1" << false;
        QTest::newRow("empty quantity") << "diamond"
                                        << ""
                                        << "1000pt"
                                        << "1" << false;
        QTest::newRow("not a number") << "diamond"
                                      << "3"
                                      << "1000pt"
                                      << "abc" << false;
        QTest::newRow("fraction") << "diamond"
                                  << "1.5"
                                  << "1000pt"
                                  << "1" << false;
        // The name consists of an ordinary blank and a wide Japanese one. It looks empty to the
        // user and must count as empty.
        QTest::newRow("payment name blank") << " \u3000"
                                            << "3"
                                            << "1000pt"
                                            << "1" << false;
        QTest::newRow("goods name empty") << "diamond"
                                          << "3"
                                          << ""
                                          << "1" << false;
    }
    void tradeComposerChecks()
    {
        QFETCH(QString, payItem);
        QFETCH(QString, payQty);
        QFETCH(QString, goodsItem);
        QFETCH(QString, goodsQty);
        QFETCH(bool, sends);
        TradeComposer composer;
        (void)runTask(done(composer._submit(payItem, payQty, goodsItem, goodsQty, QString())));
        // Every rejected row must stop before the request and show the same notice, whichever
        // field was at fault.
        QCOMPARE(sent().size(), sends ? 1 : 0);
        if (!sends)
            QCOMPARE(_stack->bar(), QStringLiteral("アイテム名と数量を入力してください"));
    }

    void tradeComposer()
    {
        // The board must outlive the whole test, since it is the one that opens the form and
        // searches again once the form closes.
        TradeBoardScreen board;
        answer(R"({"trades": []})");
        (void)runTask(done(board._search()));
        board.openComposer();
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Custom));
        QCOMPARE(_dialogs->dialog(), QStringLiteral("TradeComposer"));
        TradeComposer composer;

        // A refusal clears the sending mark and keeps the form.
        answer(R"({"error": "validation", "message": "入力を確かめてください"})", 400);
        (void)runTask(
            done(composer._submit(QStringLiteral(" diamond "), QStringLiteral("3"), QStringLiteral(" 1000pt"),
                                  QStringLiteral("2"), QStringLiteral("  "))));
        QCOMPARE(_stack->bar(), QStringLiteral("入力を確かめてください"));
        QVERIFY(!composer.sending());
        QCOMPARE(_dialogs->kind(), int(Dialogs::Custom));

        // Names and note trimmed, the payment side as offer_*; then the board searches again.
        answer("{}");
        // Forgets the first search and the refused attempt, so that the next requests are exactly
        // the new trade and the search after it.
        _stack->server.clear();
        (void)runTask(
            done(composer._submit(QStringLiteral(" diamond "), QStringLiteral("3"), QStringLiteral(" 1000pt"),
                                  QStringLiteral("2"), QStringLiteral(" 噴水の前で\n"))));
        // Compared byte for byte, which fixes the order of the keys, the quantities as numbers
        // rather than texts, and the Japanese note as plain UTF-8. The line break at the end of
        // the note is trimmed too.
        QCOMPARE(
            sent().first().body,
            QByteArray(R"({"offer_item":"diamond","offer_qty":3,"want_item":"1000pt","want_qty":2,"note":")")
                + QStringLiteral("噴水の前で").toUtf8() + "\"}");
        QVERIFY(composer.sending());
        QCOMPARE(_dialogs->kind(), int(Dialogs::None));
        // The second request comes from the board, after the dialog has closed, so it has to be
        // waited for.
        QTRY_COMPARE(sent().size(), 2);
        QCOMPARE(pathOf(sent().last()), QByteArray("/trades"));
        QCOMPARE(sent().last().method, QByteArray("GET"));
    }

    void boardChat()
    {
        // The mail button looks the player up, then opens the conversation.
        _route = [](const ScriptedRequest &r) {
            // The lookup goes to /players and is therefore missing from sent(). This test judges
            // it by the screen that opens or the message shown.
            if (r.target == "/players/Alex")
                return ScriptedAnswer::json(200, R"({"mc_name": "Alex", "mc_uuid": "u-9"})");
            return ScriptedAnswer::json(404, R"({"error": "player_not_found", "message": "見つかりません"})");
        };
        TradeBoardScreen screen;
        screen.openChat(QStringLiteral("Alex"));
        QTRY_COMPARE(_stack->navigator.pushed, QStringList{"ChatRoomScreen"});
        // The board knows only the player's name. The id the conversation needs comes from the
        // lookup's reply, which is why opening without it is not possible.
        QCOMPARE(_stack->navigator.args.first().value("peerUuid").toString(), QStringLiteral("u-9"));
        QCOMPARE(_stack->navigator.args.first().value("peerName").toString(), QStringLiteral("Alex"));
        screen.openChat(QStringLiteral("Nobody"));
        QTRY_COMPARE(_stack->bar(), QStringLiteral("見つかりません"));
        // Still the one screen from the first call: a failed lookup shows its message and opens
        // nothing.
        QCOMPARE(_stack->navigator.pushed.size(), 1);
    }

    // Expected order: offer, want, status, page, then at most one of mine and mc_name. Empty
    // filters are left out entirely rather than sent as empty values.
    void tradesQuery_data()
    {
        QTest::addColumn<QString>("offer");
        QTest::addColumn<QString>("want");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QString>("mcName"); // "-" for none
        QTest::addColumn<QStringList>("query");
        QTest::newRow("general, no filters")
            << ""
            << ""
            << "open" << false << "-" << QStringList{"status=open", "page=1"};
        QTest::newRow("both filters")
            << "diamond"
            << "1000pt"
            << "open" << false << "-" << QStringList{"offer=diamond", "want=1000pt", "status=open", "page=1"};
        QTest::newRow("goods filter only")
            << ""
            << "ネザライト"
            << "open" << false << "-" << QStringList{"want=ネザライト", "status=open", "page=1"};
        // The percent sign starts an escape in a URL, so it must be escaped itself to come back as
        // typed, just like the & and =.
        QTest::newRow("filter with signs")
            << "a&b=c%"
            << ""
            << "open" << false << "-" << QStringList{"offer=a&b=c%", "status=open", "page=1"};
        QTest::newRow("own") << ""
                             << ""
                             << "all" << true << "-" << QStringList{"status=all", "page=1", "mine=1"};
        QTest::newRow("own wins over a name")
            << "x"
            << ""
            << "all" << true << "Alex" << QStringList{"offer=x", "status=all", "page=1", "mine=1"};
        QTest::newRow("one player") << ""
                                    << ""
                                    << "all" << false << "Alex"
                                    << QStringList{"status=all", "page=1", "mc_name=Alex"};
        // An empty name is treated like none, so no bare "mc_name=" limits the board to a player
        // without a name.
        QTest::newRow("empty name") << ""
                                    << ""
                                    << "open" << false << "" << QStringList{"status=open", "page=1"};
    }
    void tradesQuery()
    {
        QFETCH(QString, offer);
        QFETCH(QString, want);
        QFETCH(QString, status);
        QFETCH(bool, mine);
        QFETCH(QString, mcName);
        QFETCH(QStringList, query);
        // One trade leaves out its status and the other is closed, so the check at the end shows
        // that a record's state gets through the list reader.
        answer(R"({"has_next": true, "trades": [{"id": 2}, {"id": 1, "status": "closed"}]})");
        const std::optional<QString> name =
            mcName == QLatin1String("-") ? std::nullopt : std::optional(mcName);
        const auto result = runTask(api()->searchTrades(offer, want, status, 1, mine, name));
        QVERIFY(!result.error);
        QCOMPARE(last().method, QByteArray("GET"));
        QCOMPARE(pathOf(last()), QByteArray("/trades"));
        QCOMPARE(queryItems(last()), query);
        QVERIFY(result.value->hasNext);
        QCOMPARE(result.value->trades.size(), 2);
        QCOMPARE(result.value->trades[0].id, 2);
        QVERIFY(!result.value->trades[1].isOpen());
    }

    void tradeRequests()
    {
        answer(R"({"trades": [{"id": 5, "is_favorite": true}, {"id": 4}]})");
        const auto favourites = runTask(api()->getFavoriteTrades());
        QVERIFY(!favourites.error);
        QCOMPARE(favourites.value->size(), 2);
        QVERIFY(favourites.value->at(0).isFavorite);
        QCOMPARE(last().method, QByteArray("GET"));
        QCOMPARE(last().target, QByteArray("/trades/favorites"));

        answer("{}");
        QVERIFY(!runTask(done(api()->favoriteTrade(31))).error);
        QCOMPARE(last().method, QByteArray("POST"));
        QCOMPARE(last().target, QByteArray("/trades/31/favorite"));
        QVERIFY(last().body.isEmpty());
        QVERIFY(!runTask(done(api()->unfavoriteTrade(31))).error);
        QCOMPARE(last().method, QByteArray("DELETE"));
        QCOMPARE(last().target, QByteArray("/trades/31/favorite"));
        QVERIFY(last().body.isEmpty());
        // updateTrade() takes an id and no state: closing is the one change it makes, and the body
        // says so.
        QVERIFY(!runTask(done(api()->updateTrade(31))).error);
        QCOMPARE(last().method, QByteArray("PATCH"));
        QCOMPARE(last().target, QByteArray("/trades/31"));
        QCOMPARE(last().body, QByteArray(R"({"status":"closed"})"));

        // A trade that can no longer be closed is refused with a 409, which must reach the caller
        // as an error like any other refusal.
        answer(R"({"error": "trade_not_open", "message": "終了できません"})", 409);
        QVERIFY(runTask(done(api()->updateTrade(31))).error);
    }

    // The wanted quantity is the largest int, which must appear in the body digit for digit and
    // not in exponent form.
    void createTradeBody_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("with note") << "噴水の前で"
                                   << QByteArray(R"({"offer_item":"diamond","offer_qty":3,)"
                                                 R"("want_item":"1000pt","want_qty":2147483647,"note":")")
                                          + QStringLiteral("噴水の前で").toUtf8() + "\"}";
        // An empty note is sent as "" and not left out, so the backend always receives the same
        // five keys.
        QTest::newRow("empty note still sent")
            << ""
            << QByteArray(
                   R"({"offer_item":"diamond","offer_qty":3,"want_item":"1000pt","want_qty":2147483647,"note":""})");
    }
    void createTradeBody()
    {
        QFETCH(QString, note);
        QFETCH(QByteArray, body);
        // The payment side goes to offer_*, the goods side to want_*, all five keys in order.
        QVERIFY(!runTask(done(api()->createTrade(QStringLiteral("diamond"), 3, QStringLiteral("1000pt"),
                                                 2147483647, note)))
                     .error);
        QCOMPARE(last().method, QByteArray("POST"));
        QCOMPARE(last().target, QByteArray("/trades"));
        QCOMPARE(last().body, body);
    }

    void tradeRecord()
    {
        // A null status counts as open, as a missing one does. An empty text does not, as the rows
        // of tradeLabels_data() show.
        const TradeRequest bare = TradeRequest::fromJson(parse(R"({"status": null})"));
        QVERIFY(bare.isOpen());
        QVERIFY(!bare.statusBadge());
        QCOMPARE(bare.offerItem, QString());
        QCOMPARE(bare.offerQty, 0);
        QCOMPARE(bare.wantQty, 0);
        // Without a time there is no label at all, where a post returns an empty text in the same
        // case. Callers have to test the optional.
        QVERIFY(!bare.authorMcName && !bare.note && !bare.createdAt && !bare.postedAtLabel());
        QVERIFY(!bare.isFavorite && !bare.isMine);

        const TradeRequest full = TradeRequest::fromJson(parse(R"({"id": 8, "author_mc_name": "Alex",
            "author_mc_uuid": "u-2", "offer_item": "diamond", "offer_qty": 3, "want_item": "1000pt",
            "want_qty": 1, "note": "夜に", "status": "closed", "is_favorite": true, "is_mine": true,
            "created_at": "2025-03-07T14:05:00"})"));
        QCOMPARE(full.offerItem, QStringLiteral("diamond"));
        QCOMPARE(full.offerQty, 3);
        QCOMPARE(full.wantItem, QStringLiteral("1000pt"));
        QCOMPARE(full.wantQty, 1);
        QCOMPARE(full.note, std::optional<QString>(QStringLiteral("夜に")));
        QVERIFY(full.isFavorite && full.isMine && !full.isOpen());

        // The side labels and the keys they stand for.
        QCOMPARE(TradeSides::paymentLabel(), QStringLiteral("支払い"));
        QCOMPARE(TradeSides::goodsLabel(), QStringLiteral("商品"));
        // The wording can mislead: what the poster would like to receive is the payment, and it is
        // this side that travels as offer_*. The goods for sale go out as want_*. Swapping the two
        // would turn every trade around.
        QCOMPARE(TradeSides::paymentInputLabel(), QStringLiteral("欲しいもの（支払い）"));
        QCOMPARE(TradeSides::goodsInputLabel(), QStringLiteral("売りたいもの"));
    }

    // The badge depends on the status alone and the time label on the text of created_at alone. In
    // the columns, "" stands for an unset optional.
    void tradeLabels_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("badge");  // "" for none
        QTest::addColumn<QString>("posted"); // "" for none
        QTest::newRow("open") << QByteArray(R"({"status": "open", "created_at": "2025-03-07T14:05:00"})")
                              << ""
                              << "03/07 14:05";
        // The date and time are cut from the text as written, so the offset is not applied and the
        // trade keeps its day, 12/31.
        QTest::newRow("closed") << QByteArray(
            R"({"status": "closed", "created_at": "2025-12-31T23:59:59+09:00"})")
                                << "取引終了"
                                << "12/31 23:59";
        QTest::newRow("withdrawn") << QByteArray(R"({"status": "withdrawn", "created_at": "2025-03-07"})")
                                   << "取下げ"
                                   << "";
        // The comparison minds upper and lower case. "Open" is not "open", and whatever is neither
        // "open" nor "closed" gets the withdrawn badge.
        QTest::newRow("unknown status") << QByteArray(R"({"status": "Open"})") << "取下げ"
                                        << "";
        QTest::newRow("empty status") << QByteArray(R"({"status": ""})") << "取下げ"
                                      << "";
        QTest::newRow("exactly 16") << QByteArray(R"({"created_at": "2025-03-07T14:05"})") << ""
                                    << "03/07 14:05";
        // Shows the cutting by position: characters 5 to 9, "fghij", then a blank, then characters
        // 11 to 15, "lmnop". Character 10, where a real time has its T, is dropped. A text of 16
        // characters is never checked for being a date.
        QTest::newRow("odd text kept as written") << QByteArray(R"({"created_at": "abcdefghijklmnop"})") << ""
                                                  << "fghij lmnop";
    }
    void tradeLabels()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, badge);
        QFETCH(QString, posted);
        const TradeRequest t = TradeRequest::fromJson(parse(json));
        // An unset optional and an empty text look the same after value_or(), which suits the ""
        // of the rows.
        QCOMPARE(t.statusBadge().value_or(QString()), badge);
        QCOMPARE(t.postedAtLabel().value_or(QString()), posted);
    }
};

// Supplies main() with the application object and event loop that the waiting checks need. The
// generated moc file is included below because the Q_OBJECT class is declared in this source file
// and not in a header.
QTEST_MAIN(TestFeeds)
#include "tst_feeds.moc"
