#pragma once

#include "models/Guild.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// Leaderboard entries. Each is read by one fromJson; a key of the wrong JSON type throws
// JsonParseError. The rank is the backend's: the client neither sorts nor renumbers.

// A player on the text-chat or the voice-chat board.
struct ActivityRankingEntry
{
    qint64 rank = 0;
    QString mcName;
    QString mcUuid;
    qint64 score = 0;

    static ActivityRankingEntry fromJson(const QJsonObject &json);
};

// A player on the points board.
struct PointRankingEntry
{
    qint64 rank = 0;
    QString mcName;
    QString mcUuid;
    qint64 points = 0;

    static PointRankingEntry fromJson(const QJsonObject &json);
};

// A guild on the guild board. `score` is an integer or a real number.
struct GuildRankingEntry
{
    qint64 rank = 0;
    qint64 guildId = 0;
    QString name;
    std::optional<QString> iconUrl;
    double score = 0;
    // With `scores` in the entry: its keys over a `total` that holds `score` (a `total` of
    // its own wins). Without it, no breakdown.
    std::optional<GuildScores> scores;

    static GuildRankingEntry fromJson(const QJsonObject &json);
};
