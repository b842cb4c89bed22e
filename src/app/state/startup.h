// The library's entry point: window, URL links and the user interface around the store.
#pragma once

#include <QStringList>

class QApplication;

namespace ardo {

class SingleInstance;

// Runs the program until it quits. The host has created the application object,
// claimed the single instance and registered the method channel and platform
// services before calling this.
int appMain(QApplication &app, SingleInstance &instance, const QStringList &arguments);

} // namespace ardo
