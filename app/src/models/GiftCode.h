#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// Gift-code records. Read by fromJson; a key of the wrong JSON type throws JsonParseError.

// What a redemption gave.
struct GiftCodeResult
{
    QString name;
    std::optional<QString> description;
    qint64 qty = 1;
    // Whether the item already reached the player in the game.
    bool granted = false;

    // "ダイヤモンド ×3"; the name alone below 2.
    QString itemLabel() const;
    static GiftCodeResult fromJson(const QJsonObject &json);
};

struct GiftCodeHistoryEntry
{
    QString code;
    QString name;
    qint64 qty = 1;
    bool mcGranted = false;
    std::optional<QString> redeemedAt;

    QString itemLabel() const;
    // The code, an ideographic space and the time as it came.
    QString detailLabel() const;
    static GiftCodeHistoryEntry fromJson(const QJsonObject &json);
};

struct GiftCodeHistory
{
    bool hasNext = false;
    QList<GiftCodeHistoryEntry> history;

    static GiftCodeHistory fromJson(const QJsonObject &json);
};

namespace GiftCodes {
// The item label of a gift: the name, " ×" and the quantity from 2 on.
QString itemLabel(const QString &name, qint64 qty);
} // namespace GiftCodes
