/*
 * Reads the backend's guild records and turns their raw values into the Japanese texts and bar
 * fills that show them. A guild is read from the outside in: its own keys first, then the optional
 * scores and the member list, each through the fromJson of its type. A wrong type anywhere inside
 * therefore throws out of the outermost call and no partial guild is returned. The label functions
 * keep no state and work on plain values, so they need no guild at hand.
 */
#include "models/Guild.h"

#include "utils/JsonReader.h"

#include <algorithm>
#include <cmath>

namespace {

// Works for any T with a static fromJson that takes an object. The order of the array is kept, and
// an element that throws ends the whole list, not just itself.
template<class T> QList<T> listOf(const JsonReader &r, const char *key)
{
    QList<T> out;
    for (const QJsonObject &element : r.objects(key))
        out << T::fromJson(element);
    return out;
}

} // namespace

GuildScores GuildScores::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "GuildScores");
    GuildScores s;
    s.total = r.number("total");
    s.size = r.number("size");
    s.safety = r.number("safety");
    s.activity = r.number("activity");
    s.history = r.number("history");
    s.economy = r.number("economy");
    return s;
}

GuildMember GuildMember::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "GuildMember");
    GuildMember m;
    m.accountId = r.integer("account_id");
    m.mcName = r.optString("mc_name");
    m.mcUuid = r.optString("mc_uuid");
    m.role = r.string("role", QStringLiteral("member"));
    // Carried by the backend, not used; still it must be text.
    r.optString("joined_at");
    return m;
}

GuildInvite GuildInvite::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "GuildInvite");
    GuildInvite i;
    i.code = r.string("code");
    i.expiresAt = r.optString("expires_at");
    // `active` comes as a boolean or as a number; every listed invite is shown either way.
    if (const QJsonValue active = json.value(QLatin1String("active"));
        !active.isUndefined() && !active.isNull() && !active.isBool() && !active.isDouble())
        r.fail("active", "boolean or number");
    r.optString("created_at");
    return i;
}

QString Guild::memberCountText() const
{
    if (maxMembers > 0)
        return QStringLiteral("%1/%2人").arg(memberCount).arg(maxMembers);
    return QStringLiteral("%1人").arg(memberCount);
}

Guild Guild::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "Guild");
    Guild g;
    g.id = r.integer("id");
    g.name = r.string("name");
    g.detail = r.optString("detail");
    g.iconUrl = r.optString("icon_url");
    g.board = r.optString("board");
    g.visibility = r.string("visibility", QStringLiteral("private"));
    // A missing cap reads as 10; the form of memberCountText without a cap needs a sent value of 0
    // or below.
    g.maxMembers = r.integer("max_members", 10);
    g.memberCount = r.integer("member_count");
    g.formedAt = r.optString("formed_at");
    g.role = r.optString("role");
    // Without the object the scores stay unset, which a caller can tell from six scores of 0.
    if (const auto scores = r.optObject("scores"))
        g.scores = GuildScores::fromJson(*scores);
    g.members = listOf<GuildMember>(r, "members");
    return g;
}

std::optional<Guild> Guild::optionalFrom(const QJsonObject &answer, const char *record)
{
    // `record` names the reader of the outer answer; the nested object is read under "Guild".
    const JsonReader r(answer, record);
    if (const auto guild = r.optObject("guild"))
        return Guild::fromJson(*guild);
    return std::nullopt;
}

GuildSearchResult GuildSearchResult::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "GuildSearchResult");
    GuildSearchResult out;
    out.guilds = listOf<Guild>(r, "guilds");
    out.hasNext = r.boolean("has_next");
    return out;
}

QString GuildLabels::role(const QString &role)
{
    if (role == QLatin1String("master"))
        return QStringLiteral("ギルドマスター");
    if (role == QLatin1String("officer"))
        return QStringLiteral("幹部");
    return QStringLiteral("メンバー");
}

QString GuildLabels::visibility(bool isPublic)
{
    return isPublic ? QStringLiteral("公開") : QStringLiteral("プライベート");
}

QString GuildLabels::total(double total)
{
    return QString::number(total, 'f', 1);
}

QString GuildLabels::subScore(double value)
{
    // Halves away from zero, as a person reads "72.5" -> "73"; "-0" never shows.
    const double rounded = std::round(value);
    // std::round(-0.4) is -0.0, which compares equal to 0 and is replaced by a plain 0.0, so the
    // text is "0".
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 0);
}

double GuildLabels::fill(double value)
{
    // Must come before the clamp: NaN fails both of its comparisons and would pass through
    // unchanged. Infinity gives an empty bar too, not a full one.
    if (!std::isfinite(value))
        return 0;
    // 73 gives 0.73, 120 gives 1 and -5 gives 0.
    return std::clamp(value / 100.0, 0.0, 1.0);
}
