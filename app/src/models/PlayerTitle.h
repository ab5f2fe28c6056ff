#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// A title the player owns. Read by fromJson; a key of the wrong JSON type throws
// JsonParseError.
struct PlayerTitle
{
    qint64 id = 0;
    QString name;
    QString category = QStringLiteral("other");
    std::optional<QString> iconUrl;
    // ISO-8601 text.
    std::optional<QString> acquiredAt;

    // "実績", "月間ギルド", "月間富豪", "役職", anything else "その他".
    QString categoryHeading() const;
    // "取得日: " and the date part (the first 10 characters; a shorter text whole); "" without
    // a date or with an empty one.
    QString acquiredLabel() const;

    static PlayerTitle fromJson(const QJsonObject &json);
};
