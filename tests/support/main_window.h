// The program's real main window in a test: the store given, the same QML set-up as
// the program, found and pressed by object names with real mouse events.
#pragma once

#include "state/global_provider.h"
#include "support/quick_items.h"
#include "ui/shell/startup.h"
#include "ui/shell/window_controller.h"

#include <QAccessible>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace ardo::test {

class MainWindow {
public:
    // Empty when the window is up, else why not.
    QString open(GlobalProvider *store, QSize size = {1100, 720}) {
        QObject::connect(&engine, &QQmlEngine::warnings, &engine, [this](const QList<QQmlError> &list) {
            for (const QQmlError &e : list)
                qmlWarnings << e.toString();
        });
        if (!GlobalProvider::installInstance(store))
            return QStringLiteral("the process store was used before");
        window = loadMainWindow(engine);
        if (!window)
            return QStringLiteral("Main.qml did not load");
        window->resize(size);
        WindowController::instance()->attach(window);
        WindowController::instance()->showWindow();
        if (!QTest::qWaitForWindowExposed(window))
            return QStringLiteral("the window was not shown");
        return {};
    }

    // Popups draw into the window's overlay, so items are searched in the visual tree.
    // A name may be on more than one item (a destination is in the rail and in the bar):
    // the one on screen wins.
    QQuickItem *item(const QString &name) const {
        QQuickItem *root = window->contentItem();
        while (root->parentItem())
            root = root->parentItem();
        QQuickItem *visible = findItem(root, name, true);
        return visible ? visible : findItem(root, name, false);
    }
    QQuickItem *item(const char *name) const { return item(QString::fromLatin1(name)); }
    bool shown(const char *name) const {
        QQuickItem *i = item(name);
        return i && i->isVisible() && i->width() > 0 && i->height() > 0;
    }
    // Shown and placed by its layout: the navigation makes its destinations anew when
    // the core starts, all at one spot until the next polish.
    bool laidOut(const char *name) const {
        if (!shown(name))
            return false;
        QQuickItem *i = item(name);
        QQuickItem *first = item("destination0");
        return i == first || !first || i->mapToScene({0, 0}) != first->mapToScene({0, 0});
    }
    // A real click at the item's centre; false when it is not on screen.
    bool click(const char *name) { return clickItem(window, item(name)); }
    // Closes a notice that waits to be closed (it lies below the page header, over the
    // top of the page), as a user does before pressing what it covers.
    bool closeNotice() { return !shown("noticeClose") || click("noticeClose"); }
    // What a screen reader is told the item is called.
    static QString accessibleName(QQuickItem *item) {
        QAccessibleInterface *a = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return a ? a->text(QAccessible::Name) : QString();
    }
    static QAccessible::Role accessibleRole(QQuickItem *item) {
        QAccessibleInterface *a = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return a ? a->role() : QAccessible::NoRole;
    }

    // A page's backend as this window's QML has it (created on first use), so a test
    // sees the very model the grid shows and presses what the page presses.
    template <typename Backend> Backend *page(const char *qmlName) {
        const int type = qmlTypeId("ArdoVPN.App", 1, 0, qmlName);
        return type < 0 ? nullptr : engine.singletonInstance<Backend *>(type);
    }

    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
    // Everything the QML engine complained about: a page binding to a missing name or
    // a wrong type shows here.
    QStringList qmlWarnings;
};

} // namespace ardo::test
