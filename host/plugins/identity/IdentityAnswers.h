#pragma once

#include "platform/IdentityProvider.h"

#include <QByteArray>
#include <QJsonObject>
#include <optional>

// Reading the identity service's answers, apart from the calls that receive them.
namespace IdentityAnswers {

struct Answer
{
    QJsonObject body;
    std::optional<IdentityError> error;
};

// One answer: a 2xx status with a JSON object is the body; anything else is an error, named by
// the service's message when it sent one.
Answer read(int status, const QByteArray &bytes);

// Fills `user` from an accounts:lookup answer; an answer without the user means it is gone.
std::optional<IdentityError> applyLookup(const QJsonObject &answer, IdentityUser *user);

} // namespace IdentityAnswers
