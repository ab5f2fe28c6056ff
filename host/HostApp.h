#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QQuickView;

// Loads the application library from `dataDir`/app.so, creates the one window with the
// engine's view filling it, and runs the event loop until the window closes.
// Returns the process exit code: 0 after a normal close, 1 when the library or the view
// could not be created (after writing "Failed to create view controller." to stderr).
// `onFirstFrame` runs once, after the first frame has been drawn.
int runHost(const QStringList &arguments, const QString &dataDir,
            const std::function<void(QQuickView &)> &onFirstFrame = {});

// What Qt WebEngine needs from the process, set before the application object exists: an
// OpenGL context shared between threads and the OpenGL scene graph (what
// QtWebEngineQuick::initialize() does). The web engine itself is not linked; its libraries load
// with the first web page, from the application's Zelora.Web module.
void prepareForWebViews();

inline constexpr char hostFailureMessage[] = "Failed to create view controller.";
