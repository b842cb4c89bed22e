/*
 * Draws a baseline and two speed curves, scaled afresh on each paint to the history's current
 * peak. A new sample, another history or a changed colour only schedules a repaint through
 * update(); paint() then reads the lists directly, so no copy here can go stale.
 */
#include "ui/dashboard/speed_graph.h"

#include <QPainter>
#include <QPainterPath>

namespace ardo {

SpeedGraph::SpeedGraph(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &SpeedGraph::coloursChanged, this, [this] { update(); });
}

void SpeedGraph::setHistory(SpeedHistory *history) {
    if (m_history == history)
        return;
    // Without this the former history would go on triggering repaints.
    if (m_history)
        disconnect(m_history, nullptr, this, nullptr);
    m_history = history;
    if (m_history)
        connect(m_history, &SpeedHistory::samplesChanged, this, [this] { update(); });
    Q_EMIT historyChanged();
    update();
}

void SpeedGraph::paint(QPainter *painter) {
    const qreal w = width();
    const qreal h = height();
    painter->setPen(QPen(m_gridColor, 1));
    painter->drawLine(QPointF(0, h - 0.5), QPointF(w, h - 0.5));
    if (!m_history)
        return;
    // Some headroom above the fastest second; a still minute draws flat lines.
    const qreal top = std::max<qreal>(m_history->peak() * 1.15, 1024);
    // Sixty samples have 59 gaps between them: a width of 590 gives a step of 10, and ten samples
    // start at x = 500.
    const qreal step = w / (SpeedHistory::kSeconds - 1);
    const auto line = [&](const QList<qreal> &samples, const QColor &colour) {
        if (samples.size() < 2)
            return;
        QPainterPath path;
        // The newest sample sits at the right edge.
        const qreal x0 = w - step * static_cast<qreal>(samples.size() - 1);
        for (qsizetype i = 0; i < samples.size(); ++i) {
            // Zero lies at h - 1 and top at 1, which leaves a pixel for the stroke. With h = 102,
            // a sample of half of top lands at 101 - 50 = 51.
            const QPointF p(x0 + step * static_cast<qreal>(i), h - 1 - (h - 2) * samples[i] / top);
            if (i == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
        painter->setPen(QPen(colour, 1.5));
        painter->drawPath(path);
    };
    line(m_history->download(), m_downloadColor);
    line(m_history->upload(), m_uploadColor);
}

} // namespace ardo
