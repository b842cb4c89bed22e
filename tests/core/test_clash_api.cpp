// The control-API client: decoding of the two polling reads, and the requests it sends.
#include "core/clash_api.h"
#include "settings/build_settings.h"
#include "support/local_server.h"

#include <QCoroTask>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonObject>
#include <QTest>

#include <algorithm>

using namespace ardo;

namespace {

// A missing file ends the program through qFatal, while a fixture that isn't valid JSON makes the
// parse throw into the calling test.
ApiJson fixture(const char *name) {
    QFile f(QStringLiteral(ARDO_FIXTURES_DIR "/core/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture missing");
    return ApiJson::parse(f.readAll().toStdString());
}

// One request as the test server received it. The authorization string is empty both when the
// header is absent and when it is sent without a value, so authorizationSent records which of the
// two it was.
struct Seen {
    QString method, path, query, authorization;
    QByteArray body;
    bool authorizationSent = false;
};

} // namespace

class ClashApiTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nodesFromProxies() {
        const auto nodes = ClashApi::nodesFromProxies(fixture("proxies.json"));
        QCOMPARE(nodes.size(), 3);
        QCOMPARE(nodes[0].name, QStringLiteral("autoSelect"));
        QCOMPARE(nodes[0].type, QStringLiteral("URLTest"));
        QVERIFY(nodes[0].selected);
        QCOMPARE(nodes[0].now, QStringLiteral("B"));
        QCOMPARE(nodes[0].delay, 120);
        QCOMPARE(nodes[1].delay, -1);
        QVERIFY(!nodes[1].selected);
        QCOMPARE(nodes[1].now, QString());
        QCOMPARE(nodes[2].delay, 88);
        // The ids are checked only for being filled and different, which leaves their form open.
        QVERIFY(nodes[1].id != nodes[2].id && !nodes[1].id.isEmpty());
    }

    // Each body is valid JSON, so the parse inside the checked expression succeeds and the
    // exception has to come from nodesFromProxies. Keep new rows valid, or they would pass without
    // reaching the decoder.
    void badProxiesAnswersFail_data() {
        QTest::addColumn<QString>("body");
        QTest::newRow("no proxies") << R"({"message":"Unauthorized"})";
        QTest::newRow("selector missing") << R"({"proxies":{}})";
        QTest::newRow("member missing") << R"({"proxies":{"proxy":{"all":["X"]}}})";
        QTest::newRow("type null") << R"({"proxies":{"proxy":{"all":["X"]},"X":{"type":null}}})";
        QTest::newRow("history not a list")
            << R"({"proxies":{"proxy":{"all":["X"]},"X":{"type":"A","history":{}}}})";
        // With "all" empty there is no member that could fail, so the number in "now" is the sole
        // cause.
        QTest::newRow("now not a string") << R"({"proxies":{"proxy":{"now":1,"all":[]}}})";
        // X has a proper entry in this row and the next, so only the shape of "all" can be at
        // fault; a lenient loop over a string or an object could still come upon "X" and accept
        // it.
        QTest::newRow("all a string") << R"({"proxies":{"proxy":{"all":"X"},"X":{"type":"A"}}})";
        QTest::newRow("all an object") << R"({"proxies":{"proxy":{"all":{"k":"X"}},"X":{"type":"A"}}})";
    }
    void badProxiesAnswersFail() {
        QFETCH(QString, body);
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 ClashApi::nodesFromProxies(ApiJson::parse(body.toStdString())));
    }

    // A missing "now" is allowed and leaves the node unselected, whereas a "now" of the wrong type
    // fails in the rows above.
    void noNowSelectsNothing() {
        const auto nodes = ClashApi::nodesFromProxies(
            ApiJson::parse(R"({"proxies":{"proxy":{"all":["A"]},"A":{"type":"Shadowsocks"}}})"));
        QCOMPARE(nodes.size(), 1);
        QVERIFY(!nodes[0].selected);
    }

    // Fields that are absent count as zero, but a field of the wrong type fails the whole read. In
    // rows with ok false the two numbers are placeholders that are not compared.
    void traffic_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("up");
        QTest::addColumn<qint64>("connections");
        QTest::newRow("full") << R"({"uploadTotal":5,"downloadTotal":6,"memory":7,"connections":[{},{}]})"
                              << true << qint64(5) << qint64(2);
        QTest::newRow("upload only") << R"({"uploadTotal":5})" << true << qint64(5) << qint64(0);
        QTest::newRow("error answer is zeros") << R"({"message":"x"})" << true << qint64(0) << qint64(0);
        // Null means no connections and is accepted; the text in the next row is not.
        QTest::newRow("connections null is none")
            << R"({"connections":null})" << true << qint64(0) << qint64(0);
        QTest::newRow("connections text") << R"({"connections":"many"})" << false << qint64(0) << qint64(0);
        // The object is complete by itself, so this row fails only if the reader also checks what
        // follows it.
        QTest::newRow("text after the end") << R"({"uploadTotal":5} 1)" << false << qint64(0) << qint64(0);
        QTest::newRow("upload text") << R"({"uploadTotal":"5"})" << false << qint64(0) << qint64(0);
        QTest::newRow("not an object") << R"([1])" << false << qint64(0) << qint64(0);
        // uploadTotal has already been read as 5 when the text ends; the read must still throw
        // instead of returning partial totals.
        QTest::newRow("cut short") << R"({"uploadTotal":5,"connections":[{)" << false << qint64(0)
                                   << qint64(0);
    }
    void traffic() {
        QFETCH(QString, body);
        QFETCH(bool, ok);
        QFETCH(qint64, up);
        QFETCH(qint64, connections);
        // Read for the totals alone, and with every connection for the page.
        for (const bool withEntries : {false, true}) {
            // Both wrong outcomes are caught: a bad body that is read reaches QVERIFY(ok) with ok
            // false, and a good body that throws reaches QVERIFY(!ok) with ok true.
            try {
                const TrafficData t = readConnectionsAnswer(body.toUtf8(), withEntries).totals;
                QVERIFY(ok);
                QCOMPARE(t.uploadTotal, up);
                QCOMPARE(t.connections, connections);
            } catch (const std::exception &) {
                QVERIFY(!ok);
            }
        }
    }

    void decodeRejectsNonObjects() {
        // In order: an array, bytes that are not UTF-8 before an object, an empty answer and a
        // bare null, which is valid JSON but no object.
        for (const QByteArray &body :
             {QByteArray("[1]"), QByteArray("\xff\xfe{}"), QByteArray(""), QByteArray("null")})
            QVERIFY_THROWS_EXCEPTION(APPException, ClashApi::decodeObject(body));
        // The bad byte sits in a field the totals don't use, and the connections are not asked
        // for; the answer is refused all the same.
        QVERIFY_THROWS_EXCEPTION(APPException, readConnectionsAnswer(QByteArray("{\"x\":\"\xff\"}"), false));
    }

    void requests() {
        QList<Seen> seen;
        QHttpServer server;
        // A QUrl argument matches the rest of the path including its slashes, so this one route
        // receives every request of the test.
        server.route(QStringLiteral("/<arg>"), [&](const QUrl &, const QHttpServerRequest &r) {
            static const QHash<QHttpServerRequest::Method, QString> names{
                {QHttpServerRequest::Method::Get, "GET"},
                {QHttpServerRequest::Method::Put, "PUT"},
                {QHttpServerRequest::Method::Patch, "PATCH"}};
            // The path is kept encoded so that the escaping of a node name can be compared, while
            // the query is decoded so that the test URL inside it can be searched for as plain
            // text.
            seen.append({names.value(r.method()), r.url().path(QUrl::FullyEncoded),
                         r.url().query(QUrl::FullyDecoded), QString::fromUtf8(r.value("Authorization")),
                         r.body(), std::any_of(r.headers().cbegin(), r.headers().cend(), [](const auto &h) {
                             return h.first.compare("authorization", Qt::CaseInsensitive) == 0;
                         })});
            // Only delay requests get a JSON body. The others are answered with 204 and no
            // content, which the client has to accept as success.
            if (r.url().path().endsWith(QLatin1String("/delay")))
                return QHttpServerResponse(QJsonObject{{"delay", 42}});
            return QHttpServerResponse(QHttpServerResponder::StatusCode::NoContent);
        });
        // Port 0 lets the system pick a free port, and listen returns the one chosen.
        const int port = server.listen(QHostAddress::LocalHost, 0);
        QVERIFY(port > 0);

        ClashApi api(port, QString());
        QCOMPARE(api.baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(port));
        // waitFor runs an event loop until the task ends, which lets the server in this same
        // thread answer.
        const ApiJson d = QCoro::waitFor(api.delay(QStringLiteral("HK 01")));
        QVERIFY(d["delay"] == 42);
        // The space in "HK 01" must arrive as %20 within a single path segment.
        QCOMPARE(seen.last().path, QStringLiteral("/proxies/HK%2001/delay"));
        QVERIFY(seen.last().query.contains(QStringLiteral("timeout=10000")));
        QVERIFY(seen.last().query.contains(QStringLiteral("url=") +
                                           settings::value(QStringLiteral("URL_TEST_URL"))));
        QCOMPARE(seen.last().authorization, QString());
        QVERIFY(seen.last().authorizationSent); // present, with an empty value

        // The second argument switches the request from /proxies/ to /group/ for the same name.
        QCoro::waitFor(api.delay(QStringLiteral("autoSelect"), true));
        QCOMPARE(seen.last().path, QStringLiteral("/group/autoSelect/delay"));

        ClashApi secured(port, QStringLiteral("s3"));
        QVERIFY(!QCoro::waitFor(secured.changeMode(ClashModeType::direct)).isFailure());
        QCOMPARE(seen.last().method, QStringLiteral("PATCH"));
        QCOMPARE(seen.last().path, QStringLiteral("/configs"));
        QCOMPARE(seen.last().body, QByteArray(R"({"mode":"direct"})"));
        QCOMPARE(seen.last().authorization, QStringLiteral("Bearer s3"));

        QCoro::waitFor(secured.change(QStringLiteral("B")));
        QCOMPARE(seen.last().method, QStringLiteral("PUT"));
        // The path names the entry "proxy", the same one nodesFromProxies reads its members from;
        // the node chosen travels in the body.
        QCOMPARE(seen.last().path, QStringLiteral("/proxies/proxy"));
        QCOMPARE(seen.last().body, QByteArray(R"({"name":"B"})"));
    }

    void failures() {
        // Nothing listens: the transport fails, the polling read turns it into a failure.
        const quint16 closed = test::closedPort();
        QVERIFY(closed != 0);
        ClashApi api(closed, QString());
        QVERIFY(QCoro::waitFor(api.updateTrafficData()).isFailure());
        // A transport error comes back as a failed result with its type set, not as an exception,
        // so callers can test isFailure.
        const auto mode = QCoro::waitFor(api.changeMode(ClashModeType::rules));
        QVERIFY(mode.isFailure());
        QCOMPARE(mode.errorType, std::optional<ErrorType>(ErrorType::failedToDoHTTP));

        // A server that accepts and never answers: the five-second limit ends the request.
        test::LocalServer silent(test::LocalServer::Mode::Hold);
        QVERIFY(silent.port() != 0);
        ClashApi slow(silent.port(), QString());
        const auto r = QCoro::waitFor(slow.updateNode());
        QVERIFY(r.isFailure());
        // The message is dereferenced only after isFailure has been verified; the text tells the
        // time limit apart from a refused connection.
        QVERIFY2(r.message->contains(QStringLiteral("timed out")), qPrintable(*r.message));
    }
};

QTEST_GUILESS_MAIN(ClashApiTest)
#include "test_clash_api.moc"
