#pragma once

#include <QString>

namespace DeviceService {
// The identifier of this installation: "fp-" and 32 lowercase hexadecimal digits, created
// from a secure random source on first use and kept in the preference store. Never fails:
// any failure yields "unknown", which is not stored, so the next call tries again.
QString getIdentifier();
} // namespace DeviceService
