/*
 * Holds the one message bar on view and the single-shot timer that ends it. show() replaces text,
 * kind and context and restarts the countdown. The timeout, a click, clear() and the destruction
 * of the context object all lead to hide(), the one place that empties the text.
 */
#include "services/MessageBars.h"

#include "services/ApiExceptions.h"
#include "utils/DebugLog.h"
#include "utils/ErrorText.h"

#include <algorithm>

MessageBars *MessageBars::instance()
{
    static MessageBars *bars = new MessageBars;
    return bars;
}

MessageBars *MessageBars::create(QQmlEngine *, QJSEngine *)
{
    MessageBars *bars = instance();
    QQmlEngine::setObjectOwnership(bars, QQmlEngine::CppOwnership);
    return bars;
}

MessageBars::MessageBars(QObject *parent)
    : QObject(parent)
{
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &MessageBars::hide);
}

int MessageBars::displayMs(Kind kind) const
{
    if (_displayOverrideMs > 0)
        return _displayOverrideMs;
    return kind == Kind::Error ? errorDisplayMs : infoDisplayMs;
}

void MessageBars::show(const QObject *context, const QString &text, Kind kind)
{
    if (context == nullptr || text.isEmpty())
        return;
    // Cuts the link to the previous screen first; otherwise its later destruction would hide the
    // new bar.
    forget();
    _context = context;
    // The bar belongs to its screen: when the screen closes, its message is stale.
    _contextGone = connect(context, &QObject::destroyed, this, &MessageBars::hide);
    _current = text;
    _kind = kind;
    // Under a resting pointer no countdown runs; setHovered(false) starts it.
    if (!_hovered)
        _timer.start(displayMs(kind));
    else
        _timer.stop();
    emit changed();
}

void MessageBars::keepAfterScreen(const QObject *context)
{
    if (context == nullptr || !showing() || _context != context)
        return;
    // From here the bar ends by its timer, a click, clear() or a newer bar.
    disconnect(_contextGone);
    _context = nullptr;
}

void MessageBars::clear()
{
    hide();
}

void MessageBars::dismiss()
{
    hide();
}

void MessageBars::setHovered(bool hovered)
{
    if (_hovered == hovered)
        return;
    _hovered = hovered;
    if (!showing())
        return;
    if (hovered) {
        _timer.stop();
    } else {
        // With the usual times an error gets min(1500, 6000) = 1500 ms; an override of 500 gives
        // 500.
        _timer.start(std::min(afterHoverMs, displayMs(_kind)));
    }
}

void MessageBars::forget()
{
    disconnect(_contextGone);
    _context = nullptr;
}

void MessageBars::hide()
{
    _timer.stop();
    forget();
    // Without a bar on view nothing changed for the views, so no signal goes out.
    if (_current.isEmpty())
        return;
    _current.clear();
    _kind = Kind::Info;
    emit changed();
}

void showErrorSnackBar(const QObject *context, std::exception_ptr error)
{
    debugLog(QStringLiteral("[error] ") + (error ? errorText(error) : QStringLiteral("unknown error")));
    QString text = QString::fromUtf8(AppMessages::generic);
    // Rethrowing gives access to the exception's type; one that is not an AppException, or a null
    // pointer, keeps the generic text.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const AppException &e) {
        text = e.message();
    } catch (...) {
    }
    MessageBars::instance()->show(context, text, MessageBars::Kind::Error);
}

void showInfoSnackBar(const QObject *context, const QString &text)
{
    MessageBars::instance()->show(context, text);
}
