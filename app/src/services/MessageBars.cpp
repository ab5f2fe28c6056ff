#include "services/MessageBars.h"

#include "services/ApiExceptions.h"
#include "utils/DebugLog.h"
#include "utils/ErrorText.h"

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
    _timer.setInterval(defaultDisplayMs);
    connect(&_timer, &QTimer::timeout, this, &MessageBars::advance);
}

void MessageBars::show(const QObject *context, const QString &text)
{
    if (context == nullptr || text.isEmpty())
        return;
    _queue.append({context, text});
    if (!showing())
        advance();
}

void MessageBars::clear()
{
    _queue.clear();
    advance();
}

void MessageBars::dismiss()
{
    if (showing())
        advance();
}

void MessageBars::advance()
{
    _timer.stop();
    QString next;
    while (!_queue.isEmpty() && next.isEmpty()) {
        const Entry e = _queue.takeFirst();
        if (e.context)
            next = e.text;
    }
    const bool same = next == _current;
    _current = next;
    if (!_current.isEmpty())
        _timer.start();
    if (!same || !_current.isEmpty())
        emit changed();
}

void showErrorSnackBar(const QObject *context, std::exception_ptr error)
{
    debugLog(QStringLiteral("[error] ") + (error ? errorText(error) : QStringLiteral("unknown error")));
    QString text = QString::fromUtf8(AppMessages::generic);
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const AppException &e) {
        text = e.message();
    } catch (...) {
    }
    MessageBars::instance()->show(context, text);
}

void showInfoSnackBar(const QObject *context, const QString &text)
{
    MessageBars::instance()->show(context, text);
}
