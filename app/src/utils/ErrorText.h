#pragma once

#include <QString>
#include <exception>

// The text of a caught failure for a diagnostic line: an AppException's "<Kind>: <message>",
// another exception's what(), or "unknown error".
QString errorText(std::exception_ptr error);
