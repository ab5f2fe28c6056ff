/*
 * Keeps a Qt message handler installed while at least one LogCapture lives and sorts what it
 * receives into process-wide lists guarded by one mutex. Overlapping captures share those lists:
 * only the first one clears them, so a nested capture also sees lines logged before it began. The
 * last one to go puts the earlier handler back.
 */
#include "TestSupport.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex g_mutex;
QStringList g_lines;
QStringList g_warnings;
QStringList g_qml;
QtMessageHandler g_previous = nullptr;
int g_captures = 0;

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&g_mutex);
        g_lines << message;
        if (type != QtDebugMsg && type != QtInfoMsg) {
            g_warnings << message;
            if (message.contains(QLatin1String(".qml")))
                g_qml << message;
        }
    }
    // The mutex is released by now, so the earlier handler may take its time without blocking
    // readers of the lists.
    if (g_previous)
        g_previous(type, context, message);
}
} // namespace

namespace TestSupport {

LogCapture::LogCapture()
{
    QMutexLocker lock(&g_mutex);
    if (g_captures++ == 0) {
        g_lines.clear();
        g_warnings.clear();
        g_qml.clear();
        g_previous = qInstallMessageHandler(handler);
    }
}

LogCapture::~LogCapture()
{
    QMutexLocker lock(&g_mutex);
    if (--g_captures == 0)
        qInstallMessageHandler(g_previous);
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&g_mutex);
    return g_lines;
}

QStringList LogCapture::warnings() const
{
    QMutexLocker lock(&g_mutex);
    return g_warnings;
}

QStringList LogCapture::qmlWarnings() const
{
    QMutexLocker lock(&g_mutex);
    return g_qml;
}

bool LogCapture::contains(const QString &text) const
{
    QMutexLocker lock(&g_mutex);
    for (const auto &l : g_lines)
        if (l.contains(text))
            return true;
    return false;
}

} // namespace TestSupport
