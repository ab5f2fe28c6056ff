#include "theme/Fonts.h"

#include "utils/DebugLog.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

bool Fonts::load()
{
    bool ok = true;
    QString zenFamily;
    for (const char *file : {":/fonts/ZenMaruGothic-Regular.ttf", ":/fonts/ZenMaruGothic-Bold.ttf",
                             ":/fonts/MaterialIconsOutlined-Regular.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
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
