#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QTimer>
#include <exception>

// The transient message bar at the bottom of the window. Screens report through
// showErrorSnackBar / showInfoSnackBar; the host view (SnackBarHost.qml) shows `current`.
// Bars come one after another, each for `displayMs`; a bar whose screen is gone before its
// turn is dropped.
class MessageBars : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString current READ current NOTIFY changed)
    Q_PROPERTY(bool showing READ showing NOTIFY changed)

public:
    static constexpr int defaultDisplayMs = 4000;

    static MessageBars *instance();
    static MessageBars *create(QQmlEngine *, QJSEngine *);

    QString current() const { return _current; }
    bool showing() const { return !_current.isEmpty(); }
    int pending() const { return static_cast<int>(_queue.size()); }

    // Queues a bar for the screen that owns `context`; nothing happens when it is gone.
    void show(const QObject *context, const QString &text);
    void setDisplayMs(int ms) { _timer.setInterval(ms); }
    // Drops the bar on view and every waiting one.
    void clear();

    // The user dismissed the bar on view (a tap): the next one comes.
    Q_INVOKABLE void dismiss();

signals:
    void changed();

private:
    explicit MessageBars(QObject *parent = nullptr);
    void advance();

    struct Entry
    {
        QPointer<const QObject> context;
        QString text;
    };
    QList<Entry> _queue;
    QString _current;
    QTimer _timer;
};

// Writes "[error] " and the error's text form, then shows the error's message (an
// AppException's, else "エラーが発生しました") if the screen that owns `context` is still shown.
void showErrorSnackBar(const QObject *context, std::exception_ptr error);
// Shows `text` if the screen that owns `context` is still shown. No diagnostic line.
void showInfoSnackBar(const QObject *context, const QString &text);
