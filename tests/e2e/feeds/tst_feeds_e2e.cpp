// Two players share the album and the trade board on the local stack, each with their own
// identity client and backend client. The album: one posts two pictures with a comment through
// the composer, the post is at the top after the refresh with the pictures as sent, the other
// likes it (once, however often asked), the author sees the like and deletes the post. The
// board: one posts a request, the other finds it by the goods filter and keeps it as a
// favourite, the author closes it, and it shows as finished and leaves the favourites.

#include "../../unit/transport/TaskRunner.h"
#include "../support/E2eStack.h"
#include "MemorySecureStore.h"
#include "TestSupport.h"
#include "identity/FirebaseAuthClient.h"
#include "platform/Platform.h"
#include "providers/AuthProvider.h"
#include "screens/PostComposer.h"
#include "screens/PostFeedScreen.h"
#include "screens/TradeBoardScreen.h"
#include "screens/TradeComposer.h"
#include "services/ApiExceptions.h"
#include "services/ApiService.h"
#include "services/AuthService.h"
#include "services/Dialogs.h"
#include "services/FileSelector.h"
#include "services/MessageBars.h"
#include "utils/KeyedListModel.h"

#include <QFile>
#include <QImage>
#include <QNetworkReply>
#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

constexpr int networkWaitMs = 20000;

QCoro::Task<QString> tokenOf(FirebaseAuthClient *client)
{
    const IdentityResult<QString> result = co_await client->getIdToken(false);
    if (!result.ok() || !result.value || result.value->isEmpty())
        throw AuthException();
    co_return *result.value;
}

// Hands out the queued paths, one per question.
class QueuedFileSelector : public FileSelector
{
public:
    QueuedFileSelector()
        : FileSelector(nullptr)
    {}
    QStringList queue;
    QCoro::Task<QStringList> openFiles(QString, QStringList, bool) override
    {
        QStringList out;
        if (!queue.isEmpty())
            out << queue.takeFirst();
        co_return out;
    }
};

// A signed-in player with a linked main Minecraft account and a backend client of its own.
struct Player
{
    QString name;
    std::unique_ptr<MemorySecureStore> store;
    std::unique_ptr<FirebaseAuthClient> identity;
    std::unique_ptr<PlatformRegistry> registry;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<AuthProvider> state;
};

QVariantMap rowOf(QAbstractItemModel *model, qint64 id)
{
    auto *keyed = static_cast<KeyedListModel *>(model);
    for (const QVariantMap &row : keyed->rows())
        if (row.value(QStringLiteral("id")).toLongLong() == id)
            return row;
    return {};
}

} // namespace

class TestFeedsE2E : public QObject
{
    Q_OBJECT

private:
    QNetworkAccessManager _net;
    QTemporaryDir _prefs;
    QTemporaryDir _pictures;
    std::unique_ptr<Dialogs> _dialogs;
    std::unique_ptr<QueuedFileSelector> _files;
    Player _author;
    Player _other;

    bool signUp(Player &p)
    {
        p.store = std::make_unique<MemorySecureStore>();
        p.identity =
            std::make_unique<FirebaseAuthClient>(p.store.get(), E2e::identityToolkit(), E2e::secureToken());
        p.registry = std::make_unique<PlatformRegistry>();
        if (!p.registry->add(QStringLiteral("firebase_auth"), p.identity.get())
            || !p.registry->add(QStringLiteral("firebase_core"), p.identity.get()))
            return false;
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
        p.name = E2e::unique(QStringLiteral("F_"));
        const QString code = E2e::linkCode(_net, p.name);
        if (runTask(done(p.state->linkMinecraft(code, QStringLiteral("main"))), networkWaitMs).error)
            return false;
        FirebaseAuthClient *identity = p.identity.get();
        p.api->setIdTokenSource([identity] { return tokenOf(identity); });
        return true;
    }

    // The screens speak through the shared client: `p` is at the keyboard from now on.
    static void actAs(Player &p) { ApiService::setInstance(p.api.get()); }

    // A picture with noise, so that its file is large and its bytes are its own.
    QString writePicture(const QString &name, int width, int height, QRgb tint)
    {
        QImage image(width, height, QImage::Format_RGB32);
        QRandomGenerator random{quint32(tint)};
        for (int y = 0; y < height; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] = tint ^ (random.generate() & 0x3f3f3f);
        }
        const QString path = _pictures.filePath(name);
        return image.save(path, "PNG") ? path : QString();
    }

    QByteArray download(const QString &url)
    {
        std::unique_ptr<QNetworkReply> reply(_net.get(QNetworkRequest(QUrl(url))));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!finished.wait(networkWaitMs) || reply->error() != QNetworkReply::NoError)
            return {};
        return reply->readAll();
    }

    static QByteArray fileBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString bar() const { return MessageBars::instance()->current(); }

private slots:
    void initTestCase()
    {
        QVERIFY2(E2e::devserverPort() > 0 && E2e::authPort() > 0,
                 "no stack.env: run through ctest with the stack fixture");
        TestSupport::isolatePreferences(_prefs);
        _dialogs = std::make_unique<Dialogs>(nullptr);
        Dialogs::setInstance(_dialogs.get());
        _files = std::make_unique<QueuedFileSelector>();
        FileSelector::setInstance(_files.get());
        MessageBars::instance()->setDisplayMs(60000);
        QVERIFY(signUp(_author));
        QVERIFY(signUp(_other));
    }

    void cleanupTestCase()
    {
        MessageBars::instance()->clear();
        MessageBars::instance()->setDisplayMs(0);
        FileSelector::setInstance(nullptr);
        Dialogs::setInstance(nullptr);
        ApiService::setInstance(nullptr);
        Platform::setRegistry(nullptr);
    }

    void album()
    {
        const QString first = writePicture(QStringLiteral("first.png"), 900, 700, 0x204080);
        const QString second = writePicture(QStringLiteral("second.png"), 300, 500, 0x802040);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        const QString comment = E2e::unique(QStringLiteral("二枚の写真 "));

        // The author posts through the composer, pictures in the order chosen.
        actAs(_author);
        PostFeedScreen feed;
        runTask(done(feed._load(true)), networkWaitMs);
        QVERIFY(feed.canCompose());
        feed.openComposer();
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Custom));
        QCOMPARE(_dialogs->dialog(), QStringLiteral("PostComposer"));
        PostComposer composer;
        _files->queue = {first, second};
        composer.pickImage();
        QTRY_COMPARE(composer.images().size(), 1);
        composer.pickImage();
        QTRY_COMPARE(composer.images(), (QStringList{first, second}));
        composer.submit(QStringLiteral("  ") + comment + QStringLiteral("\n"));
        // The composer closes with success and the feed starts again from the top.
        QTRY_COMPARE_WITH_TIMEOUT(_dialogs->kind(), int(Dialogs::None), networkWaitMs);
        QVERIFY2(bar().isEmpty(), qPrintable(bar()));
        QTRY_VERIFY_WITH_TIMEOUT(!feed.loading() && !feed.posts().isEmpty()
                                     && feed.posts().first().body == comment,
                                 networkWaitMs);
        const Post posted = feed.posts().first();
        QCOMPARE(posted.authorMcName.value_or(QString()), _author.name);
        QVERIFY(posted.canDelete);
        QCOMPARE(posted.likeCount, 0);
        QCOMPARE(posted.imageUrls.size(), 2);
        QCOMPARE(download(posted.imageUrls[0]), fileBytes(first));
        QCOMPARE(download(posted.imageUrls[1]), fileBytes(second));

        // The author's own posts and the other player's posts.
        {
            PostFeedScreen mine;
            mine.setMine(true);
            runTask(done(mine._load(true)), networkWaitMs);
            QCOMPARE(mine.posts().size(), 1);
            QCOMPARE(mine.posts().first().id, posted.id);
            PostFeedScreen theirs;
            theirs.setMcName(_other.name);
            runTask(done(theirs._load(true)), networkWaitMs);
            QVERIFY(theirs.posts().isEmpty());
            QVERIFY(!theirs.canCompose());
        }

        // The other player likes it; a second like through the backend does not count twice.
        actAs(_other);
        {
            PostFeedScreen other;
            other.setMcName(_author.name);
            runTask(done(other._load(true)), networkWaitMs);
            QCOMPARE(other.posts().size(), 1);
            QVERIFY(!other.posts().first().canDelete);
            runTask(done(other._toggleLike(posted.id)), networkWaitMs);
            QCOMPARE(other.posts().first().likeCount, 1);
            QVERIFY(other.posts().first().likedByMe);
            auto again = runTask(_other.api->setPostLiked(posted.id, true), networkWaitMs);
            QCOMPARE(again.value.value_or(-1), 1);
            // Only the author may delete it.
            auto refused = runTask(done(_other.api->deletePost(posted.id)), networkWaitMs);
            QVERIFY(refused.error);
        }

        // The author sees the like and deletes the post after confirming.
        actAs(_author);
        runTask(done(feed._load(true)), networkWaitMs);
        QCOMPARE(feed.posts().first().id, posted.id);
        QCOMPARE(feed.posts().first().likeCount, 1);
        QVERIFY(!feed.posts().first().likedByMe);
        feed.deletePost(posted.id);
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Confirm));
        _dialogs->answerCurrent(true);
        QTRY_COMPARE_WITH_TIMEOUT(bar(), QStringLiteral("投稿を削除しました"), networkWaitMs);
        for (const Post &p : feed.posts())
            QVERIFY(p.id != posted.id);
        runTask(done(feed._load(true)), networkWaitMs);
        for (const Post &p : feed.posts())
            QVERIFY(p.id != posted.id);
        MessageBars::instance()->clear();
    }

    void tradeBoard()
    {
        const QString goods = E2e::unique(QStringLiteral("E2Eゴールド"));

        // The author posts a request through the composer.
        actAs(_author);
        TradeBoardScreen board;
        runTask(done(board._search()), networkWaitMs);
        QVERIFY(board.boardLoaded());
        board.openComposer();
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Custom));
        QCOMPARE(_dialogs->dialog(), QStringLiteral("TradeComposer"));
        TradeComposer composer;
        composer.submit(QStringLiteral(" ダイヤ "), QStringLiteral("3"), goods, QStringLiteral("64"),
                        QStringLiteral("  スポーンで受け渡し "));
        QTRY_COMPARE_WITH_TIMEOUT(_dialogs->kind(), int(Dialogs::None), networkWaitMs);
        QVERIFY2(bar().isEmpty(), qPrintable(bar()));

        // The other player finds it by the goods filter and keeps it as a favourite.
        actAs(_other);
        TradeBoardScreen other;
        other.setGoodsFilter(QStringLiteral("  ") + goods.toLower() + QStringLiteral(" "));
        runTask(done(other._search()), networkWaitMs);
        QCOMPARE(other.board()->size(), 1);
        const TradeRequest found = other.board()->first();
        QCOMPARE(found.authorMcName.value_or(QString()), _author.name);
        QCOMPARE(found.offerItem, QStringLiteral("ダイヤ"));
        QCOMPARE(found.offerQty, 3);
        QCOMPARE(found.wantItem, goods);
        QCOMPARE(found.wantQty, 64);
        QCOMPARE(found.note.value_or(QString()), QStringLiteral("スポーンで受け渡し"));
        QVERIFY(!found.isMine);
        QVERIFY(!found.isFavorite);
        QCOMPARE(rowOf(other.boardModel(), found.id).value(QStringLiteral("canChat")).toBool(), true);
        QCOMPARE(rowOf(other.boardModel(), found.id).value(QStringLiteral("canClose")).toBool(), false);
        // The payment filter searches the other side: the goods name finds nothing there.
        {
            TradeBoardScreen wrongSide;
            wrongSide.setPaymentFilter(goods);
            runTask(done(wrongSide._search()), networkWaitMs);
            QVERIFY(wrongSide.board()->isEmpty());
        }
        runTask(done(other._loadFavorites()), networkWaitMs);
        QVERIFY(other.favoritesLoaded());
        runTask(done(other._toggleFavorite(found.id, false)), networkWaitMs);
        QVERIFY(other.board()->first().isFavorite);
        QVERIFY(std::any_of(other.favorites()->begin(), other.favorites()->end(),
                            [&found](const TradeRequest &t) { return t.id == found.id; }));
        // Closing another player's request is refused.
        QVERIFY(runTask(done(_other.api->updateTrade(found.id)), networkWaitMs).error);

        // The author closes it from their own requests; it stays there, finished.
        actAs(_author);
        TradeBoardScreen mine;
        mine.setMine(true);
        runTask(done(mine._search()), networkWaitMs);
        QVariantMap row = rowOf(mine.boardModel(), found.id);
        QVERIFY(row.value(QStringLiteral("canClose")).toBool());
        QCOMPARE(row.value(QStringLiteral("opacity")).toDouble(), 1.0);
        runTask(done(mine._closeTrade(found.id)), networkWaitMs);
        QVERIFY2(bar().isEmpty(), qPrintable(bar()));
        row = rowOf(mine.boardModel(), found.id);
        QCOMPARE(row.value(QStringLiteral("statusBadge")).toString(), QStringLiteral("取引終了"));
        QCOMPARE(row.value(QStringLiteral("opacity")).toDouble(), 0.55);
        QVERIFY(!row.value(QStringLiteral("canClose")).toBool());

        // The open board no longer lists it, and finished requests leave the favourites.
        actAs(_other);
        runTask(done(other._search()), networkWaitMs);
        QVERIFY(other.board()->isEmpty());
        runTask(done(other._loadFavorites()), networkWaitMs);
        QVERIFY(std::none_of(other.favorites()->begin(), other.favorites()->end(),
                             [&found](const TradeRequest &t) { return t.id == found.id; }));
        // One player's board lists every status.
        TradeBoardScreen authors;
        authors.setMcName(_author.name);
        runTask(done(authors._search()), networkWaitMs);
        QCOMPARE(authors.board()->size(), 1);
        QCOMPARE(authors.board()->first().status, QStringLiteral("closed"));
        QVERIFY(!authors.canCompose());
    }
};

QTEST_MAIN(TestFeedsE2E)
#include "tst_feeds_e2e.moc"
