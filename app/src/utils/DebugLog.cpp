/*
 * Writes through qDebug() with quoting off, so text appears unquoted.
 */
#include "utils/DebugLog.h"

#include <QDebug>

void debugLog(const QString &line)
{
    qDebug().noquote() << line;
}
