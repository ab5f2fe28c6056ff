#include "screens/SlimechunkViewer.h"

#include "constants.h"
#include "services/AuthService.h"
#include "utils/DebugLog.h"

#include <QQuickWebEngineProfile>
#include <QWebEngineUrlRequestInfo>

void FirstRequestBearer::arm(const QUrl &page, const QString &token)
{
    _page = page;
    _token = token;
}

bool FirstRequestBearer::sameOrigin(const QUrl &a, const QUrl &b)
{
    const QString scheme = a.scheme().toLower();
    if (scheme != b.scheme().toLower() || a.host().toLower() != b.host().toLower())
        return false;
    const int defaultPort = scheme == QLatin1String("https")  ? 443
                            : scheme == QLatin1String("http") ? 80
                                                              : -1;
    return a.port(defaultPort) == b.port(defaultPort);
}

QByteArray FirstRequestBearer::authorizationFor(const QUrl &request, bool mainFrame)
{
    if (_token.isEmpty() || !mainFrame || !sameOrigin(request, _page) || request.path() != _page.path())
        return {};
    const QByteArray value = "Bearer " + _token.toUtf8();
    _token.clear();
    return value;
}

void BearerInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const bool mainFrame = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
    const QByteArray value = _bearer.authorizationFor(info.requestUrl(), mainFrame);
    if (!value.isEmpty())
        info.setHttpHeader(QByteArrayLiteral("Authorization"), value);
}

SlimechunkViewer::SlimechunkViewer(QObject *parent)
    : SlimechunkViewer([](bool force) { return AuthService::instance().getIdToken(force); },
                       QUrl(QString::fromUtf8(constants::apiBaseUrl)), parent)
{}

SlimechunkViewer::SlimechunkViewer(TokenSource tokens, const QUrl &backendBase, QObject *parent)
    : QObject(parent)
    , _tokens(std::move(tokens))
    , _pageUrl(backendBase.resolved(QUrl(QStringLiteral("/slime.php"))))
{
    obtainToken(false);
}

void SlimechunkViewer::setState(State state)
{
    if (_state == state)
        return;
    _state = state;
    emit changed();
}

void SlimechunkViewer::retry()
{
    if (_state != State::Failed)
        return;
    setState(State::Waiting);
    obtainToken(true);
}

QCoro::Task<> SlimechunkViewer::obtainToken(bool forceRefresh)
{
    QPointer<SlimechunkViewer> self(this);
    const int generation = ++_generation;
    QString token;
    try {
        token = co_await _tokens(forceRefresh);
    } catch (const std::exception &e) {
        debugLog(QStringLiteral("[SlimechunkViewer] token failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        debugLog(QStringLiteral("[SlimechunkViewer] token failed"));
    }
    if (!self || generation != _generation)
        co_return;
    _token = token;
    setState(token.isEmpty() ? State::Failed : State::Page);
}

bool SlimechunkViewer::attachProfile(QObject *profile)
{
    auto *own = qobject_cast<QQuickWebEngineProfile *>(profile);
    if (own == nullptr || own == QQuickWebEngineProfile::defaultProfile()) {
        debugLog(QStringLiteral("[SlimechunkViewer] refused a shared or missing profile"));
        return false;
    }
    if (_state != State::Page || _token.isEmpty())
        return false;
    // Owned by the profile, so it lives exactly as long as the profile that calls it.
    auto *interceptor = new BearerInterceptor(own);
    interceptor->arm(_pageUrl, _token);
    own->setUrlRequestInterceptor(interceptor);
    // The view has it now; keep no copy here.
    _token.clear();
    return true;
}
