#include "theme/Fonts.h"

#include "utils/AppPaths.h"
#include "utils/DebugLog.h"

#include <QDir>

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

bool Fonts::load()
{
    bool ok = true;
    QString zenFamily;
    // Plain files, not resources: Qt then hands the path to the font engine, which reads only
    // the glyphs it draws, instead of copying every font into memory (about 15 MB less at start).
    const QDir dir(AppPaths::assetsDir() + QStringLiteral("/fonts"));
    for (const char *file : {"ZenMaruGothic-Regular.ttf", "ZenMaruGothic-Bold.ttf",
                             "MaterialIconsOutlined-Regular.ttf", "MaterialIcons-Regular.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(QString::fromLatin1(file)));
        if (id < 0) {
            debugLog(QStringLiteral("[Fonts] フォント読み込み失敗: ") + QString::fromLatin1(file));
            ok = false;
            continue;
        }
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (QLatin1String(file).contains(QLatin1String("ZenMaru")) && !families.isEmpty())
            zenFamily = families.first();
    }
    // Views ask for "ZenMaruGothic"; the font file calls itself "Zen Maru Gothic".
    if (!zenFamily.isEmpty())
        QFont::insertSubstitution(QStringLiteral("ZenMaruGothic"), zenFamily);
    QFont font(QStringLiteral("ZenMaruGothic"));
    font.setPointSize(10);
    QGuiApplication::setFont(font);
    return ok;
}
