/*
 * Turns an HTTP status and a raw body into either a JSON object or an exception. The body is
 * parsed before the status is judged, so that a refusal can supply its error code and message. A
 * 2xx status returns the object, and every other status ends in a throw. _send and _multipart come
 * here only once an answer has arrived; transport failures never do.
 */
#include "services/ApiExceptions.h"
#include "services/ApiService.h"
#include "utils/DebugLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

// Answer handling lives apart from the sending so that it can be exercised on its own.

namespace {

QString logPrefix(const QString &method, const QString &path)
{
    return QStringLiteral("[ApiService] ") + method + QLatin1Char(' ') + path;
}

} // namespace

QJsonObject ApiService::_handleResponse(const QString &method, const QString &path, int status,
                                        const QByteArray &body)
{
    const QString text = QString::fromUtf8(body); // malformed sequences become U+FFFD
    const bool success = status >= 200 && status <= 299;
    QJsonObject result;
    if (!text.isEmpty()) {
        // Wrapped in a list so that a bare number or text at the top is read like any value.
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson("[" + text.toUtf8() + "]", &error);
        // The size check catches what the wrapping lets through: "1,2" parses as a list of two,
        // and a body of blanks as an empty list.
        if (error.error != QJsonParseError::NoError || doc.array().size() != 1) {
            // The added bracket shifts offsets by one, so offset 5 in the wrapped text is 4 in the
            // body.
            const QString why = error.error != QJsonParseError::NoError
                                    ? QStringLiteral("FormatException: %1 (at offset %2)")
                                          .arg(error.errorString())
                                          .arg(qMax(0, error.offset - 1))
                                    : QStringLiteral("FormatException: unexpected data after the value");
            debugLog(logPrefix(method, path) + QStringLiteral(" JSONパース失敗: ") + why);
            // On a failure status a broken body is only logged, so an HTML error page still ends
            // in the status handling below, with an empty result.
            if (success)
                throw NetworkException(why);
        } else if (doc.array().at(0).isObject()) {
            result = doc.array().at(0).toObject();
        }
    }
    if (success)
        return result;

    // A 401 means the session is gone whatever the body says.
    const auto textField = [&result](const QString &key) -> std::optional<QString> {
        // A missing or null member counts as absent, while any other non-text value throws.
        const QJsonValue v = result.value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isString())
            throw ResponseFormatError(QStringLiteral("TypeError: '%1' is not a text").arg(key).toStdString());
        return v.toString();
    };
    if (status == 401) {
        // Reads the code with toString and a default, which cannot throw, so an odd error member
        // does not displace the AuthException.
        debugLog(
            logPrefix(method, path)
            + QStringLiteral(" HTTP%1 code=%2 body=%3")
                  .arg(status)
                  .arg(result.value(QStringLiteral("error")).toString(QStringLiteral("internal")), text));
        throw AuthException();
    }
    const QString code = textField(QStringLiteral("error")).value_or(QStringLiteral("internal"));
    const std::optional<QString> message = textField(QStringLiteral("message"));
    debugLog(logPrefix(method, path) + QStringLiteral(" HTTP%1 code=%2 body=%3").arg(status).arg(code, text));
    if (status == 403 && code == QLatin1String("banned"))
        throw BannedException();
    // Trimming makes a blank message count as none, so the text falls back to the one for the
    // code, then to the generic one.
    QString shown = message ? message->trimmed() : QString();
    if (shown.isEmpty())
        shown = AppMessages::forApiCode(code);
    if (shown.isEmpty())
        shown = QString::fromUtf8(AppMessages::generic);
    throw ApiException(code, shown);
}
