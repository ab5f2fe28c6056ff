#include "widgets/RoundedImage.h"

#include "services/ImageCache.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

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
    // Pictures are decoded for the shown size, so most are drawn as they are; smoothing only
    // when they do get scaled.
    const bool scaled =
        std::abs(from.width() - target.width()) > 0.5 || std::abs(from.height() - target.height()) > 0.5;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, scaled);
    painter->drawImage(target, _image, from);
    if (_radius <= 0)
        return;
    // The corners are rounded by clearing what lies outside them, on the item's own transparent
    // canvas: four small shapes to fill, where clipping the whole picture to the rounded shape
    // cost a few milliseconds for each picture of a list coming into view.
    const qreal r = std::min({_radius, target.width() / 2, target.height() / 2});
    QPainterPath rounded;
    rounded.addRoundedRect(target, r, r);
    QPainterPath outside;
    for (const QPointF &corner :
         {target.topLeft(), QPointF(target.right() - r, target.top()),
          QPointF(target.left(), target.bottom() - r), target.bottomRight() - QPointF(r, r)})
        outside.addRect(QRectF(corner, QSizeF(r, r)));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter->fillPath(outside.subtracted(rounded), Qt::black);
}
