// The account record and the links of game and Discord accounts.

#include "services/ApiExceptions.h"
#include "services/ApiService.h"
#include "utils/DebugLog.h"

#include <QJsonArray>
#include <QJsonDocument>

QCoro::Task<Account> ApiService::getMe()
{
    const QJsonObject reply = co_await _get(QStringLiteral("/account/me"));
    co_return Account::fromJson(reply);
}

// The platform value is fixed, while the provider names become a JSON array of strings, empty when
// the list is empty. The reply is handed back unparsed.
QCoro::Task<QJsonObject> ApiService::authSync(QString udid, QStringList providers)
{
    OrderedJsonObject body;
    body.insert(QStringLiteral("udid"), udid);
    body.insert(QStringLiteral("platform"), QStringLiteral("windows"));
    body.insert(QStringLiteral("providers"), QJsonArray::fromStringList(providers));
    co_return co_await _post(QStringLiteral("/auth/sync"), body);
}

QCoro::Task<QJsonObject> ApiService::linkMinecraft(QString otpCode, QString accountType)
{
    OrderedJsonObject body;
    body.insert(QStringLiteral("otp_code"), otpCode);
    body.insert(QStringLiteral("account_type"), accountType);
    co_return co_await _post(QStringLiteral("/account/links/minecraft"), body);
}

// The path is the same for every account type, so the request body has to say which link is
// removed.
QCoro::Task<> ApiService::unlinkMinecraft(QString accountType)
{
    OrderedJsonObject body;
    body.insert(QStringLiteral("account_type"), accountType);
    co_await _delete(QStringLiteral("/account/links/minecraft"), body);
}

// Only fetches the authorization address; opening it is left to the caller.
QCoro::Task<QString> ApiService::startDiscordLink()
{
    const QJsonObject reply = co_await _post(QStringLiteral("/account/links/discord/authorize"));
    const QJsonValue url = reply.value(QStringLiteral("authorize_url"));
    // A missing key reads as an undefined value, so absent, null, non-string and empty addresses
    // all fail this one test.
    if (!url.isString() || url.toString().isEmpty()) {
        debugLog(QStringLiteral("[ApiService] /account/links/discord/authorize にauthorize_urlがありません: ")
                 + QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
        // An unusable successful reply is reported as a network failure: the user sees the general
        // network text, while this cause is kept for diagnostics.
        throw NetworkException(QStringLiteral("authorize_url missing"));
    }
    co_return url.toString();
}

QCoro::Task<> ApiService::unlinkDiscord()
{
    co_await _delete(QStringLiteral("/account/links/discord"));
}
