#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

// The few values the app keeps between runs, in the platform's preference store
// (the registry on Windows, an INI file under the XDG config directory on Linux).
// Only the keys below exist; anything else is a programming error.
namespace CacheKeys {
inline constexpr char deviceFingerprint[] = "device_fingerprint";
inline constexpr char selectedTheme[] = "selected_theme";
inline constexpr char themeMode[] = "theme_mode";
inline constexpr char rulesAgreed[] = "rules_agreed";
inline constexpr char onboardingDone[] = "onboarding_done";
inline constexpr char selectedAccountType[] = "selected_account_type";
inline constexpr char isSubscriptionCache[] = "is_subscription_cache";
inline constexpr char firebaseUid[] = "firebase_uid";
} // namespace CacheKeys

// The store could not be read or written.
class CacheStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace CacheService {
// The stored truth value; false when missing or when the stored value is not a truth value.
bool getBool(const QString &key);
// Completes when the value is stored; throws CacheStoreError when the store refuses it.
void setBool(const QString &key, bool value);
// The stored text; nothing when missing or when the stored value is not a text.
std::optional<QString> getString(const QString &key);
void setString(const QString &key, const QString &value);

bool isKnownKey(const QString &key);
} // namespace CacheService
