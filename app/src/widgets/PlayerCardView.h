#pragma once

#include "models/ProfileCard.h"

#include <QString>
#include <QVariantMap>
#include <optional>

// What the membership card shows for a player's profile card.
namespace PlayerCardView {

// {mainName ("未連携" when none), subName, numberText, headUrl, guildLine, titles (first two),
//  dateText}
QVariantMap face(const PlayerProfileCard &card);
// `main_mc_name`; else `mc_name` unless it is the sub name too.
std::optional<QString> mainName(const PlayerProfileCard &card);
// "No." and the number padded with "0" to 6 digits; longer numbers in full.
QString numberText(qint64 cardNumber);
// "ギルド名・役職", empty without a guild name.
QString guildLine(const std::optional<ProfileCardGuild> &guild);
// The first 10 characters of the registration time (a shorter one as it is), "-" without one.
QString dateText(const std::optional<QString> &registeredAt);

} // namespace PlayerCardView
