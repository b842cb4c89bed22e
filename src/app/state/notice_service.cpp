/*
 * Keeps a single current notice and signals each change to whoever draws or prints it. The show
 * variants and showSnack all end in present, which overwrites the text, kind and action and then
 * emits. Plain notices also start a timer that leads to dismiss; the other kinds wait for an
 * explicit call.
 */
#include "state/notice_service.h"

#include "base/logger.h"

#include <QQmlEngine>

namespace ardo {

NoticeService::NoticeService(QObject *parent)
    : QObject(parent) {
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, &NoticeService::dismiss);
}

NoticeService *NoticeService::instance() {
    static auto *service = new NoticeService;
    return service;
}

NoticeService *NoticeService::create(QQmlEngine *, QJSEngine *) {
    auto *service = instance();
    // The singleton is never deleted and C++ callers share it, so the QML engine must not take
    // ownership and destroy it.
    QQmlEngine::setObjectOwnership(service, QQmlEngine::CppOwnership);
    return service;
}

void NoticeService::show(const QString &text, bool isError, bool isWarnning) {
    present(text, isError, isWarnning, true);
}

void NoticeService::showUnlogged(const QString &text, bool isError, bool isWarnning) {
    present(text, isError, isWarnning, false);
}

void NoticeService::showError(const QString &text, Action action) {
    present(text, true, false, false, action);
}

void NoticeService::present(const QString &text, bool isError, bool isWarnning, bool logged, Action action) {
    // A new notice always replaces whatever is showing.
    m_closeTimer.stop();
    m_text = text;
    m_action = action;
    // With both flags set, the error branch wins. Only errors are logged, and only when the caller
    // asked for it.
    if (isError) {
        m_kind = Kind::Error;
        if (logged)
            logError() << text;
    } else if (isWarnning) {
        m_kind = Kind::Warning;
    } else {
        m_kind = Kind::Plain;
        m_closeTimer.start(kPlainCloseMs);
    }
    m_visible = true;
    Q_EMIT noticeChanged();
    Q_EMIT shown(text, m_kind);
}

void NoticeService::dismiss() {
    m_closeTimer.stop();
    if (!m_visible)
        return;
    // Text, kind and action keep their last values until the next notice. A repeated dismiss has
    // already returned, so it emits nothing.
    m_visible = false;
    Q_EMIT noticeChanged();
}

void showSnack(const QString &text, bool isError, bool isWarnning) {
    NoticeService::instance()->show(text, isError, isWarnning);
}

} // namespace ardo
