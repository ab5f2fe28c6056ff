#pragma once

#include "models/Guild.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <exception>

// What the guild views draw, as plain values the QML elements bind to.
namespace GuildViews {

// {id, name, detail, iconUrl, board, hasBoard, visibilityLabel, memberCountText,
//  memberCountPlain, hasScores, totalText, scoreRows, members}
QVariantMap guild(const Guild &guild);
// [{accountId, mcName, mcUuid, title, linked, roleLabel}] in the order sent.
QVariantList members(const QList<GuildMember> &members);
// [{label, fill, valueText}] in the order size, safety, activity, history, economy.
QVariantList scoreRows(const GuildScores &scores);
// {name, detail, iconUrl, memberCountText ("37人" or ""), id} for a GuildCard of the public list.
QVariantMap card(const Guild &guild);
// The message of an application error, else `fallback`.
QString messageOf(std::exception_ptr error, const QString &fallback);

} // namespace GuildViews
