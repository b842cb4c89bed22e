// The desktop's proxy settings, which the core points at its mixed inbound while it
// runs (the inbound's set_system_proxy) through GNOME's gsettings and KDE's
// kioslaverc. The core puts them back only when it stops cleanly; when it ends any
// other way (killed, crashed, or killed together with the front-end) these put them
// back, and only where they still point at the port it used, so a proxy the user set
// since is left alone.
#pragma once

#include <QCoroTask>

#include <nlohmann/json.hpp>

namespace ardo::host::desktop_proxy {

// The loopback port a configuration has the core point the desktop at; 0 for none.
int requestedPort(const nlohmann::ordered_json &config);

// Remembers, across runs, the port the desktop was pointed at; 0 forgets it. Kept in
// the group folder, so that the next start of the program can repair what a run that
// was killed left behind.
void remember(int port);
int remembered();

// Sets GNOME's and KDE's proxy back to none where they still point at
// 127.0.0.1:port, then forgets the port.
QCoro::Task<> restore(int port);

} // namespace ardo::host::desktop_proxy
