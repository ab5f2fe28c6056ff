/*
 * An event filter on the target's window sees presses before the items do and hands their scene
 * position to the free function, which decides whether the focused field gives up its focus. The
 * filter follows the target from window to window, and at most one window is watched at a time.
 */
#include "widgets/KeyboardDismissal.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QMouseEvent>
#include <QTouchEvent>

bool dismissKeyboardOnTapOutside(QQuickWindow *window, const QPointF &scenePos)
{
    if (window == nullptr)
        return false;
    QQuickItem *focused = window->activeFocusItem();
    if (focused == nullptr || !(focused->inherits("QQuickTextInput") || focused->inherits("QQuickTextEdit")))
        return false;
    if (focused->contains(focused->mapFromScene(scenePos)))
        return false;
    // Commit comes first, while the field still has focus, so that half-composed input lands in it
    // instead of being lost.
    QGuiApplication::inputMethod()->commit();
    focused->setFocus(false);
    QGuiApplication::inputMethod()->hide();
    return true;
}

KeyboardDismissal::KeyboardDismissal(QObject *parent)
    : QObject(parent)
{}

KeyboardDismissal::~KeyboardDismissal()
{
    if (_window)
        _window->removeEventFilter(this);
}

void KeyboardDismissal::setTarget(QQuickItem *item)
{
    if (item == _target)
        return;
    if (_target)
        disconnect(_target, nullptr, this, nullptr);
    _target = item;
    if (_target)
        connect(_target, &QQuickItem::windowChanged, this, &KeyboardDismissal::watch);
    // windowChanged reports later moves only, so the window the item is already in has to be
    // picked up here.
    watch(_target ? _target->window() : nullptr);
    emit targetChanged();
}

void KeyboardDismissal::watch(QQuickWindow *window)
{
    if (window == _window)
        return;
    if (_window)
        _window->removeEventFilter(this);
    _window = window;
    if (_window)
        _window->installEventFilter(this);
}

bool KeyboardDismissal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _window) {
        if (event->type() == QEvent::MouseButtonPress) {
            dismissKeyboardOnTapOutside(_window, static_cast<QMouseEvent *>(event)->scenePosition());
        } else if (event->type() == QEvent::TouchBegin) {
            const auto *touch = static_cast<QTouchEvent *>(event);
            if (!touch->points().isEmpty())
                dismissKeyboardOnTapOutside(_window, touch->points().first().scenePosition());
        }
    }
    // Returning false lets the press travel on to the item under it.
    return false;
}
