/*
 * Fetches an ID token in a coroutine and moves between waiting, page and failed according to the
 * result. The constructor starts the first fetch; retry and refresh start later ones. In the page
 * state the token stays in _token until attachProfile hands it to the authorizer, and it is
 * cleared there, on a refresh and on a failure.
 */
#include "screens/SlimechunkViewer.h"

#include "constants.h"
#include "services/AuthService.h"
#include "utils/DebugLog.h"

namespace {

const QString tokenFailedText = QStringLiteral("認証情報を取得できませんでした");

} // namespace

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

void SlimechunkViewer::refresh()
{
    if (_state == State::Failed) {
        retry();
        return;
    }
    // While waiting, a fetch is already under way, so another request is ignored.
    if (_state != State::Page)
        return;
    _token.clear();
    setState(State::Waiting);
    obtainToken(false);
}

void SlimechunkViewer::pageFailed()
{
    if (_state != State::Page)
        return;
    debugLog(QStringLiteral("[SlimechunkViewer] page failed to load"));
    fail(QStringLiteral("ページを読み込めませんでした"));
}

void SlimechunkViewer::fail(const QString &text)
{
    _token.clear();
    _failureText = text;
    // The text changes with the state; one notification.
    if (_state == State::Failed) {
        // setState would return early here, and the new text would reach the view without a
        // signal.
        emit changed();
        return;
    }
    setState(State::Failed);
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
    // self is tested first because _generation is a member and cannot be read once the object is
    // gone.
    if (!self || generation != _generation)
        co_return;
    // An exception ends here too, since it leaves the token empty.
    if (token.isEmpty()) {
        fail(tokenFailedText);
        co_return;
    }
    _token = token;
    setState(State::Page);
}

bool SlimechunkViewer::attachProfile(QObject *profile, QObject *authorizer)
{
    if (_state != State::Page || _token.isEmpty())
        return false;
    auto *web = qobject_cast<WebProfileAuthorizer *>(authorizer);
    if (web == nullptr) {
        debugLog(QStringLiteral("[SlimechunkViewer] no web profile authorizer"));
        fail(tokenFailedText);
        return false;
    }
    if (!web->authorizeFirstRequest(profile, _pageUrl, _token)) {
        debugLog(QStringLiteral("[SlimechunkViewer] refused a shared or missing profile"));
        fail(tokenFailedText);
        return false;
    }
    // The view has it now; keep no copy here.
    _token.clear();
    return true;
}
