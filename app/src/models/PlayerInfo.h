#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// A player looked up by name: what the chat needs to open a conversation.
struct PlayerInfo
{
    QString mcName;
    QString mcUuid;
    std::optional<QString> accountType;
    std::optional<qint64> points;
    std::optional<qint64> guildId;
    std::optional<QString> guildName;

    static PlayerInfo fromJson(const QJsonObject &json);
};
