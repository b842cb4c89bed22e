// The tray icon with its two-entry menu (Show, Exit) and a tooltip that says whether
// the client is connected and through which node.
#pragma once

#include <QCoroTask>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

namespace ardo {

class GlobalProvider;

class Tray : public QObject {
    Q_OBJECT
public:
    explicit Tray(GlobalProvider *store, QObject *parent = nullptr);
    // Makes the menu and shows the icon; once: later calls do nothing.
    void setup();
    // Exit: the core stops first, then the icon goes and the program ends with 0.
    QCoro::Task<> destopQuit();

    QString toolTip() const { return m_icon.toolTip(); }
    QMenu *menu() { return &m_menu; }

private:
    void retranslate();
    void updateToolTip();
    QPointer<GlobalProvider> m_store;
    QSystemTrayIcon m_icon;
    QMenu m_menu;
    QAction *m_show = nullptr;
    QAction *m_exit = nullptr;
};

} // namespace ardo
