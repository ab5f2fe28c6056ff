#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

// The shared web page element's state: what the embedded view's loads amount to for the user.
// A failed load shows the application's own error state with "再試行" instead of the web
// engine's error page; loads that a newer one replaced are not failures; a redirect stopped to
// keep a header from another origin is loaded again afresh.
class WebPage : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(WebPageController)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
    Q_PROPERTY(QUrl failedUrl READ failedUrl NOTIFY changed)
    // A load the user asked for (retry) is underway and nothing is shown yet.
    Q_PROPERTY(bool retrying READ retrying NOTIFY changed)

public:
    // The web engine's load statuses and error domains, by number (the application library
    // does not link the web engine).
    enum LoadStatus { LoadStarted = 0, LoadStopped = 1, LoadSucceeded = 2, LoadFailed = 3 };
    Q_ENUM(LoadStatus)
    enum ErrorDomain { HttpStatusCodeDomain = 7 };
    // Chromium's codes for a load that a newer one replaced, and for one the profile refused.
    static constexpr int abortedCode = -3;
    static constexpr int blockedByClientCode = -20;

    using QObject::QObject;

    bool failed() const { return _failed; }
    QString failureText() const { return _failureText; }
    QUrl failedUrl() const { return _failedUrl; }
    bool retrying() const { return _retrying; }

    // From the view's loadingChanged.
    Q_INVOKABLE void loadingChanged(int status, const QUrl &url, int errorCode, int errorDomain);
    // The view's page process ended before its time, showing `url`.
    Q_INVOKABLE void pageProcessEnded(const QUrl &url);
    // The view or the profile refused a navigation step to `url` (see FirstRequestBearer); its
    // load failure that follows is not shown, `url` is loaded again instead.
    Q_INVOKABLE void redirectStopped(const QUrl &url);
    // "再試行": loads the failed address again.
    Q_INVOKABLE void retry();

    // Sends a key press that the web content did not use to the items above `from`, nearest
    // first, until one takes it, as if `from` had had the focus. Returns whether one took it.
    Q_INVOKABLE static bool passKeyUp(QQuickItem *from, int key, int modifiers);

signals:
    void changed();
    // The view should load `url` (a retry, or a stopped redirect loaded afresh).
    void loadRequested(const QUrl &url);
    // A load failed (the page now shows, or the screen is told, the failure).
    void loadFailed();

private:
    void fail(const QUrl &url, const QString &text);

    bool _failed = false;
    bool _retrying = false;
    QString _failureText;
    QUrl _failedUrl;
    QUrl _stopped;
};
