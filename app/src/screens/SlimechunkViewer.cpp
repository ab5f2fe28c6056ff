#include "screens/SlimechunkViewer.h"

#include "constants.h"
#include "services/AuthService.h"
#include "utils/DebugLog.h"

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

bool SlimechunkViewer::attachProfile(QObject *profile, QObject *authorizer)
{
    auto *web = qobject_cast<WebProfileAuthorizer *>(authorizer);
    if (web == nullptr) {
        debugLog(QStringLiteral("[SlimechunkViewer] no web profile authorizer"));
        return false;
    }
    if (_state != State::Page || _token.isEmpty())
        return false;
    if (!web->authorizeFirstRequest(profile, _pageUrl, _token)) {
        debugLog(QStringLiteral("[SlimechunkViewer] refused a shared or missing profile"));
        return false;
    }
    // The view has it now; keep no copy here.
    _token.clear();
    return true;
}
