#pragma once

#include "screens/FirstRequestBearer.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>

// The slime-chunk finder: a backend page that needs the signed-in user's ID token. Obtains the
// token, then lets the view show the page; on failure (no token, the token could not be handed
// to the page, the page did not load) shows an error with a retry that forces a fresh token.
class SlimechunkViewer : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(SlimechunkViewerController)
    Q_PROPERTY(State state READ state NOTIFY changed)
    Q_PROPERTY(QUrl pageUrl READ pageUrl CONSTANT)
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)

public:
    enum State { Waiting, Page, Failed };
    Q_ENUM(State)

    using TokenSource = std::function<QCoro::Task<QString>(bool forceRefresh)>;

    // The process's identity service and the configured backend.
    explicit SlimechunkViewer(QObject *parent = nullptr);
    SlimechunkViewer(TokenSource tokens, const QUrl &backendBase, QObject *parent = nullptr);

    State state() const { return _state; }
    QUrl pageUrl() const { return _pageUrl; }
    QString failureText() const { return _failureText; }

    // The "再試行" button: only from the failed state; forces a fresh token.
    Q_INVOKABLE void retry();
    // F5: the page again with a new token (a reload alone would carry none); from the failed
    // state as "再試行".
    Q_INVOKABLE void refresh();
    // Puts the token on the first request of the page shown with `profile`, which must be that
    // view's own profile (never the shared default one), through `authorizer`, the web module's
    // WebProfileAuthorizer. Only in the page state, and only once: the token is not kept after.
    // Returns whether it was installed; when it was not, the screen fails (a view without the
    // token would show an empty page).
    Q_INVOKABLE bool attachProfile(QObject *profile, QObject *authorizer);
    // The page did not load.
    Q_INVOKABLE void pageFailed();

signals:
    void changed();

private:
    QCoro::Task<> obtainToken(bool forceRefresh);
    void setState(State state);
    void fail(const QString &text);

    TokenSource _tokens;
    QUrl _pageUrl;
    State _state = State::Waiting;
    QString _token;
    QString _failureText;
    int _generation = 0;
};
