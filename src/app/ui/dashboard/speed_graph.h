// The dashboard's speed graph: two lines, upload and download, over the last minute.
#pragma once

#include "ui/dashboard/speed_history.h"

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace ardo {

class SpeedGraph : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ardo::SpeedHistory *history READ history WRITE setHistory NOTIFY historyChanged)
    Q_PROPERTY(QColor uploadColor MEMBER m_uploadColor NOTIFY coloursChanged)
    Q_PROPERTY(QColor downloadColor MEMBER m_downloadColor NOTIFY coloursChanged)
    Q_PROPERTY(QColor gridColor MEMBER m_gridColor NOTIFY coloursChanged)

public:
    explicit SpeedGraph(QQuickItem *parent = nullptr);

    SpeedHistory *history() const { return m_history; }
    // Null is accepted and leaves just the baseline; setting the same history again does nothing.
    void setHistory(SpeedHistory *history);
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void historyChanged();
    // Shared by the three colours, so a single connection in the constructor repaints for
    // whichever one changes.
    void coloursChanged();

private:
    // Not owned: it turns null when the history is destroyed, which paint() checks before drawing
    // curves.
    QPointer<SpeedHistory> m_history;
    QColor m_uploadColor;
    QColor m_downloadColor;
    QColor m_gridColor;
};

} // namespace ardo
