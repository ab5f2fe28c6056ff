#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

// Enter and Return act on a focused button as Space does: the button goes down on the press
// and is clicked on the release, with everything the button does for Space (a checkable one
// toggles). Qt Quick's buttons answer Space only, which desktop users do not expect.
class ActivateOnEnter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)

public:
    explicit ActivateOnEnter(QObject *parent = nullptr);
    ~ActivateOnEnter() override;

    QQuickItem *target() const { return _target; }
    void setTarget(QQuickItem *item);

signals:
    void targetChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QQuickItem> _target;
};
