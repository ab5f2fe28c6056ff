#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// What a player head shows: the head picture's cached address for a UUID (empty without one)
// and the size it is decoded at.
class PlayerHead : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PlayerHeadController)
    Q_PROPERTY(QString uuid READ uuid WRITE setUuid NOTIFY changed)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY changed)
    Q_PROPERTY(qreal pixelRatio READ pixelRatio WRITE setPixelRatio NOTIFY changed)
    Q_PROPERTY(QUrl source READ source NOTIFY changed)
    Q_PROPERTY(int decodeSize READ decodeSize NOTIFY changed)
    Q_PROPERTY(QString cache READ cache CONSTANT)

public:
    // The avatar service's pictures are 128 pixels square; decoding larger gains nothing.
    static constexpr int maxDecodeSize = 128;

    using QObject::QObject;

    QString uuid() const { return _uuid; }
    void setUuid(const QString &uuid);
    qreal size() const { return _size; }
    void setSize(qreal size);
    qreal pixelRatio() const { return _pixelRatio; }
    void setPixelRatio(qreal ratio);

    QUrl source() const;
    int decodeSize() const { return decodeSizeFor(_size, _pixelRatio); }
    static QString cache();

    // size × ratio, rounded, at most 128 (and at least 1).
    static int decodeSizeFor(qreal size, qreal pixelRatio);

signals:
    void changed();

private:
    QString _uuid;
    qreal _size = 28;
    qreal _pixelRatio = 1;
};
