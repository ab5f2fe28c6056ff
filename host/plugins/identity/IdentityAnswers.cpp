/*
 * Turns an HTTP status and raw bytes into a JSON body or one error, and copies an account record
 * into a user. Both entry points signal failure through an optional error, left empty on success.
 * read() takes its codes from IdentityErrors, while applyLookup() builds its own when the answer
 * holds no record.
 */
#include "identity/IdentityAnswers.h"

#include "identity/IdentityErrors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace {

QStringList providersOf(const QJsonObject &record)
{
    QStringList out;
    for (const QJsonValue &p : record.value(QStringLiteral("providerUserInfo")).toArray()) {
        const QString id = p.toObject().value(QStringLiteral("providerId")).toString();
        // Blanks and repeats are dropped and first-seen order is kept, so "a", "b", "a" gives two
        // entries.
        if (!id.isEmpty() && !out.contains(id))
            out << id;
    }
    return out;
}

} // namespace

namespace IdentityAnswers {

Answer read(int status, const QByteArray &bytes)
{
    Answer answer;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    answer.body = doc.object();
    // A 200 whose bytes are not a JSON object fails here too and ends as "internal-error (HTTP
    // 200)".
    if (status >= 200 && status <= 299 && doc.isObject())
        return answer;
    const QString message =
        answer.body.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    if (message.isEmpty()) {
        answer.error = IdentityError{QStringLiteral("internal-error"),
                                     QStringLiteral("internal-error (HTTP %1)").arg(status)};
        return answer;
    }
    const QString code = IdentityErrors::codeForServiceMessage(message);
    const QString serviceCode = IdentityErrors::serviceCode(message);
    answer.error = IdentityError{code, serviceCode.isEmpty() ? code : serviceCode};
    return answer;
}

std::optional<IdentityError> applyLookup(const QJsonObject &answer, IdentityUser *user)
{
    // at(0) on a missing or empty array yields an undefined value, so the record comes out empty.
    const QJsonObject record = answer.value(QStringLiteral("users")).toArray().at(0).toObject();
    if (record.isEmpty())
        return IdentityError{QStringLiteral("user-token-expired"), QStringLiteral("USER_NOT_FOUND")};
    // A missing localId keeps the uid already there, whereas a missing email clears the old one.
    user->uid = record.value(QStringLiteral("localId")).toString(user->uid);
    user->email = record.value(QStringLiteral("email")).toString();
    user->emailVerified = record.value(QStringLiteral("emailVerified")).toBool();
    user->providerIds = providersOf(record);
    // The service lists no provider for an anonymous account.
    user->isAnonymous = user->providerIds.isEmpty();
    return std::nullopt;
}

} // namespace IdentityAnswers
