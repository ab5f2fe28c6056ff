/*
 * Holds the texts and the position of the introduction and moves through it. The button and swipes
 * both change the index through setCurrentIndex(), and the button label follows from it. On the
 * last page advance() reports the end to RulesProvider instead of moving on.
 */
#include "screens/OnboardingScreen.h"

#include "providers/RulesProvider.h"
#include "services/MessageBars.h"

#include <QVariantMap>

// The number of entries must equal pageCount, which sets the last index and the button label.
QVariantList OnboardingScreen::pages()
{
    auto page = [](const char *icon, const QString &title, const QString &text) {
        return QVariantMap{{QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("title"), title},
                           {QStringLiteral("text"), text}};
    };
    return {
        page("dns", QStringLiteral("ZLRサーバーへようこそ"),
             QStringLiteral("サーバー情報・お知らせ・参加中プレイヤーをいつでも確認できます。")),
        page("link", QStringLiteral("マイクラアカウントを連携"),
             QStringLiteral(
                 "ワンタイムコードでマイクラアカウントを連携すると、サーバーに参加できるようになります。")),
        page("groups", QStringLiteral("ギルド・ランキング・スクラッチ"),
             QStringLiteral("ギルドを設立して仲間を集めたり、ランキングやスクラッチを楽しめます。")),
    };
}

void OnboardingScreen::setCurrentIndex(int index)
{
    // Out-of-range values are clamped, not refused: -1 becomes 0 and 7 becomes 2.
    index = qBound(0, index, pageCount - 1);
    if (index == _index)
        return;
    _index = index;
    emit currentIndexChanged();
}

QString OnboardingScreen::buttonLabel() const
{
    return lastPage() ? QStringLiteral("はじめる") : QStringLiteral("次へ");
}

void OnboardingScreen::advance()
{
    if (!lastPage()) {
        setCurrentIndex(_index + 1);
        return;
    }
    RulesProvider *rules = RulesProvider::instance();
    // Without a provider the introduction stays on its last page.
    if (!rules)
        return;
    try {
        rules->completeOnboarding();
    } catch (...) {
        // The flag applies for this run even when it could not be stored.
        showErrorSnackBar(this, std::current_exception());
    }
}
