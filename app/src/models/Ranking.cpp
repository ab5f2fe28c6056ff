/*
 * Reads the entries of the three leaderboards, keeping the rank as sent. The two player boards are
 * plain copies of their keys. A guild entry also merges its score into the breakdown, so that
 * GuildScores can read the total and the sub-scores from one object.
 */
#include "models/Ranking.h"

#include "utils/JsonReader.h"

ActivityRankingEntry ActivityRankingEntry::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "ActivityRankingEntry");
    ActivityRankingEntry e;
    e.rank = r.integer("rank");
    e.mcName = r.string("mc_name");
    e.mcUuid = r.string("mc_uuid");
    e.score = r.integer("score");
    return e;
}

PointRankingEntry PointRankingEntry::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "PointRankingEntry");
    PointRankingEntry e;
    e.rank = r.integer("rank");
    e.mcName = r.string("mc_name");
    e.mcUuid = r.string("mc_uuid");
    e.points = r.integer("points");
    return e;
}

GuildRankingEntry GuildRankingEntry::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "GuildRankingEntry");
    GuildRankingEntry e;
    e.rank = r.integer("rank");
    e.guildId = r.integer("guild_id");
    e.name = r.string("name");
    e.iconUrl = r.optString("icon_url");
    e.score = r.number("score");
    if (const auto scores = r.optObject("scores")) {
        // The total as sent (null when the entry has none), then the breakdown's own keys.
        const QJsonValue sent = json.value(QLatin1String("score"));
        // The total goes in first because insert replaces the value of a key that is already
        // there. A score of 73.4 with a breakdown holding just `size` 80 gives total 73.4 and size
        // 80.
        QJsonObject breakdown{{QStringLiteral("total"), sent.isUndefined() ? QJsonValue() : sent}};
        for (auto it = scores->begin(); it != scores->end(); ++it)
            breakdown.insert(it.key(), it.value());
        e.scores = GuildScores::fromJson(breakdown);
    }
    return e;
}
