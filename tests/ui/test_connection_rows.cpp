// The Connections page's rules as tables: reading the core's /connections answer,
// order and filter, start times, and the list model following reads in place.
#include "core/clash_api.h"
#include "core/connections_answer.h"
#include "ui/connections/connection_list_model.h"
#include "ui/connections/connection_rows.h"
#include "ui/connections/connection_table.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace ardo;
using namespace ardo::connections;

namespace {

// Builds one entry of the core's "connections" list. Network, type, source and rule are the same
// for each entry, so the tests can tell entries apart only by id, destination, traffic, start and
// chain. Chains are given as the core sends them, with the node before the group.
ApiJson connection(const std::string &id, const std::string &host, const std::string &ip,
                   const std::string &port, std::int64_t up, std::int64_t down, const std::string &start,
                   const std::vector<std::string> &chains) {
    return {{"id", id},
            {"metadata",
             {{"network", "tcp"},
              {"type", "mixed/mixed-in"},
              {"sourceIP", "127.0.0.1"},
              {"destinationIP", ip},
              {"sourcePort", "40000"},
              {"destinationPort", port},
              {"host", host},
              {"dnsMode", "normal"}}},
            {"upload", up},
            {"download", down},
            {"start", start},
            {"chains", chains},
            {"rule", "final"},
            {"rulePayload", ""}};
}

// Turns the answer into bytes so that the tests go through the real reader. A dumped value is
// well-formed JSON, which is why the tests of broken answers hand raw bytes to rowsOf instead.
QByteArray body(const ApiJson &answer) {
    return QByteArray::fromStdString(answer.dump());
}

// The rows of an answer as the page reads it first.
std::vector<ConnectionRow> rowsOf(const QByteArray &answer) {
    // The table is new on each call, so no entry is known yet and no text can be left over from an
    // earlier read. Tests of later reads must keep their own table and use take below.
    ConnectionTable table;
    table.take(readConnectionsAnswer(answer, true));
    return table.rows();
}
std::vector<ConnectionRow> rowsOf(const ApiJson &answer) {
    return rowsOf(body(answer));
}
// Feeds one more read into a table that lives on. No lookup is passed to the reader, so it cannot
// know which ids the table holds; keeping the old texts is then up to the table alone.
bool take(ConnectionTable &table, const ApiJson &answer) {
    return table.take(readConnectionsAnswer(body(answer), true));
}

// Keeps the order of the rows, so a comparison with a list of ids checks the order as well as
// which rows are there.
QStringList ids(const std::vector<ConnectionRow> &rows) {
    QStringList out;
    for (const auto &r : rows)
        out << QString::fromUtf8(r.id);
    return out;
}
// The same for lists that point at rows instead of holding them. Each pointer must be valid here,
// as it is followed without a check.
QStringList ids(const std::vector<const ConnectionRow *> &rows) {
    QStringList out;
    for (const auto *r : rows)
        out << QString::fromUtf8(r->id);
    return out;
}

} // namespace

// Qt Test runs the private slots one by one and calls a slot once per row of the slot with the
// same name and "_data". Each test builds its own table, model and answers, so none depends on
// another having run before it.
class ConnectionRowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Expected values are milliseconds since 1970 in UTC. Text that cannot be read gives 0, so the
    // valid rows need known non-zero results to show that parsing took place.
    void startTimes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ms");
        // This valid time gives the same 0 as a refused text; a caller cannot tell the two apart
        // by the result.
        QTest::newRow("epoch Z") << "1970-01-01T00:00:00Z" << qint64(0);
        // 20:00:01 at +08:00 is 12:00:01 in UTC, and the nine fraction digits are cut to whole
        // milliseconds, so .123456789 adds 123.
        QTest::newRow("nanoseconds, offset")
            << "2026-12-16T20:00:01.123456789+08:00" << qint64(1797422401123);
        QTest::newRow("same instant in UTC") << "2026-12-16T12:00:01.123Z" << qint64(1797422401123);
        // The fraction is a decimal part of a second, not a count of milliseconds: .5 adds 500,
        // not 5.
        QTest::newRow("one fraction digit") << "2026-12-16T12:00:01.5Z" << qint64(1797422401500);
        // A negative offset is added back: 07:00 at -05:00 is 12:00 in UTC.
        QTest::newRow("negative offset") << "2026-12-16T07:00:00-05:00" << qint64(1797422400000);
        QTest::newRow("leap day") << "2028-02-29T00:00:00Z" << qint64(1835395200000);
        // Without a zone the instant is unknown. It is refused rather than read as local time,
        // which would make the result depend on the machine.
        QTest::newRow("no zone") << "2026-12-16T12:00:00" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("not a date") << "yesterday at noon" << qint64(0);
        // A day the month does not have is refused, not carried over into March.
        QTest::newRow("31 February") << "2026-02-31T00:00:00Z" << qint64(0);
        QTest::newRow("month 13") << "2026-13-01T00:00:00Z" << qint64(0);
        QTest::newRow("dot without digits") << "2026-12-16T12:00:00.Z" << qint64(0);
        // The whole text has to match; a valid time followed by anything else does not count.
        QTest::newRow("trailing text") << "2026-12-16T12:00:00Zjunk" << qint64(0);
        // An offset needs its minutes too, so "+08" alone is refused although the hour is clear.
        QTest::newRow("cut offset") << "2026-12-16T12:00:00+08" << qint64(0);
    }
    void startTimes() {
        QFETCH(QString, text);
        QFETCH(qint64, ms);
        QCOMPARE(parseStartMs(text.toStdString()), ms);
    }

    void destinations_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("text");
        // Host and address are both given here, and the address must not show up in the result.
        QTest::newRow("sniffed domain wins") << "example.com"
                                             << "192.0.2.1"
                                             << "443"
                                             << "example.com:443";
        QTest::newRow("address only") << ""
                                      << "192.0.2.1"
                                      << "53"
                                      << "192.0.2.1:53";
        // The brackets keep the colons of the address apart from the one before the port.
        QTest::newRow("IPv6 in brackets") << ""
                                          << "2001:db8::1"
                                          << "443"
                                          << "[2001:db8::1]:443";
        QTest::newRow("no port") << "example.com"
                                 << ""
                                 << ""
                                 << "example.com";
        // Port 0 is treated like a missing port, so neither the number nor the colon is written.
        QTest::newRow("port 0") << ""
                                << "192.0.2.1"
                                << "0"
                                << "192.0.2.1";
    }
    void destinations() {
        QFETCH(QString, host);
        QFETCH(QString, ip);
        QFETCH(QString, port);
        QFETCH(QString, text);
        QCOMPARE(destinationText(host, ip, port), text);
    }

    void readsTheCoresAnswer() {
        ApiJson answer = {{"downloadTotal", 10}, {"uploadTotal", 5}, {"memory", 1}};
        // Five items, of which three become rows. The plain string and the object without an id
        // are skipped without failing the read, while the last object is kept because it has an
        // id, even though its other fields have odd types.
        answer["connections"] = {
            connection("a", "example.com", "", "443", 100, 2000, "2026-12-16T12:00:00Z", {"node-1", "proxy"}),
            connection("b", "", "192.0.2.7", "80", 5, 7, "2026-12-16T12:00:05Z", {"direct"}),
            "not an object",
            {{"metadata", {{"host", "no-id.example"}}}},
            {{"id", "c"}, {"upload", "many"}, {"chains", {1, "node-2"}}, {"metadata", "odd"}},
        };
        const auto rows = rowsOf(answer);
        QCOMPARE(ids(rows), (QStringList{"a", "b", "c"}));
        QCOMPARE(rows[0].destination, QStringLiteral("example.com:443"));
        // The core lists the last hop first; the chain reads from the group to the node.
        QCOMPARE(rows[0].node, QStringLiteral("node-1"));
        QCOMPARE(rows[0].chain, QStringLiteral("proxy › node-1"));
        QCOMPARE(rows[0].rule, QStringLiteral("final"));
        QCOMPARE(rows[0].network, QStringLiteral("tcp"));
        QCOMPARE(rows[0].upload, std::int64_t(100));
        QCOMPARE(rows[0].download, std::int64_t(2000));
        QCOMPARE(rows[1].node, QStringLiteral("direct"));
        QCOMPARE(rows[1].destination, QStringLiteral("192.0.2.7:80"));
        // Fields of the wrong type read as empty.
        QCOMPARE(rows[2].upload, std::int64_t(0));
        // The number in the chain is passed over, so the first text in it becomes the node.
        QCOMPARE(rows[2].node, QStringLiteral("node-2"));
        // With metadata that is not an object there is no host, address or port, and the
        // destination stays empty.
        QCOMPARE(rows[2].destination, QString());
        QCOMPARE(rows[2].startMs, std::int64_t(0));

        // A missing list and a null one both mean that there are no connections, and neither is an
        // error.
        QVERIFY(rowsOf(QByteArray("{}")).empty());
        QVERIFY(rowsOf(QByteArray(R"({"connections":null})")).empty()); // the core's "none"
        // A list of the wrong type, a top level that is no object, an empty body, a cut body, a
        // second value after the first and invalid UTF-8 must all throw. Were they read as an
        // empty answer, the table would drop its rows, as it does for a valid empty list.
        for (const char *bad : {R"({"connections":"many"})", "[]", "", R"({"connections":[{"id":"a")",
                                R"({"connections":[{"id":"a"}]} {})", "{\"id\":\"\xff\"}"})
            QVERIFY_THROWS_EXCEPTION(APPException, rowsOf(QByteArray(bad)));
    }

    // A connection read before keeps its texts and takes its new traffic; a new one is
    // read whole; one no longer listed goes. The table tells whether any came or went.
    void laterReadsKeepTexts() {
        ConnectionTable table;
        ApiJson answer;
        answer["connections"] = {
            connection("a", "a.example", "", "443", 1, 2, "2026-12-16T12:00:01Z", {"node-1", "proxy"})};
        QVERIFY(take(table, answer));
        // The id "a" comes back with another host. The new host must not appear below, which shows
        // that the texts of a known id are not taken again.
        answer["connections"] = {
            connection("a", "changed.example", "", "443", 10, 20, "2026-12-16T12:00:01Z",
                       {"node-1", "proxy"}),
            connection("b", "b.example", "", "80", 3, 4, "2026-12-16T12:00:02Z", {"node-2"})};
        QVERIFY(take(table, answer));
        const auto second = table.rows();
        QCOMPARE(ids(second), (QStringList{"a", "b"}));
        QCOMPARE(second[0].destination, QStringLiteral("a.example:443"));
        QCOMPARE(second[0].upload, std::int64_t(10));
        QCOMPARE(second[0].download, std::int64_t(20));
        QCOMPARE(second[1].destination, QStringLiteral("b.example:80"));
        QCOMPARE(second[1].node, QStringLiteral("node-2"));

        // Only traffic new: nothing came or went.
        answer["connections"][1]["upload"] = 99;
        // False means only that the set of connections is the same. The upload did change, so a
        // caller must not take false as a sign that there is nothing to show.
        QVERIFY(!take(table, answer));
        QCOMPARE(table.rows()[1].upload, std::int64_t(99));

        // An id listed twice is one row, whether it was known before or not.
        answer["connections"].push_back(answer["connections"][0]);
        // The list is now a, b, a, b. The table that knows both ids reports no change, and a new
        // table, filled by rowsOf below, also ends with two rows.
        answer["connections"].push_back(answer["connections"][1]);
        QVERIFY(!take(table, answer));
        QCOMPARE(ids(table.rows()), (QStringList{"a", "b"}));
        QCOMPARE(ids(rowsOf(answer)), (QStringList{"a", "b"}));

        // Gone from the answer, gone from the table; the rest keep their texts.
        answer["connections"] = {
            connection("b", "b.example", "", "80", 5, 6, "2026-12-16T12:00:02Z", {"node-2"}),
            connection("c", "c.example", "", "80", 0, 0, "2026-12-16T12:00:03Z", {"node-3"})};
        // One connection went and one came, so the number of rows is still two; the result has to
        // come from the ids, not from the size.
        QVERIFY(take(table, answer));
        QStringList kept = ids(table.rows());
        // Sorted before comparing, because the table's own order after a removal is not part of
        // what is tested; arranged gives the order for display.
        kept.sort();
        QCOMPARE(kept, (QStringList{"b", "c"}));
        QVERIFY(table.remove("b"));
        // The second call finds nothing to remove and says so by its result.
        QVERIFY(!table.remove("b"));
        QCOMPARE(ids(table.rows()), (QStringList{"c"}));
        // The remaining row must still carry its own texts after its neighbour was taken out.
        QCOMPARE(table.rows()[0].node, QStringLiteral("node-3"));
        answer["connections"] = ApiJson::array();
        QVERIFY(take(table, answer));
        QVERIFY(table.rows().empty());
    }

    // While reading, the poll asks the page which connections it lists: a known one's
    // texts are not read, only its traffic; a wrong answer to that question is caught.
    void knownConnectionsAreReadForTrafficOnly() {
        // Fields in the order the core writes them (sorted: it encodes a map).
        const auto answer = [](std::initializer_list<std::tuple<const char *, int, int>> connections) {
            // In this order "chains" and "download" stand before "id", and the metadata, rule,
            // start and upload after it. The reader thus learns whether a connection is known only
            // part of the way through its entry.
            QByteArray out = R"({"uploadTotal":1,"connections":[)";
            for (const auto &[id, up, down] : connections)
                out += QStringLiteral(
                           R"({"chains":["node-%1","proxy"],"download":%3,"id":"%1",)"
                           R"("metadata":{"destinationPort":"443","host":"%1.example","network":"tcp"},)"
                           R"("rule":"final","start":"2026-12-16T12:00:01Z","upload":%2},)")
                           .arg(QLatin1String(id))
                           .arg(up)
                           .arg(down)
                           .toUtf8();
            // Takes off the comma after the last entry. The list passed in must not be empty, or
            // this would remove the opening bracket instead.
            out.chop(1);
            return out + "]}";
        };
        ConnectionTable table;
        QVERIFY(table.take(readConnectionsAnswer(answer({{"a", 1, 2}, {"b", 3, 4}}), true)));
        // Holds the table by reference, so each lookup sees the rows as they are at that moment.
        const auto find = [&table](std::string_view id) { return table.find(id); };
        // Against the first read, "a" has a new download, "b" is the same and "c" is new.
        const QByteArray text = answer({{"a", 1, 20}, {"b", 3, 4}, {"c", 0, 0}});
        {
            const ConnectionsAnswer read = readConnectionsAnswer(text, true, find);
            QCOMPARE(read.entries.size(), std::size_t(3));
            // A known entry carries the position of its row in the table, which is what the lookup
            // returned.
            QCOMPARE(read.entries[0].row, table.find("a"));
            // The answer does contain these texts; they are empty because the reader left them out
            // for a known connection.
            QVERIFY(read.entries[0].host.empty() && read.entries[0].rule.empty() &&
                    read.entries[0].start.empty());
            QCOMPARE(read.entries[0].download, std::int64_t(20));
            // -1 marks a connection the table does not have, and for it the texts are read in
            // full.
            QCOMPARE(read.entries[2].row, qsizetype(-1));
            QCOMPARE(read.entries[2].host, std::string_view("c.example"));
            QVERIFY(table.take(read));
        }
        QStringList kept = ids(table.rows());
        kept.sort();
        QCOMPARE(kept, (QStringList{"a", "b", "c"}));
        // The rows are looked up by id because their order is not fixed. The check above has shown
        // that "a" is present; for a missing id find gives -1, which the cast would turn into a
        // huge index.
        const ConnectionRow &a = table.rows()[std::size_t(table.find("a"))];
        QCOMPARE(a.destination, QStringLiteral("a.example:443"));
        QCOMPARE(a.download, std::int64_t(20));
        QCOMPARE(table.rows()[std::size_t(table.find("c"))].node, QStringLiteral("node-c"));

        // Every id answered with another connection's row: each traffic still lands on
        // its own connection.
        const QByteArray lied = answer({{"a", 1, 20}, {"b", 33, 4}, {"c", 0, 0}});
        // The lookup claims row 0 for all three entries. The position is only a hint to be checked
        // against the id: otherwise the 33 of "b" would be written to whichever connection sits in
        // row 0. The ids are the same as before, so take gives false.
        QVERIFY(
            !table.take(readConnectionsAnswer(lied, true, [](std::string_view) { return qsizetype(0); })));
        QCOMPARE(table.rows()[std::size_t(table.find("b"))].upload, std::int64_t(33));
        QCOMPARE(table.rows()[std::size_t(table.find("a"))].upload, std::int64_t(1));
    }

    // Rows through one node and rule hold one copy of those texts; the pool that
    // shares them starts again past its bound, and rows keep what they hold.
    void repeatedTextsAreShared() {
        ApiJson answer;
        answer["connections"] = {
            connection("a", "a.example", "", "443", 1, 2, "2026-12-16T12:00:01Z", {"node-1", "proxy"}),
            connection("b", "b.example", "", "443", 1, 2, "2026-12-16T12:00:02Z", {"node-1", "proxy"}),
            connection("c", "c.example", "", "443", 1, 2, "2026-12-16T12:00:03Z", {"node-2", "proxy"})};
        const auto rows = rowsOf(answer);
        // isSharedWith compares the buffers, not the characters: two equal strings built
        // separately would fail here.
        QVERIFY(rows[0].node.isSharedWith(rows[1].node));
        QVERIFY(rows[0].chain.isSharedWith(rows[1].chain));
        QVERIFY(rows[0].rule.isSharedWith(rows[2].rule));
        QVERIFY(rows[0].network.isSharedWith(rows[2].network));
        QCOMPARE(rows[2].chain, QStringLiteral("proxy › node-2"));
        QVERIFY(!rows[0].destination.isSharedWith(rows[1].destination));

        RepeatedTexts pool;
        // This copy holds its own reference to the text, so it outlasts the pool dropping its
        // entry.
        const QString first = pool.text("rule-0");
        // These are 5000 different texts, enough to make the pool start again at least once. Each
        // must still come back correct, including those asked for around the moment the pool is
        // emptied.
        for (int i = 1; i <= 5000; ++i)
            QCOMPARE(pool.text(std::to_string(i)), QString::number(i));
        QCOMPARE(first, QStringLiteral("rule-0"));
        // The pool no longer has the first text and makes a new one: equal to the copy held above,
        // but in another buffer.
        QVERIFY(!pool.text("rule-0").isSharedWith(first));
    }

    void orderAndFilter() {
        ApiJson answer;
        answer["connections"] = {
            connection("old-big", "big.example", "", "443", 900, 9000, "2026-12-16T12:00:00Z",
                       {"node-1", "proxy"}),
            connection("new-small", "small.example", "", "443", 1, 1, "2026-12-16T12:00:09Z",
                       {"node-2", "proxy"}),
            connection("tie-b", "tie.example", "", "80", 50, 50, "2026-12-16T12:00:05Z", {"direct"}),
            connection("tie-a", "tie.example", "", "81", 60, 40, "2026-12-16T12:00:05Z", {"direct"}),
        };
        const auto all = rowsOf(answer);
        // Both ties start at 12:00:05, and "tie-b" comes first in the answer. The id decides
        // between equal starts, which keeps rows from swapping places from one read to the next.
        QCOMPARE(ids(arranged(all, Order::newestFirst, {})),
                 (QStringList{"new-small", "tie-a", "tie-b", "old-big"}));
        // Upload and download count together: 9900 for "old-big", 100 for each tie (60 + 40 and 50
        // + 50) and 2 for "new-small". The equal sums are again ordered by id.
        QCOMPARE(ids(arranged(all, Order::mostTraffic, {})),
                 (QStringList{"old-big", "tie-a", "tie-b", "new-small"}));
        // Words each match somewhere, in any case: destination, chain (node), rule, network.
        QCOMPARE(ids(arranged(all, Order::newestFirst, QStringLiteral("NODE-2"))),
                 (QStringList{"new-small"}));
        // Every word has to match: "tie" fits two rows, and ":81" leaves only the one with that
        // port.
        QCOMPARE(ids(arranged(all, Order::newestFirst, QStringLiteral("tie :81"))), (QStringList{"tie-a"}));
        // The words may match in different fields, here "proxy" in the chain and "big" in the
        // destination. "new-small" also goes through the proxy but lacks the second word.
        QCOMPARE(ids(arranged(all, Order::newestFirst, QStringLiteral("proxy big"))),
                 (QStringList{"old-big"}));
        QCOMPARE(arranged(all, Order::newestFirst, QStringLiteral("udp")).size(), std::size_t(0));
        // Spaces alone contain no word, so nothing is filtered out.
        QCOMPARE(arranged(all, Order::newestFirst, QStringLiteral("  ")).size(), std::size_t(4));
    }

    // The refused ids contain characters with a meaning in a URL, are empty or are too long. A
    // UUID of 36 characters passes and 65 characters do not; these rows do not fix the limit in
    // between.
    void connectionIds_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("uuid") << "0b1e8f1c-3a0a-4c55-9d8e-2f6b7f0a9c11" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("climbs out") << "../configs" << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("query") << "abc?x=1" << false;
        QTest::newRow("encoded") << "%2e%2e" << false;
        QTest::newRow("too long") << QString(65, QLatin1Char('a')) << false;
    }
    void connectionIds() {
        QFETCH(QString, id);
        QFETCH(bool, accepted);
        QCOMPARE(ClashApi::isConnectionId(id), accepted);
    }

    // Reads change rows in place: kept rows keep their delegates (no reset), a closed
    // one is removed, a new one inserted, only changed rows announced.
    void modelFollowsReadsInPlace() {
        ConnectionTable table;
        ConnectionListModel model;
        // Watches the model from before its first row and fails the test if the signals and the
        // rows do not agree, for example when a row is inserted without being announced.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ApiJson answer;
        answer["connections"] = {
            connection("a", "a.example", "", "443", 1, 1, "2026-12-16T12:00:01Z", {"node-1"}),
            connection("b", "b.example", "", "443", 1, 1, "2026-12-16T12:00:02Z", {"node-1"}),
            connection("c", "c.example", "", "443", 1, 1, "2026-12-16T12:00:03Z", {"node-1"}),
        };
        take(table, answer);
        model.update(arranged(table.rows(), Order::newestFirst, {}));
        QCOMPARE(ids(model.rows()), (QStringList{"c", "b", "a"}));

        // The spies are set up after the first fill, so they count only what the next reads cause.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        answer["connections"] = {
            connection("a", "a.example", "", "443", 1, 1, "2026-12-16T12:00:01Z", {"node-1"}),
            connection("c", "c.example", "", "443", 7, 9, "2026-12-16T12:00:03Z", {"node-1"}),
            connection("d", "d.example", "", "443", 1, 1, "2026-12-16T12:00:04Z", {"node-2"}),
        };
        // Against the first read "b" is gone, "d" is new, "c" has new traffic and "a" is exactly
        // the same, so "a" must not be announced as changed.
        take(table, answer);
        model.update(arranged(table.rows(), Order::newestFirst, {}));
        QCOMPARE(ids(model.rows()), (QStringList{"d", "c", "a"}));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(changed.count(), 1); // only c's traffic
        QCOMPARE(model.data(model.index(1), ConnectionListModel::DownloadRole).toDouble(), 9.0);
        QCOMPARE(model.data(model.index(0), ConnectionListModel::NodeRole).toString(),
                 QStringLiteral("node-2"));

        // Traffic order: kept rows change places; still no reset.
        answer["connections"] = {
            connection("a", "a.example", "", "443", 500, 500, "2026-12-16T12:00:01Z", {"node-1"}),
            connection("c", "c.example", "", "443", 7, 9, "2026-12-16T12:00:03Z", {"node-1"}),
            connection("d", "d.example", "", "443", 1, 1, "2026-12-16T12:00:04Z", {"node-2"}),
            connection("e", "e.example", "", "443", 50, 0, "2026-12-16T12:00:05Z", {"node-2"}),
        };
        take(table, answer);
        // The sums are 1000 for "a", 50 for the new "e", 16 for "c" and 2 for "d", which turns the
        // earlier order of "d", "c", "a" around. Only the final order and the absence of a reset
        // are checked, not which signals carry the moves.
        model.update(arranged(table.rows(), Order::mostTraffic, {}));
        QCOMPARE(ids(model.rows()), (QStringList{"a", "e", "c", "d"}));
        QCOMPARE(resets.count(), 0);

        // Takes the row out of the model directly, without a new read; the table is not touched by
        // this.
        model.remove("c");
        QCOMPARE(ids(model.rows()), (QStringList{"a", "e", "d"}));
        // An id that is not listed leaves the rows as they are.
        model.remove("unknown");
        QCOMPARE(model.rowCount(), 3);
        model.update({});
        QCOMPARE(model.rowCount(), 0);
    }
};

// Runs with a core application only, so no display is needed; the list model works without one.
QTEST_GUILESS_MAIN(ConnectionRowsTest)
#include "test_connection_rows.moc"
