// The Logs page's core source over the real core: the core's log file, followed as
// the page follows it, gets a line for a connection through the node that the
// page's search finds and its level filter hides; a start that fails on a taken port
// leaves lines that "Show log" selects, and the notice that offers it.
#include "l10n/app_localizations.h"
#include "linux/tunnel_connection.h"
#include "profiles/template.h"
#include "state/global_provider.h"
#include "state/notice_service.h"
#include "support/await_task.h"
#include "support/connect_world.h"
#include "support/core_fixture.h"
#include "support/temp_state.h"
#include "support/tiny_http_server.h"
#include "ui/logs/log_file_follower.h"
#include "ui/logs/log_filter_model.h"
#include "ui/logs/log_list_model.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace ardo;
using namespace ardo::test;

namespace {

// Waits for the follower to bring lines until the view shows at least one.
bool waitForShown(LogListModel &lines, LogFilterModel &view) {
    QSignalSpy inserted(&lines, &QAbstractItemModel::rowsInserted);
    while (view.count() == 0)
        if (!inserted.wait(15000))
            return false;
    return true;
}

QStringList shownTexts(const LogFilterModel &view) {
    QStringList out;
    for (int row = 0; row < view.count(); ++row)
        out << view.index(row, 0).data(LogListModel::TextRole).toString();
    return out;
}

} // namespace

class LogsEndToEndTest : public QObject {
    Q_OBJECT

    ConnectWorld m_world;
    std::unique_ptr<ShadowsocksServer> m_proxy;
    std::unique_ptr<TinyHttpServer> m_subscriptions;
    std::unique_ptr<TempState> m_state;
    std::unique_ptr<GlobalProvider> m_store;
    std::unique_ptr<LogListModel> m_lines;
    std::unique_ptr<LogFileFollower> m_follower;
    LogFilterModel m_view;

private Q_SLOTS:
    void initTestCase() {
        const QString why = m_world.prepare();
        if (m_world.skipped())
            QSKIP(qPrintable(why));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        m_proxy = std::make_unique<ShadowsocksServer>();
        QVERIFY2(m_proxy->ok(), "the proxy server did not start");
        m_subscriptions = std::make_unique<TinyHttpServer>();
        m_subscriptions->serve("/sub",
                               {200, subscriptionOf({m_proxy->outbound("node-1")}), "application/json"});

        m_state = std::make_unique<TempState>();
        m_store = std::make_unique<GlobalProvider>(GlobalProvider::Options{false});
        const QString started = startAgreedStore(*m_store);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const QString id = addDownloadedProfile(
            *m_store, QString::fromLatin1(m_subscriptions->base() + "/sub"), QStringLiteral("logs"));
        QVERIFY(!id.isEmpty());
        m_store->setUsingProfileId(id);

        // The page's way of reading the core: its log file, followed from here on.
        m_lines = std::make_unique<LogListModel>();
        m_follower = std::make_unique<LogFileFollower>(host::TunnelConnection::logFilePath(), m_lines.get());
        m_follower->start();
        m_view.setLines(m_lines.get());
    }

    void cleanupTestCase() {
        if (m_store)
            QCoro::waitFor(m_store->quit());
    }

    // A request through the mixed inbound and the node: the search for the target
    // finds the core's info lines about it, one of them the node's; the level filter
    // at warning hides them.
    void connectionLineIsFoundAndFiltered() {
        const auto connected = waitOutcome(m_store->enable());
        QVERIFY2(connected.value && !connected.value->isFailure(),
                 qPrintable(NoticeService::instance()->text()));
        QCOMPARE(fetchThroughMixed(m_world.host->url()), NetnsHost::kBody);
        QTRY_COMPARE(m_proxy->connectionsTo(m_world.host->hostPort()), 1);

        m_view.setSearch(QStringLiteral("CONNECTION TO ") + m_world.host->hostPort());
        QVERIFY2(waitForShown(*m_lines, m_view), "no core line about the connection");
        QSignalSpy inserted(m_lines.get(), &QAbstractItemModel::rowsInserted);
        while (shownTexts(m_view).filter(QStringLiteral("outbound/shadowsocks[node-1]")).isEmpty())
            QVERIFY2(inserted.wait(15000), qPrintable(shownTexts(m_view).join(QLatin1Char('\n'))));
        for (int row = 0; row < m_view.count(); ++row)
            QCOMPARE(m_view.index(row, 0).data(LogListModel::LevelRole).toInt(), int(LogLevel::Info));
        // The file's timestamps were read, not the time of reading.
        const QString time = m_view.index(0, 0).data(LogListModel::TimeRole).toString();
        QVERIFY2(QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).time().msec() == 0,
                 qPrintable(time));

        m_view.setMinLevel(int(LogLevel::Warning));
        QCOMPARE(m_view.count(), 0);
        m_view.setMinLevel(int(LogLevel::Info));
        QVERIFY(m_view.count() > 0);
        m_view.setSearch(QString());
    }

    // The mixed port taken by another program: the start fails with the core's reason,
    // the notice offers the core's log, and the failure's rows hold the core's error.
    void failedStartLeavesItsLines() {
        QCoro::waitFor(m_store->stopCore());
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::LocalHost, kMixedInboundPort));
        const auto failed = waitOutcome(m_store->enable());
        QVERIFY(failed.value && failed.value->isFailure());
        QVERIFY2(NoticeService::instance()->text().startsWith(appLocalizations().failedToStartCore()),
                 qPrintable(NoticeService::instance()->text()));
        QCOMPARE(NoticeService::instance()->kind(), NoticeService::Kind::Error);
        QCOMPARE(NoticeService::instance()->action(), NoticeService::Action::ShowCoreLog);

        m_follower->poll(); // as "Show log" does
        const auto [first, last] = failureRows(*m_lines);
        QVERIFY(first >= 0 && first <= last);
        QStringList failure;
        for (int row = first; row <= last; ++row)
            failure << m_lines->line(row).text;
        QVERIFY2(failure.join(QLatin1Char('\n')).contains(QStringLiteral("address already in use")),
                 qPrintable(failure.join(QLatin1Char('\n'))));
        QCOMPARE(m_lines->line(last).level, LogLevel::Error);
    }
};

QTEST_GUILESS_MAIN(LogsEndToEndTest)
#include "test_logs_e2e.moc"
