#include "services/ImageCache.h"

#include "services/ApiExceptions.h"
#include "utils/DebugLog.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <memory>

namespace {

// Reads one picture; with a valid `cover` the decoder scales while reading (JPEG decodes at a
// fraction of its size directly), keeping the aspect ratio and covering `cover`.
QImage readImage(QImageReader &reader, QSize cover)
{
    if (cover.isValid() && !cover.isEmpty()) {
        const QSize full = reader.size();
        if (full.isValid() && (full.width() > cover.width() || full.height() > cover.height())) {
            const QSize scaled = full.scaled(cover, Qt::KeepAspectRatioByExpanding);
            reader.setScaledSize(scaled.boundedTo(full).expandedTo(QSize(1, 1)));
        }
    }
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image;
}

[[noreturn]] void fail(const QString &why)
{
    debugLog(QStringLiteral("[ImageCache] ") + why);
    throw NetworkException(why, QStringLiteral("画像を読み込めませんでした"));
}

// Runs `work` on the shared thread pool; the future holds its picture.
QFuture<QImage> onWorker(std::function<QImage()> work)
{
    auto promise = std::make_shared<QPromise<QImage>>();
    QFuture<QImage> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

} // namespace

QImage ImageCache::decode(const QByteArray &bytes, QSize cover)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readImage(reader, cover);
}

QImage ImageCache::decodeFile(const QString &path, QSize cover)
{
    QImageReader reader(path);
    return readImage(reader, cover);
}

ImageCache::ImageCache(QObject *parent)
    : QObject(parent)
    , _now([] { return QDateTime::currentDateTimeUtc(); })
{
    _root = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
    configure({QString::fromLatin1(defaultCache), 200, 7});
    configure({QString::fromLatin1(playerHeads), 500, 30});
    // The album's pictures: room for a long scroll back through the feed (200 posts of four
    // pictures) without downloading any of them twice. Photos may be up to 10 MB each, so the
    // disk they take is bounded too.
    configure({QString::fromLatin1(postImages), 1000, 7, postImagesMaxBytes});
    _network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

ImageCache *ImageCache::instance()
{
    static ImageCache *cache = new ImageCache(nullptr);
    return cache;
}

ImageCache *ImageCache::create(QQmlEngine *engine, QJSEngine *)
{
    ImageCache *cache = instance();
    // Views reach cached pictures through ImageCache.url(), so the provider is in place
    // before the first such source is set.
    installProvider(engine);
    QQmlEngine::setObjectOwnership(cache, QQmlEngine::CppOwnership);
    return cache;
}

void ImageCache::setRootDir(const QString &dir)
{
    _root = dir;
}

void ImageCache::configure(const Config &config)
{
    if (config.name.isEmpty() || config.name.contains(QLatin1Char('/'))
        || config.name.startsWith(QLatin1Char('.')))
        return;
    _configs.insert(config.name, config);
}

QString ImageCache::dirOf(const QString &name) const
{
    return _root + QLatin1Char('/') + name;
}

QString ImageCache::filePath(const QString &name, const QUrl &url) const
{
    // The address never becomes part of the path: only its hash does.
    const QByteArray key = QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha256).toHex();
    return dirOf(name) + QLatin1Char('/') + QString::fromLatin1(key) + QStringLiteral(".img");
}

int ImageCache::count(const QString &name) const
{
    return static_cast<int>(QDir(dirOf(name)).entryList({QStringLiteral("*.img")}, QDir::Files).size());
}

void ImageCache::evict(const QString &name)
{
    const Config c = _configs.value(name);
    if (c.name.isEmpty())
        return;
    QDir dir(dirOf(name));
    // Each file's time is read once: converting it for every comparison of the sort made the
    // clean-up after each download cost tens of milliseconds on the UI thread.
    struct Entry
    {
        QString path;
        qint64 modified;
        qint64 size;
    };
    QList<Entry> files;
    for (const QFileInfo &f : dir.entryInfoList({QStringLiteral("*.img")}, QDir::Files))
        files.append({f.absoluteFilePath(), f.lastModified().toMSecsSinceEpoch(), f.size()});
    // Newest first: what is kept when the cache is over a limit.
    std::sort(files.begin(), files.end(),
              [](const Entry &a, const Entry &b) { return a.modified > b.modified; });
    const qint64 oldest = _now().addDays(-c.maxAgeDays).toMSecsSinceEpoch();
    int kept = 0;
    qint64 keptBytes = 0;
    bool full = false; // once a picture did not fit, older ones go too
    for (const Entry &f : files) {
        const bool tooOld = c.maxAgeDays > 0 && f.modified < oldest;
        const bool tooMany = c.maxCount > 0 && kept >= c.maxCount;
        full = full || (c.maxTotalBytes > 0 && keptBytes + f.size > c.maxTotalBytes);
        if (tooOld || tooMany || full) {
            QFile::remove(f.path);
        } else {
            ++kept;
            keptBytes += f.size;
        }
    }
}

QCoro::Task<QImage> ImageCache::load(QString name, QUrl url, QSize cover)
{
    const Config c = _configs.value(name);
    if (c.name.isEmpty())
        fail(QStringLiteral("no cache named ") + name);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        fail(QStringLiteral("not a web address: ") + url.toDisplayString());

    const QString path = filePath(name, url);
    QFileInfo info(path);
    if (info.exists()) {
        const bool fresh = c.maxAgeDays <= 0 || info.lastModified().toUTC() >= _now().addDays(-c.maxAgeDays);
        if (fresh) {
            // Read and decoded on a worker thread: a list showing many pictures keeps scrolling
            // while they come in.
            // The future is made apart from the await: GCC 12 mishandles temporaries inside one.
            QFuture<QImage> decoding = onWorker([path, cover] { return decodeFile(path, cover); });
            const QImage image = co_await decoding;
            if (!image.isNull())
                co_return image;
            debugLog(QStringLiteral("[ImageCache] dropped an unreadable file in ") + name);
        }
        QFile::remove(path);
    }

    QNetworkRequest request(url);
    request.setTransferTimeout(transferTimeoutMs);
    QPointer<ImageCache> self(this);
    QNetworkReply *reply = _network.get(request);
    // A body larger than any picture is not taken in whole: the download stops once past it.
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, tooLarge](qint64 received, qint64) {
                         if (received > maxBytes && !*tooLarge) {
                             *tooLarge = true;
                             reply->abort();
                         }
                     });
    co_await qCoro(reply).waitForFinished();
    reply->deleteLater();
    if (!self)
        fail(QStringLiteral("cache gone"));
    if (*tooLarge || reply->bytesAvailable() > maxBytes)
        fail(QStringLiteral("picture too large"));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300)
        fail(QStringLiteral("download failed (%1, HTTP %2)").arg(int(reply->error())).arg(status));
    // Exactly what arrived: reading with the limit as the size would set aside the whole limit
    // for every picture on its way in.
    const QByteArray bytes = reply->readAll();
    QFuture<QImage> decoding = onWorker([bytes, cover] { return decode(bytes, cover); });
    const QImage image = co_await decoding;
    if (!self)
        fail(QStringLiteral("cache gone"));
    if (image.isNull())
        fail(QStringLiteral("not a picture"));

    QDir().mkpath(dirOf(name));
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size())
        out.commit();
    else
        debugLog(QStringLiteral("[ImageCache] could not store a picture in ") + name);
    evict(name);
    co_return image;
}

QUrl ImageCache::url(const QString &address, const QString &name)
{
    const QUrl target(address);
    if (target.scheme() != QLatin1String("https") && target.scheme() != QLatin1String("http"))
        return target;
    const QString cache = name.isEmpty() ? QString::fromLatin1(defaultCache) : name;
    return QUrl(QStringLiteral("image://%1/%2/%3")
                    .arg(QLatin1String(providerId), cache,
                         QString::fromLatin1(QUrl::toPercentEncoding(target.toEncoded()))));
}

void ImageCache::installProvider(QQmlEngine *engine)
{
    if (engine && !engine->imageProvider(QLatin1String(providerId)))
        engine->addImageProvider(QLatin1String(providerId), new CachedImageProvider);
}

namespace {

// Runs one load on the UI thread and reports to the response, wherever that lives.
class CachedImageJob : public QObject
{
    Q_OBJECT
public:
    CachedImageJob(QString cache, QUrl url, QSize cover)
        : _cache(std::move(cache))
        , _url(std::move(url))
        , _cover(cover)
    {}
    Q_INVOKABLE void start() { run(this, _cache, _url, _cover); }

signals:
    void done(const QImage &image, const QString &error);

private:
    static QCoro::Task<void> run(CachedImageJob *job, QString cache, QUrl url, QSize cover)
    {
        QPointer<CachedImageJob> self(job);
        QImage image;
        QString error;
        try {
            image = co_await ImageCache::instance()->load(cache, url, cover);
        } catch (const AppException &e) {
            error = e.message();
        } catch (...) {
            error = QStringLiteral("画像を読み込めませんでした");
        }
        if (!self)
            co_return;
        emit self->done(image, error);
        self->deleteLater();
    }

    QString _cache;
    QUrl _url;
    QSize _cover;
};

class CachedImageResponse : public QQuickImageResponse
{
    Q_OBJECT
public:
    explicit CachedImageResponse(QSize requested)
        : _requested(requested)
    {}
    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(_image);
    }
    QString errorString() const override { return _error; }

public slots:
    void finish(const QImage &image, const QString &error)
    {
        _image = image;
        if (!_image.isNull() && _requested.isValid() && (_requested.width() > 0 || _requested.height() > 0)) {
            QSize target = _requested;
            if (target.width() <= 0)
                target.setWidth(_image.width() * target.height() / qMax(1, _image.height()));
            if (target.height() <= 0)
                target.setHeight(_image.height() * target.width() / qMax(1, _image.width()));
            _image = _image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        _error = error;
        emit finished();
    }

private:
    QSize _requested;
    QImage _image;
    QString _error;
};

} // namespace

QQuickImageResponse *CachedImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    auto *response = new CachedImageResponse(requestedSize);
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const QString cache = slash > 0 ? id.left(slash) : QString();
    const QUrl url = QUrl::fromEncoded(QUrl::fromPercentEncoding(id.mid(slash + 1).toUtf8()).toUtf8());
    // A requested size decodes no larger than needed; the response then fits it exactly.
    const QSize cover = requestedSize.width() > 0 && requestedSize.height() > 0 ? requestedSize : QSize();
    auto *job = new CachedImageJob(cache, url, cover);
    QObject::connect(job, &CachedImageJob::done, response, &CachedImageResponse::finish);
    // The cache and its network live on the UI thread; this may be called from a loader thread.
    QThread *ui = ImageCache::instance()->thread();
    if (job->thread() != ui)
        job->moveToThread(ui);
    QMetaObject::invokeMethod(job, "start", Qt::QueuedConnection);
    return response;
}

#include "ImageCache.moc"
