// Loaded like the application library (dlopen, local symbols): asks for an ID token through
// the application's AuthService and reports what came back.
#include "platform/Platform.h"
#include "services/ApiExceptions.h"
#include "services/AuthService.h"

#include <QEventLoop>
#include <QTimer>

namespace {

struct Outcome
{
    int kind = -1; // 0 token, 1 AuthException, 2 NetworkException, 3 anything else, -1 no answer
    QString text;
};

QCoro::Task<> ask(Outcome *out, QEventLoop *loop)
{
    try {
        out->text = co_await AuthService::instance().getIdToken(false);
        out->kind = 0;
    } catch (const AuthException &e) {
        out->kind = 1;
        out->text = e.message();
    } catch (const NetworkException &e) {
        out->kind = 2;
        out->text = e.cause();
    } catch (...) {
        out->kind = 3;
    }
    loop->quit();
}

} // namespace

extern "C" Q_DECL_EXPORT int vellix_boundary_probe(PlatformRegistry *registry, QString *text)
{
    Platform::setRegistry(registry);
    Outcome out;
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    auto task = ask(&out, &loop);
    if (out.kind < 0)
        loop.exec();
    Platform::setRegistry(nullptr);
    *text = out.text;
    return out.kind;
}
