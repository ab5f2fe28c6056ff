/*
 * Translates the service's error messages into the application's own codes. serviceCode() cuts the
 * leading token out of a message, and codeForServiceMessage() looks that token up in a fixed
 * table. Messages without such a token, and tokens the table lacks, still produce a code, so
 * callers never get an empty one.
 */
#include "identity/IdentityErrors.h"

#include <QHash>
#include <QRegularExpression>

QString IdentityErrors::serviceCode(const QString &message)
{
    // The anchor and the character set stop the match at the first space or lower-case letter:
    // "WEAK_PASSWORD : Password should be" gives "WEAK_PASSWORD". With no match, captured(0) is an
    // empty string.
    static const QRegularExpression code(QStringLiteral("^[A-Z0-9_]+"));
    return code.match(message.trimmed()).captured(0);
}

QString IdentityErrors::codeForServiceMessage(const QString &message)
{
    // Several service codes share one application code, so the mapping cannot be reversed.
    // USER_NOT_FOUND, an account that is gone, maps to "user-token-expired", the same pair
    // applyLookup() builds by hand; change both together.
    static const QHash<QString, QString> table = {
        {QStringLiteral("EMAIL_EXISTS"), QStringLiteral("email-already-in-use")},
        {QStringLiteral("INVALID_PASSWORD"), QStringLiteral("wrong-password")},
        {QStringLiteral("EMAIL_NOT_FOUND"), QStringLiteral("user-not-found")},
        {QStringLiteral("INVALID_LOGIN_CREDENTIALS"), QStringLiteral("invalid-credential")},
        {QStringLiteral("WEAK_PASSWORD"), QStringLiteral("weak-password")},
        {QStringLiteral("INVALID_EMAIL"), QStringLiteral("invalid-email")},
        {QStringLiteral("MISSING_EMAIL"), QStringLiteral("invalid-email")},
        {QStringLiteral("USER_DISABLED"), QStringLiteral("user-disabled")},
        {QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"), QStringLiteral("too-many-requests")},
        {QStringLiteral("FEDERATED_USER_ID_ALREADY_LINKED"), QStringLiteral("credential-already-in-use")},
        {QStringLiteral("CREDENTIAL_ALREADY_IN_USE"), QStringLiteral("credential-already-in-use")},
        {QStringLiteral("OPERATION_NOT_ALLOWED"), QStringLiteral("operation-not-allowed")},
        {QStringLiteral("PASSWORD_LOGIN_DISABLED"), QStringLiteral("operation-not-allowed")},
        {QStringLiteral("MISSING_PASSWORD"), QStringLiteral("missing-password")},
        {QStringLiteral("INVALID_IDP_RESPONSE"), QStringLiteral("invalid-credential")},
        {QStringLiteral("INVALID_CREDENTIAL_OR_PROVIDER_ID"), QStringLiteral("invalid-credential")},
        {QStringLiteral("CREDENTIAL_TOO_OLD_LOGIN_AGAIN"), QStringLiteral("requires-recent-login")},
        {QStringLiteral("TOKEN_EXPIRED"), QStringLiteral("user-token-expired")},
        {QStringLiteral("INVALID_ID_TOKEN"), QStringLiteral("invalid-user-token")},
        {QStringLiteral("INVALID_REFRESH_TOKEN"), QStringLiteral("invalid-user-token")},
        {QStringLiteral("USER_NOT_FOUND"), QStringLiteral("user-token-expired")},
        {QStringLiteral("INVALID_OOB_CODE"), QStringLiteral("invalid-action-code")},
        {QStringLiteral("EXPIRED_OOB_CODE"), QStringLiteral("expired-action-code")},
        {QStringLiteral("QUOTA_EXCEEDED"), QStringLiteral("quota-exceeded")},
        {QStringLiteral("ADMIN_ONLY_OPERATION"), QStringLiteral("admin-restricted-operation")},
    };
    // Must come before the token lookup: this sentence starts with capitals, so serviceCode()
    // would return "API" and the result would be "api".
    if (message.startsWith(QLatin1String("API key not valid")))
        return QStringLiteral("invalid-api-key");
    const QString code = serviceCode(message);
    if (code.isEmpty())
        return QStringLiteral("internal-error");
    const auto it = table.constFind(code);
    if (it != table.constEnd())
        return *it;
    // A code the table lacks is passed on in the application's style: "SOME_NEW_CODE" becomes
    // "some-new-code".
    return code.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}
