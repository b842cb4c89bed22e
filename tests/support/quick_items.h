// Finding items of a Qt Quick window by object name and pressing them with a real
// mouse click, as the window tests do.
#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace ardo::test {

// Depth-first through the visual tree (popups draw into the window's overlay, so the
// object tree would miss them). With visibleOnly, hidden branches are skipped.
inline QQuickItem *findItem(QQuickItem *in, const QString &name, bool visibleOnly = false) {
    if (!in || (visibleOnly && !in->isVisible()))
        return nullptr;
    if (in->objectName() == name)
        return in;
    for (QQuickItem *child : in->childItems())
        if (QQuickItem *found = findItem(child, name, visibleOnly))
            return found;
    return nullptr;
}

// A left click at the item's centre; false when it is missing or hidden.
inline bool clickItem(QQuickWindow *window, QQuickItem *target) {
    if (!target || !target->isVisible())
        return false;
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    return true;
}

} // namespace ardo::test
