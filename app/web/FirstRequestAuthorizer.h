#pragma once

#include "screens/FirstRequestBearer.h"

class BearerInterceptor;

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The web module's side of WebProfileAuthorizer, made by the slime page's view and handed to
// its controller: installs a BearerInterceptor on the view's own web profile.
class FirstRequestAuthorizer
    : public QObject
    , public WebProfileAuthorizer
{
    Q_OBJECT
    Q_INTERFACES(WebProfileAuthorizer)
    QML_ELEMENT

public:
    using QObject::QObject;

    // Refuses anything that is not a web profile, the shared default profile, an empty token
    // and a page without a host. The interceptor belongs to the profile, so it lives exactly as
    // long as the profile it serves.
    bool authorizeFirstRequest(QObject *profile, const QUrl &page, const QString &token) override;

    // The view asks before each navigation step (its navigationRequested): false refuses a
    // step that would take the token to another origin. True while nothing is installed.
    Q_INVOKABLE bool allowsNavigation(const QUrl &target, bool mainFrame);
    // The view's navigation has ended, loaded or failed.
    Q_INVOKABLE void navigationEnded();

signals:
    // The page's first navigation was redirected to another origin and stopped there so the
    // token would not go along; the view loads `url` afresh.
    void redirectStopped(const QUrl &url);

private:
    QPointer<BearerInterceptor> _interceptor;
};
