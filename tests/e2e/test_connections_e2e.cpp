// The Connections page on the real core, pressed with real mouse events: a slow
// download through a node is listed with that node, Close ends it, Close All (after
// its question) ends every one, and the page goes when the core stops.
#include "linux/tunnel_connection.h"
#include "state/global_provider.h"
#include "state/notice_service.h"
#include "support/connect_world.h"
#include "support/core_fixture.h"
#include "support/main_window.h"
#include "support/two_node_window.h"
#include "ui/connections/connections_backend.h"
#include "ui/dashboard/dashboard_backend.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

using namespace ardo;
using namespace ardo::test;

namespace {

// A web server in the test host's namespace that answers every request with a body
// that never ends, a little at a time: a download that lasts until it is cut.
constexpr const char *kTrickleServer = R"(
import socket, sys, threading, time
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind((sys.argv[1], int(sys.argv[2])))
server.listen(16)
print("trickle ready", flush=True)
def serve(c):
    try:
        c.recv(4096)
        c.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 1000000000\r\n\r\n")
        while True:
            c.sendall(b"x" * 256)
            time.sleep(0.05)
    except OSError:
        pass
    finally:
        c.close()
while True:
    c, _ = server.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
)";

// Bound inside the test host's namespace, so it cannot clash with a port in use on the machine
// itself.
constexpr int kTricklePort = 9000;

} // namespace

// One window and one connected core serve all the tests. initTestCase connects, fixes the node to
// node-1 and opens the Connections page. All downloads go to the same host and port, and rows are
// counted by that destination, so each test has to wait until its rows are gone or the next one
// counts too many. pageGoesWhenTheCoreStops ends the connection and therefore has to stay last.
class ConnectionsEndToEndTest : public QObject {
    Q_OBJECT

    ConnectWorld m_world;
    TwoNodeWindow m_app;
    QProcess m_trickle;
    QNetworkAccessManager m_network;

    // The same text is used in the request address, as the destination of a row and inside the
    // object names of the row and its Close button.
    QString slowHostPort() const {
        return m_world.host->address() + QLatin1Char(':') + QString::number(kTricklePort);
    }
    // A download through the mixed inbound that goes on until it is cut.
    std::unique_ptr<QNetworkReply> startSlowDownload(const QString &path) {
        // The server sends the same endless body for any path; the different paths only tell the
        // requests apart. The caller owns the reply, and destroying it aborts a download that is
        // still going.
        QNetworkRequest request{QUrl(QStringLiteral("http://") + slowHostPort() + path)};
        std::unique_ptr<QNetworkReply> reply(m_network.get(request));
        return reply;
    }
    // The model belongs to the backend, not to the visible page, so it can still be read after the
    // page has gone.
    ConnectionListModel *rows() {
        return m_app.main.page<ConnectionsBackend>("ConnectionsBackend")->connections();
    }
    // Counting by destination keeps other connections the core may have open out of the result.
    int rowsTo(const QString &hostPort) {
        int n = 0;
        for (const auto &r : rows()->rows())
            n += r.destination == hostPort ? 1 : 0;
        return n;
    }

private Q_SLOTS:
    void initTestCase() {
        const QString why = m_world.prepare();
        if (m_world.skipped())
            QSKIP(qPrintable(why));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        m_trickle.setProcessChannelMode(QProcess::MergedChannels);
        dieWithParent(m_trickle);
        // Runs Python inside the host's network namespace. With -u its output is not buffered, so
        // the ready line comes through at once. The last two arguments become sys.argv[1] and
        // sys.argv[2] of the script.
        m_trickle.start(ipTool(),
                        m_world.host->netns().exec(QStandardPaths::findExecutable(QStringLiteral("python3")),
                                                   {"-u", "-c", QString::fromLatin1(kTrickleServer),
                                                    m_world.host->address(), QString::number(kTricklePort)}));
        // The script prints this line after listen(), so from here on connections are accepted.
        QVERIFY(QTest::qWaitFor([this] { return m_trickle.readAll().contains("trickle ready"); }, 15000));
        // Sends the requests of m_network into the core through its mixed inbound. The proxy is
        // contacted only when a request is made, so it can be set before the core runs.
        m_network.setProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), kMixedInboundPort));

        const QString opened = m_app.open();
        QVERIFY2(opened.isEmpty(), qPrintable(opened));

        QVERIFY(m_app.main.click("connectButton"));
        QTRY_COMPARE_WITH_TIMEOUT(m_app.store->coreStatus(), CoreStatus::running, 30000);
        // With a fixed node the row's node name and the proxy that carries the download are known
        // in advance. autoSelect could pick either one.
        NodeItem node1;
        node1.name = QStringLiteral("node-1");
        QCoro::waitFor(m_app.store->switchNode(node1));
        QTRY_VERIFY(m_app.main.laidOut("destination4"));
        // The clicks are real mouse events, so a notice lying over the window could catch the next
        // one.
        QVERIFY(m_app.main.closeNotice()); // the test desktop's system-proxy warning
        QVERIFY(m_app.main.click("destination4"));
        QTRY_VERIFY(m_app.main.shown("connectionsPage"));
    }

    void cleanupTestCase() {
        m_app.quit();
        // When initTestCase skipped, the server was never started and there is nothing to kill.
        if (m_trickle.state() != QProcess::NotRunning) {
            m_trickle.kill();
            m_trickle.waitForFinished(5000);
        }
    }

    void slowDownloadIsListedWithItsNode() {
        auto download = startSlowDownload(QStringLiteral("/one"));
        QSignalSpy received(download.get(), &QNetworkReply::readyRead);
        // Once data has arrived the connection through the core is certainly established, so its
        // row has to turn up.
        QVERIFY(received.wait(10000));
        const QByteArray name = ("connection:" + slowHostPort()).toUtf8();
        QTRY_VERIFY_WITH_TIMEOUT(m_app.main.shown(name.constData()), 10000);
        QQuickItem *row = m_app.main.item(name.constData());
        QCOMPARE(row->property("node").toString(), QStringLiteral("node-1"));
        // Only the end of the chain is compared, because groups may stand before the node.
        QVERIFY(row->property("chain").toString().endsWith(QStringLiteral("node-1")));
        QCOMPARE(row->property("network").toString(), QStringLiteral("tcp"));
        QCOMPARE(MainWindow::accessibleName(row), slowHostPort() + QStringLiteral(", node-1"));
        QCOMPARE(MainWindow::accessibleRole(row), QAccessible::ListItem);
        QVERIFY(m_app.proxy1->connectionsTo(slowHostPort()) >= 1);
        // Traffic counts up while it runs.
        const double before = row->property("download").toDouble();
        // The row is looked up again on every poll, since the list may replace it while updating.
        // The server sends 256 bytes every 0.05 seconds, about 5 KB a second, so the figure soon
        // grows.
        QTRY_VERIFY_WITH_TIMEOUT(m_app.main.item(name.constData())->property("download").toDouble() > before,
                                 5000);

        // Close: the download ends within a second.
        const QByteArray close = ("close:" + slowHostPort()).toUtf8();
        QCOMPARE(MainWindow::accessibleName(m_app.main.item(close.constData())), QStringLiteral("Close"));
        QVERIFY(m_app.main.click(close.constData()));
        // At about 5 KB a second the announced 1,000,000,000 bytes would take more than two days,
        // so finishing within a second can only come from Close.
        QTRY_VERIFY_WITH_TIMEOUT(download->isFinished(), 1000);
        QTRY_COMPARE_WITH_TIMEOUT(rowsTo(slowHostPort()), 0, 5000);
    }

    void closeAllEndsEveryConnection() {
        auto first = startSlowDownload(QStringLiteral("/two"));
        auto second = startSlowDownload(QStringLiteral("/three"));
        // Exactly two, which holds because the previous test waited for its own row to disappear.
        QTRY_COMPARE_WITH_TIMEOUT(rowsTo(slowHostPort()), 2, 10000);
        // A QML popup is a QObject but not an item, so it is searched for by object name among the
        // window's children.
        QObject *dialog = m_app.main.window->findChild<QObject *>(QStringLiteral("closeAllDialog"));
        QVERIFY(dialog);
        QVERIFY(m_app.main.click("closeAllButton"));
        // "opened" turns true only after the opening transition, so the next click meets a dialog
        // that has settled.
        QTRY_VERIFY(dialog->property("opened").toBool());
        // The question can be declined.
        QVERIFY(m_app.main.click("closeAllCancel"));
        // "visible" stays true until the closing transition is over. Waiting for it keeps the
        // dialog from catching the next click on the page.
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(rowsTo(slowHostPort()), 2);
        QVERIFY(!first->isFinished() && !second->isFinished());
        QVERIFY(m_app.main.click("closeAllButton"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QVERIFY(m_app.main.click("closeAllConfirm"));
        // Both downloads must end within the same second, so one press has to cut them together.
        QTRY_VERIFY_WITH_TIMEOUT(first->isFinished() && second->isFinished(), 1000);
        QTRY_COMPARE_WITH_TIMEOUT(rowsTo(slowHostPort()), 0, 5000);
    }

    void pageGoesWhenTheCoreStops() {
        auto download = startSlowDownload(QStringLiteral("/four"));
        QTRY_COMPARE_WITH_TIMEOUT(rowsTo(slowHostPort()), 1, 10000);
        // On a running core this disconnects. It is called on the backend because the Connections
        // page is in front, not the dashboard with its button.
        m_app.main.page<DashboardBackend>("DashboardBackend")->pressConnect();
        QTRY_COMPARE_WITH_TIMEOUT(m_app.store->coreStatus(), CoreStatus::stopped, 15000);
        // The page, its navigation entry and its rows all have to go, and the window falls back to
        // screen 0, so that no stale page is left selected.
        QTRY_VERIFY(!m_app.main.item("connectionsPage"));
        QTRY_VERIFY(!m_app.main.item("destination4"));
        QCOMPARE(m_app.store->screenIndex(), 0);
        QCOMPARE(rows()->rowCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(download->isFinished(), 5000);
    }
};

// Needs a full GUI application, since the window is shown and receives mouse events.
QTEST_MAIN(ConnectionsEndToEndTest)
#include "test_connections_e2e.moc"
