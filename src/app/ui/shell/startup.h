// The library's entry point: window, URL links and the user interface around the store.
#pragma once

#include <QStringList>

class QApplication;
class QCoreApplication;
class QObject;
class QQmlApplicationEngine;
class QQuickWindow;

namespace ardo {

class SingleInstance;

// Runs the program until it quits. The host has created the application object,
// claimed the single instance and registered the method channel and platform
// services before calling this.
int appMain(QApplication &app, SingleInstance &instance, const QStringList &arguments);

// Wires what launches hand over: a later launch's arguments bring the window back, and
// subscription links among any launch's arguments open the editor. The connections
// live as long as `context`.
void receiveLaunches(SingleInstance &instance, QObject *context);

// A purchase still waited for is dropped when the program ends: not with the window,
// which comes and goes with the tray.
void endPurchasesWithProgram(QCoreApplication &app);

// Sets the style and fonts, creates the store (unless one was installed) and loads the
// main window into `engine`, not yet shown; null when it could not be created. appMain
// and the review tools share it so that they draw the same window.
QQuickWindow *loadMainWindow(QQmlApplicationEngine &engine);

} // namespace ardo
