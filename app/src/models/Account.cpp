/*
 * Turns the backend's account JSON into plain value structs and derives a few texts and answers
 * from them. Account::fromJson is the top of the tree: it reads its own keys and hands each nested
 * object to the fromJson of the matching part. Each reader carries a label naming the record it
 * reads. Values read with the opt calls land in optional fields, so "not given" stays distinct
 * from an empty text or zero.
 */
#include "models/Account.h"

#include "utils/JsonReader.h"

MinecraftLink MinecraftLink::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "MinecraftLink");
    MinecraftLink m;
    m.mcName = r.string("mc_name");
    m.mcUuid = r.string("mc_uuid");
    m.linkedAt = r.optString("linked_at");
    return m;
}

QString DiscordLink::displayName() const
{
    // A global name of "" counts as none: with the name "alex" the result is "alex", just as when
    // the global name is absent.
    return globalName && !globalName->isEmpty() ? *globalName : name;
}

DiscordLink DiscordLink::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "DiscordLink");
    DiscordLink d;
    d.userId = r.optString("user_id");
    d.name = r.string("name");
    d.globalName = r.optString("global_name");
    d.supporterRoleGranted = r.optBoolean("supporter_role_granted");
    d.roleError = r.optString("role_error");
    d.linkedAt = r.optString("linked_at");
    return d;
}

AccountGuildSummary AccountGuildSummary::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "AccountGuildSummary");
    AccountGuildSummary g;
    g.id = r.optInteger("id");
    g.name = r.string("name");
    g.role = r.optString("role");
    g.visibility = r.optString("visibility");
    return g;
}

DeviceInfo DeviceInfo::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "DeviceInfo");
    DeviceInfo d;
    d.udid = r.string("udid");
    // The fallback equals the field's initial value in the header; change both together.
    d.platform = r.string("platform", QStringLiteral("unknown"));
    d.firstSeen = r.optString("first_seen");
    d.lastSeen = r.optString("last_seen");
    return d;
}

EquippedTitle EquippedTitle::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "EquippedTitle");
    EquippedTitle t;
    t.slot = r.optInteger("slot");
    t.titleId = r.integer("title_id");
    t.name = r.string("name");
    t.iconUrl = r.optString("icon_url");
    return t;
}

ProfileCardSummary ProfileCardSummary::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "ProfileCardSummary");
    ProfileCardSummary p;
    p.cardNumber = r.optInteger("card_number");
    p.points = r.optInteger("points");
    p.headImageUrl = r.optString("head_image_url");
    p.registeredAt = r.optString("registered_at");
    return p;
}

std::optional<QString> SubscriptionStatus::expiresAtLabel() const
{
    if (!expiresAt)
        return std::nullopt;
    const QString &s = *expiresAt;
    // The cut below needs 16 characters: 10 for the date, one separator and 5 for hours and
    // minutes. A bare "2025-04-01" has 10 and is returned with its dashes.
    if (s.size() < 16)
        return s;
    // Works by position only: characters 0 to 9 are the date, 10 is dropped whatever it is, 11 to
    // 15 are the time. Nothing is parsed or converted to local time, so the label shows the hour
    // as the backend wrote it. left() makes a copy, so replace() does not alter expiresAt.
    return s.left(10).replace(QLatin1Char('-'), QLatin1Char('/')) + QLatin1Char(' ') + s.mid(11, 5);
}

SubscriptionStatus SubscriptionStatus::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "SubscriptionStatus");
    SubscriptionStatus s;
    s.isSubscription = r.boolean("is_subscription");
    s.autoRenew = r.boolean("auto_renew");
    s.productId = r.optInteger("product_id");
    s.productName = r.optString("product_name");
    s.priceCoins = r.optInteger("price_coins");
    s.expiresAt = r.optString("expires_at");
    s.target = r.optString("target");
    s.targetMcName = r.optString("target_mc_name");
    s.renewError = r.optString("renew_error");
    // Keep this fallback equal to the initial value of periodLabel in the header, which applies
    // when the whole subscription object is absent.
    s.periodLabel = r.string("period_label", QStringLiteral("1か月"));
    return s;
}

std::optional<MinecraftLink> Account::linkOf(const QString &accountType) const
{
    return accountType == QLatin1String("sub") ? minecraftSub : minecraftMain;
}

bool Account::isAnonymous() const
{
    // Needs exactly one provider. An empty list is not anonymous, and neither is "anonymous" next
    // to a second provider.
    return providers.size() == 1 && providers.first() == QLatin1String("anonymous");
}

Account Account::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "Account");
    Account a;
    a.uid = r.optString("uid");
    a.providers = r.texts("providers");

    const QJsonObject minecraft = r.object("minecraft");
    const JsonReader mc(minecraft, "Account.minecraft");
    // The two links are read independently, so an account may have a sub link without a main one.
    if (auto main = mc.optObject("main"))
        a.minecraftMain = MinecraftLink::fromJson(*main);
    if (auto sub = mc.optObject("sub"))
        a.minecraftSub = MinecraftLink::fromJson(*sub);

    if (auto d = r.optObject("discord"))
        a.discord = DiscordLink::fromJson(*d);
    if (auto g = r.optObject("guild"))
        a.guild = AccountGuildSummary::fromJson(*g);

    const QJsonObject devices = r.object("devices");
    const JsonReader dev(devices, "Account.devices");
    // Both device lists sit inside one "devices" object and keep the order of the reply.
    for (const QJsonObject &d : dev.objects("active"))
        a.activeDevices << DeviceInfo::fromJson(d);
    for (const QJsonObject &d : dev.objects("history"))
        a.deviceHistory << DeviceInfo::fromJson(d);

    if (auto p = r.optObject("profile_card"))
        a.profileCard = ProfileCardSummary::fromJson(*p);
    for (const QJsonObject &t : r.objects("equipped_titles"))
        a.equippedTitles << EquippedTitle::fromJson(t);
    a.isBanned = r.boolean("is_banned");
    // Without this object the default status stays, which reads as no subscription and no renewal;
    // MyApp::_syncWithAuth() then applies that default like a received one.
    if (auto s = r.optObject("subscription"))
        a.subscription = SubscriptionStatus::fromJson(*s);
    return a;
}
