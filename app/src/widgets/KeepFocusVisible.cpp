/*
 * Follows the keyboard focus of the window that holds the flickable and scrolls when the focused
 * item is not fully in view. setFlickable tracks the item's window, watch listens to that window
 * for focus changes, and reveal measures the item and applies the position computed by scrolledTo.
 */
#include "widgets/KeepFocusVisible.h"

#include <algorithm>

KeepFocusVisible::KeepFocusVisible(QObject *parent)
    : QObject(parent)
{}

void KeepFocusVisible::setFlickable(QQuickItem *item)
{
    if (item == _flickable)
        return;
    if (_flickable)
        disconnect(_flickable, nullptr, this, nullptr);
    _flickable = item;
    if (_flickable)
        connect(_flickable, &QQuickItem::windowChanged, this, &KeepFocusVisible::watch);
    // An item already in a window sends no windowChanged, so the present window is taken up here.
    watch(_flickable ? _flickable->window() : nullptr);
    emit flickableChanged();
}

void KeepFocusVisible::setMargin(qreal margin)
{
    if (qFuzzyCompare(margin, _margin))
        return;
    _margin = margin;
    emit marginChanged();
}

void KeepFocusVisible::watch(QQuickWindow *window)
{
    if (window == _window)
        return;
    // Without this, focus changes in the window just left would still call reveal.
    if (_window)
        disconnect(_window, nullptr, this, nullptr);
    _window = window;
    if (_window)
        connect(_window, &QQuickWindow::activeFocusItemChanged, this, &KeepFocusVisible::reveal);
}

qreal KeepFocusVisible::scrolledTo(qreal contentY, qreal viewHeight, QRectF rect, qreal margin, qreal minY,
                                   qreal maxY)
{
    qreal y = contentY;
    const qreal top = rect.top() - margin;
    const qreal bottom = rect.bottom() + margin;
    // With a view 400 high, margin 16 and contentY 100, an item from 390 to 430 has its bottom at
    // 446 and gives 146; one starting at 10 has its top at -6 and gives 94.
    if (bottom - top >= viewHeight || top < 0)
        y += top;
    else if (bottom > viewHeight)
        y += bottom - viewHeight;
    // Content shorter than the view puts maxY below minY, and std::clamp needs its bounds in
    // order.
    return std::clamp(y, minY, std::max(minY, maxY));
}

void KeepFocusVisible::reveal()
{
    if (!_flickable || !_window || !_flickable->isVisible())
        return;
    QQuickItem *focused = _window->activeFocusItem();
    // Read by name because Flickable has no public C++ class; an item without this property yields
    // null and is left alone.
    auto *content = _flickable->property("contentItem").value<QQuickItem *>();
    if (!focused || !content || !content->isAncestorOf(focused))
        return;
    const QRectF rect = focused->mapRectToItem(_flickable, focused->boundingRect());
    const qreal contentY = _flickable->property("contentY").toReal();
    const qreal originY = _flickable->property("originY").toReal();
    const qreal topMargin = _flickable->property("topMargin").toReal();
    const qreal bottomMargin = _flickable->property("bottomMargin").toReal();
    const qreal contentHeight = _flickable->property("contentHeight").toReal();
    const qreal minY = originY - topMargin;
    const qreal maxY = originY + contentHeight + bottomMargin - _flickable->height();
    const qreal y = scrolledTo(contentY, _flickable->height(), rect, _margin, minY, maxY);
    // qFuzzyCompare is of no use near zero, hence the shift by 1.
    if (!qFuzzyCompare(y + 1, contentY + 1))
        _flickable->setProperty("contentY", y);
}
