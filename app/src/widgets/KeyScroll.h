#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>

// The scrolling keys of a page: Up and Down by a line, Page Up and Page Down by a view less a
// line, Home and End (also with Ctrl) to the ends. They move the page's scroll area (its largest
// visible vertical Flickable) when nothing focused on the page used the key, so text-only
// pages can be read without a mouse.
class KeyScroll : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit KeyScroll(QObject *parent = nullptr);

    // Scrolls the scroll area within `page` for `key`; true when the key was one of these and
    // there was an area to scroll.
    Q_INVOKABLE static bool scroll(QQuickItem *page, int key, int modifiers);
    // The area `scroll` moves: the largest visible Flickable under `page` whose content is
    // taller than itself; null when there is none.
    static QQuickItem *scrollArea(QQuickItem *page);
};
