#pragma once

#include "models/Account.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The guild line of a profile card.
struct ProfileCardGuild
{
    // Only on other players' cards.
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<QString> role;

    static ProfileCardGuild fromJson(const QJsonObject &json);
};

// The user's own numbered card.
struct ProfileCard
{
    qint64 cardNumber = 0;
    std::optional<QString> mcName;
    std::optional<QString> subMcName;
    qint64 points = 0;
    std::optional<QString> headImageUrl;
    std::optional<QString> registeredAt;
    QList<EquippedTitle> equippedTitles;
    std::optional<ProfileCardGuild> guild;

    static ProfileCard fromJson(const QJsonObject &json);
};

// Any player's card: the own card's keys, the main name and the guild's number.
struct PlayerProfileCard
{
    qint64 cardNumber = 0;
    std::optional<QString> mcName;
    std::optional<QString> mainMcName;
    std::optional<QString> subMcName;
    qint64 points = 0;
    std::optional<QString> headImageUrl;
    std::optional<QString> registeredAt;
    QList<EquippedTitle> equippedTitles;
    std::optional<ProfileCardGuild> guild;

    std::optional<qint64> guildId() const { return guild ? guild->id : std::nullopt; }
    // The name the card's actions use: `mc_name`, else `main_mc_name`, else `fallback`.
    QString actionName(const QString &fallback) const;

    static PlayerProfileCard fromJson(const QJsonObject &json);
    // The own card as any player's: its name is also the main name; no guild number.
    static PlayerProfileCard fromSelf(const ProfileCard &card);
};
