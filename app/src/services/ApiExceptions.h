#pragma once

#include <QString>
#include <exception>

// The failures every screen reports. `message` is the Japanese text shown to the user;
// `toString()` ("<ClassName>: <message>") is for diagnostic lines only.
class AppException : public std::exception
{
public:
    const QString &message() const { return _message; }
    virtual QString className() const = 0;
    QString toString() const { return className() + QStringLiteral(": ") + _message; }
    const char *what() const noexcept override { return _what.constData(); }

protected:
    explicit AppException(QString message);

private:
    QString _message;
    QByteArray _what;
};

// The backend answered with an error status; `code` is its error code.
class ApiException : public AppException
{
public:
    ApiException(QString code, QString message);
    const QString &code() const { return _code; }
    QString className() const override { return QStringLiteral("ApiException"); }

private:
    QString _code;
};

// The request could not be carried out, or its 2xx answer was unreadable. `cause` describes
// the underlying failure for diagnostics and is empty when there is none.
class NetworkException : public AppException
{
public:
    explicit NetworkException(QString cause = {});
    NetworkException(QString cause, QString message);
    const QString &cause() const { return _cause; }
    QString className() const override { return QStringLiteral("NetworkException"); }

private:
    QString _cause;
};

// No signed-in user or no token, or the backend answered 401.
class AuthException : public AppException
{
public:
    AuthException();
    QString className() const override { return QStringLiteral("AuthException"); }
};

// The backend answered 403 with the error code "banned".
class BannedException : public AppException
{
public:
    BannedException();
    QString className() const override { return QStringLiteral("BannedException"); }
};

// The identity service refused an operation; `code` is its lower-case hyphenated code.
class FirebaseAuthUserException : public AppException
{
public:
    explicit FirebaseAuthUserException(QString code);
    const QString &code() const { return _code; }
    QString className() const override { return QStringLiteral("FirebaseAuthUserException"); }

private:
    QString _code;
};

// Whether `error` is the backend's refusal with `code` ("target_not_linked", ...).
bool isApiError(std::exception_ptr error, const QString &code);

namespace AppMessages {
inline constexpr char auth[] = "再ログインが必要です";
inline constexpr char banned[] = "アカウントが利用停止されています";
inline constexpr char network[] = "通信エラーが発生しました。時間をおいて再度お試しください";
inline constexpr char generic[] = "エラーが発生しました";

// The text for a backend error code sent without a message of its own; empty when unknown.
QString forApiCode(const QString &code);
// The text for an identity-service code; the generic text when unknown.
QString forIdentityCode(const QString &code);
} // namespace AppMessages
