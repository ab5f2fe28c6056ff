#pragma once

// The slime page's token on its first request, shared by the application library and the web
// module (Zelora.Web). Header-only: the application library does not link the web module, which
// is loaded with the first web page, nor the web engine behind it.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

// Which request of the slime page carries the user's ID token: only the first request for
// the page itself (same origin, same path, main frame, a navigation's own first request).
// After that the token is forgotten, so nothing the page loads later, and no other origin, ever
// sees it. The web engine keeps an added header on every redirect hop of that navigation and
// shows the hop to the profile only once it has been sent, so the view asks allowsNavigation()
// before each navigation step: while the navigation that carried the token is underway, a step
// to another origin is refused before it leaves (the view then loads that address afresh,
// without the header). The profile's own check in next() is the second line, for a view that
// does not ask.
class FirstRequestBearer
{
public:
    struct Decision
    {
        QByteArray authorization; // the "Authorization" value to add, or empty for none
        bool stop = false;        // refuse this request
    };

    void arm(const QUrl &page, const QString &token)
    {
        _page = page;
        _token = token;
        _carried = false;
    }
    bool armed() const { return !_token.isEmpty(); }

    // `redirect`: the request is a redirect hop of the navigation before it.
    Decision next(const QUrl &request, bool mainFrame, bool redirect)
    {
        // The engine reports a redirect hop with the navigation's own type, so a hop cannot be
        // told from a new navigation: while the header may still be on the navigation, any
        // main-frame request to another origin is stopped once and loaded afresh.
        if (mainFrame && _carried && !sameOrigin(request, _page)) {
            _carried = false;
            return {{}, true};
        }
        if (_token.isEmpty() || !mainFrame || redirect || !sameOrigin(request, _page)
            || request.path() != _page.path())
            return {};
        const QByteArray value = "Bearer " + _token.toUtf8();
        _token.clear();
        _carried = true;
        return {value, false};
    }

    // The view is about to take a navigation step of the main frame (or a frame) to `target`,
    // a new navigation or a redirect hop. Returns false for a step to another origin while the
    // header may still be on the navigation; the caller refuses it.
    bool allowsNavigation(const QUrl &target, bool mainFrame)
    {
        if (!mainFrame || !_carried || sameOrigin(target, _page))
            return true;
        _carried = false;
        return false;
    }
    // The view's navigation has ended (loaded or failed): the header is on nothing any more.
    void navigationEnded() { _carried = false; }

    static bool sameOrigin(const QUrl &a, const QUrl &b)
    {
        const QString scheme = a.scheme().toLower();
        if (scheme != b.scheme().toLower() || a.host().toLower() != b.host().toLower())
            return false;
        const int defaultPort = scheme == QLatin1String("https")  ? 443
                                : scheme == QLatin1String("http") ? 80
                                                                  : -1;
        return a.port(defaultPort) == b.port(defaultPort);
    }

private:
    QUrl _page;
    QString _token;
    // The token went out with the navigation now underway.
    bool _carried = false;
};

// What the slime page's controller asks of the web module: put `token` on the first request for
// `page` made with `profile`, which must be one web view's own profile (never the shared default
// one, never anything that is not a profile). Returns whether it was installed. The view hands
// the controller an object of the web module that implements this.
class WebProfileAuthorizer
{
public:
    virtual ~WebProfileAuthorizer() = default;
    virtual bool authorizeFirstRequest(QObject *profile, const QUrl &page, const QString &token) = 0;
};

#define WebProfileAuthorizer_iid "zelora.WebProfileAuthorizer/1"
Q_DECLARE_INTERFACE(WebProfileAuthorizer, WebProfileAuthorizer_iid)
