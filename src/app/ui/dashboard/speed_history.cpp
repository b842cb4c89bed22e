/*
 * Turns the store's running byte totals into speeds and keeps the newest sixty for each direction.
 * The store's elapsed-seconds signal feeds addTotals(), which divides the growth since the base
 * reading by the measured time. When the core leaves the running state, reset() drops samples and
 * base together, so the next run starts clean.
 */
#include "ui/dashboard/speed_history.h"

#include "state/global_provider.h"

#include <QElapsedTimer>
#include <QQmlEngine>

#include <algorithm>

namespace ardo {

SpeedHistory::SpeedHistory(GlobalProvider *store, QObject *parent)
    : QObject(parent)
    , m_nowMs([] {
        static QElapsedTimer clock = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return clock.elapsed();
    }) {
    if (!store)
        return;
    connect(store, &GlobalProvider::elapsedSecondsChanged, this, [this, store] {
        if (store->coreStatus() == CoreStatus::running && store->elapsedSeconds() > 0)
            addTotals(store->uploadTotal(), store->downloadTotal());
    });
    connect(store, &GlobalProvider::coreStatusChanged, this, [this, store] {
        if (store->coreStatus() != CoreStatus::running)
            reset();
    });
}

SpeedHistory *SpeedHistory::create(QQmlEngine *, QJSEngine *) {
    static auto *history = new SpeedHistory(GlobalProvider::instance());
    // The engine would otherwise own the object and delete it on shutdown, leaving the static
    // pointer dangling.
    QQmlEngine::setObjectOwnership(history, QQmlEngine::CppOwnership);
    return history;
}

void SpeedHistory::setClock(std::function<std::int64_t()> nowMs) {
    m_nowMs = std::move(nowMs);
}

void SpeedHistory::addTotals(std::int64_t uploadTotal, std::int64_t downloadTotal) {
    const std::int64_t now = m_nowMs();
    const std::int64_t elapsedMs = now - m_lastMs;
    // A gap of 4000 ms adds no sample, yet the base still moves below, so the next reading is
    // measured from here.
    if (m_lastUpload >= 0 && elapsedMs > 0 && elapsedMs <= kPauseMs) {
        const auto rate = [elapsedMs](std::int64_t total, std::int64_t before) {
            // 3000 bytes in 1500 ms give 2000 bytes per second.
            return static_cast<qreal>(std::max<std::int64_t>(0, total - before)) * 1000.0 /
                   static_cast<qreal>(elapsedMs);
        };
        m_upload.append(rate(uploadTotal, m_lastUpload));
        m_download.append(rate(downloadTotal, m_lastDownload));
        // Both lists are appended to and trimmed together, so the size of one speaks for both.
        if (m_upload.size() > kSeconds) {
            m_upload.removeFirst();
            m_download.removeFirst();
        }
        Q_EMIT samplesChanged();
    }
    // Two readings in the same millisecond keep the older base.
    if (elapsedMs > 0 || m_lastUpload < 0) {
        m_lastUpload = uploadTotal;
        m_lastDownload = downloadTotal;
        m_lastMs = now;
    }
}

void SpeedHistory::reset() {
    const bool had = !m_upload.isEmpty();
    m_upload.clear();
    m_download.clear();
    // Zero is a valid total, so -1 marks a missing base. The old time can stay: it is not used
    // until a new base replaces it.
    m_lastUpload = m_lastDownload = -1;
    if (had)
        Q_EMIT samplesChanged();
}

// Taken over both directions, so that two curves drawn against it share one scale. Empty lists
// give 0.
qreal SpeedHistory::peak() const {
    qreal p = 0;
    for (qreal v : m_upload)
        p = std::max(p, v);
    for (qreal v : m_download)
        p = std::max(p, v);
    return p;
}

} // namespace ardo
