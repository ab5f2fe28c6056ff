/*
 * Opens the picture viewer through the navigator and works out what its pages show. All properties
 * share one change signal, so sources and startIndex are read again whichever input changed, and
 * the inputs may be set in any order.
 */
#include "widgets/FullscreenImageViewer.h"

#include "services/ImageCache.h"
#include "services/Navigator.h"

FullscreenImageViewer::FullscreenImageViewer(QObject *parent)
    : QObject(parent)
{}

void FullscreenImageViewer::show(const QObject *context, const QStringList &imageUrls, int initialIndex,
                                 const QString &cache)
{
    if (context == nullptr || imageUrls.isEmpty())
        return;
    QVariantMap args{{QStringLiteral("imageUrls"), imageUrls},
                     {QStringLiteral("initialIndex"), initialIndex}};
    // Left out when empty, so the viewer keeps its own empty default.
    if (!cache.isEmpty())
        args.insert(QStringLiteral("cache"), cache);
    Navigator::instance()->open(QString::fromLatin1(screenName), args);
}

void FullscreenImageViewer::setCache(const QString &cache)
{
    if (cache == _cache)
        return;
    _cache = cache;
    emit changed();
}

// The provider is installed before the comparison, so this happens even when the list is
// unchanged.
void FullscreenImageViewer::setImageUrls(const QStringList &urls)
{
    // The pages' sources go through the cache's image provider.
    ImageCache::installProvider(qmlEngine(this));
    if (urls == _urls)
        return;
    _urls = urls;
    emit changed();
}

void FullscreenImageViewer::setInitialIndex(int index)
{
    if (index == _initial)
        return;
    _initial = index;
    emit changed();
}

QVariantList FullscreenImageViewer::sources() const
{
    QVariantList out;
    for (const QString &u : _urls)
        out << ImageCache::url(u, _cache);
    return out;
}

int FullscreenImageViewer::startIndex() const
{
    if (_urls.isEmpty())
        return 0;
    // Limited on reading, not on setting, as the index may arrive before the addresses. With three
    // pictures, 5 gives 2 and -1 gives 0.
    return qBound(0, _initial, static_cast<int>(_urls.size()) - 1);
}
