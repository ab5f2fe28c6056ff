/*
 * Keeps the paged list of posts behind the album view and turns it into rows for QML. Loading,
 * liking, deleting and composing run as detached coroutines that wait for ApiService or a dialog,
 * and check a QPointer after the wait before touching the screen again. `_posts` is the source of
 * the rows: a change goes there first, then publish() rebuilds the model and emits `changed`. The
 * paging state moves in _load() alone, where `_loading` keeps loads from overlapping.
 */
#include "screens/PostFeedScreen.h"

#include "services/ApiService.h"
#include "services/Dialogs.h"
#include "services/ImageCache.h"
#include "services/MessageBars.h"
#include "utils/Detached.h"
#include "widgets/FullscreenImageViewer.h"
#include "widgets/PlayerPopup.h"

#include <QPointer>
#include <QVariantMap>

PostFeedScreen::PostFeedScreen(QObject *parent)
    : QObject(parent)
{}

void PostFeedScreen::setMine(bool mine)
{
    if (_mine == mine)
        return;
    _mine = mine;
    emit changed();
}

void PostFeedScreen::setMcName(const QString &name)
{
    if (_mcName == name)
        return;
    _mcName = name;
    emit changed();
}

QString PostFeedScreen::title() const
{
    if (_mine)
        return QStringLiteral("アルバム（自分の投稿）");
    if (isOnePlayer())
        return QStringLiteral("アルバム（") + _mcName + QStringLiteral("の投稿）");
    return QStringLiteral("アルバム");
}

QString PostFeedScreen::emptyText() const
{
    if (_mine)
        return QStringLiteral("まだ投稿していません。最初の投稿をしてみましょう！");
    // One player's list has no compose button (see canCompose), so its text leaves out the
    // invitation to post.
    if (isOnePlayer())
        return QStringLiteral("まだ投稿がありません。");
    return QStringLiteral("まだ投稿がありません。最初の投稿をしてみましょう！");
}

void PostFeedScreen::publish()
{
    QList<QVariantMap> rows;
    rows.reserve(_posts.size());
    for (const Post &p : _posts) {
        // The id goes out twice: as a string for the `key` field the model is built on, and as a
        // double, which holds whole numbers exactly up to 2^53, for QML to hand back to the
        // methods that take a post id.
        rows << QVariantMap{
            {QStringLiteral("key"), QString::number(p.id)},
            {QStringLiteral("id"), static_cast<double>(p.id)},
            {QStringLiteral("canDelete"), p.canDelete},
            {QStringLiteral("authorName"), p.authorMcName ? QVariant(*p.authorMcName) : QVariant()},
            {QStringLiteral("authorUuid"), p.authorMcUuid.value_or(QString())},
            {QStringLiteral("body"), p.body.value_or(QString())},
            {QStringLiteral("imageUrls"), p.imageUrls},
            {QStringLiteral("likeCount"), p.likeCount},
            {QStringLiteral("likedByMe"), p.likedByMe},
            {QStringLiteral("timeLabel"), p.createdAtLabel()},
        };
    }
    _model.setRows(rows);
    emit changed();
}

void PostFeedScreen::start()
{
    if (_started)
        return;
    _started = true;
    startDetached(_load(false), "PostFeedScreen");
}

void PostFeedScreen::refresh()
{
    startDetached(_load(true), "PostFeedScreen");
}

void PostFeedScreen::loadMore()
{
    startDetached(_load(false), "PostFeedScreen");
}

QCoro::Task<> PostFeedScreen::_load(bool refresh)
{
    // A load under way swallows further calls, refreshes included, so repeated loadMore() calls
    // while scrolling cost one request. Past the last page only a refresh goes through.
    if (_loading || (!_hasNext && !refresh))
        co_return;
    QPointer<PostFeedScreen> self(this);
    _loading = true;
    // The very first load counts as refreshing too, since it also asks for page 1.
    _refreshing = refresh || _nextPage == 1;
    if (refresh)
        _nextPage = 1;
    emit changed();
    const std::optional<QString> name = _mcName.isEmpty() ? std::nullopt : std::optional<QString>(_mcName);
    try {
        PostPage page = co_await ApiService::instance().getPosts(name, _mine, _nextPage);
        if (!self)
            co_return;
        // The old posts stay on view until the new page is here, so a failed refresh does not
        // blank the list.
        if (refresh)
            _posts.clear();
        _posts += page.posts;
        _hasNext = page.hasNext;
        // Reached only on success: a failed loadMore() for page 3 leaves 3 here, and the next call
        // asks for page 3 again.
        ++_nextPage;
    } catch (...) {
        if (!self)
            co_return;
        showErrorSnackBar(this, std::current_exception());
    }
    _loading = false;
    publish();
}

// Publishes only on a match; an answer for a post that has left the list changes nothing.
void PostFeedScreen::_replacePost(const Post &post)
{
    for (Post &p : _posts) {
        if (p.id == post.id) {
            p = post;
            publish();
            return;
        }
    }
}

void PostFeedScreen::toggleLike(qint64 postId)
{
    startDetached(_toggleLike(postId), "PostFeedScreen");
}

QCoro::Task<> PostFeedScreen::_toggleLike(qint64 postId)
{
    const auto it =
        std::find_if(_posts.cbegin(), _posts.cend(), [postId](const Post &p) { return p.id == postId; });
    if (it == _posts.cend())
        co_return;
    // A copy, because _replacePost() overwrites the element `it` points to and this state is
    // needed again after the await.
    const Post before = *it;
    const bool liked = !before.likedByMe;
    // With 4 likes, liking shows 5 at once, and taking back one's own like shows 3.
    const qint64 shown = qint64(before.likeCount) + (liked ? 1 : -1);
    _replacePost(before.copyWith(shown, liked));
    QPointer<PostFeedScreen> self(this);
    try {
        const int count = co_await ApiService::instance().setPostLiked(postId, liked);
        if (!self)
            co_return;
        // The count from the backend replaces the guess, as the two can differ.
        _replacePost(before.copyWith(count, liked));
    } catch (...) {
        if (!self)
            co_return;
        _replacePost(before);
        showErrorSnackBar(this, std::current_exception());
    }
}

void PostFeedScreen::openPlayer(const QString &name)
{
    if (!name.isEmpty())
        PlayerPopup::show(this, name);
}

QString PostFeedScreen::imageCache()
{
    return QString::fromLatin1(ImageCache::postImages);
}

void PostFeedScreen::openPicture(qint64 postId, int index)
{
    for (const Post &p : std::as_const(_posts)) {
        if (p.id == postId) {
            // An index outside the post's pictures opens nothing.
            if (index >= 0 && index < p.imageUrls.size())
                FullscreenImageViewer::show(this, p.imageUrls, index, imageCache());
            return;
        }
    }
}

void PostFeedScreen::openComposer()
{
    startDetached(_openComposer(), "PostFeedScreen");
}

QCoro::Task<> PostFeedScreen::_openComposer()
{
    QPointer<PostFeedScreen> self(this);
    const QString dialog = QStringLiteral("PostComposer");
    const QVariant answer = co_await Dialogs::instance()->show(dialog);
    if (!self || answer != QVariant(true))
        co_return;
    co_await _load(true);
}

void PostFeedScreen::deletePost(qint64 postId)
{
    startDetached(_deletePost(postId), "PostFeedScreen");
}

QCoro::Task<> PostFeedScreen::_deletePost(qint64 postId)
{
    QPointer<PostFeedScreen> self(this);
    const QString title = QStringLiteral("投稿を削除しますか？");
    const QString text =
        QStringLiteral("この投稿を削除します。X（Twitter）やInstagramへ転載されている場合は、"
                       "そちらの投稿も自動で削除されます。");
    const QString confirmLabel = QStringLiteral("削除する");
    const QString cancelLabel = QStringLiteral("キャンセル");
    try {
        const bool confirmed =
            co_await Dialogs::instance()->confirm(title, text, confirmLabel, cancelLabel, true);
        if (!self || !confirmed)
            co_return;
        co_await ApiService::instance().deletePost(postId);
        if (!self)
            co_return;
        // Unlike a like, a deletion shows only after the backend has accepted it, so a failure
        // leaves nothing to roll back.
        _posts.removeIf([postId](const Post &p) { return p.id == postId; });
        publish();
        showInfoSnackBar(this, QStringLiteral("投稿を削除しました"));
    } catch (...) {
        if (!self)
            co_return;
        showErrorSnackBar(this, std::current_exception());
    }
}
