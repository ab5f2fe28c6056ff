/*
 * Marked items register themselves in one list shared by the whole process. Each placement filters
 * that list down to rectangles in its host's coordinates, and place() turns them, the host size
 * and the bar size into a corner without touching any state. A change of size, host or activity
 * recomputes the position, and placed() is emitted only if it moved.
 */
#include "widgets/MessageBarPlacement.h"

#include "services/Navigator.h"

#include <QQuickWindow>
#include <algorithm>
#include <optional>

namespace {

// The pointers are guarded: an item destroyed while marked reads as null here instead of dangling.
QList<QPointer<QQuickItem>> &marked()
{
    static QList<QPointer<QQuickItem>> items;
    return items;
}

bool insideNavigatorStack(const QQuickItem *item)
{
    for (const QQuickItem *p = item; p != nullptr; p = p->parentItem()) {
        if (p->objectName() == QLatin1String("navigatorStack"))
            return true;
    }
    return false;
}

} // namespace

MessageBarPlacementAttached::MessageBarPlacementAttached(QObject *parent)
    : QObject(parent)
{}

MessageBarPlacementAttached::~MessageBarPlacementAttached()
{
    // If the parent is already being destroyed it is no longer a QQuickItem and the cast gives
    // null; the sweep for null pointers then removes its entry.
    setKeepClear(false);
}

void MessageBarPlacementAttached::setKeepClear(bool keep)
{
    if (_keepClear == keep)
        return;
    _keepClear = keep;
    auto *item = qobject_cast<QQuickItem *>(parent());
    auto &items = marked();
    // Removing before appending keeps an item from being listed twice and drops dead entries on
    // the way.
    items.removeIf([item](const QPointer<QQuickItem> &p) { return p.isNull() || p == item; });
    if (keep && item)
        items.append(item);
    emit keepClearChanged();
}

MessageBarPlacement::MessageBarPlacement(QObject *parent)
    : QObject(parent)
{}

MessageBarPlacement::~MessageBarPlacement() = default;

MessageBarPlacementAttached *MessageBarPlacement::qmlAttachedProperties(QObject *object)
{
    return new MessageBarPlacementAttached(object);
}

QPointF MessageBarPlacement::place(const QSizeF &area, const QSizeF &bar, const QList<QRectF> &keepClear)
{
    const qreal w = bar.width();
    const qreal h = bar.height();
    const qreal centreX = (area.width() - w) / 2;
    const qreal bottomY = area.height() - bottomMargin - h;
    const auto blocking = [&keepClear](const QRectF &r) {
        QList<QRectF> hits;
        for (const QRectF &k : keepClear)
            if (r.intersects(k.adjusted(-gap / 2, -gap / 2, gap / 2, gap / 2)))
                hits << k;
        return hits;
    };
    const auto fits = [&blocking](const QRectF &r) { return blocking(r).isEmpty(); };

    if (fits({centreX, bottomY, w, h}))
        return {centreX, bottomY};

    // Step up over whatever is in the way.
    std::optional<qreal> aboveY;
    // In an area 600 high, a bar of 50 starts at 526. A button with its top at 520 blocks it, and
    // the next try is 520 - 8 - 50 = 462. The full gap of 8 is more than the 4 tested for, so each
    // step clears the items just hit and the loop always moves up.
    for (qreal y = bottomY; y >= edge;) {
        const QList<QRectF> hits = blocking({centreX, y, w, h});
        if (hits.isEmpty()) {
            aboveY = y;
            break;
        }
        qreal top = hits.first().top();
        for (const QRectF &k : hits)
            top = std::min(top, k.top());
        y = top - gap - h;
    }
    // In an area 600 high, a spot above is taken at once only from 240 down.
    if (aboveY && *aboveY >= area.height() * 0.4)
        return {centreX, *aboveY};

    // The right side is tried before the left. The bounds check rules both out when the bar is too
    // wide for the area.
    for (const qreal x : {area.width() - sideMargin - w, sideMargin}) {
        if (x >= 0 && x + w <= area.width() && fits({x, bottomY, w, h}))
            return {x, bottomY};
    }
    if (aboveY)
        return {centreX, *aboveY};
    // The steps above can jump past the top edge without testing it, so it gets its own try. If
    // that fails too, the bar covers something at its usual place.
    if (fits({centreX, edge, w, h}))
        return {centreX, edge};
    return {centreX, bottomY};
}

QList<QRectF> MessageBarPlacement::keepClearRects() const
{
    QList<QRectF> rects;
    if (!_host)
        return rects;
    // A pushed screen covers the home screen: only what is on it counts then.
    const Navigator *navigator = Navigator::instance();
    const bool pushed = navigator && navigator->depth() > 0;
    for (const QPointer<QQuickItem> &item : marked()) {
        if (!item || !item->isVisible() || item->window() != _host->window() || item->width() <= 0
            || item->height() <= 0)
            continue;
        if (pushed && !insideNavigatorStack(item))
            continue;
        // The scene is the common ground between item and host, which is why items of other
        // windows were skipped above.
        const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const QRectF inHost = _host->mapRectFromScene(scene);
        if (inHost.intersects(QRectF(0, 0, _host->width(), _host->height())))
            rects << inHost;
    }
    return rects;
}

void MessageBarPlacement::setHost(QQuickItem *host)
{
    if (_host == host)
        return;
    // The old host's size signals must be cut before the handles are overwritten below.
    disconnect(_hostWidth);
    disconnect(_hostHeight);
    _host = host;
    if (_host) {
        _hostWidth = connect(_host, &QQuickItem::widthChanged, this, &MessageBarPlacement::update);
        _hostHeight = connect(_host, &QQuickItem::heightChanged, this, &MessageBarPlacement::update);
        connect(_host, &QQuickItem::windowChanged, this, &MessageBarPlacement::follow);
    }
    follow();
    emit inputChanged();
}

void MessageBarPlacement::setBarWidth(qreal width)
{
    if (qFuzzyCompare(_bar.width(), width))
        return;
    _bar.setWidth(width);
    update();
    emit inputChanged();
}

void MessageBarPlacement::setBarHeight(qreal height)
{
    if (qFuzzyCompare(_bar.height(), height))
        return;
    _bar.setHeight(height);
    update();
    emit inputChanged();
}

void MessageBarPlacement::setActive(bool active)
{
    if (_active == active)
        return;
    _active = active;
    follow();
    emit inputChanged();
}

// Items move without telling (a list scrolls, a screen slides in): while a bar shows, check
// once per frame.
void MessageBarPlacement::follow()
{
    // Dropping the old connection first prevents two per-frame updates and lets go of a window the
    // host has left.
    disconnect(_frames);
    if (_active && _host && _host->window())
        _frames = connect(_host->window(), &QQuickWindow::afterAnimating, this, &MessageBarPlacement::update);
    update();
}

void MessageBarPlacement::update()
{
    if (!_host)
        return;
    const QPointF next = place(QSizeF(_host->width(), _host->height()), _bar, keepClearRects());
    // Runs up to once a frame, so an unchanged position must not wake the QML bindings.
    if (next == _position)
        return;
    _position = next;
    emit placed();
}
