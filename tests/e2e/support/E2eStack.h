#pragma once

// What the end-to-end tests share (with MemorySecureStore.h): the stack's addresses, a browser that allows
// the stand-in consent pages, the control API, and the emulator's out-of-band codes.

#include "MemorySecureStore.h"
#include "StackPorts.h"
#include "platform/PlatformInterfaces.h"
#include "platform/SecureStore.h"
#include "services/AuthService.h"
#include "services/oauth/DesktopOAuthFlow.h"
#include "services/oauth/OAuthSignIns.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocumentFragment>
#include <QUrlQuery>
#include <QUuid>
#include <chrono>
#include <memory>

namespace E2e {

inline QString authBase()
{
    return QStringLiteral("http://127.0.0.1:%1").arg(authPort());
}
inline QString backendBase()
{
    return QStringLiteral("http://127.0.0.1:%1").arg(devserverPort());
}
inline QUrl identityToolkit()
{
    return QUrl(authBase() + QStringLiteral("/identitytoolkit.googleapis.com"));
}
inline QUrl secureToken()
{
    return QUrl(authBase() + QStringLiteral("/securetoken.googleapis.com"));
}
// A name no earlier run used: e-mail local parts, game player names (at most 16 characters).
inline QString unique(const QString &prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(10);
}

// The system browser: loads the stand-in consent page, allows, and follows the way back to the
// app. With `stayAway` it never comes back, like a user who leaves the page open. Other
// addresses are only recorded.
class Browser
    : public QObject
    , public UrlLauncher
{
    Q_OBJECT
    Q_INTERFACES(UrlLauncher)

public:
    bool stayAway = false;
    QString email;
    QList<QUrl> opened;

    bool openUrl(const QUrl &url, bool = false) override
    {
        opened << url;
        if (stayAway || !url.path().startsWith(QLatin1String("/oauth/")))
            return true;
        QNetworkReply *form = _network.get(QNetworkRequest(url));
        connect(form, &QNetworkReply::finished, this, [this, form, url] {
            form->deleteLater();
            const QString html = QString::fromUtf8(form->readAll());
            QUrlQuery fields;
            static const QRegularExpression hidden(
                QStringLiteral(R"re(<input type="hidden" name="([^"]+)" value="([^"]*)">)re"));
            for (auto it = hidden.globalMatch(html); it.hasNext();) {
                const auto m = it.next();
                fields.addQueryItem(m.captured(1),
                                    QTextDocumentFragment::fromHtml(m.captured(2)).toPlainText());
            }
            fields.addQueryItem(QStringLiteral("email"), email);
            fields.addQueryItem(QStringLiteral("name"), QStringLiteral("Start Player"));
            fields.addQueryItem(QStringLiteral("decision"), QStringLiteral("allow"));
            QNetworkRequest post(url);
            post.setHeader(QNetworkRequest::ContentTypeHeader,
                           QByteArrayLiteral("application/x-www-form-urlencoded"));
            QNetworkReply *answer = _network.post(post, fields.toString(QUrl::FullyEncoded).toUtf8());
            connect(answer, &QNetworkReply::finished, answer, &QObject::deleteLater);
        });
        return true;
    }

private:
    QNetworkAccessManager _network;
};

struct Reply
{
    int status = 0;
    QJsonObject json;
};

// One request to the stack, waited for. The JSON body type also lets it through the control
// API's check against requests from web pages.
inline Reply request(QNetworkAccessManager &net, const QByteArray &method, const QUrl &url,
                     const QJsonObject &body = {})
{
    QNetworkRequest r(url);
    r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QByteArray payload =
        body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    QNetworkReply *reply = net.sendCustomRequest(r, method, payload);
    (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000);
    Reply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.json = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return out;
}

// The devserver's control API (loopback only).
inline Reply control(QNetworkAccessManager &net, const QByteArray &method, const QString &path,
                     const QJsonObject &body = {})
{
    return request(net, method, QUrl(backendBase() + path), body);
}

// A one-time link code for a game player, as the game server would show it.
inline QString linkCode(QNetworkAccessManager &net, const QString &playerName)
{
    const Reply r = control(net, "POST", QStringLiteral("/dev/link-codes"),
                            QJsonObject{{QStringLiteral("mc_name"), playerName}});
    return r.json.value(QStringLiteral("code")).toString();
}

// Follows the Auth Emulator's verification link sent to `email`, as the user would from the
// mail. The mail goes out in the background after registration, so the link is waited for;
// false when none came within `waitMs`.
inline bool verifyEmailOutOfBand(QNetworkAccessManager &net, const QString &projectId, const QString &email,
                                 int waitMs = 15000)
{
    const QUrl codesUrl(authBase() + QStringLiteral("/emulator/v1/projects/") + projectId
                        + QStringLiteral("/oobCodes"));
    QString link;
    QElapsedTimer waited;
    waited.start();
    while (link.isEmpty()) {
        const Reply codes = request(net, "GET", codesUrl);
        for (const QJsonValue &v : codes.json.value(QStringLiteral("oobCodes")).toArray()) {
            const QJsonObject code = v.toObject();
            if (code.value(QStringLiteral("email")).toString() == email
                && code.value(QStringLiteral("requestType")).toString() == QLatin1String("VERIFY_EMAIL"))
                link = code.value(QStringLiteral("oobLink")).toString();
        }
        if (link.isEmpty()) {
            if (waited.elapsed() > waitMs)
                return false;
            QTest::qWait(200);
        }
    }
    return request(net, "GET", QUrl(link)).status == 200;
}

// The configured Google sign-in, pointed at the stack's devserver, with a time limit. The answer
// comes back on a free loopback port rather than the configured one, which a running app may hold.
inline AuthService::TokenSource googleOnStack(std::shared_ptr<DesktopOAuthFlow> *keep,
                                              std::chrono::milliseconds limit)
{
    DesktopOAuthFlow::Settings s = OAuthSignIns::desktopGoogleSettings({});
    s.authorizationUrl.setPort(devserverPort());
    s.tokenUrl.setPort(devserverPort());
    s.port = 0;
    s.timeLimit = limit;
    *keep = std::make_shared<DesktopOAuthFlow>(s);
    DesktopOAuthFlow *flow = keep->get();
    return [flow] { return flow->signInOnline(); };
}

} // namespace E2e
