#pragma once

#include <QString>

// One line to the debug log (Qt's debug output, stderr). Lines start with the component in
// brackets, e.g. "[ApiService] ". Never pass a token, password or refresh token.
void debugLog(const QString &line);
