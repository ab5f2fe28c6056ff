#pragma once

#include <QString>

namespace IdentityErrors {
// The application's lower-case hyphenated code for an Identity Toolkit or Secure Token error
// message such as "EMAIL_EXISTS" or "WEAK_PASSWORD : Password should be ...".
QString codeForServiceMessage(const QString &message);
// The leading upper-case code of such a message, without the free text after it (which can
// quote what was sent, tokens included).
QString serviceCode(const QString &message);
} // namespace IdentityErrors
