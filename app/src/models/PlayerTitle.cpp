/*
 * Reads a title from JSON and gives the texts that show it. The category is kept as the raw key
 * and turned into a heading on demand, so an unknown key survives in the record and lands under
 * the catch-all heading.
 */
#include "models/PlayerTitle.h"

#include "utils/JsonReader.h"

QString PlayerTitle::categoryHeading() const
{
    if (category == QLatin1String("achievement"))
        return QStringLiteral("実績");
    if (category == QLatin1String("monthly_guild"))
        return QStringLiteral("月間ギルド");
    if (category == QLatin1String("monthly_point"))
        return QStringLiteral("月間富豪");
    if (category == QLatin1String("role"))
        return QStringLiteral("役職");
    return QStringLiteral("その他");
}

QString PlayerTitle::acquiredLabel() const
{
    if (!acquiredAt || acquiredAt->isEmpty())
        return QString();
    // Cuts the text without parsing it: "2025-04-01T09:30:00Z" gives "取得日: 2025-04-01", with no
    // shift to Japan time.
    return QStringLiteral("取得日: ") + acquiredAt->left(10);
}

PlayerTitle PlayerTitle::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "PlayerTitle");
    PlayerTitle t;
    t.id = r.integer("id");
    t.name = r.string("name");
    t.category = r.string("category", QStringLiteral("other"));
    t.iconUrl = r.optString("icon_url");
    t.acquiredAt = r.optString("acquired_at");
    return t;
}
