// The Logs page's models: the ring keeps the last lines and tells views with one
// removal at the front and one insertion at the back, so they keep their place; the
// filter proxy follows it; selection, copying and the failure's rows; the follower
// reading a growing, rotated and cut file; the program's message handler.
#include "platform/app_paths.h"
#include "support/temp_state.h"
#include "ui/logs/log_file_follower.h"
#include "ui/logs/log_filter_model.h"
#include "ui/logs/log_list_model.h"
#include "ui/logs/program_log.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace ardo;

namespace {

LogLine line(const QString &text, LogLevel level = LogLevel::Info) {
    LogLine l;
    l.text = text;
    l.level = level;
    return l;
}

std::vector<LogLine> numbered(int from, int count, LogLevel level = LogLevel::Info) {
    std::vector<LogLine> out;
    for (int i = from; i < from + count; ++i)
        out.push_back(line(QStringLiteral("line %1").arg(i), level));
    return out;
}

QStringList texts(const QAbstractItemModel &model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row, 0).data(LogListModel::TextRole).toString();
    return out;
}

// What a model told its views, in order: "-first,last" removed, "+first,last" inserted.
class Changes {
public:
    explicit Changes(QAbstractItemModel *model) {
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, model,
                         [this](const QModelIndex &, int first, int last) {
                             list << QStringLiteral("-%1,%2").arg(first).arg(last);
                         });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, model,
                         [this](const QModelIndex &, int first, int last) {
                             list << QStringLiteral("+%1,%2").arg(first).arg(last);
                         });
        QObject::connect(model, &QAbstractItemModel::modelReset, model,
                         [this] { list << QStringLiteral("reset"); });
    }
    QStringList list;
};

void appendTo(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Waits until the model holds `count` lines; the follower adds them from the watcher.
bool waitForCount(LogListModel &model, int count) {
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    while (model.rowCount() < count)
        if (!inserted.wait(5000))
            return false;
    return model.rowCount() == count;
}

// The records the handler before the program's log was given, to see the chain.
QStringList *earlierHandlerSaw = nullptr;

using Presses = QList<QPair<int, int>>; // shown row, modifiers
void earlierHandler(QtMsgType, const QMessageLogContext &, const QString &message) {
    if (earlierHandlerSaw)
        *earlierHandlerSaw << message;
}

} // namespace

class LogModelsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Batches into a ring of three: what is kept and what the views are told.
    void ringSignals_data() {
        QTest::addColumn<QList<int>>("batches");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("fits") << QList<int>{2} << QStringList{"line 0", "line 1"} << QStringList{"+0,1"};
        QTest::newRow("fills exactly")
            << QList<int>{2, 1} << QStringList{"line 0", "line 1", "line 2"} << QStringList{"+0,1", "+2,2"};
        QTest::newRow("one over drops the oldest")
            << QList<int>{3, 1} << QStringList{"line 1", "line 2", "line 3"}
            << QStringList{"+0,2", "-0,0", "+2,2"};
        QTest::newRow("a batch larger than the ring keeps its end")
            << QList<int>{1, 5} << QStringList{"line 3", "line 4", "line 5"}
            << QStringList{"+0,0", "-0,0", "+0,2"};
        QTest::newRow("empty batch says nothing")
            << QList<int>{0, 1, 0} << QStringList{"line 0"} << QStringList{"+0,0"};
    }
    void ringSignals() {
        QFETCH(QList<int>, batches);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, changes);
        LogListModel model(3);
        Changes told(&model);
        int next = 0;
        for (int size : batches) {
            model.append(numbered(next, size));
            next += size;
        }
        QCOMPARE(texts(model), kept);
        QCOMPARE(told.list, changes);
    }

    // At its real size the ring keeps the last 10,000 lines; a view's place (a
    // persistent index) moves with its line as the front drops.
    void ringKeepsTheLastTenThousand() {
        LogListModel model;
        QCOMPARE(model.rowCount(), 0);
        QSignalSpy counts(&model, &LogListModel::countChanged);
        model.append(numbered(0, 9500));
        const QPersistentModelIndex place = model.index(9000);
        Changes told(&model);
        for (int from = 9500; from < 25000; from += 1000)
            model.append(numbered(from, 1000));
        QCOMPARE(model.rowCount(), 10000);
        QCOMPARE(model.index(0).data(LogListModel::TextRole).toString(), QStringLiteral("line 15500"));
        QCOMPARE(model.index(9999).data(LogListModel::TextRole).toString(), QStringLiteral("line 25499"));
        QCOMPARE(told.list.first(), QStringLiteral("-0,499"));
        QCOMPARE(told.list.last(), QStringLiteral("+9000,9999"));
        QCOMPARE(counts.count(), 17);
        QVERIFY(!place.isValid()); // line 9000 has scrolled off
        const QPersistentModelIndex later = model.index(5000);
        const QString text = later.data(LogListModel::TextRole).toString();
        model.append(numbered(25500, 10));
        QCOMPARE(later.row(), 4990);
        QCOMPARE(later.data(LogListModel::TextRole).toString(), text);
    }

    // The filter proxy over a running ring: it shows the matching lines of the kept
    // ones, and follows removals at the front without a reset.
    void filterFollowsTheRing() {
        LogListModel lines(10);
        LogFilterModel view;
        view.setLines(&lines);
        std::vector<LogLine> batch;
        for (int i = 0; i < 10; ++i)
            batch.push_back(line(QStringLiteral("%1 %2").arg(i % 2 ? "odd" : "even").arg(i),
                                 i % 3 == 0 ? LogLevel::Debug : LogLevel::Info));
        lines.append(std::move(batch));
        // Debug hidden by default: 1, 2, 4, 5, 7, 8.
        QCOMPARE(texts(view), (QStringList{"odd 1", "even 2", "even 4", "odd 5", "odd 7", "even 8"}));
        view.setSearch(QStringLiteral("ODD"));
        QCOMPARE(texts(view), (QStringList{"odd 1", "odd 5", "odd 7"}));
        view.setMinLevel(int(LogLevel::Debug));
        QCOMPARE(texts(view), (QStringList{"odd 1", "odd 3", "odd 5", "odd 7", "odd 9"}));
        Changes told(&view);
        lines.append({line(QStringLiteral("odd 10")), line(QStringLiteral("even 11"))});
        QCOMPARE(texts(view), (QStringList{"odd 3", "odd 5", "odd 7", "odd 9", "odd 10"}));
        QVERIFY(!told.list.contains(QStringLiteral("reset")));
        view.setMinLevel(int(LogLevel::Error));
        QCOMPARE(view.count(), 0);
        view.setMinLevel(99); // out of range: the highest level
        QCOMPARE(view.minLevel(), int(LogLevel::Error));
    }

    // Presses on shown rows: plain selects one, control toggles, shift takes the range
    // from the last press; copying takes the selected shown lines in order.
    void selection_data() {
        QTest::addColumn<Presses>("presses");
        QTest::addColumn<QString>("copied");
        const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
        QTest::newRow("one") << Presses{{1, 0}} << "INFO b";
        QTest::newRow("another replaces") << Presses{{1, 0}, {3, 0}} << "INFO d";
        QTest::newRow("control adds") << Presses{{1, 0}, {3, ctrl}} << "INFO b\nINFO d";
        QTest::newRow("control again removes") << Presses{{1, 0}, {3, ctrl}, {1, ctrl}} << "INFO d";
        QTest::newRow("shift takes the range") << Presses{{1, 0}, {3, shift}} << "INFO b\nINFO c\nINFO d";
        QTest::newRow("shift upwards") << Presses{{3, 0}, {0, shift}} << "INFO a\nINFO b\nINFO c\nINFO d";
        QTest::newRow("shift without a press is one") << Presses{{2, shift}} << "INFO c";
        QTest::newRow("outside the rows is nothing") << Presses{{7, 0}, {-1, 0}} << "";
    }
    void selection() {
        QFETCH(Presses, presses);
        QFETCH(QString, copied);
        LogListModel lines;
        LogFilterModel view;
        view.setLines(&lines);
        lines.append({line("a"), line("b"), line("c"), line("d"), line("e")});
        for (const auto &[row, modifiers] : presses)
            view.press(row, modifiers);
        // The time column depends on the local zone; the rest is compared.
        QStringList got = view.selectedText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString &l : got)
            l = l.section(QLatin1Char(' '), 2);
        QCOMPARE(got.join(QLatin1Char('\n')), copied);
        QCOMPARE(lines.selectedCount(), int(copied.isEmpty() ? 0 : copied.count(QLatin1Char('\n')) + 1));
    }

    // Selection belongs to lines: hidden lines are not copied, lines that leave the
    // ring leave the count, and select-all takes the shown lines only.
    void selectionFollowsTheLines() {
        LogListModel lines(4);
        LogFilterModel view;
        view.setLines(&lines);
        lines.append({line("keep 1"), line("drop 2"), line("keep 3"), line("keep 4")});
        view.selectAll();
        QCOMPARE(lines.selectedCount(), 4);
        view.setSearch(QStringLiteral("keep"));
        QCOMPARE(view.selectedText().count(QLatin1Char('\n')), 2); // three lines
        QSignalSpy selected(&lines, &LogListModel::selectedCountChanged);
        lines.append({line("keep 5"), line("keep 6")});
        QCOMPARE(lines.selectedCount(), 2);
        QCOMPARE(selected.count(), 1);
        view.clearSelection();
        QCOMPARE(lines.selectedCount(), 0);
        view.setSearch(QStringLiteral("5"));
        view.selectAll();
        QCOMPARE(lines.selectedCount(), 1);
        QVERIFY(lines.line(2).selected);
    }

    void failureRows_data() {
        QTest::addColumn<QString>("levels"); // d i w e per line
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("empty") << "" << -1 << -1;
        QTest::newRow("no error: the last line") << "iiw" << 2 << 2;
        QTest::newRow("error at the end") << "iie" << 2 << 2;
        QTest::newRow("warnings before it join") << "iwwe" << 1 << 3;
        QTest::newRow("info after the error stays out") << "iweii" << 1 << 2;
        QTest::newRow("the last of two failures") << "ewiwe" << 3 << 4;
        QTest::newRow("debug breaks the block") << "wdee" << 2 << 3;
    }
    void failureRows() {
        QFETCH(QString, levels);
        QFETCH(int, first);
        QFETCH(int, last);
        LogListModel lines;
        std::vector<LogLine> batch;
        for (QChar c : levels)
            batch.push_back(line(QString(c), c == QLatin1Char('d')   ? LogLevel::Debug
                                             : c == QLatin1Char('w') ? LogLevel::Warning
                                             : c == QLatin1Char('e') ? LogLevel::Error
                                                                     : LogLevel::Info));
        lines.append(std::move(batch));
        const auto rows = ardo::failureRows(lines);
        QCOMPARE(rows.first, first);
        QCOMPARE(rows.second, last);
    }

    // The follower reads what the file held (the rotated part first), then each write,
    // a line split across writes once whole, a rotation without losing the old file's
    // last lines, and a file cut in place from its start.
    void followerFollowsTheFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("core.log"));
        appendTo(path + QStringLiteral(".1"), "INFO rotated earlier\n");
        appendTo(path, "+0000 2026-12-16 12:00:00 INFO first\nWARN half");
        LogListModel lines;
        LogFileFollower follower(path, &lines);
        follower.start();
        QCOMPARE(texts(lines), (QStringList{"rotated earlier", "first"}));

        appendTo(path, " done\nERROR second\n");
        QVERIFY(waitForCount(lines, 4));
        QCOMPARE(texts(lines).mid(2), (QStringList{"half done", "second"}));
        QCOMPARE(lines.line(2).level, LogLevel::Warning);

        // The writer's rotation: the old file gets its last line, is renamed aside, and
        // a new one starts; all before the follower looks.
        appendTo(path, "INFO last of old\n");
        QFile::remove(path + QStringLiteral(".1"));
        QVERIFY(QFile::rename(path, path + QStringLiteral(".1")));
        appendTo(path, "INFO first of the new file, longer than what follows the cut\n");
        QVERIFY(waitForCount(lines, 6));
        QCOMPARE(texts(lines).mid(4),
                 (QStringList{"last of old", "first of the new file, longer than what follows the cut"}));

        // Cut in place and written again (found as the file is now shorter than what
        // was read).
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        }
        appendTo(path, "INFO after the cut\n");
        QVERIFY(waitForCount(lines, 7));
        QCOMPARE(texts(lines).last(), QStringLiteral("after the cut"));
    }

    // Bad input gives lines, not a crash: a runaway line without an end, invalid
    // UTF-8, empty lines (skipped), and a file that does not exist yet.
    void followerTakesBadInput() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("core.log"));
        LogListModel lines;
        LogFileFollower follower(path, &lines);
        follower.start();
        QCOMPARE(lines.rowCount(), 0);
        appendTo(path, "INFO \xff\xfe\n\n\n");
        QVERIFY(waitForCount(lines, 1));
        QCOMPARE(lines.line(0).text, QStringLiteral("\uFFFD\uFFFD"));
        appendTo(path, QByteArray(LogFileFollower::kMaxPartial + 10, 'x'));
        QVERIFY(waitForCount(lines, 2));
        QVERIFY(lines.line(1).text.endsWith(QStringLiteral(" …")));
        appendTo(path, "tail\nINFO next\n");
        QVERIFY(waitForCount(lines, 4));
        QCOMPARE(texts(lines).mid(2), (QStringList{"tail", "next"}));
    }

    // The program's handler: records from any thread reach the ring with time, level
    // and category, go to program.log in the group folder, and still reach the handler
    // that was there before.
    void programLogKeepsRecords() {
        test::TempState state;
        QStringList earlier;
        earlierHandlerSaw = &earlier;
        const QtMessageHandler original = qInstallMessageHandler(earlierHandler);
        ProgramLog::install();
        LogListModel *lines = ProgramLog::instance()->lines();
        const int before = lines->rowCount();
        QLoggingCategory category("ardo.test");
        qCWarning(category) << "warned here";
        std::unique_ptr<QThread> thread(QThread::create([] { qCritical("failed elsewhere"); }));
        thread->start();
        QVERIFY(thread->wait(5000));
        QVERIFY(waitForCount(*lines, before + 2));
        const LogLine &warned = lines->line(before);
        QCOMPARE(warned.text, QStringLiteral("warned here"));
        QCOMPARE(warned.category, QStringLiteral("ardo.test"));
        QCOMPARE(warned.level, LogLevel::Warning);
        QVERIFY(qAbs(warned.time - QDateTime::currentMSecsSinceEpoch()) < 60000);
        QCOMPARE(lines->line(before + 1).level, LogLevel::Error);
        QCOMPARE(earlier, (QStringList{"warned here", "failed elsewhere"}));

        QFile file(paths::groupDir() + QStringLiteral("/program.log"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QVERIFY(written.contains("WARN ardo.test: warned here\n"));
        QVERIFY(written.contains("ERROR default: failed elsewhere\n"));
        QCOMPARE(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        qInstallMessageHandler(original);
        earlierHandlerSaw = nullptr;
    }

    // The file stays bounded: past its bound it is rotated to program.log.1.
    void programLogFileIsBounded() {
        test::TempState state;
        ProgramLog::install();
        const QString path = paths::groupDir() + QStringLiteral("/program.log");
        const QString text(4000, QLatin1Char('y'));
        const int before = ProgramLog::instance()->lines()->rowCount();
        int records = 0;
        for (qint64 written = 0; written < 3 * ProgramLog::kFileBound; written += text.size(), ++records)
            ProgramLog::instance()->record(line(text));
        QVERIFY(QFileInfo(path).size() <= ProgramLog::kFileBound);
        QVERIFY(QFileInfo(path + QStringLiteral(".1")).size() <= ProgramLog::kFileBound);
        QVERIFY(QFileInfo(path + QStringLiteral(".1")).size() > ProgramLog::kFileBound / 2);
        ProgramLog::instance()->flush();
        QCOMPARE(ProgramLog::instance()->lines()->rowCount(), before + records);
    }
};

QTEST_GUILESS_MAIN(LogModelsTest)
#include "test_log_models.moc"
