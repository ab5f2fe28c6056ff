#pragma once

#include "screens/FirstRequestBearer.h"

#include <QWebEngineUrlRequestInterceptor>

// Applies FirstRequestBearer to the requests of one web view profile.
class BearerInterceptor : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void arm(const QUrl &page, const QString &token) { _bearer.arm(page, token); }
    bool armed() const { return _bearer.armed(); }
    bool allowsNavigation(const QUrl &target, bool mainFrame)
    {
        return _bearer.allowsNavigation(target, mainFrame);
    }
    void navigationEnded() { _bearer.navigationEnded(); }
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

signals:
    // A redirect hop that would have taken the token to another origin was refused; the
    // address is the hop's target.
    void redirectStopped(const QUrl &url);

private:
    FirstRequestBearer _bearer;
};
