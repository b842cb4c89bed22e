// Upload and download speed over the last minute, worked out from the totals the
// store already receives about once a second: no request of its own to the core.
// Speeds are bytes over the time between two readings, not over an assumed second.
#pragma once

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>

class QQmlEngine;
class QJSEngine;

namespace ardo {

class GlobalProvider;

class SpeedHistory : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QList<qreal> upload READ upload NOTIFY samplesChanged)
    Q_PROPERTY(QList<qreal> download READ download NOTIFY samplesChanged)
    Q_PROPERTY(qreal peak READ peak NOTIFY samplesChanged)
    Q_PROPERTY(qreal lastUpload READ lastUpload NOTIFY samplesChanged)
    Q_PROPERTY(qreal lastDownload READ lastDownload NOTIFY samplesChanged)

public:
    static constexpr int kSeconds = 60;
    // Readings further apart than this (polling paused while the window was away)
    // start a new baseline instead of one sample spread over the whole pause.
    static constexpr std::int64_t kPauseMs = 3000;

    // Follows the store's one-second ticks; a null store follows nothing (tests feed
    // the totals themselves).
    explicit SpeedHistory(GlobalProvider *store, QObject *parent = nullptr);
    static SpeedHistory *create(QQmlEngine *, QJSEngine *);

    // One reading: the totals now. The first reading after a reset or a pause only
    // sets the base; a total that went down (a new core) counts as no traffic.
    void addTotals(std::int64_t uploadTotal, std::int64_t downloadTotal);
    // Tests set the monotonic clock (milliseconds); the default is the system's.
    void setClock(std::function<std::int64_t()> nowMs);
    void reset();

    // Bytes per second, oldest first, at most kSeconds of them.
    const QList<qreal> &upload() const { return m_upload; }
    const QList<qreal> &download() const { return m_download; }
    qreal peak() const;
    qreal lastUpload() const { return m_upload.isEmpty() ? 0 : m_upload.last(); }
    qreal lastDownload() const { return m_download.isEmpty() ? 0 : m_download.last(); }

Q_SIGNALS:
    void samplesChanged();

private:
    QList<qreal> m_upload;
    QList<qreal> m_download;
    std::int64_t m_lastUpload = -1;
    std::int64_t m_lastDownload = -1;
    std::int64_t m_lastMs = 0;
    std::function<std::int64_t()> m_nowMs;
};

} // namespace ardo
