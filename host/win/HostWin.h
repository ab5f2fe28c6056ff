#pragma once

#include <QStringList>

class QWindow;

namespace hostwin {

void startProcess();                      // before QGuiApplication exists: console attach, COM STA
void endProcess();                        // after the event loop: COM uninit
QStringList arguments();                  // the process command line minus the program path
void placeWindow(QWindow *window);        // origin (10,10), size 1280x720 logical, scaled by the nearest monitor's DPI
void installWindowHooks(QWindow *window); // title-bar theme now, again on DWM colourisation change; font change -> reload system fonts

} // namespace hostwin
