#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

// Ends text editing when the user presses outside the focused text field: the field loses
// focus and the on-screen keyboard (where there is one) closes. The press itself goes on as
// usual. Returns true when a field lost focus.
bool dismissKeyboardOnTapOutside(QQuickWindow *window, const QPointF &scenePos);

// The one window-wide handler: placed once in the root view, it watches every press of the
// window that shows `target`.
class KeyboardDismissal : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)

public:
    explicit KeyboardDismissal(QObject *parent = nullptr);
    ~KeyboardDismissal() override;

    QQuickItem *target() const { return _target; }
    void setTarget(QQuickItem *item);

signals:
    void targetChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QQuickWindow *window);

    QPointer<QQuickItem> _target;
    QPointer<QQuickWindow> _window;
};
