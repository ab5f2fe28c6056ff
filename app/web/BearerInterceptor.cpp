#include "BearerInterceptor.h"

#include <QWebEngineUrlRequestInfo>

void BearerInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const bool mainFrame = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
    const QByteArray value = _bearer.authorizationFor(info.requestUrl(), mainFrame);
    if (!value.isEmpty())
        info.setHttpHeader(QByteArrayLiteral("Authorization"), value);
}
