// Measures programs' windows from outside, through the X server: the time from
// starting the process to its main window being mapped and to the first drawing in
// it (the DAMAGE extension reports that), and the resident memory with the window
// shown and some seconds after it was closed (the program hides it), and the time from
// Show in the tray menu to the window mapped and drawn again. Prints the median of
// several starts of a baseline program and of the program, started in turns, and how
// they compare. It never fails on a slow machine: a start that shows no window is
// reported and left out.
//
//   window_probe [--runs N] [--memory-runs N] [--hidden-seconds S] [--tray-host SCRIPT]
//                [--mappings] BASELINE PROGRAM
//
// --mappings prints where the hidden programs' resident memory lies.
//
// With --tray-host, SCRIPT (the test suite's stand-in panel) runs for the whole
// measurement, so that the program has a tray to hide to and Show can be picked in its
// menu as a panel's user would.
//
// Run it with DISPLAY set (bench_window sets up a virtual display and session).
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

class Display {
public:
    Display() {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const xcb_query_extension_reply_t *ext = xcb_get_extension_data(m_c, &xcb_damage_id);
        if (!ext || !ext->present)
            return;
        free(xcb_damage_query_version_reply(m_c, xcb_damage_query_version(m_c, 1, 1), nullptr));
        m_damageEvent = ext->first_event + XCB_DAMAGE_NOTIFY;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        m_protocols = atom("WM_PROTOCOLS");
        m_delete = atom("WM_DELETE_WINDOW");
        xcb_flush(m_c);
        m_ok = true;
    }
    ~Display() { xcb_disconnect(m_c); }
    Display(const Display &) = delete;
    Display &operator=(const Display &) = delete;

    bool ok() const { return m_ok; }
    xcb_connection_t *connection() const { return m_c; }
    uint8_t damageEvent() const { return m_damageEvent; }

    // The next event, or null when none arrives before the deadline.
    xcb_generic_event_t *next(Clock::time_point deadline) {
        for (;;) {
            if (xcb_generic_event_t *e = xcb_poll_for_event(m_c))
                return e;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || xcb_connection_has_error(m_c))
                return nullptr;
            pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left.count()));
        }
    }

    // Asks the window to close, as a window manager's close button does.
    void close(xcb_window_t window) {
        xcb_client_message_event_t msg{};
        msg.response_type = XCB_CLIENT_MESSAGE;
        msg.format = 32;
        msg.window = window;
        msg.type = m_protocols;
        msg.data.data32[0] = m_delete;
        msg.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&msg));
        xcb_flush(m_c);
    }

private:
    xcb_atom_t atom(const char *name) {
        auto *reply = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        xcb_atom_t a = XCB_ATOM_NONE;
        if (reply)
            a = reply->atom;
        free(reply);
        return a;
    }

    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = 0;
    uint8_t m_damageEvent = 0;
    xcb_atom_t m_protocols = XCB_ATOM_NONE, m_delete = XCB_ATOM_NONE;
    bool m_ok = false;
};

struct Child {
    pid_t pid = -1;
    ~Child() { stop(); }
    // Ends the whole process group: first politely, then for sure.
    void stop() {
        if (pid <= 0)
            return;
        kill(-pid, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline) {
            const pid_t r = waitpid(pid, nullptr, WNOHANG);
            if (r == pid || (r < 0 && errno == ECHILD)) {
                kill(-pid, SIGKILL); // anything the program left behind
                pid = -1;
                return;
            }
            usleep(20000);
        }
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    bool alive() {
        if (pid <= 0)
            return false;
        if (waitpid(pid, nullptr, WNOHANG) == 0)
            return true;
        kill(-pid, SIGKILL);
        pid = -1;
        return false;
    }
};

// The stand-in panel: a status-notifier watcher on the session bus, told what to press
// through its standard input, answering a line on its standard output.
class TrayHost {
public:
    bool start(const std::string &script) {
        int in[2], out[2];
        // Close-on-exec: the programs started later must not hold the panel's pipes.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, in[0], 0);
        posix_spawn_file_actions_adddup2(&files, out[1], 1);
        posix_spawn_file_actions_addclose(&files, in[1]);
        posix_spawn_file_actions_addclose(&files, out[0]);
        std::string python = "/usr/bin/python3", path = script;
        char *argv[] = {python.data(), path.data(), nullptr};
        const int rc = posix_spawn(&m_pid, python.c_str(), &files, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&files);
        close(in[0]);
        close(out[1]);
        m_in = fdopen(in[1], "w");
        m_out = fdopen(out[0], "r");
        return rc == 0 && read() == "ready";
    }
    ~TrayHost() {
        if (m_in)
            fclose(m_in); // it ends when its input closes
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
        if (m_out)
            fclose(m_out);
    }
    bool running() const { return m_in && m_out; }
    std::string ask(const std::string &command) {
        std::fprintf(m_in, "%s\n", command.c_str());
        std::fflush(m_in);
        return read();
    }

private:
    std::string read() {
        char line[512];
        if (!m_out || !std::fgets(line, sizeof line, m_out))
            return {};
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // Registrations of the programs' icons come unasked.
        return text.rfind("registered ", 0) == 0 ? read() : text;
    }
    pid_t m_pid = -1;
    FILE *m_in = nullptr;
    FILE *m_out = nullptr;
};

bool spawn(Child &child, const std::string &program, bool softwareScene) {
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "QT_QUICK_BACKEND=", 17) != 0)
            env.emplace_back(*e);
    if (softwareScene)
        env.emplace_back("QT_QUICK_BACKEND=software");
    std::vector<char *> envp;
    envp.reserve(env.size() + 1);
    for (auto &s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string arg0 = program;
    char *argv[] = {arg0.data(), nullptr};

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawn(&child.pid, program.c_str(), &files, &attr, argv, envp.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        child.pid = -1;
        std::fprintf(stderr, "window_probe: cannot start %s: %s\n", program.c_str(), std::strerror(rc));
        return false;
    }
    return true;
}

std::optional<long> residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return std::nullopt;
}

// The largest resident mappings of a process, summed by file (anonymous memory and the
// heap by their names), largest first.
void printLargestMappings(pid_t pid, size_t count) {
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::vector<std::pair<long, std::string>> sums;
    std::string line, name;
    while (std::getline(smaps, line)) {
        if (line.rfind("Rss:", 0) == 0) {
            const long kib = std::strtol(line.c_str() + 4, nullptr, 10);
            auto it = std::find_if(sums.begin(), sums.end(), [&](const auto &s) { return s.second == name; });
            if (it == sums.end())
                sums.emplace_back(kib, name);
            else
                it->first += kib;
        } else if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
                   line.find('-') < line.find(' ')) {
            // "start-end perms offset dev inode [path]": the path is the sixth field.
            size_t at = 0;
            for (int field = 0; field < 5 && at != std::string::npos; ++field)
                at = line.find_first_not_of(' ', line.find(' ', at));
            name = at == std::string::npos ? "[anonymous]" : line.substr(at);
        }
    }
    std::sort(sums.begin(), sums.end(), std::greater<>());
    for (size_t i = 0; i < std::min(count, sums.size()); ++i)
        std::printf("    %8.1f MiB  %s\n", double(sums[i].first) / 1024, sums[i].second.c_str());
}

struct Start {
    double mappedMs = 0, drawnMs = 0;
    xcb_window_t window = 0;
};

// Follows the X server from t0 until a window (the first top-level of a useful size
// made after t0) is mapped and drawn into.
std::optional<Start> watchWindow(Display &x, Clock::time_point t0) {
    const auto deadline = t0 + std::chrono::seconds(30);
    std::vector<xcb_window_t> watched;
    Start start;
    while (xcb_generic_event_t *e = x.next(deadline)) {
        const uint8_t type = e->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto *c = reinterpret_cast<xcb_create_notify_event_t *>(e);
            if (c->width >= 200 && c->height >= 200) {
                const xcb_damage_damage_t d = xcb_generate_id(x.connection());
                xcb_damage_create(x.connection(), d, c->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(x.connection());
                watched.push_back(c->window);
            }
        } else if (type == XCB_MAP_NOTIFY) {
            const auto *m = reinterpret_cast<xcb_map_notify_event_t *>(e);
            if (!start.window && std::find(watched.begin(), watched.end(), m->window) != watched.end()) {
                start.window = m->window;
                start.mappedMs = msSince(t0);
            }
        } else if (type == x.damageEvent()) {
            const auto *d = reinterpret_cast<xcb_damage_notify_event_t *>(e);
            if (start.window && d->drawable == start.window) {
                start.drawnMs = msSince(t0);
                free(e);
                return start;
            }
        }
        free(e);
    }
    return std::nullopt;
}

// Events from an earlier run must not count for the next.
void dropPendingEvents(Display &x) {
    while (xcb_generic_event_t *e = xcb_poll_for_event(x.connection()))
        free(e);
}

// Starts the program and follows the X server until its main window is mapped and
// drawn into.
std::optional<Start> startAndWatch(Display &x, Child &child, const std::string &program, bool softwareScene) {
    dropPendingEvents(x);
    const auto t0 = Clock::now();
    if (!spawn(child, program, softwareScene))
        return std::nullopt;
    auto start = watchWindow(x, t0);
    if (!start)
        std::fprintf(stderr, "window_probe: %s showed no drawn window within 30 s\n", program.c_str());
    return start;
}

// Lets the events of `seconds` pass (the program settles or sits hidden meanwhile).
void idle(Display &x, double seconds) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    while (xcb_generic_event_t *e = x.next(deadline))
        free(e);
}

// True when the window was unmapped before the deadline.
bool waitUnmapped(Display &x, xcb_window_t window, double seconds) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    while (xcb_generic_event_t *e = x.next(deadline)) {
        const bool gone = (e->response_type & 0x7f) == XCB_UNMAP_NOTIFY &&
                          reinterpret_cast<xcb_unmap_notify_event_t *>(e)->window == window;
        free(e);
        if (gone)
            return true;
    }
    return false;
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Figures {
    std::vector<double> mapped, drawn, mappedSoftware, drawnSoftware, shownMiB, hiddenMiB, showMapped,
        showDrawn;
};

// Starts both programs in turns, baseline then program, for each scene back end. The
// machine's speed drifts over a run (a virtual machine's neighbours come and go), and
// turns put each pair of starts in the same moment, so that the ratio compares the
// programs, not two stretches of the run.
void measureStarts(Display &x, const std::string &baseline, const std::string &program, int runs,
                   Figures &base, Figures &prog) {
    // One start of each first, not counted: it fills the disk caches and the program's
    // state.
    for (const std::string *which : {&baseline, &program}) {
        Child warmUp;
        if (startAndWatch(x, warmUp, *which, false))
            idle(x, 2);
    }
    for (const bool software : {false, true}) {
        for (int i = 0; i < runs; ++i) {
            for (const bool isProgram : {false, true}) {
                Figures &f = isProgram ? prog : base;
                Child child;
                if (const auto s = startAndWatch(x, child, isProgram ? program : baseline, software)) {
                    (software ? f.mappedSoftware : f.mapped).push_back(s->mappedMs);
                    (software ? f.drawnSoftware : f.drawn).push_back(s->drawnMs);
                }
            }
        }
    }
}

// Resident memory shown and hidden, and with a tray, the time from Show to the window.
void measureMemory(Display &x, const std::string &program, int memoryRuns, double hiddenSeconds,
                   TrayHost *tray, bool showMappings, Figures &f) {
    for (int i = 0; i < memoryRuns; ++i) {
        Child child;
        const auto s = startAndWatch(x, child, program, true);
        if (!s)
            continue;
        idle(x, 3); // start-up work after the first frame
        if (const auto kib = residentKiB(child.pid))
            f.shownMiB.push_back(double(*kib) / 1024);
        x.close(s->window);
        if (!waitUnmapped(x, s->window, 10) || !child.alive()) {
            std::fprintf(stderr, "window_probe: %s did not hide its window on close\n", program.c_str());
            continue;
        }
        idle(x, hiddenSeconds);
        if (const auto kib = residentKiB(child.pid))
            f.hiddenMiB.push_back(double(*kib) / 1024);
        if (showMappings && i == 0) {
            std::printf("largest resident mappings of %s, hidden:\n", program.c_str());
            printLargestMappings(child.pid, 20);
        }
        if (!tray)
            continue;
        // Show in the tray menu, as the panel's user picks it.
        dropPendingEvents(x);
        const auto t0 = Clock::now();
        const std::string answer = tray->ask("click Show");
        if (answer != "clicked") {
            std::fprintf(stderr, "window_probe: Show in the tray menu: %s\n", answer.c_str());
            continue;
        }
        if (const auto shown = watchWindow(x, t0)) {
            f.showMapped.push_back(shown->mappedMs);
            f.showDrawn.push_back(shown->drawnMs);
        } else {
            std::fprintf(stderr, "window_probe: %s showed no window after Show\n", program.c_str());
        }
    }
}

void row(const char *what, const char *unit, const std::vector<double> &base, const std::vector<double> &prog,
         bool ratio) {
    const double b = median(base), p = median(prog);
    std::printf("%-44s baseline %8.1f %s  program %8.1f %s", what, b, unit, p, unit);
    if (base.empty() || prog.empty())
        std::printf("  (no figure: %zu/%zu samples)\n", base.size(), prog.size());
    else if (ratio)
        std::printf("  ratio %.2f\n", p / b);
    else
        std::printf("  difference %+.1f %s\n", p - b, unit);
}

} // namespace

int main(int argc, char *argv[]) {
    int runs = 10, memoryRuns = 3;
    double hiddenSeconds = 10;
    std::string trayScript;
    bool mappings = false;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--memory-runs" && i + 1 < argc)
            memoryRuns = std::max(1, std::atoi(argv[++i]));
        else if (a == "--hidden-seconds" && i + 1 < argc)
            hiddenSeconds = std::max(0.0, std::atof(argv[++i]));
        else if (a == "--mappings")
            mappings = true;
        else if (a == "--tray-host" && i + 1 < argc)
            trayScript = argv[++i];
        else
            programs.push_back(a);
    }
    if (programs.size() != 2) {
        std::fprintf(stderr, "usage: window_probe [--runs N] [--memory-runs N] [--hidden-seconds S] "
                             "[--tray-host SCRIPT] [--mappings] BASELINE PROGRAM\n");
        return 2;
    }
    Display x;
    if (!x.ok()) {
        std::fprintf(stderr, "window_probe: no X display with the DAMAGE extension\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    TrayHost tray;
    if (!trayScript.empty() && !tray.start(trayScript)) {
        std::fprintf(stderr, "window_probe: the tray host %s did not start\n", trayScript.c_str());
        return 2;
    }
    // The baseline has no tray icon; Show is the program's.
    Figures base, prog;
    measureStarts(x, programs[0], programs[1], runs, base, prog);
    measureMemory(x, programs[0], memoryRuns, hiddenSeconds, nullptr, mappings, base);
    measureMemory(x, programs[1], memoryRuns, hiddenSeconds, tray.running() ? &tray : nullptr, mappings,
                  prog);

    std::printf(
        "window start, median of %d starts each, in turns (baseline: bare Material window; program: %s)\n",
        runs, programs[1].c_str());
    row("start to window mapped (OpenGL scene)", "ms", base.mapped, prog.mapped, true);
    row("start to first frame drawn (OpenGL scene)", "ms", base.drawn, prog.drawn, true);
    row("start to window mapped (software scene)", "ms", base.mappedSoftware, prog.mappedSoftware, true);
    row("start to first frame drawn (software scene)", "ms", base.drawnSoftware, prog.drawnSoftware, true);
    std::printf("resident memory, software scene, median of %d starts\n", memoryRuns);
    row("window shown (3 s after first frame)", "MiB", base.shownMiB, prog.shownMiB, false);
    char hidden[64];
    std::snprintf(hidden, sizeof hidden, "window closed to hide, after %.0f s", hiddenSeconds);
    row(hidden, "MiB", base.hiddenMiB, prog.hiddenMiB, false);
    if (!prog.showMapped.empty()) {
        std::printf("Show in the tray menu after hiding, median of %zu (software scene)\n",
                    prog.showMapped.size());
        std::printf("%-44s program %8.1f ms\n", "Show to window mapped", median(prog.showMapped));
        std::printf("%-44s program %8.1f ms\n", "Show to first frame drawn", median(prog.showDrawn));
    }
    return 0;
}
