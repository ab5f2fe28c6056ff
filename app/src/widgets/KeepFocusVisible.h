#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

// Scrolls `flickable` so that an item taking the keyboard focus inside it is shown whole (with
// a small margin), as Tab walks through a page longer than the window.
class KeepFocusVisible : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY marginChanged)

public:
    explicit KeepFocusVisible(QObject *parent = nullptr);

    QQuickItem *flickable() const { return _flickable; }
    void setFlickable(QQuickItem *item);
    qreal margin() const { return _margin; }
    void setMargin(qreal margin);

    // The contentY that shows `rect` (in the flickable's own coordinates) whole, or, when it is
    // taller than the view, its top; `contentY` when it is already shown. Kept within
    // [minY, maxY].
    static qreal scrolledTo(qreal contentY, qreal viewHeight, QRectF rect, qreal margin, qreal minY,
                            qreal maxY);

signals:
    void flickableChanged();
    void marginChanged();

private:
    void watch(QQuickWindow *window);
    void reveal();

    QPointer<QQuickItem> _flickable;
    QPointer<QQuickWindow> _window;
    qreal _margin = 16;
};
