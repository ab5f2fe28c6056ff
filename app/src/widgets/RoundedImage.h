#pragma once

#include <QCoroTask>
#include <QImage>
#include <QQuickPaintedItem>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// A picture with rounded corners, scaled to cover the item. Local files load at once; http(s)
// addresses go through the named image cache. Qt Quick on 6.4 has no shader-free rounded clip,
// so the picture is painted through a rounded path instead.
class RoundedImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    // The image cache for network pictures (the default cache when empty).
    Q_PROPERTY(QString cache READ cache WRITE setCache NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // When above 0, the picture is decoded straight at the size that covers a square of this many
    // device pixels (never the full size of a large photo), keeping its aspect ratio.
    Q_PROPERTY(int decodeSize READ decodeSize WRITE setDecodeSize NOTIFY sourceChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // Width over height of the loaded picture; 0 before one is loaded.
    Q_PROPERTY(qreal aspectRatio READ aspectRatio NOTIFY statusChanged)

public:
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit RoundedImage(QQuickItem *parent = nullptr);

    QUrl source() const { return _source; }
    void setSource(const QUrl &source);
    QString cache() const { return _cache; }
    void setCache(const QString &cache);
    qreal radius() const { return _radius; }
    void setRadius(qreal radius);
    int decodeSize() const { return _decodeSize; }
    void setDecodeSize(int size);
    Status status() const { return _status; }
    qreal aspectRatio() const;
    QImage image() const { return _image; }

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void radiusChanged();
    void statusChanged();

private:
    void reload();
    void finish(QImage image);
    static QCoro::Task<> fetch(RoundedImage *self, QString cache, QUrl url, QSize cover, int generation);
    // What the decoder is asked to cover: the square of `decodeSize`, or nothing (full size).
    QSize decodeBox() const { return _decodeSize > 0 ? QSize(_decodeSize, _decodeSize) : QSize(); }

    QUrl _source;
    QString _cache;
    qreal _radius = 0;
    int _decodeSize = 0;
    Status _status = Null;
    QImage _image;
    int _generation = 0;
    bool _reloadQueued = false;
};
