#pragma once

#include "../auth/MemoryIdentityProvider.h"
#include "../transport/ScriptedHttpServer.h"
#include "RecordingNavigator.h"
#include "TestSupport.h"
#include "platform/Platform.h"
#include "platform/PlatformRegistry.h"
#include "providers/AuthProvider.h"
#include "providers/RulesProvider.h"
#include "services/ApiService.h"
#include "services/AuthService.h"
#include "services/MessageBars.h"
#include "services/Navigator.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The authentication and rules notifiers over an in-memory identity service and a scripted
// backend on loopback, installed as the process's instances while alive.
class SignInStack
{
public:
    QTemporaryDir dir;
    MemoryIdentityProvider identity;
    PlatformRegistry registry;
    ScriptedHttpServer server;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<AuthProvider> authProvider;
    RulesProvider rules;
    RecordingNavigator navigator;
    // What /account/me answers.
    QByteArray me = R"({"minecraft": {"main": {"mc_name": "Steve", "mc_uuid": "0001"}}})";

    SignInStack()
    {
        // QSettings::setPath affects only settings objects created afterwards, so this comes
        // before any service is built.
        TestSupport::isolatePreferences(dir);
        registry.add(QStringLiteral("firebase_auth"), &identity);
        Platform::setRegistry(&registry);
        // A constructor cannot report failure, so the test process ends here.
        if (!server.listen())
            qFatal("no loopback port for the scripted backend");
        // `me` is read at each request, so a test can change the answer later on. Targets are
        // compared whole: "/account/me" with a query added would get the 404.
        server.setHandler([this](const ScriptedRequest &r) {
            if (r.target == "/auth/sync")
                return ScriptedAnswer::json(200, R"({"account_id": 7})");
            if (r.target == "/account/me")
                return ScriptedAnswer::json(200, me);
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "x"})");
        });
        api = std::make_unique<ApiService>(server.baseUrl(), std::chrono::milliseconds(3000));
        auth = std::make_unique<AuthService>();
        authProvider = std::make_unique<AuthProvider>(auth.get(), api.get());
        AuthProvider::setInstance(authProvider.get());
        RulesProvider::setInstance(&rules);
        Navigator::setInstance(&navigator);
        MessageBars::instance()->clear();
    }
    ~SignInStack()
    {
        MessageBars::instance()->clear();
        Navigator::setInstance(nullptr);
        RulesProvider::setInstance(nullptr);
        AuthProvider::setInstance(nullptr);
        // The provider goes first because it was given raw pointers to the other two.
        authProvider.reset();
        auth.reset();
        api.reset();
        Platform::setRegistry(nullptr);
    }

    // Counts exact matches of the whole target, each comparison adding 0 or 1.
    int requestsTo(const QByteArray &path) const
    {
        int n = 0;
        for (const auto &r : server.requests())
            n += r.target == path;
        return n;
    }
    // Signs `email` in at the identity service as if remembered from an earlier run.
    void signIn(const QString &email, bool verified, QStringList providers = {QStringLiteral("password")})
    {
        // Replaces an account already stored under this e-mail. setCurrent then tells whichever
        // listeners are registered by now, without passing through a sign-in call or its scripted
        // failures.
        identity.addUser(email, QStringLiteral("secret1"), verified, providers);
        identity.setCurrent(identity.byEmail[email].user);
    }
    QString bar() const { return MessageBars::instance()->current(); }
};
