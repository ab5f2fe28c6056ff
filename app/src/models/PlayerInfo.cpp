/*
 * Reads a looked-up player from JSON, with name and UUID as plain strings and the rest as
 * optionals; the nested guild is flattened into two fields that stay unset without one.
 */
#include "models/PlayerInfo.h"

#include "utils/JsonReader.h"

PlayerInfo PlayerInfo::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "PlayerInfo");
    PlayerInfo p;
    p.mcName = r.string("mc_name");
    p.mcUuid = r.string("mc_uuid");
    p.accountType = r.optString("account_type");
    p.points = r.optInteger("points");
    if (const auto guild = r.optObject("guild")) {
        const JsonReader g(*guild, "PlayerInfo.guild");
        p.guildId = g.optInteger("id");
        p.guildName = g.optString("name");
    }
    return p;
}
