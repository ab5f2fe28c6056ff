#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QQmlEngine>
#include <QQuickAsyncImageProvider>
#include <QString>
#include <QUrl>
#include <functional>

// Pictures downloaded from the network, kept on disk in named caches. Each cache keeps at
// most `maxCount` pictures taking at most `maxTotalBytes`, none older than `maxAgeDays` since
// it was downloaded; the oldest go first. A file that no longer decodes is dropped and downloaded again.
// Views use the image provider: "image://cached/<cache>/<percent-encoded address>" (see url()).
class ImageCache : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    struct Config
    {
        QString name;
        int maxCount = 0;
        int maxAgeDays = 0;
        // Bytes on disk for all its pictures together; 0 sets no limit.
        qint64 maxTotalBytes = 0;
    };
    static constexpr const char *defaultCache = "zlr_images";
    static constexpr const char *playerHeads = "zlr_player_heads";
    // The photo album's pictures: many per page, seldom looked at again after a week.
    static constexpr const char *postImages = "zlr_post_images";
    static constexpr qint64 postImagesMaxBytes = qint64(512) * 1024 * 1024;
    static constexpr const char *providerId = "cached";
    static constexpr int transferTimeoutMs = 30000;
    static constexpr qint64 maxBytes = 20 * 1024 * 1024;

    explicit ImageCache(QObject *parent);

    static ImageCache *instance();
    static ImageCache *create(QQmlEngine *, QJSEngine *);

    // Where the caches live (tests point it at a temporary directory).
    void setRootDir(const QString &dir);
    QString rootDir() const { return _root; }
    // Declares or changes a named cache.
    void configure(const Config &config);
    Config config(const QString &name) const { return _configs.value(name); }
    // The clock for ages (tests move it).
    void setClock(std::function<QDateTime()> now) { _now = std::move(now); }

    // The picture at `url` from cache `name`, downloading it when missing, too old or broken.
    // With a valid `cover`, it is decoded straight at the smallest size that still covers
    // `cover` (never larger than stored), so a big photo shown small never exists in full.
    // Throws AppException (NetworkException) when it cannot be fetched or is not a picture.
    QCoro::Task<QImage> load(QString name, QUrl url, QSize cover = QSize());
    // `bytes` decoded as load() does; a null image when they are not a picture.
    static QImage decode(const QByteArray &bytes, QSize cover = QSize());
    // The file at `path` decoded the same way.
    static QImage decodeFile(const QString &path, QSize cover = QSize());
    // Drops files over the cache's limits.
    void evict(const QString &name);
    // Number of pictures stored in cache `name`.
    int count(const QString &name) const;
    // The file that holds `url` in cache `name` (it may not exist).
    QString filePath(const QString &name, const QUrl &url) const;

    // For views: the image source of `url` in cache `name` (default cache when empty). An
    // address that is not http(s) is returned unchanged, so local assets keep working.
    Q_INVOKABLE static QUrl url(const QString &address, const QString &name = {});

    // Registers the "cached" provider with `engine` (the shell and tests call this once).
    static void installProvider(QQmlEngine *engine);

protected:
    // For test doubles. Not public: QML would then make a second instance instead of asking
    // create() for the shared one.
    ImageCache()
        : ImageCache(nullptr)
    {}

private:
    QString dirOf(const QString &name) const;

    QString _root;
    QHash<QString, Config> _configs;
    std::function<QDateTime()> _now;
    QNetworkAccessManager _network;
};

// Serves "image://cached/<cache>/<address>" from the image cache, off the UI thread's way.
class CachedImageProvider : public QQuickAsyncImageProvider
{
public:
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;
};
