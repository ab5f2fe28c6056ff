// The identity contract across the host/application boundary: the application library is
// loaded with local symbols, the provider lives in the host. Values, error values and a
// failure thrown inside the provider all arrive as the application's own kinds.
#include "platform/IdentityProvider.h"
#include "platform/PlatformRegistry.h"

#include <QCoroTimer>
#include <QLibrary>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace {

// Lives in the test executable, while the AuthService that awaits it runs in the loaded probe, so
// each result object and exception made here has to be understood on the other side.
class HostSideProvider
    : public QObject
    , public IdentityProvider
{
    Q_OBJECT
    Q_INTERFACES(IdentityProvider)

public:
    enum class Mode { Token, ErrorValue, SignedOut, Throws };
    Mode mode = Mode::Token;

    // In SignedOut mode getIdToken would still hand out the token, so the expected kind 1 has to
    // come from the missing user alone.
    std::optional<IdentityUser> currentUser() const override
    {
        if (mode == Mode::SignedOut)
            return std::nullopt;
        return IdentityUser{QStringLiteral("u"), {}, false, true, {}};
    }
    // Neither argument is kept, so a listener given here hears of no later change.
    bool addAuthStateListener(QObject *, std::function<void(const std::optional<IdentityUser> &)>) override
    {
        return false;
    }
    QCoro::Task<IdentityResult<UserCredential>> signInWithEmailAndPassword(QString, QString) override
    {
        co_return no<UserCredential>();
    }
    QCoro::Task<IdentityResult<UserCredential>> createUserWithEmailAndPassword(QString, QString) override
    {
        co_return no<UserCredential>();
    }
    QCoro::Task<IdentityResult<UserCredential>> signInWithCredential(AuthCredential) override
    {
        co_return no<UserCredential>();
    }
    QCoro::Task<IdentityResult<UserCredential>> signInAnonymously() override
    {
        co_return no<UserCredential>();
    }
    QCoro::Task<IdentityResult<IdentityDone>> sendPasswordResetEmail(QString) override
    {
        co_return no<IdentityDone>();
    }
    QCoro::Task<IdentityResult<IdentityDone>> signOut() override { co_return no<IdentityDone>(); }
    QCoro::Task<IdentityResult<UserCredential>> linkWithCredential(AuthCredential) override
    {
        co_return no<UserCredential>();
    }
    QCoro::Task<IdentityResult<IdentityDone>> sendEmailVerification() override
    {
        co_return no<IdentityDone>();
    }
    QCoro::Task<IdentityResult<IdentityDone>> reload() override { co_return no<IdentityDone>(); }

    QCoro::Task<IdentityResult<QString>> getIdToken(bool) override
    {
        // Answer on a later turn of the event loop, as the real client does.
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        // A throw inside a coroutine is held by its task and rethrown where the task is awaited.
        // It therefore surfaces in the probe's catch-all and does not unwind through run().
        if (mode == Mode::Throws)
            throw std::runtime_error("provider broke");
        // The code must survive the crossing: the row expects it again after the method name, as
        // "getIdToken: network-request-failed".
        if (mode == Mode::ErrorValue)
            co_return IdentityResult<QString>::failure({QStringLiteral("network-request-failed"), {}});
        co_return IdentityResult<QString>::success(QStringLiteral("tok-across"));
    }

private:
    // Shared refusal for the operations the probe does not need; the template parameter fits it to
    // both UserCredential and IdentityDone results.
    template<class T> static IdentityResult<T> no()
    {
        return IdentityResult<T>::failure({QStringLiteral("operation-not-allowed"), {}});
    }
};

} // namespace

class TestIdentityBoundary : public QObject
{
    Q_OBJECT

private slots:
    // The mode travels as an int and is cast back in across(). The kind column uses the numbers of
    // the probe's Outcome: 0 token, 1 AuthException, 2 NetworkException, 3 anything else.
    void across_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("token") << int(HostSideProvider::Mode::Token) << 0 << "tok-across";
        QTest::newRow("error value") << int(HostSideProvider::Mode::ErrorValue) << 2
                                     << "getIdToken: network-request-failed";
        QTest::newRow("signed out") << int(HostSideProvider::Mode::SignedOut) << 1
                                    << QStringLiteral("再ログインが必要です");
        // The catch-all stores no text, so the expected string is empty and the kind alone
        // identifies this case.
        QTest::newRow("thrown in the host") << int(HostSideProvider::Mode::Throws) << 3 << "";
    }

    void across()
    {
        QFETCH(int, mode);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QLibrary probe(QStringLiteral(VELLIX_BOUNDARY_PROBE));
        QVERIFY2(probe.load(), qPrintable(probe.errorString()));
        using Probe = int (*)(PlatformRegistry *, QString *);
        // The probe is extern "C", so its plain name resolves. The cast is unchecked: this
        // signature must be kept equal to the probe's by hand.
        const auto run = reinterpret_cast<Probe>(probe.resolve("vellix_boundary_probe"));
        QVERIFY(run);

        HostSideProvider provider;
        provider.mode = static_cast<HostSideProvider::Mode>(mode);
        PlatformRegistry registry;
        QVERIFY(registry.add(QStringLiteral("firebase_auth"), &provider));
        QString got;
        // Blocks until the probe has its outcome and has cleared the registry, so the provider and
        // registry on this stack outlive their use. After ten seconds without an answer it returns
        // -1, which matches no row.
        QCOMPARE(run(&registry, &got), kind);
        QCOMPARE(got, text);
    }
};

// No window is needed, but the application object is: the provider's sleep and the probe's
// QEventLoop both depend on Qt's event dispatching.
QTEST_GUILESS_MAIN(TestIdentityBoundary)
#include "tst_identity_boundary.moc"
