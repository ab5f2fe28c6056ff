/*
 * Looks up the scroll area afresh on each key press, so no state is kept between calls. The
 * position is read from and written to the item's QML properties by name, which spares this code
 * Qt's private Flickable header. A true result means the key was handled, even if the area already
 * stood at its end.
 */
#include "widgets/KeyScroll.h"

#include <algorithm>

namespace {
constexpr qreal lineStep = 48;

// Depth-first walk; a hidden item ends the walk for its whole subtree. On equal areas the one
// found first stays, as the comparison is strict.
void collect(QQuickItem *item, QQuickItem *&best, qreal &bestArea)
{
    if (!item->isVisible())
        return;
    if (item->inherits("QQuickFlickable")) {
        const qreal contentHeight = item->property("contentHeight").toReal();
        const qreal area = item->width() * item->height();
        // The half pixel keeps rounding differences from counting as scrollable content.
        if (contentHeight > item->height() + 0.5 && area > bestArea) {
            best = item;
            bestArea = area;
        }
    }
    for (QQuickItem *child : item->childItems())
        collect(child, best, bestArea);
}
} // namespace

KeyScroll::KeyScroll(QObject *parent)
    : QObject(parent)
{}

QQuickItem *KeyScroll::scrollArea(QQuickItem *page)
{
    QQuickItem *best = nullptr;
    qreal bestArea = 0;
    if (page)
        collect(page, best, bestArea);
    return best;
}

bool KeyScroll::scroll(QQuickItem *page, int key, int modifiers)
{
    if ((modifiers & ~(Qt::ControlModifier | Qt::KeypadModifier)) != 0)
        return false;
    QQuickItem *area = scrollArea(page);
    if (!area)
        return false;
    const qreal view = area->height();
    const qreal originY = area->property("originY").toReal();
    const qreal minY = originY - area->property("topMargin").toReal();
    // With a view of 600 and content of 1000, no margins and origin 0, the range is 0 to 400. The
    // max keeps the upper bound from falling below minY, which std::clamp requires.
    const qreal maxY = std::max(minY, originY + area->property("contentHeight").toReal()
                                          + area->property("bottomMargin").toReal() - view);
    const qreal y = area->property("contentY").toReal();
    qreal target = y;
    switch (key) {
    case Qt::Key_Up:
        target = y - lineStep;
        break;
    case Qt::Key_Down:
        target = y + lineStep;
        break;
    case Qt::Key_PageUp:
        // A view of 600 moves by 552; a view of 60 still moves by a full line of 48.
        target = y - std::max(lineStep, view - lineStep);
        break;
    case Qt::Key_PageDown:
        target = y + std::max(lineStep, view - lineStep);
        break;
    case Qt::Key_Home:
        target = minY;
        break;
    case Qt::Key_End:
        target = maxY;
        break;
    default:
        return false;
    }
    area->setProperty("contentY", std::clamp(target, minY, maxY));
    return true;
}
