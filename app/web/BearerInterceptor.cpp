/*
 * Puts each intercepted request before `FirstRequestBearer` and carries out its decision: a stop
 * blocks the request and reports its address, a non-empty authorization becomes the Authorization
 * header, and otherwise the request passes unchanged.
 */
#include "BearerInterceptor.h"

#include <QWebEngineUrlRequestInfo>

void BearerInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const bool mainFrame = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
    const bool redirect = info.navigationType() == QWebEngineUrlRequestInfo::NavigationTypeRedirect;
    const FirstRequestBearer::Decision decision = _bearer.next(info.requestUrl(), mainFrame, redirect);
    if (decision.stop) {
        info.block(true);
        emit redirectStopped(info.requestUrl());
        return;
    }
    if (!decision.authorization.isEmpty())
        info.setHttpHeader(QByteArrayLiteral("Authorization"), decision.authorization);
}
