// vellix: the program the user starts. It owns the process and the window; everything the
// user sees comes from the application library in data/app.so.

#include "HostApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

#ifdef Q_OS_WIN
#include "win/HostWin.h"
#endif

int main(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    hostwin::startProcess();
#endif
    // Must run before the application object exists, or the first web view crashes later.
    prepareForWebViews();
    QGuiApplication app(argc, argv);

#ifdef Q_OS_WIN
    const QStringList arguments = hostwin::arguments();
#else
    const QStringList arguments = QCoreApplication::arguments().mid(1);
#endif
    const QString dataDir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
    const int code = runHost(arguments, dataDir);

#ifdef Q_OS_WIN
    hostwin::endProcess();
#endif
    return code;
}
