// The Logs page, a sub-page of Settings: the core's log (followed from its file) and
// the program's own, one shown at a time through a level and search filter; copying
// the selected lines, the log folder, and "Show log" from a failed core start.
#pragma once

#include "ui/logs/log_filter_model.h"
#include "ui/logs/log_list_model.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace ardo {

class GlobalProvider;
class LogFileFollower;

class LogsBackend : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool open READ isOpen WRITE setOpen NOTIFY openChanged FINAL)
    Q_PROPERTY(Source source READ source WRITE setSource NOTIFY sourceChanged FINAL)
    Q_PROPERTY(ardo::LogFilterModel *view READ view CONSTANT FINAL)
    Q_PROPERTY(int revealRow READ revealRow NOTIFY revealRequested FINAL)
public:
    enum class Source { Core, Program };
    Q_ENUM(Source)

    static LogsBackend *instance();
    static LogsBackend *create(QQmlEngine *, QJSEngine *);

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    Source source() const { return m_source; }
    void setSource(Source source);
    LogFilterModel *view() { return &m_view; }
    LogListModel *coreLines() { return &m_coreLines; }
    LogListModel *lines(Source source);
    // The shown row the page should scroll to, -1 for none.
    int revealRow() const { return m_revealRow; }

    // The selected shown lines to the clipboard; false when none is selected.
    Q_INVOKABLE bool copySelected();
    // The folder of both logs, in the desktop's file manager.
    Q_INVOKABLE void openFolder();
    // The page on the core's log with the failure's lines selected and in view.
    Q_INVOKABLE void showCoreFailure();

    // The core's log file, where the tunnel manager writes the core's output.
    static QString coreLogPath();

Q_SIGNALS:
    void openChanged();
    void sourceChanged();
    void revealRequested();

private:
    LogsBackend();
    void followStore(GlobalProvider *store);

    LogListModel m_coreLines;
    LogFileFollower *m_follower;
    LogFilterModel m_view;
    bool m_open = false;
    Source m_source = Source::Core;
    int m_revealRow = -1;
    QPointer<GlobalProvider> m_store;
};

} // namespace ardo
