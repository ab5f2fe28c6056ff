#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QTimer>
#include <exception>

// The transient message bar. Screens report through showErrorSnackBar / showInfoSnackBar; the
// host view (SnackBarHost.qml) shows `current`.
// One bar at a time: a new one replaces the bar on view at once, so the answer to the latest
// action never waits behind an older message. A bar goes away with the screen that showed it,
// stays while the pointer rests on it, and errors stay a little longer than notices.
class MessageBars : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString current READ current NOTIFY changed)
    Q_PROPERTY(bool showing READ showing NOTIFY changed)
    Q_PROPERTY(bool error READ isError NOTIFY changed)

public:
    enum class Kind { Info, Error };

    static constexpr int infoDisplayMs = 4000;
    static constexpr int errorDisplayMs = 6000;
    // Left to read once the pointer leaves a bar it was resting on.
    static constexpr int afterHoverMs = 1500;

    static MessageBars *instance();
    static MessageBars *create(QQmlEngine *, QJSEngine *);

    QString current() const { return _current; }
    bool showing() const { return !_current.isEmpty(); }
    bool isError() const { return _kind == Kind::Error; }

    // Shows a bar for the screen that owns `context`, replacing the one on view; nothing
    // happens when that screen is gone.
    void show(const QObject *context, const QString &text, Kind kind = Kind::Info);
    // The bar on view from `context` no longer goes with its screen: for a screen that closes
    // because of what the bar reports (a link that succeeded, for example).
    void keepAfterScreen(const QObject *context);
    // How long bars stay; tests lengthen it. Restores the usual times when 0.
    void setDisplayMs(int ms) { _displayOverrideMs = ms; }
    int displayMs(Kind kind) const;
    // Drops the bar on view.
    void clear();

    // The user dismissed the bar on view (a click).
    Q_INVOKABLE void dismiss();
    // The pointer rests on the bar: it stays until the pointer leaves.
    Q_INVOKABLE void setHovered(bool hovered);

signals:
    void changed();

private:
    explicit MessageBars(QObject *parent = nullptr);
    void hide();
    void forget();

    QString _current;
    Kind _kind = Kind::Info;
    QPointer<const QObject> _context;
    QMetaObject::Connection _contextGone;
    bool _hovered = false;
    int _displayOverrideMs = 0;
    QTimer _timer;
};

// Writes "[error] " and the error's text form, then shows the error's message (an
// AppException's, else "エラーが発生しました") if the screen that owns `context` is still shown.
void showErrorSnackBar(const QObject *context, std::exception_ptr error);
// Shows `text` if the screen that owns `context` is still shown. No diagnostic line.
void showInfoSnackBar(const QObject *context, const QString &text);
