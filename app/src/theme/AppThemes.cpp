/*
 * Holds the fixed table of colour themes and turns an entry plus a brightness into a ThemeData.
 * Lookups scan the table in order, while build() generates the colours from the entry's seed and
 * reuses them on later calls.
 */
#include "theme/AppThemes.h"

#include <QHash>

const QList<AppThemeDefinition> &AppThemes::all()
{
    static const QList<AppThemeDefinition> themes{
        {QStringLiteral("blue"), QStringLiteral("ブルー"), 0xFF1E88E5},
        {QStringLiteral("light_blue"), QStringLiteral("ライトブルー"), 0xFF29B6F6},
        {QStringLiteral("green"), QStringLiteral("グリーン"), 0xFF43A047},
        {QStringLiteral("mint"), QStringLiteral("ミント"), 0xFF4DB6AC},
        {QStringLiteral("brown"), QStringLiteral("ブラウン"), 0xFF8D6E63},
        {QStringLiteral("orange"), QStringLiteral("オレンジ"), 0xFFFB8C00},
        {QStringLiteral("lavender"), QStringLiteral("ラベンダー"), 0xFF9575CD},
        {QStringLiteral("coral"), QStringLiteral("コーラル"), 0xFFFF6F61},
    };
    return themes;
}

bool AppThemes::exists(const QString &id)
{
    for (const auto &t : all())
        if (t.id == id)
            return true;
    return false;
}

AppThemeDefinition AppThemes::byId(const QString &id)
{
    // Noted during the scan so that an unknown id needs no second pass. The table has to keep its
    // "brown" entry, since the final return dereferences this pointer.
    const AppThemeDefinition *brown = nullptr;
    for (const auto &t : all()) {
        if (t.id == id)
            return t;
        if (t.id == QLatin1String("brown"))
            brown = &t;
    }
    return *brown;
}

ThemeData AppThemes::build(const AppThemeDefinition &theme, Brightness brightness)
{
    // Generating a scheme walks the HCT space; the 16 possible results are cached.
    static QHash<quint64, ColorScheme> cache;
    const bool dark = brightness == Brightness::Dark;
    // Widened to 64 bits so the shift keeps the top alpha bit: 0xFF1E88E5 in dark becomes
    // 0x1FE3D11CB.
    const quint64 key = (quint64(theme.seedColor) << 1) | quint64(dark);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, ColorScheme::fromSeed(theme.seedColor, dark));
    ThemeData data;
    data.colors = *it;
    return data;
}
