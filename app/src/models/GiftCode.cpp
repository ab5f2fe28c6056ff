/*
 * Turns gift-code replies into value records and builds the texts their rows show. Each fromJson
 * wraps its object in a JsonReader and copies key by key; the history reads its entries through
 * the entry's own fromJson. Both records pass name and quantity to one shared label function, so a
 * gift reads the same as a result and in the history.
 */
#include "models/GiftCode.h"

#include "utils/JsonReader.h"

QString GiftCodes::itemLabel(const QString &name, qint64 qty)
{
    // Zero and negative quantities also give the bare name.
    if (qty < 2)
        return name;
    return name + QStringLiteral(" ×") + QString::number(qty);
}

QString GiftCodeResult::itemLabel() const
{
    return GiftCodes::itemLabel(name, qty);
}

GiftCodeResult GiftCodeResult::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "GiftCodeResult");
    GiftCodeResult g;
    g.name = r.string("name");
    g.description = r.optString("description");
    g.qty = r.integer("qty", 1);
    g.granted = r.boolean("granted");
    // Read for the type check alone: the value is dropped, but a wrong JSON type still throws.
    r.optString("item");
    return g;
}

QString GiftCodeHistoryEntry::itemLabel() const
{
    return GiftCodes::itemLabel(name, qty);
}

QString GiftCodeHistoryEntry::detailLabel() const
{
    return code + QChar(0x3000) + redeemedAt.value_or(QString());
}

GiftCodeHistoryEntry GiftCodeHistoryEntry::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "GiftCodeHistoryEntry");
    GiftCodeHistoryEntry e;
    e.code = r.string("code");
    e.name = r.string("name");
    e.qty = r.integer("qty", 1);
    e.mcGranted = r.boolean("mc_granted");
    e.redeemedAt = r.optString("redeemed_at");
    r.optString("item");
    r.optInteger("id");
    return e;
}

GiftCodeHistory GiftCodeHistory::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "GiftCodeHistory");
    GiftCodeHistory h;
    h.hasNext = r.boolean("has_next");
    for (const QJsonObject &element : r.objects("history"))
        h.history << GiftCodeHistoryEntry::fromJson(element);
    return h;
}
