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
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    FirstRequestBearer _bearer;
};
