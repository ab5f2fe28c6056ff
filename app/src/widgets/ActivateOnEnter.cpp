#include "widgets/ActivateOnEnter.h"

#include <QCoreApplication>
#include <QKeyEvent>

ActivateOnEnter::ActivateOnEnter(QObject *parent)
    : QObject(parent)
{}

ActivateOnEnter::~ActivateOnEnter()
{
    if (_target)
        _target->removeEventFilter(this);
}

void ActivateOnEnter::setTarget(QQuickItem *item)
{
    if (item == _target)
        return;
    if (_target)
        _target->removeEventFilter(this);
    _target = item;
    if (_target)
        _target->installEventFilter(this);
    emit targetChanged();
}

bool ActivateOnEnter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _target || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Shift+Enter and the like stay free for whoever else wants them.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    QKeyEvent space(key->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key->isAutoRepeat());
    space.setAccepted(false);
    QCoreApplication::sendEvent(_target, &space);
    // A button that does not take it (disabled, busy) leaves Enter to the items around it, such
    // as a dialog's default action.
    key->setAccepted(space.isAccepted());
    return space.isAccepted();
}
