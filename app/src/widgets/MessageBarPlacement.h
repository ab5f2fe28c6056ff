#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>

// Marks an item the message bar must not cover (`MessageBarPlacement.keepClear: true`): the
// main action of a screen. Filled buttons mark themselves.
class MessageBarPlacementAttached : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool keepClear READ keepClear WRITE setKeepClear NOTIFY keepClearChanged)

public:
    explicit MessageBarPlacementAttached(QObject *parent);
    ~MessageBarPlacementAttached() override;

    bool keepClear() const { return _keepClear; }
    void setKeepClear(bool keep);

signals:
    void keepClearChanged();

private:
    bool _keepClear = false;
};

// Where the message bar goes: bottom centre as usual; when that would cover a marked item,
// above it while that stays in the lower part of the window, else at a side of a wide window,
// else above it anywhere. Followed frame by frame while a bar shows, so a scrolled button
// never slides under it.
class MessageBarPlacement : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(MessageBarPlacementAttached)
    // The area the bar lies in (the window's content).
    Q_PROPERTY(QQuickItem *host READ host WRITE setHost NOTIFY inputChanged)
    Q_PROPERTY(qreal barWidth READ barWidth WRITE setBarWidth NOTIFY inputChanged)
    Q_PROPERTY(qreal barHeight READ barHeight WRITE setBarHeight NOTIFY inputChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY inputChanged)
    Q_PROPERTY(qreal x READ x NOTIFY placed)
    Q_PROPERTY(qreal y READ y NOTIFY placed)

public:
    static constexpr qreal bottomMargin = 24;
    static constexpr qreal sideMargin = 24;
    static constexpr qreal gap = 8;
    static constexpr qreal edge = 16;

    explicit MessageBarPlacement(QObject *parent = nullptr);
    ~MessageBarPlacement() override;

    static MessageBarPlacementAttached *qmlAttachedProperties(QObject *object);

    // The bar's top left corner in an area of `area` for a bar of `bar` that must stay off
    // every rectangle of `keepClear` (all in the area's coordinates).
    static QPointF place(const QSizeF &area, const QSizeF &bar, const QList<QRectF> &keepClear);

    QQuickItem *host() const { return _host; }
    void setHost(QQuickItem *host);
    qreal barWidth() const { return _bar.width(); }
    void setBarWidth(qreal width);
    qreal barHeight() const { return _bar.height(); }
    void setBarHeight(qreal height);
    bool active() const { return _active; }
    void setActive(bool active);
    qreal x() const { return _position.x(); }
    qreal y() const { return _position.y(); }

    // The marked items now on view, in the host's coordinates.
    QList<QRectF> keepClearRects() const;

signals:
    void inputChanged();
    void placed();

private:
    void follow();
    void update();

    QPointer<QQuickItem> _host;
    QSizeF _bar;
    bool _active = false;
    QPointF _position;
    QMetaObject::Connection _frames;
    QMetaObject::Connection _hostWidth;
    QMetaObject::Connection _hostHeight;
};
