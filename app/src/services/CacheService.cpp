/*
 * Reads and writes a fixed set of preferences through QSettings. Each getter and setter goes
 * through the local read or write, which first checks the key against the list, then opens a store
 * for that one call and turns a bad status into CacheStoreError. The getters then look at the type
 * of what came back, so a missing or mistyped value ends as false or nothing instead of an
 * exception.
 */
#include "services/CacheService.h"

#include <QSettings>
#include <QVariant>
#include <array>

namespace {

// A key declared in CacheKeys is still refused until it is listed here too.
constexpr std::array knownKeys{CacheKeys::deviceFingerprint,   CacheKeys::selectedTheme,
                               CacheKeys::themeMode,           CacheKeys::rulesAgreed,
                               CacheKeys::onboardingDone,      CacheKeys::selectedAccountType,
                               CacheKeys::isSubscriptionCache, CacheKeys::firebaseUid};

// One store per operating-system user. Qt keeps the parsed store in memory per process,
// so opening it per call is cheap.
QSettings store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zelora"),
                     QStringLiteral("vellix"));
}

void requireKnown(const QString &key)
{
    if (!CacheService::isKnownKey(key))
        throw std::invalid_argument("unknown preference key: " + key.toStdString());
}

QVariant read(const QString &key)
{
    requireKnown(key);
    QSettings s = store();
    QVariant v = s.value(key);
    if (s.status() != QSettings::NoError)
        throw CacheStoreError("preference store unreadable");
    return v;
}

void write(const QString &key, const QVariant &value)
{
    requireKnown(key);
    QSettings s = store();
    s.setValue(key, value);
    // Written out now, so that a failure shows in the status checked below while the caller can
    // still be told.
    s.sync();
    if (s.status() != QSettings::NoError)
        throw CacheStoreError("preference store not writable");
}

} // namespace

bool CacheService::isKnownKey(const QString &key)
{
    for (const char *k : knownKeys)
        if (key == QLatin1String(k))
            return true;
    return false;
}

bool CacheService::getBool(const QString &key)
{
    const QVariant v = read(key);
    // Both stores give back the text "true" that QSettings writes for a boolean.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // The match is exact: a stored "1" or "TRUE" reads as false.
    return v.typeId() == QMetaType::QString && v.toString() == QLatin1String("true");
}

void CacheService::setBool(const QString &key, bool value)
{
    write(key, value);
}

std::optional<QString> CacheService::getString(const QString &key)
{
    const QVariant v = read(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

void CacheService::setString(const QString &key, const QString &value)
{
    write(key, value);
}
