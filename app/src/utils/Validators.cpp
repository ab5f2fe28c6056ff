/*
 * Each check depends only on its arguments and returns at the first rule that fails, so an empty
 * address or password is asked for before its form or length is judged.
 */
#include "utils/Validators.h"

#include <QRegularExpression>

QString validateEmail(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("メールアドレスを入力してください");
    // Unicode white space too: an ideographic space typed by an input method is still a space.
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    if (!pattern.match(trimmed).hasMatch())
        return QStringLiteral("メールアドレスの形式が正しくありません");
    return {};
}

QString validatePassword(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("パスワードを入力してください");
    return {};
}

QString validateNewPassword(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("パスワードを入力してください");
    // size() counts UTF-16 units, so an emoji outside the basic plane counts as two.
    if (text.size() < 6)
        return QStringLiteral("パスワードは6文字以上で入力してください");
    return {};
}

QString validatePasswordConfirmation(const QString &password, const QString &confirmation)
{
    // Two empty texts match here; validateNewPassword is what turns an empty one away.
    if (confirmation != password)
        return QStringLiteral("パスワードが一致しません");
    return {};
}
