/*
 * Returns the stored identifier of this installation, or makes one from random bytes and stores
 * it; an exception from either step is logged and ends in the fallback text.
 */
#include "services/DeviceService.h"

#include "services/CacheService.h"
#include "utils/DebugLog.h"

#include <QRandomGenerator>
#include <exception>

namespace {

QString newIdentifier()
{
    // QRandomGenerator::system() draws from the operating system's secure source.
    QString id = QStringLiteral("fp-");
    for (int i = 0; i < 16; ++i) {
        const quint32 byte = QRandomGenerator::system()->bounded(256u);
        // Padded to two digits, so byte 10 gives "0a" and the length stays fixed.
        id += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    return id;
}

} // namespace

QString DeviceService::getIdentifier()
{
    try {
        const auto stored = CacheService::getString(QLatin1String(CacheKeys::deviceFingerprint));
        if (stored && !stored->isEmpty())
            return *stored;
        const QString id = newIdentifier();
        // Stored before it is returned: if this throws, the new identifier is dropped and the
        // caller gets "unknown".
        CacheService::setString(QLatin1String(CacheKeys::deviceFingerprint), id);
        return id;
    } catch (const std::exception &e) {
        debugLog(QStringLiteral("[DeviceService] 識別子取得失敗: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        debugLog(QStringLiteral("[DeviceService] 識別子取得失敗: unknown error"));
    }
    return QStringLiteral("unknown");
}
