// ardo_screenshots: draws the program's real main window over a store filled with
// fixture data and saves one PNG per page, language, theme and width, for people to
// review. A tool for the test tree, not a test and not part of the program.
//
//   ardo_screenshots OUTDIR [--pages dashboard,nodes] [--languages en_US]
//                           [--themes light] [--widths 900,1600] [--height 500]
//
// Run it under a virtual display (scripts/screenshots does).
#include "platform/app_paths.h"
#include "state/global_provider.h"
#include "support/screenshots/fixture_store.h"
#include "ui/connections/connections_backend.h"
#include "ui/editor/profile_editor.h"
#include "ui/shell/startup.h"
#include "ui/shell/window_controller.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <cstdio>
#include <functional>
#include <utility>

using namespace ardo;

namespace {

// The profile editor, pushed over the Profiles page: a new subscription, or one of the
// fixture's profiles.
enum class Editor { none, adding, editing };

struct Page {
    const char *name;
    int screenIndex;
    Editor editor = Editor::none;
    bool shopping = false;
};
constexpr Page kPages[] = {{"dashboard", 0},
                           {"profiles", 1},
                           {"shop", 1, Editor::none, true},
                           {"settings", 2},
                           {"nodes", 3},
                           {"connections", 4},
                           {"editor-add", 1, Editor::adding},
                           {"editor-edit", 1, Editor::editing}};

void showEditor(Editor editor) {
    ProfileEditor *e = ProfileEditor::instance();
    if (editor == Editor::none)
        e->close();
    else if (editor == Editor::adding)
        e->openNew();
    else
        e->openEdit(QStringLiteral("fixture-paid"));
}

constexpr int kDefaultHeight = 800;
// The layout animation after a width change runs 1000 ms; a theme change 200 ms.
constexpr int kAfterResizeMs = 1300;
constexpr int kAfterChangeMs = 400;

struct Plan {
    QString outDir;
    QStringList pages, languages, themes;
    QList<int> widths;
    int height = kDefaultHeight;
};

// Resumes a waiting coroutine at each frame the window draws. frameSwapped comes from
// the render thread, queued, and several may be queued at once, so awaiting the signal
// itself (which resumes once per queued emission) is not safe. A watchdog ends the run
// when frames stop coming.
class FrameCounter : public QObject {
    Q_OBJECT
public:
    explicit FrameCounter(QQuickWindow *window)
        : m_window(window) {
        connect(window, &QQuickWindow::frameSwapped, this, &FrameCounter::frameDrawn, Qt::QueuedConnection);
        m_watchdog.setSingleShot(true);
        m_watchdog.setInterval(std::chrono::seconds(20));
        connect(&m_watchdog, &QTimer::timeout, this, [] {
            std::fprintf(stderr, "screenshots: the window stopped drawing (is there a display?)\n");
            QCoreApplication::exit(1);
        });
    }

    struct Awaiter {
        FrameCounter *counter;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { counter->m_waiter = waiter; }
        void await_resume() const noexcept {}
    };

    // One more frame drawn.
    QCoro::Task<> next() {
        m_watchdog.start();
        m_window->update();
        co_await Awaiter{this};
        m_watchdog.stop();
    }

private:
    void frameDrawn() {
        if (m_waiter)
            std::exchange(m_waiter, {}).resume();
    }

    QQuickWindow *m_window;
    QTimer m_watchdog;
    std::coroutine_handle<> m_waiter;
};

// Keeps frames coming until animations started by the last change have run their
// course: at least `ms` of drawing and a few frames after it.
QCoro::Task<> settle(FrameCounter *frames, int ms) {
    QElapsedTimer clock;
    clock.start();
    for (int drawn = 0; clock.elapsed() < ms || drawn < 3; ++drawn)
        co_await frames->next();
}

// The shop with a plan chosen, as after a tap on its card.
void selectFixturePlan(QQuickWindow *window) {
    if (auto *shop = window->findChild<QQuickItem *>(QStringLiteral("subscriptionPage")))
        shop->setProperty("selectedPlanId", QString::fromLatin1(test::kFixtureSelectedPlan));
}

QCoro::Task<int> shoot(QQuickWindow *window, GlobalProvider *store, Plan plan,
                       std::function<void()> fillConnections) {
    FrameCounter frames(window);
    co_await frames.next();
    int saved = 0;
    for (const int width : plan.widths) {
        window->setWidth(width);
        window->setHeight(plan.height);
        bool resized = true;
        for (const QString &language : plan.languages) {
            store->setLanguage(language);
            for (const QString &theme : plan.themes) {
                store->setUseDarkMode(theme == QLatin1String("dark"));
                for (const Page &page : kPages) {
                    if (!plan.pages.contains(QLatin1String(page.name)))
                        continue;
                    store->setScreenIndex(page.screenIndex);
                    store->setIsShopping(page.shopping);
                    if (page.shopping)
                        selectFixturePlan(window);
                    showEditor(page.editor);
                    // The page keeps rows only while it exists; they come once it does.
                    if (page.screenIndex == int(ScreenId::connections)) {
                        co_await frames.next();
                        fillConnections();
                    }
                    co_await settle(&frames, resized ? kAfterResizeMs : kAfterChangeMs);
                    resized = false;
                    // Other heights than the usual one are named by both sides.
                    const QString size = plan.height == kDefaultHeight
                                             ? QString::number(width)
                                             : QStringLiteral("%1x%2").arg(width).arg(plan.height);
                    const QString file =
                        QStringLiteral("%1/%2-%3-%4-%5.png")
                            .arg(plan.outDir, QLatin1String(page.name), language, theme, size);
                    const QImage image = window->grabWindow();
                    if (image.isNull() || !image.save(file)) {
                        std::fprintf(stderr, "screenshots: could not save %s\n", qPrintable(file));
                        co_return 1;
                    }
                    std::printf("%s\n", qPrintable(file));
                    ++saved;
                }
            }
        }
    }
    std::printf("screenshots: %d saved in %s\n", saved, qPrintable(plan.outDir));
    co_return 0;
}

QStringList listOption(const QCommandLineParser &parser, const QString &name) {
    return parser.value(name).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ardo-VPN"));
    QApplication::setOrganizationName(QStringLiteral("ArdoVPN"));
    QApplication::setApplicationVersion(QStringLiteral(ARDO_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("outdir"), QStringLiteral("folder for the PNG files"));
    const auto option = [&](const char *name, const char *fallback) {
        parser.addOption({QLatin1String(name), QStringLiteral("comma-separated list"), QStringLiteral("list"),
                          QLatin1String(fallback)});
        return QLatin1String(name);
    };
    const auto pagesOpt =
        option("pages", "dashboard,profiles,shop,settings,nodes,connections,editor-add,editor-edit");
    const auto languagesOpt = option("languages", "en_US,zh_CN,zh_HK");
    const auto themesOpt = option("themes", "light,dark");
    const auto widthsOpt = option("widths", "900,1200,1600");
    parser.addOption({QStringLiteral("height"), QStringLiteral("window height"), QStringLiteral("pixels"),
                      QString::number(kDefaultHeight)});
    parser.addHelpOption();
    parser.process(app);

    Plan plan;
    plan.outDir = parser.positionalArguments().value(0, QStringLiteral("screenshots"));
    plan.pages = listOption(parser, pagesOpt);
    plan.languages = listOption(parser, languagesOpt);
    plan.themes = listOption(parser, themesOpt);
    for (const QString &w : listOption(parser, widthsOpt)) {
        bool ok = false;
        const int width = w.toInt(&ok);
        if (!ok || width < 520 || width > 4096) {
            std::fprintf(stderr, "screenshots: bad width \"%s\"\n", qPrintable(w));
            return 2;
        }
        plan.widths.append(width);
    }
    bool heightOk = false;
    plan.height = parser.value(QStringLiteral("height")).toInt(&heightOk);
    if (!heightOk || plan.height < 300 || plan.height > 4096) {
        std::fprintf(stderr, "screenshots: bad height \"%s\"\n",
                     qPrintable(parser.value(QStringLiteral("height"))));
        return 2;
    }
    for (const QString &t : plan.themes) {
        if (t != QLatin1String("light") && t != QLatin1String("dark")) {
            std::fprintf(stderr, "screenshots: theme must be light or dark, not \"%s\"\n", qPrintable(t));
            return 2;
        }
    }
    if (!QDir().mkpath(plan.outDir)) {
        std::fprintf(stderr, "screenshots: cannot create %s\n", qPrintable(plan.outDir));
        return 1;
    }

    // The store saves what it is set to: into a throw-away folder, never the user's own.
    const QTemporaryDir state;
    if (!state.isValid()) {
        std::fprintf(stderr, "screenshots: no temporary folder\n");
        return 1;
    }
    paths::setStateRoot(state.path());
    // A store without its start-up (no core, no network), filled before any page sees it.
    auto *store = new GlobalProvider(GlobalProvider::Options{.startInit = false}, &app);
    if (!GlobalProvider::installInstance(store)) {
        std::fprintf(stderr, "screenshots: the store was already in use\n");
        return 1;
    }
    test::fillFixtureStore(*store);

    QQmlApplicationEngine engine;
    QQuickWindow *window = loadMainWindow(engine);
    if (!window)
        return 1;
    WindowController::instance()->attach(window);
    window->setPosition(0, 0);
    WindowController::instance()->showWindow();

    int result = 1;
    auto done = [&result](int r) {
        result = r;
        QCoreApplication::exit(r);
    };
    const auto fillConnections = [&engine] {
        const int type = qmlTypeId("ArdoVPN.App", 1, 0, "ConnectionsBackend");
        if (auto *backend = type < 0 ? nullptr : engine.singletonInstance<ConnectionsBackend *>(type))
            test::fillFixtureConnections(*backend);
    };
    shoot(window, store, plan, fillConnections).then(done);
    QApplication::exec();
    return result;
}

#include "screenshots.moc"
