// The tray icon with its two-entry menu: Show and Exit.
#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

namespace ardo {

class Tray : public QObject {
    Q_OBJECT
public:
    void setup();

private:
    void retranslate();
    QSystemTrayIcon m_icon;
    QMenu m_menu;
    QAction *m_show = nullptr;
    QAction *m_exit = nullptr;
};

} // namespace ardo
