/*
 * Builds the exceptions the services throw and picks the Japanese text each one carries. Every
 * constructor ends in AppException, which stores that text; codes and causes are kept beside it in
 * the derived classes. Two lookup tables translate backend and identity-service codes, and they
 * differ on unknown codes: the first yields an empty string, the second a generic text. isApiError
 * goes the other way and tests a captured exception for a given backend code.
 */
#include "services/ApiExceptions.h"

#include <QHash>

// what() returns a raw pointer, so the UTF-8 bytes must live as long as the exception. They are
// made from the member, as the parameter has already been moved from; this relies on _message
// being declared before _what.
AppException::AppException(QString message)
    : _message(std::move(message))
    , _what(_message.toUtf8())
{}

// The message is stored as given, even when empty; no table lookup by code happens here.
ApiException::ApiException(QString code, QString message)
    : AppException(std::move(message))
    , _code(std::move(code))
{}

// The cause stays out of the displayed message, which is the standard network text here.
NetworkException::NetworkException(QString cause)
    : NetworkException(std::move(cause), QString::fromUtf8(AppMessages::network))
{}

NetworkException::NetworkException(QString cause, QString message)
    : AppException(std::move(message))
    , _cause(std::move(cause))
{}

AuthException::AuthException()
    : AppException(QString::fromUtf8(AppMessages::auth))
{}

BannedException::BannedException()
    : AppException(QString::fromUtf8(AppMessages::banned))
{}

// The base is initialized first, so the lookup reads the code before it is moved into the member.
// For example, "weak-password" selects the text about the six-character minimum.
FirebaseAuthUserException::FirebaseAuthUserException(QString code)
    : AppException(AppMessages::forIdentityCode(code))
    , _code(std::move(code))
{}

namespace {

// The table is built on the first call and shared afterwards, and the returned reference stays
// valid until the program's static objects are destroyed. Keys match exactly, including case and
// underscores.
const QHash<QString, QString> &apiMessages()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("validation"), QStringLiteral("入力内容に誤りがあります")},
        {QStringLiteral("invalid_otp"), QStringLiteral("コードが無効か、有効期限が切れています")},
        {QStringLiteral("master_cannot_leave"),
         QStringLiteral("ギルドマスターは退出できません。解散するかロールを委譲してください")},
        {QStringLiteral("insufficient_coins"), QStringLiteral("コインが不足しています")},
        {QStringLiteral("invalid_signature"), QStringLiteral("スクラッチの検証に失敗しました")},
        {QStringLiteral("expired"), QStringLiteral("スクラッチの有効期限が切れています")},
        {QStringLiteral("already_claimed"), QStringLiteral("このスクラッチは受け取り済みです")},
        {QStringLiteral("gift_code_not_found"), QStringLiteral("ギフトコードが見つかりません")},
        {QStringLiteral("gift_code_not_started"),
         QStringLiteral("このギフトコードはまだ引き換え期間ではありません")},
        {QStringLiteral("gift_code_expired"),
         QStringLiteral("このギフトコードは引き換え期間が終了しています")},
        {QStringLiteral("gift_code_exhausted"), QStringLiteral("このギフトコードは引き換え上限に達しました")},
        {QStringLiteral("gift_code_already_used"), QStringLiteral("このギフトコードは引き換え済みです")},
        {QStringLiteral("forbidden"), QStringLiteral("この操作を行う権限がありません")},
        {QStringLiteral("not_subscribed"), QStringLiteral("有料プランに加入していません")},
        {QStringLiteral("already_subscribed"), QStringLiteral("すでに有料プランに加入中です")},
        {QStringLiteral("member_banned"), QStringLiteral("BANされているメンバーは追放できません")},
        {QStringLiteral("not_found"), QStringLiteral("対象が見つかりません")},
        {QStringLiteral("account_not_found"), QStringLiteral("アカウント情報を取得できませんでした")},
        {QStringLiteral("player_not_found"), QStringLiteral("プレイヤーが見つかりません")},
        {QStringLiteral("target_not_linked"), QStringLiteral("マイクラアカウントが連携されていません")},
        {QStringLiteral("cooldown"), QStringLiteral("連携解除から24時間は再登録できません")},
        {QStringLiteral("already_linked"), QStringLiteral("すでに連携されています")},
        {QStringLiteral("uuid_taken"), QStringLiteral("このマイクラアカウントは他のアカウントで使用中です")},
        {QStringLiteral("already_in_guild"), QStringLiteral("すでにギルドに所属しています")},
        {QStringLiteral("guild_full"), QStringLiteral("ギルドの定員に達しています")},
        {QStringLiteral("limit_exceeded"), QStringLiteral("24時間のスクラッチ回数上限に達しました")},
        {QStringLiteral("upstream"), QStringLiteral("サーバーのデータに現在アクセスできません")},
        {QStringLiteral("internal"), QStringLiteral("サーバーでエラーが発生しました")},
    };
    return table;
}

const QHash<QString, QString> &identityMessages()
{
    // Unknown user, wrong password and invalid credential share this text, so the message doesn't
    // tell which part was wrong. It must be declared before the table that copies it.
    static const QString badLogin = QStringLiteral("メールアドレスまたはパスワードが正しくありません");
    static const QHash<QString, QString> table = {
        {QStringLiteral("invalid-email"), QStringLiteral("メールアドレスの形式が正しくありません")},
        {QStringLiteral("user-disabled"), QStringLiteral("このアカウントは無効化されています")},
        {QStringLiteral("user-not-found"), badLogin},
        {QStringLiteral("wrong-password"), badLogin},
        {QStringLiteral("invalid-credential"), badLogin},
        {QStringLiteral("email-already-in-use"),
         QStringLiteral("このメールアドレスはすでに登録されています")},
        {QStringLiteral("weak-password"), QStringLiteral("パスワードは6文字以上で設定してください")},
        {QStringLiteral("requires-recent-login"),
         QStringLiteral("セキュリティのため、再度ログインしてからお試しください")},
        {QStringLiteral("too-many-requests"),
         QStringLiteral("試行回数が上限に達しました。時間をおいて再度お試しください")},
        {QStringLiteral("network-request-failed"), QString::fromUtf8(AppMessages::network)},
        {QStringLiteral("credential-already-in-use"),
         QStringLiteral("このアカウントはすでに他のログイン方法で使用されています")},
        {QStringLiteral("provider-already-linked"),
         QStringLiteral("このアカウントはすでにメールアドレスと連携済みです")},
        {QStringLiteral("operation-not-allowed"), QStringLiteral("この操作は現在許可されていません")},
    };
    return table;
}

} // namespace

QString AppMessages::forApiCode(const QString &code)
{
    // An unknown code gives a null QString, so callers can test isEmpty() and choose their own
    // fallback: "cooldown" finds a text, "Cooldown" does not.
    return apiMessages().value(code);
}

QString AppMessages::forIdentityCode(const QString &code)
{
    // Unlike the backend lookup, this one never comes back empty, so the exception built from it
    // always has something to show.
    return identityMessages().value(code, QString::fromUtf8(generic));
}

// The pointer must not be null, since rethrowing a null exception_ptr is undefined behaviour.
bool isApiError(std::exception_ptr error, const QString &code)
{
    try {
        // Rethrowing is how the type behind an exception_ptr is reached; the handlers below keep
        // it from leaving this function.
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e.code() == code;
    } catch (...) {
        // Sibling types land here as well, so a BannedException is false even when asked about
        // "banned".
        return false;
    }
}
