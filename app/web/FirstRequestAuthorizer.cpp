/*
 * Installs a `BearerInterceptor` on a web view's profile and forwards navigation questions to it.
 * Until `authorizeFirstRequest` has succeeded, every navigation is allowed and `navigationEnded`
 * does nothing.
 */
#include "FirstRequestAuthorizer.h"

#include "BearerInterceptor.h"

#include <QQuickWebEngineProfile>

bool FirstRequestAuthorizer::authorizeFirstRequest(QObject *profile, const QUrl &page, const QString &token)
{
    auto *own = qobject_cast<QQuickWebEngineProfile *>(profile);
    // The default profile is refused because other views can share it and their requests would
    // pass through the interceptor too.
    if (own == nullptr || own == QQuickWebEngineProfile::defaultProfile() || token.isEmpty()
        || page.host().isEmpty())
        return false;
    auto *interceptor = new BearerInterceptor(own);
    // Armed before it is installed, so the first request already finds the token.
    interceptor->arm(page, token);
    connect(interceptor, &BearerInterceptor::redirectStopped, this, &FirstRequestAuthorizer::redirectStopped);
    own->setUrlRequestInterceptor(interceptor);
    _interceptor = interceptor;
    return true;
}

bool FirstRequestAuthorizer::allowsNavigation(const QUrl &target, bool mainFrame)
{
    return _interceptor == nullptr || _interceptor->allowsNavigation(target, mainFrame);
}

void FirstRequestAuthorizer::navigationEnded()
{
    if (_interceptor != nullptr)
        _interceptor->navigationEnded();
}
