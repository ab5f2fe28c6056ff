#include "widgets/RoundedImage.h"

#include "services/ImageCache.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

RoundedImage::RoundedImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RoundedImage::setSource(const QUrl &source)
{
    if (_source == source)
        return;
    _source = source;
    emit sourceChanged();
    reload();
}

void RoundedImage::setCache(const QString &cache)
{
    if (_cache == cache)
        return;
    _cache = cache;
    emit sourceChanged();
    reload();
}

void RoundedImage::setRadius(qreal radius)
{
    if (qFuzzyCompare(_radius, radius))
        return;
    _radius = radius;
    emit radiusChanged();
    update();
}

void RoundedImage::setDecodeSize(int size)
{
    if (_decodeSize == size)
        return;
    _decodeSize = size;
    emit sourceChanged();
    reload();
}

qreal RoundedImage::aspectRatio() const
{
    if (_image.isNull() || _image.height() == 0)
        return 0;
    return qreal(_image.width()) / _image.height();
}

// Property changes arrive one by one while QML sets up the item; load once they settled.
void RoundedImage::reload()
{
    ++_generation;
    if (_reloadQueued)
        return;
    _reloadQueued = true;
    QTimer::singleShot(0, this, [this] {
        _reloadQueued = false;
        const int generation = ++_generation;
        _image = QImage();
        if (_source.isEmpty()) {
            _status = Null;
            emit statusChanged();
            update();
            return;
        }
        const QString scheme = _source.scheme();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
            _status = Loading;
            emit statusChanged();
            update();
            fetch(this, _cache.isEmpty() ? QString::fromLatin1(ImageCache::defaultCache) : _cache, _source,
                  decodeBox(), generation);
            return;
        }
        QString path = _source.isLocalFile() ? _source.toLocalFile() : _source.toString();
        if (scheme == QLatin1String("qrc"))
            path = QLatin1Char(':') + _source.path();
        finish(ImageCache::decodeFile(path, decodeBox()));
    });
}

QCoro::Task<> RoundedImage::fetch(RoundedImage *item, QString cache, QUrl url, QSize cover, int generation)
{
    QPointer<RoundedImage> self(item);
    QImage image;
    try {
        image = co_await ImageCache::instance()->load(cache, url, cover);
    } catch (...) {
        image = QImage();
    }
    if (!self || self->_generation != generation)
        co_return;
    self->finish(image);
}

void RoundedImage::finish(QImage image)
{
    if (!image.isNull() && _decodeSize > 0)
        image = image.scaled(QSize(_decodeSize, _decodeSize), Qt::KeepAspectRatioByExpanding,
                             Qt::SmoothTransformation);
    _image = image;
    _status = _image.isNull() ? Error : Ready;
    emit statusChanged();
    update();
}

void RoundedImage::paint(QPainter *painter)
{
    if (_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QRectF target(0, 0, width(), height());
    // Cover: crop the picture's centre to the item's shape.
    const qreal scale = qMin(_image.width() / target.width(), _image.height() / target.height());
    const QSizeF source = target.size() * scale;
    const QRectF from((_image.width() - source.width()) / 2, (_image.height() - source.height()) / 2,
                      source.width(), source.height());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath path;
    path.addRoundedRect(target, _radius, _radius);
    painter->setClipPath(path);
    painter->drawImage(target, _image, from);
}
