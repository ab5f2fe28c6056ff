#pragma once

#include <QString>

// Checks of the sign-in forms. Each answers the message to show under the field, or an empty
// text when the input is acceptable.

// An e-mail address: not blank, and once trimmed exactly one "@", no white space and a dot in
// the part after the "@".
QString validateEmail(const QString &text);
// A password on sign-in: anything but empty.
QString validatePassword(const QString &text);
// A new password: at least 6 characters.
QString validateNewPassword(const QString &text);
// The repeated new password must equal the first one exactly.
QString validatePasswordConfirmation(const QString &password, const QString &confirmation);
