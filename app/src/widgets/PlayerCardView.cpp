/*
 * Turns a profile card into the strings a membership card displays. `face` is the entry point and
 * gathers what the other functions return into one map with a fixed set of keys. Absent optional
 * fields become a placeholder or an empty string, so a reader of the map needs no check for
 * missing keys. Nothing here keeps state.
 */
#include "widgets/PlayerCardView.h"

#include "models/Guild.h"

#include <QStringList>

std::optional<QString> PlayerCardView::mainName(const PlayerProfileCard &card)
{
    if (card.mainMcName)
        return card.mainMcName;
    // With `mcName` and `subMcName` both "Alex" this fails and `face` falls back to "未連携"; with no
    // sub name an existing `mcName` always differs and is used.
    if (card.mcName && card.mcName != card.subMcName)
        return card.mcName;
    return std::nullopt;
}

QString PlayerCardView::numberText(qint64 cardNumber)
{
    // The sign is taken off before padding so that the zeros land between it and the digits: -42
    // gives "No.-000042".
    const QString digits = QString::number(cardNumber < 0 ? -cardNumber : cardNumber);
    return QStringLiteral("No.") + (cardNumber < 0 ? QStringLiteral("-") : QString())
           + digits.rightJustified(6, QLatin1Char('0'));
}

QString PlayerCardView::guildLine(const std::optional<ProfileCardGuild> &guild)
{
    if (!guild || !guild->name)
        return {};
    return *guild->name + QStringLiteral("・") + GuildLabels::role(guild->role.value_or(QString()));
}

QString PlayerCardView::dateText(const std::optional<QString> &registeredAt)
{
    if (!registeredAt || registeredAt->isEmpty())
        return QStringLiteral("-");
    return registeredAt->left(10);
}

QVariantMap PlayerCardView::face(const PlayerProfileCard &card)
{
    QStringList titles;
    for (const EquippedTitle &title : card.equippedTitles) {
        if (titles.size() == 2)
            break;
        titles << title.name;
    }
    return {
        {QStringLiteral("mainName"), mainName(card).value_or(QStringLiteral("未連携"))},
        {QStringLiteral("subName"), card.subMcName.value_or(QString())},
        {QStringLiteral("numberText"), numberText(card.cardNumber)},
        {QStringLiteral("headUrl"), card.headImageUrl.value_or(QString())},
        {QStringLiteral("guildLine"), guildLine(card.guild)},
        {QStringLiteral("titles"), titles},
        {QStringLiteral("dateText"), dateText(card.registeredAt)},
    };
}
