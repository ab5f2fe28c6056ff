/*
 * Derives a head picture's address and decode size from three settable inputs. The setters share
 * one `changed` signal, which they emit only for a real change, and the derived values are
 * computed on each read.
 */
#include "widgets/PlayerHead.h"

#include "services/MinecraftSkinService.h"

#include <QtMath>

void PlayerHead::setUuid(const QString &uuid)
{
    if (_uuid == uuid)
        return;
    _uuid = uuid;
    emit changed();
}

void PlayerHead::setSize(qreal size)
{
    if (qFuzzyCompare(_size, size))
        return;
    _size = size;
    emit changed();
}

void PlayerHead::setPixelRatio(qreal ratio)
{
    if (qFuzzyCompare(_pixelRatio, ratio))
        return;
    _pixelRatio = ratio;
    emit changed();
}

QUrl PlayerHead::source() const
{
    if (_uuid.trimmed().isEmpty())
        return {};
    return MinecraftSkinService::headUrl(_uuid);
}

QString PlayerHead::cache()
{
    return QString::fromLatin1(MinecraftSkinService::headCacheName);
}

int PlayerHead::decodeSizeFor(qreal size, qreal pixelRatio)
{
    // A ratio of zero or less counts as 1. Size 28 at ratio 1.5 gives 42; size 100 at ratio 2 is
    // capped at 128.
    const qreal ratio = pixelRatio > 0 ? pixelRatio : 1;
    return qBound(1, qRound(size * ratio), maxDecodeSize);
}
