/*
 * Ties two log models, the core's and the program's, to one filtered view and holds the page's
 * state: open or not, which source, which row to scroll to. The core's lines come in through the
 * file follower, the program's through its message handler. Setters return early on an unchanged
 * value and signal after the new state is in place. The store's screen changes can close the page,
 * and a failure report drives source, filter, selection and screen together.
 */
#include "ui/logs/logs_backend.h"

#include "base/types.h"
#include "platform/app_paths.h"
#include "platform/url_opener.h"
#include "state/global_provider.h"
#include "ui/logs/log_file_follower.h"
#include "ui/logs/program_log.h"
#include "ui/shell/clipboard.h"

#include <QQmlEngine>

namespace ardo {

QString LogsBackend::coreLogPath() {
    // Where the tunnel manager writes the core's merged output.
    return paths::groupDir() + QStringLiteral("/core.log");
}

// The follower takes the address of m_coreLines, so that member must stay declared before
// m_follower.
LogsBackend::LogsBackend()
    : m_coreLines(LogListModel::kCapacity)
    , m_follower(new LogFileFollower(coreLogPath(), &m_coreLines, this)) {
    ProgramLog::install();
    m_follower->start();
    m_view.setLines(&m_coreLines);
    followStore(GlobalProvider::instance());
}

LogsBackend *LogsBackend::instance() {
    static auto *backend = new LogsBackend;
    return backend;
}

LogsBackend *LogsBackend::create(QQmlEngine *, QJSEngine *) {
    auto *backend = instance();
    // The engine must not delete this object: instance() keeps handing out the same pointer to C++
    // callers.
    QQmlEngine::setObjectOwnership(backend, QQmlEngine::CppOwnership);
    return backend;
}

void LogsBackend::followStore(GlobalProvider *store) {
    m_store = store;
    // A sub-page of Settings: leaving Settings closes it, so coming back shows Settings.
    connect(store, &GlobalProvider::screenIndexChanged, this, [this] {
        if (m_store && m_store->screenIndex() != int(ScreenId::settings))
            setOpen(false);
    });
}

LogListModel *LogsBackend::lines(Source source) {
    return source == Source::Core ? &m_coreLines : ProgramLog::instance()->lines();
}

void LogsBackend::setOpen(bool open) {
    if (open == m_open)
        return;
    m_open = open;
    // A row left from an earlier reveal would make the page scroll there again when next opened.
    if (!open && m_revealRow >= 0) {
        m_revealRow = -1;
        Q_EMIT revealRequested();
    }
    Q_EMIT openChanged();
}

void LogsBackend::setSource(Source source) {
    if (source == m_source)
        return;
    m_source = source;
    m_view.setLines(lines(source));
    Q_EMIT sourceChanged();
}

bool LogsBackend::copySelected() {
    const QString text = m_view.selectedText();
    if (text.isEmpty())
        return false;
    Clipboard::setText(text);
    return true;
}

void LogsBackend::openFolder() {
    openInBrowser(QUrl::fromLocalFile(paths::groupDir()));
}

// The order matters: the poll completes the model before it is searched, and source and filter are
// set before rowOfSource turns the model's row into a shown one. Clearing the old selection first
// leaves just the failure's lines for copySelected.
void LogsBackend::showCoreFailure() {
    m_follower->poll(); // the core's last words may not have been read yet
    setSource(Source::Core);
    m_view.setSearch(QString());
    m_view.setMinLevel(int(LogLevel::Info));
    m_view.clearSelection();
    const auto [first, last] = failureRows(m_coreLines);
    if (first >= 0 && first <= last)
        m_coreLines.setSelected(first, last, true);
    m_revealRow = first >= 0 ? m_view.rowOfSource(first) : -1;
    if (m_store)
        m_store->setScreenIndex(int(ScreenId::settings));
    setOpen(true);
    // Sent even when the page was already open or the row is the same, where setOpen stays silent.
    Q_EMIT revealRequested();
}

} // namespace ardo
