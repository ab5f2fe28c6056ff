#pragma once

#include <QStringList>

class QWindow;

namespace hostwin {

// Before QGuiApplication exists: console attach, COM single-threaded apartment.
void startProcess();
// After the event loop: COM uninitialised.
void endProcess();
// The process command line minus the program path.
QStringList arguments();
// Origin (10,10), size 1280x720 logical, scaled by the nearest monitor's DPI.
void placeWindow(QWindow *window);
// Title-bar theme now, again on a DWM colourisation change; font change -> reload system fonts.
void installWindowHooks(QWindow *window);

} // namespace hostwin
