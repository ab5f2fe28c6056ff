#include "FirstRequestAuthorizer.h"

#include "BearerInterceptor.h"

#include <QQuickWebEngineProfile>

bool FirstRequestAuthorizer::authorizeFirstRequest(QObject *profile, const QUrl &page, const QString &token)
{
    auto *own = qobject_cast<QQuickWebEngineProfile *>(profile);
    if (own == nullptr || own == QQuickWebEngineProfile::defaultProfile() || token.isEmpty()
        || page.host().isEmpty())
        return false;
    auto *interceptor = new BearerInterceptor(own);
    interceptor->arm(page, token);
    connect(interceptor, &BearerInterceptor::redirectStopped, this, &FirstRequestAuthorizer::redirectStopped);
    own->setUrlRequestInterceptor(interceptor);
    return true;
}
