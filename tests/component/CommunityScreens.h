#pragma once

#include "InstalledTheme.h"
#include "services/ApiService.h"
#include "services/Dialogs.h"
#include "services/ImageCache.h"
#include "services/MinecraftSkinService.h"
#include "signin/SignInStack.h"
#include "theme/Fonts.h"
#include "utils/AppPaths.h"

#include <QList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

// What the component tests of the community screens (chat, album, trade board, rankings and
// titles) stand on: the build's assets and fonts, pictures cached in a temporary folder, a head
// service of their own that has no heads (the configured address may be taken by anything on
// this machine), and per test a signed-in user over a scripted backend, the dialogs and a theme.
class CommunityScreens
{
public:
    using Handler = std::function<ScriptedAnswer(const ScriptedRequest &)>;
    using Route = std::function<std::optional<ScriptedAnswer>(const ScriptedRequest &)>;

    std::unique_ptr<SignInStack> stack;
    std::unique_ptr<InstalledTheme> theme;
    std::unique_ptr<Dialogs> dialogs;
    // What the backend answers past the account's own routes: "not_found" unless a test says.
    Handler backend;

    // Once per program (initTestCase); false when the head service has no port.
    bool prepare()
    {
        AppPaths::setAssetsDir(QStringLiteral(VELLIX_OUTPUT_DIR "/data/assets"));
        Fonts::load();
        ImageCache::instance()->setRootDir(_cache.path());
        if (!_heads.listen())
            return false;
        _heads.setHandler([](const ScriptedRequest &) { return ScriptedAnswer::json(404, "{}"); });
        MinecraftSkinService::setServiceBase(_heads.baseUrl());
        return true;
    }
    // Once at the end (cleanupTestCase).
    void finish() { MinecraftSkinService::setServiceBase({}); }

    // Per test (init): `email` signed in on a fresh stack, on the light theme. `me` is what
    // /account/me answers when given. `first` sees every request before the account's routes
    // (/auth/sync, /account/me) and the backend, and answers those it returns an answer for.
    void signIn(const QString &email, Route first = {}, const QByteArray &me = {})
    {
        stack = std::make_unique<SignInStack>();
        if (!me.isEmpty())
            stack->me = me;
        theme = std::make_unique<InstalledTheme>(ThemeProvider::ThemeMode::Light);
        backend = [](const ScriptedRequest &) {
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "見つかりません"})");
        };
        stack->server.setHandler([this, first](const ScriptedRequest &r) {
            if (first)
                if (std::optional<ScriptedAnswer> answer = first(r))
                    return *answer;
            if (r.target == "/auth/sync")
                return ScriptedAnswer::json(200, R"({"account_id": 7})");
            if (r.target == "/account/me")
                return ScriptedAnswer::json(200, stack->me);
            return backend(r);
        });
        stack->signIn(email, true);
        ApiService::setInstance(stack->api.get());
        dialogs = std::make_unique<Dialogs>(nullptr);
        Dialogs::setInstance(dialogs.get());
    }
    // Per test (cleanup).
    void signOut()
    {
        Dialogs::setInstance(nullptr);
        dialogs.reset();
        ApiService::setInstance(nullptr);
        theme.reset();
        stack.reset();
    }

    void useTheme(bool dark)
    {
        theme.reset();
        theme = std::make_unique<InstalledTheme>(dark ? ThemeProvider::ThemeMode::Dark
                                                      : ThemeProvider::ThemeMode::Light);
    }
    // The requests with this method to this path (the query aside), in order.
    QList<ScriptedRequest> requestsTo(const QByteArray &method, const QByteArray &path) const
    {
        QList<ScriptedRequest> out;
        for (const ScriptedRequest &r : stack->server.requests())
            if (r.method == method && r.target.split('?').first() == path)
                out << r;
        return out;
    }

private:
    QTemporaryDir _cache;
    ScriptedHttpServer _heads;
};
