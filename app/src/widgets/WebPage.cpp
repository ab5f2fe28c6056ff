/*
 * Reduces the web view's load reports to a failed or retrying state and asks the view to load
 * through `loadRequested`. A refused redirect takes two calls: `redirectStopped` remembers the
 * address, and the failure reported next through `loadingChanged` uses it up and requests a fresh
 * load. Other real failures end in `fail`, from which `retry` starts again.
 */
#include "widgets/WebPage.h"

#include "utils/DebugLog.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>

namespace {

const QString loadFailedText = QStringLiteral("ページを読み込めませんでした");

} // namespace

void WebPage::loadingChanged(int status, const QUrl &url, int errorCode, int errorDomain)
{
    switch (status) {
    case LoadSucceeded:
        if (_failed || _retrying) {
            _failed = false;
            _retrying = false;
            emit changed();
        }
        return;
    case LoadFailed:
    case LoadStopped:
        break;
    // A load that has merely started changes nothing, so `_retrying` holds until the outcome is
    // known.
    default:
        return;
    }
    // A step refused by the view (the navigation stops, aborted) or by the profile (it fails,
    // blocked) is loaded afresh.
    if ((errorCode == abortedCode || errorCode == blockedByClientCode) && !_stopped.isEmpty()) {
        // Copied and cleared before the signal, since a handler may report back at once; each
        // remembered address is thus reloaded only once.
        const QUrl again = _stopped;
        _stopped.clear();
        emit loadRequested(again);
        return;
    }
    // Stopped, or a newer load took over; that one reports for itself.
    if (status == LoadStopped || errorCode == abortedCode)
        return;
    debugLog(QStringLiteral("[WebPage] load failed: %1 (%2)")
                 .arg(url.toDisplayString(QUrl::RemoveQuery))
                 .arg(errorCode));
    // In the HTTP domain the error code is the response status, so a 404 adds "（HTTP 404）" to the
    // text.
    fail(url, errorDomain == HttpStatusCodeDomain
                  ? loadFailedText + QStringLiteral("（HTTP %1）").arg(errorCode)
                  : loadFailedText);
}

void WebPage::pageProcessEnded(const QUrl &url)
{
    debugLog(QStringLiteral("[WebPage] page process ended"));
    fail(url, loadFailedText);
}

void WebPage::redirectStopped(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // Only web addresses are loaded again.
    if (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        _stopped = url;
}

void WebPage::retry()
{
    if (!_failed)
        return;
    _failed = false;
    _retrying = true;
    emit changed();
    emit loadRequested(_failedUrl);
}

void WebPage::fail(const QUrl &url, const QString &text)
{
    // An empty address keeps the earlier one, leaving `retry` something to load.
    if (!url.isEmpty())
        _failedUrl = url;
    _failed = true;
    _retrying = false;
    _failureText = text;
    emit changed();
    emit loadFailed();
}

bool WebPage::passKeyUp(QQuickItem *from, int key, int modifiers)
{
    for (QQuickItem *item = from ? from->parentItem() : nullptr; item; item = item->parentItem()) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        // Accepted beforehand because an item that does not want the key ignores the event; a
        // fresh event per item keeps one answer from affecting the next.
        press.accept();
        QCoreApplication::sendEvent(item, &press);
        if (press.isAccepted())
            return true;
    }
    return false;
}
