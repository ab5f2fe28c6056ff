/*
 * Reads the two kinds of profile card, the user's own and any player's, and converts the first
 * into the second. Both readers share the helpers for titles and guild, so these parts follow the
 * same rules on either card. After fromSelf the own card can go wherever a player's card is
 * expected, with actionName and guildId working on it as usual.
 */
#include "models/ProfileCard.h"

#include "utils/JsonReader.h"

namespace {

QList<EquippedTitle> titlesOf(const JsonReader &r)
{
    QList<EquippedTitle> out;
    for (const QJsonObject &element : r.objects("equipped_titles"))
        out << EquippedTitle::fromJson(element);
    return out;
}

// A guild that is present but lacks some keys is still returned, with those fields unset.
std::optional<ProfileCardGuild> guildOf(const JsonReader &r)
{
    if (const auto guild = r.optObject("guild"))
        return ProfileCardGuild::fromJson(*guild);
    return std::nullopt;
}

} // namespace

ProfileCardGuild ProfileCardGuild::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "ProfileCardGuild");
    ProfileCardGuild g;
    g.id = r.optInteger("id");
    g.name = r.optString("name");
    g.role = r.optString("role");
    return g;
}

ProfileCard ProfileCard::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "ProfileCard");
    ProfileCard c;
    c.cardNumber = r.integer("card_number");
    c.mcName = r.optString("mc_name");
    c.subMcName = r.optString("sub_mc_name");
    c.points = r.integer("points");
    c.headImageUrl = r.optString("head_image_url");
    c.registeredAt = r.optString("registered_at");
    c.equippedTitles = titlesOf(r);
    c.guild = guildOf(r);
    return c;
}

QString PlayerProfileCard::actionName(const QString &fallback) const
{
    // Tests whether a name is set, not whether it has text: an empty `mc_name` still wins over the
    // main name.
    if (mcName)
        return *mcName;
    if (mainMcName)
        return *mainMcName;
    return fallback;
}

PlayerProfileCard PlayerProfileCard::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "PlayerProfileCard");
    PlayerProfileCard c;
    c.cardNumber = r.integer("card_number");
    c.mcName = r.optString("mc_name");
    c.mainMcName = r.optString("main_mc_name");
    c.subMcName = r.optString("sub_mc_name");
    c.points = r.integer("points");
    c.headImageUrl = r.optString("head_image_url");
    c.registeredAt = r.optString("registered_at");
    c.equippedTitles = titlesOf(r);
    c.guild = guildOf(r);
    return c;
}

PlayerProfileCard PlayerProfileCard::fromSelf(const ProfileCard &card)
{
    PlayerProfileCard c;
    c.cardNumber = card.cardNumber;
    c.mcName = card.mcName;
    // The own card has no separate main name, so its one name fills both fields.
    c.mainMcName = card.mcName;
    c.subMcName = card.subMcName;
    c.points = card.points;
    c.headImageUrl = card.headImageUrl;
    c.registeredAt = card.registeredAt;
    c.equippedTitles = card.equippedTitles;
    if (card.guild) {
        c.guild = card.guild;
        // Clears the number in the copy and leaves `card` as it was. The shared guild reader takes
        // an `id` on own cards too, so without this step guildId() could return one.
        c.guild->id.reset();
    }
    return c;
}
