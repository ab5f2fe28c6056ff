#pragma once

#include "models/Post.h"
#include "utils/KeyedListModel.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The photo album in one of three modes: everyone's posts, the user's own (`mine`), or one
// player's (`mcName`). Pages load as the list nears its end; likes show at once and roll back
// when the backend refuses them.
class PostFeedScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PostFeedScreenController)
    Q_PROPERTY(bool mine READ mine WRITE setMine NOTIFY changed)
    Q_PROPERTY(QString mcName READ mcName WRITE setMcName NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    // The compose button: not on one player's posts.
    Q_PROPERTY(bool canCompose READ canCompose NOTIFY changed)
    // Rows keyed by the post id: {key, id, canDelete, authorName (null when unlinked),
    // authorUuid, body, imageUrls, likeCount, likedByMe, timeLabel}.
    Q_PROPERTY(QAbstractItemModel *model READ model CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The load in flight starts from the first page (the pull-to-refresh spinner shows).
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    // The image cache the cards' pictures come from.
    Q_PROPERTY(QString imageCache READ imageCache CONSTANT)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY changed)
    // The list shows while there are posts or a load runs; the empty state otherwise.
    Q_PROPERTY(bool showsList READ showsList NOTIFY changed)

public:
    explicit PostFeedScreen(QObject *parent = nullptr);

    bool mine() const { return _mine; }
    void setMine(bool mine);
    QString mcName() const { return _mcName; }
    void setMcName(const QString &name);
    QString title() const;
    QString emptyText() const;
    bool canCompose() const { return !isOnePlayer(); }
    QAbstractItemModel *model() { return &_model; }
    bool loading() const { return _loading; }
    bool refreshing() const { return _loading && _refreshing; }
    static QString imageCache();
    bool hasNext() const { return _hasNext; }
    bool showsList() const { return !_posts.isEmpty() || _loading; }
    const QList<Post> &posts() const { return _posts; }
    int nextPage() const { return _nextPage; }

    // The first page, once the screen is on view.
    Q_INVOKABLE void start();
    // Pull-to-refresh and a successful post: from the first page.
    Q_INVOKABLE void refresh();
    // The list came within reach of its end.
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void toggleLike(qint64 postId);
    // Asks first; deletes only on "削除する".
    Q_INVOKABLE void deletePost(qint64 postId);
    // The compose button: the form, then a refresh after a successful post.
    Q_INVOKABLE void openComposer();
    // A card's player head: the player pop-up, not for an unlinked author.
    Q_INVOKABLE void openPlayer(const QString &name);
    // A card's picture: the full-screen viewer on all of the post's pictures, from `index`.
    Q_INVOKABLE void openPicture(qint64 postId, int index);

    QCoro::Task<> _load(bool refresh = false);
    QCoro::Task<> _toggleLike(qint64 postId);
    QCoro::Task<> _deletePost(qint64 postId);
    QCoro::Task<> _openComposer();
    // Puts `post` in place of the first post with its id, if there is one.
    void _replacePost(const Post &post);

signals:
    void changed();

private:
    bool isOnePlayer() const { return !_mine && !_mcName.isEmpty(); }
    void publish();

    KeyedListModel _model{QStringLiteral("key")};
    QList<Post> _posts;
    bool _mine = false;
    QString _mcName;
    int _nextPage = 1;
    bool _hasNext = true;
    bool _loading = false;
    bool _refreshing = false;
    bool _started = false;
};
