// The Logs page in the real main window: the Settings row opens it and its back arrow
// returns; "Show log" on a failed core start opens it on the core's log with the
// failure selected and in view; search, level and source narrow the lines; pressed
// lines are copied; the folder is opened; every control is named in the chosen
// language.
#include "l10n/app_localizations.h"
#include "platform/app_paths.h"
#include "platform/url_opener.h"
#include "state/global_provider.h"
#include "state/notice_service.h"
#include "support/main_window.h"
#include "support/temp_state.h"
#include "ui/logs/logs_backend.h"

#include <QAccessible>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <string_view>

using namespace ardo;
using namespace ardo::test;

namespace {

// Also the row where the failure begins: info lines fill rows 0 to 299, then come the warning at
// 300, the error at 301 and the fatal line at 302. There must be enough of them that row 0 scrolls
// out of view when the failure is shown.
constexpr int kInfoLines = 300;

// A core log as the tunnel manager leaves it after a start that failed on a taken port.
QByteArray failedRunLog() {
    // Line i carries the id 1000 + i and the port 20000 + i, so a search for one port finds a
    // single line. The counts and texts expected by the tests below depend on this content.
    QByteArray log;
    for (int i = 0; i < kInfoLines; ++i)
        log += "+0000 2026-12-16 12:00:00 \x1b[36mINFO\x1b[0m [" + QByteArray::number(1000 + i) +
               " 0ms] inbound/mixed[mixed-in]: inbound connection from 127.0.0.1:" +
               QByteArray::number(20000 + i) + "\n";
    // The searches rely on these words: "start service" and "address already" are both in the
    // error and fatal lines and in no other. The fatal line has no timestamp, as in the core's own
    // form.
    log += "+0000 2026-12-16 12:00:01 \x1b[33mWARN\x1b[0m dns: no answer from 127.0.0.1:9\n"
           "+0000 2026-12-16 12:00:01 \x1b[31mERROR\x1b[0m start service: listen tcp 127.0.0.1:9111: bind: "
           "address already in use\n"
           "\x1b[31mFATAL\x1b[0m[0001] start service: address already in use\n";
    return log;
}

// Triggers the item through its accessibility action, so it need not be in view as it must for a
// mouse click. False means that there is no item or that it offers no actions.
bool press(QQuickItem *item) {
    QAccessibleInterface *a = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    if (!a || !a->actionInterface())
        return false;
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

} // namespace

// The tests share one window, one store and one log file, opened once in initTestCase(), so what a
// test changes is still there for the next unless cleanup() or the test itself puts it back.
class LogsPageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempState> m_state;
    // Declared before m_main on purpose: members are destroyed in reverse order, so the window
    // goes first, then the store it was opened with, then the temporary state.
    std::unique_ptr<GlobalProvider> m_store;
    MainWindow m_main;
    // Borrowed from the open window in initTestCase() and not deleted here.
    LogsBackend *m_logs = nullptr;

    // The row counts shown lines, after the filter. The list creates delegates only around its
    // visible part, so null is a normal answer for a row far away or not yet laid out; callers
    // wait with QTRY_VERIFY.
    QQuickItem *lineItem(int row) {
        QQuickItem *list = m_main.item("logLines");
        QQuickItem *found = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, found), Q_ARG(int, row));
        return found;
    }
    // The shown row's delegate lies within the list's visible part.
    bool inView(int row) {
        QQuickItem *list = m_main.item("logLines");
        QQuickItem *line = lineItem(row);
        if (!list || !line)
            return false;
        const qreal top = list->property("contentY").toReal();
        return line->y() + line->height() > top && line->y() < top + list->height();
    }

    // The whole item has to be inside, not just a part, so that a click at its centre is sure to
    // land in the window.
    bool insideWindow(QQuickItem *item) {
        const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return QRectF(QPointF(0, 0), m_main.window->size()).contains(area);
    }

private Q_SLOTS:
    // The order matters: the log is written and closed before the window opens, because the row
    // count at the end is checked at once, without waiting for the follower.
    void initTestCase() {
        m_state = std::make_unique<TempState>();
        QFile log(paths::groupDir() + QStringLiteral("/core.log"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write(failedRunLog());
        log.close();
        m_store = std::make_unique<GlobalProvider>(GlobalProvider::Options{false});
        m_store->setLanguage(QStringLiteral("en_US"));
        // Returns the reason for a failure, or an empty string once the window is open.
        const QString why = m_main.open(m_store.get(), {1200, 800});
        QVERIFY2(why.isEmpty(), qPrintable(why));
        m_logs = m_main.page<LogsBackend>("LogsBackend");
        QVERIFY(m_logs);
        QCOMPARE(m_logs->coreLines()->rowCount(), kInfoLines + 3);
    }

    // Runs after each test and each data row, even a failed one. It leaves source, search and
    // level as they are; tests that need the full core log call showCoreFailure() first.
    void cleanup() {
        NoticeService::instance()->dismiss();
        m_logs->setOpen(false);
        m_store->setScreenIndex(int(ScreenId::dashboard));
    }

    // Warnings from QML are gathered over the whole run, so a single one in any test fails here.
    void cleanupTestCase() { QCOMPARE(m_main.qmlWarnings, QStringList()); }

    // The last row of Settings opens the page, which stays under the Settings
    // destination; the back arrow returns, and so does leaving Settings.
    void settingsRowOpensTheLogs() {
        m_store->setScreenIndex(int(ScreenId::settings));
        QTRY_VERIFY(m_main.item("logsRow"));
        QCOMPARE(MainWindow::accessibleName(m_main.item("logsRow")), QStringLiteral("Logs"));
        QVERIFY(press(m_main.item("logsRow")));
        QTRY_VERIFY(m_main.shown("logsPage"));
        QCOMPARE(m_store->screenIndex(), int(ScreenId::settings));
        QVERIFY(m_main.click("backButton"));
        QTRY_VERIFY(m_main.shown("settingsPage"));
        // The back arrow has to close the page in the backend too, not only switch what is drawn.
        QVERIFY(!m_logs->isOpen());

        // The second way out: the destination changes while the logs are open. Coming back must
        // then show Settings and not the logs again.
        QVERIFY(press(m_main.item("logsRow")));
        QTRY_VERIFY(m_main.shown("logsPage"));
        m_store->setScreenIndex(int(ScreenId::dashboard));
        QTRY_VERIFY(m_main.shown("dashboardPage"));
        m_store->setScreenIndex(int(ScreenId::settings));
        QTRY_VERIFY(m_main.shown("settingsPage"));
    }

    // A failed start's notice leads to the core's log, on the failure: its warning,
    // error and fatal lines selected and scrolled into view, whatever filter was set.
    void showLogOpensAtTheFailure() {
        // The wrong source and a search that matches nothing are set on purpose; without them the
        // checks below would pass even if opening the failure reset neither.
        m_logs->setSource(LogsBackend::Source::Program);
        m_logs->view()->setSearch(QStringLiteral("nothing like this"));
        NoticeService::instance()->showError(
            appLocalizations().failedToStartCore() +
                QStringLiteral("\nFailed to load profile: address already in use"),
            NoticeService::Action::ShowCoreLog);
        QTRY_VERIFY(m_main.shown("noticeShowLog"));
        // Being shown is not enough for the click below: the button must also lie within the
        // window.
        QTRY_VERIFY(insideWindow(m_main.item("noticeShowLog")));
        QCOMPARE(MainWindow::accessibleName(m_main.item("noticeShowLog")), QStringLiteral("Show log"));
        QCOMPARE(MainWindow::accessibleRole(m_main.item("noticeShowLog")), QAccessible::Button);
        QVERIFY(m_main.click("noticeShowLog"));
        QTRY_VERIFY(m_main.shown("logsPage"));
        QVERIFY(!NoticeService::instance()->isVisible());
        QCOMPARE(m_store->screenIndex(), int(ScreenId::settings));
        QCOMPARE(m_logs->source(), LogsBackend::Source::Core);
        QCOMPARE(m_logs->view()->search(), QString());
        QCOMPARE(m_main.item("logSource0")->property("checked").toBool(), true);

        // The text has no newline at its end, so three selected lines split into exactly three
        // parts.
        const QStringList selected = m_logs->view()->selectedText().split(QLatin1Char('\n'));
        QCOMPARE(selected.size(), 3);
        QVERIFY(selected[0].contains(QStringLiteral(" WARN dns: no answer")));
        // The copied form writes the parsed level, so the core's FATAL line appears as ERROR.
        QVERIFY(selected[2].contains(QStringLiteral(" ERROR start service: address already in use")));
        QCOMPARE(m_logs->revealRow(), kInfoLines);
        // Both ends of the block are checked, rows 300 and 302, since scrolling to the first line
        // alone could leave the last one below the edge. The wait also ensures that row 302 has a
        // delegate before its property is read.
        QTRY_VERIFY(inView(kInfoLines));
        QTRY_VERIFY(inView(kInfoLines + 2));
        QCOMPARE(lineItem(kInfoLines + 2)->property("selected").toBool(), true);
        QVERIFY(!inView(0));
    }

    // Typing in the search narrows the lines at once; the level hides info lines.
    void searchAndLevelNarrowTheLines() {
        m_logs->showCoreFailure();
        QTRY_VERIFY(m_main.shown("logSearch"));
        QCOMPARE(m_logs->view()->count(), kInfoLines + 3);
        // The click gives the field the keyboard focus; the keys below are sent to the window, not
        // to the field.
        QVERIFY(m_main.click("logSearch"));
        for (const char c : std::string_view("127.0.0.1:20042"))
            QTest::keyClick(m_main.window, c);
        QTRY_COMPARE(m_logs->view()->count(), 1);
        // The view may still show a delegate of the wider list for a moment.
        QTRY_VERIFY(lineItem(0));
        QTRY_COMPARE(
            MainWindow::accessibleName(lineItem(0)),
            QStringLiteral("[1042 0ms] inbound/mixed[mixed-in]: inbound connection from 127.0.0.1:20042"));
        QCOMPARE(MainWindow::accessibleRole(lineItem(0)), QAccessible::ListItem);
        // Matches the error and the fatal line, in spite of the capitals. A search set on the
        // model takes effect before the call returns, so the count is compared without waiting.
        m_logs->view()->setSearch(QStringLiteral("ADDRESS ALREADY"));
        QCOMPARE(m_logs->view()->count(), 2);
        m_logs->view()->setSearch(QString());
        m_logs->view()->setMinLevel(int(LogLevel::Warning));
        // The warning, the error and the fatal line are left. The level box must follow a change
        // made in the model, not only one made by the user.
        QCOMPARE(m_logs->view()->count(), 3);
        QCOMPARE(m_main.item("logLevel")->property("currentIndex").toInt(), int(LogLevel::Warning));
        m_logs->view()->setMinLevel(int(LogLevel::Info));
    }

    // A click selects a line, a control-click adds one; Copy puts both, in order, on
    // the clipboard.
    void pressedLinesAreCopied() {
        m_logs->showCoreFailure();
        // showCoreFailure() leaves three lines selected. Starting from none makes the count of two
        // below come from the clicks alone.
        m_logs->view()->clearSelection();
        // Leaves two rows: 0 is the error and 1 the fatal line.
        m_logs->view()->setSearch(QStringLiteral("start service"));
        QTRY_VERIFY(lineItem(1));
        // The lower row is clicked first, so the copied order can only be right if it follows the
        // rows and not the clicks.
        QVERIFY(clickItem(m_main.window, lineItem(1)));
        const QQuickItem *first = lineItem(0);
        const QPointF centre = first->mapToScene(QPointF(first->width() / 2, first->height() / 2));
        QTest::mouseClick(m_main.window, Qt::LeftButton, Qt::ControlModifier, centre.toPoint());
        QTRY_COMPARE(m_logs->coreLines()->selectedCount(), 2);
        QTRY_VERIFY(m_main.item("logsCopy")->isEnabled());
        // Emptied first, so that text left from before cannot pass for the copy.
        QGuiApplication::clipboard()->clear();
        QVERIFY(m_main.click("logsCopy"));
        const QStringList copied = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
        QCOMPARE(copied.size(), 2);
        // Only the end is compared, because the line begins with a local time that depends on the
        // machine's zone.
        QVERIFY(copied[0].endsWith(QStringLiteral(" ERROR start service: listen tcp 127.0.0.1:9111: bind: "
                                                  "address already in use")));
        QVERIFY(copied[1].endsWith(QStringLiteral(" ERROR start service: address already in use")));
    }

    // The program's own records are the other source.
    void programSourceShowsOwnRecords() {
        m_logs->showCoreFailure();
        QTRY_VERIFY(m_main.shown("logSource1"));
        QLoggingCategory category("ardo.ui");
        // Logged while the core's log is still the one on display, so switching the source has to
        // bring up records that came in before.
        qCWarning(category) << "a record for the page";
        QVERIFY(m_main.click("logSource1"));
        QCOMPARE(m_logs->source(), LogsBackend::Source::Program);
        m_logs->view()->setSearch(QStringLiteral("record for the page"));
        // The search sets this record apart from others the program may have logged. The category
        // is not part of the accessible name, only the text is.
        QTRY_COMPARE(m_logs->view()->count(), 1);
        QTRY_COMPARE(MainWindow::accessibleName(lineItem(0)), QStringLiteral("a record for the page"));
    }

    void openFolderOpensTheLogFolder() {
        QList<QUrl> opened;
        // Takes the place of the real opener, so the test sees the address and no file manager
        // starts.
        setUrlOpener([&opened](const QUrl &url) { opened << url; });
        m_logs->showCoreFailure();
        QTRY_VERIFY(m_main.shown("logsOpenFolder"));
        QVERIFY(m_main.click("logsOpenFolder"));
        // The opener holds a reference to the local list, so it is taken out before the list goes
        // away.
        setUrlOpener({});
        // Comparing the whole list also checks that one click opens the folder once.
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(paths::groupDir())});
    }

    // Screen readers find every control by its name in the chosen language.
    void controlsNamedInTheLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>(
            "names"); // title, source x2, level, search, select all, copy, folder, back
        QTest::newRow("en_US") << "en_US"
                               << QStringList{"Logs",       "Core", "Program",     "Level", "Search",
                                              "Select all", "Copy", "Open folder", "Back"};
        QTest::newRow("zh_CN") << "zh_CN" << QStringList{"日志", "内核", "程序",       "级别", "搜索",
                                                         "全选", "复制", "打开文件夹", "返回"};
        QTest::newRow("zh_HK") << "zh_HK" << QStringList{"日誌", "核心", "程式",       "級別", "搜尋",
                                                         "全選", "複製", "打開資料夾", "返回"};
    }
    void controlsNamedInTheLanguage() {
        QFETCH(QString, language);
        QFETCH(QStringList, names);
        // The window is already open, so the names must change in place, without the page being
        // built anew.
        m_store->setLanguage(language);
        m_logs->showCoreFailure();
        QTRY_VERIFY(m_main.shown("logsPage"));
        QCOMPARE(m_main.item("logsPage")->property("title").toString(), names[0]);
        // In the same order as the names, but without the title: names[0] is the page's, so
        // control i pairs with names[i + 1], eight controls to nine names.
        const char *const controls[] = {"logSource0",    "logSource1", "logLevel",       "logSearch",
                                        "logsSelectAll", "logsCopy",   "logsOpenFolder", "backButton"};
        for (int i = 0; i < 8; ++i)
            QCOMPARE(MainWindow::accessibleName(m_main.item(controls[i])), names[i + 1]);
        // Roles do not depend on the language; they tell a screen reader how a control is used,
        // which a name alone does not.
        QCOMPARE(MainWindow::accessibleRole(m_main.item("logSource0")), QAccessible::RadioButton);
        QCOMPARE(MainWindow::accessibleRole(m_main.item("logSearch")), QAccessible::EditableText);
        QCOMPARE(MainWindow::accessibleRole(m_main.item("logsCopy")), QAccessible::Button);
        // The store is shared and cleanup() does not touch the language, while other tests compare
        // English names.
        m_store->setLanguage(QStringLiteral("en_US"));
    }
};

// Needs a GUI application, unlike the tests of the rules: it opens a window, sends mouse and key
// events and uses the clipboard.
QTEST_MAIN(LogsPageTest)
#include "test_logs_page.moc"
