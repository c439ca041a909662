// Times programs from the X server's side, under the display it is given (bench/run-all starts
// a private Xvfb):
//   xprobe first-window PROGRAM ARGS...
//       starts PROGRAM and prints "map_ms M first_window_ms N": from the start to the first of
//       its top-level windows mapped, and to the first drawing in any of them (the X damage of
//       its first paint), then ends it.
//   xprobe wakeups STATE SECONDS PROGRAM ARGS...
//       starts PROGRAM, waits for its first window to be drawn, puts that window in STATE
//       (shown: as it is; hidden: unmapped, as a minimise does; unfocused: the keyboard focus
//       taken away to no window), waits a second, and prints "wakeups_per_s W": the times its
//       threads went to sleep and were woken, a second, over SECONDS (voluntary context
//       switches of every thread, from /proc).
//   xprobe frames PAINTS PROGRAM ARGS...
//       starts PROGRAM, which prints "window ID" once and then "paint T" (its monotonic clock,
//       in microseconds) as each repaint of its board leaves it; watches the X damage of that
//       window and prints "frames N split S": of N repaints, how many reached the window in
//       more than one part (damage arriving in bursts more than a millisecond apart).
//   xprobe keys PRESSES PROGRAM ARGS...
//       starts PROGRAM, which prints "window ID row Y0 Y1" once its window is up (the window
//       and the band of the monkey's row, in the window's pixels); then presses Right and Left
//       in turn through XTEST and prints "key_ms p50 P p90 Q n N missed M": from each press to
//       the first damage in that band.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int ignoreErrors(Display*, XErrorEvent*) { return 0; }  // windows that cannot be watched

struct Program {
    pid_t pid = -1;
    int out = -1;  // its standard output
    std::string runtime;
};

// Starts the program with a runtime folder of its own, so that a copy already running for the
// same user changes nothing it sees.
Program start(char** argv) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::string runtime = (std::filesystem::temp_directory_path() / "xprobe-XXXXXX").string();
    if (!mkdtemp(runtime.data())) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execvp(argv[0], argv);
        _exit(127);
    }
    close(fds[1]);
    return {pid, fds[0], runtime};
}

void end(Program& p) {
    if (p.pid > 0) {
        kill(p.pid, SIGKILL);
        waitpid(p.pid, nullptr, 0);
    }
    if (p.out >= 0) close(p.out);
    std::error_code ignored;
    if (!p.runtime.empty()) std::filesystem::remove_all(p.runtime, ignored);
    p = {};
}

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The next X event, or nothing once `deadline` has passed.
std::optional<XEvent> nextEvent(Display* d, Clock::time_point deadline) {
    while (!XPending(d)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left.count()));
    }
    XEvent e;
    XNextEvent(d, &e);
    return e;
}

// Starts the program and waits for the first drawing in one of its top-level windows; returns
// that window (0 when none was drawn in time), with the times to its map and its first drawing.
Window startUntilDrawn(Display* d, int damageBase, char** argv, Program& p, double* mapMs,
                       double* drawnMs) {
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);
    const auto t0 = Clock::now();
    p = start(argv);
    const auto deadline = t0 + std::chrono::seconds(20);
    double mapped = -1;
    while (auto e = nextEvent(d, deadline)) {
        if (e->type == CreateNotify && e->xcreatewindow.parent == root) {
            XDamageCreate(d, e->xcreatewindow.window, XDamageReportNonEmpty);
            XFlush(d);
        } else if (e->type == MapNotify && e->xmap.event == root && mapped < 0) {
            mapped = msSince(t0);
        } else if (e->type == damageBase + XDamageNotify) {
            if (mapMs) *mapMs = mapped;
            if (drawnMs) *drawnMs = msSince(t0);
            XSelectInput(d, root, NoEventMask);
            return reinterpret_cast<const XDamageNotifyEvent*>(&*e)->drawable;
        }
    }
    return 0;
}

int firstWindow(Display* d, int damageBase, char** argv) {
    Program p;
    double mapMs = 0;
    double drawnMs = 0;
    const Window w = startUntilDrawn(d, damageBase, argv, p, &mapMs, &drawnMs);
    end(p);
    if (!w) {
        std::fprintf(stderr, "xprobe: no window was drawn\n");
        return 1;
    }
    std::printf("map_ms %.1f first_window_ms %.1f\n", mapMs, drawnMs);
    return 0;
}

// The voluntary context switches of every thread of the process so far.
long long sleeps(pid_t pid) {
    long long total = 0;
    std::error_code ec;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        FILE* f = std::fopen((task.path() / "status").c_str(), "r");
        if (!f) continue;
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "voluntary_ctxt_switches:", 24) == 0)
                total += std::atoll(line + 24);
        std::fclose(f);
    }
    return total;
}

int wakeups(Display* d, int damageBase, const std::string& state, double seconds, char** argv) {
    Program p;
    const Window w = startUntilDrawn(d, damageBase, argv, p, nullptr, nullptr);
    if (!w) {
        end(p);
        std::fprintf(stderr, "xprobe: no window was drawn\n");
        return 1;
    }
    auto settle = [&](int ms) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (nextEvent(d, until)) {
        }
    };
    settle(1000);
    if (state == "hidden") {
        XUnmapWindow(d, w);
    } else if (state == "unfocused") {
        XSetInputFocus(d, None, RevertToNone, CurrentTime);
    } else if (state != "shown") {
        end(p);
        std::fprintf(stderr, "xprobe: unknown state %s\n", state.c_str());
        return 2;
    }
    XFlush(d);
    settle(1000);
    const long long before = sleeps(p.pid);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const long long after = sleeps(p.pid);
    const double elapsed = msSince(t0) / 1000.0;
    end(p);
    std::printf("wakeups_per_s %.1f\n", static_cast<double>(after - before) / elapsed);
    return 0;
}

int frames(Display* d, int damageBase, int paints, char** argv) {
    Program p = start(argv);
    std::string pending;
    // Reads what the program has printed so far; false once it has gone.
    auto readLines = [&](std::vector<std::string>& lines, int waitMs) {
        pollfd f{p.out, POLLIN, 0};
        if (poll(&f, 1, waitMs) <= 0) return true;
        char buf[4096];
        const ssize_t n = read(p.out, buf, sizeof buf);
        if (n <= 0) return false;
        pending.append(buf, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
            lines.push_back(pending.substr(0, nl));
            pending.erase(0, nl + 1);
        }
        return true;
    };
    unsigned long window = 0;
    std::vector<std::string> lines;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!window && Clock::now() < deadline) {
        if (!readLines(lines, 100)) break;
        for (const std::string& l : lines) std::sscanf(l.c_str(), "window %lu", &window);
        lines.clear();
    }
    if (!window) {
        end(p);
        std::fprintf(stderr, "xprobe: the program did not say where its window is\n");
        return 1;
    }
    XDamageCreate(d, window, XDamageReportRawRectangles);
    XSync(d, False);
    std::vector<double> paintTimes;      // microseconds, on the monotonic clock
    std::vector<long long> damageTimes;  // the server's milliseconds, on the same clock
    // The server stamps its events with the low 32 bits of its monotonic milliseconds.
    auto serverMs = [](Time stamp) {
        const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  Clock::now().time_since_epoch())
                                  .count();
        return now - static_cast<long long>(static_cast<std::uint32_t>(now) -
                                            static_cast<std::uint32_t>(stamp));
    };
    const auto stopBy = Clock::now() + std::chrono::seconds(paints / 2 + 60);
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {p.out, POLLIN, 0}};
    bool running = true;
    while (running && static_cast<int>(paintTimes.size()) < paints + 1 && Clock::now() < stopBy) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == damageBase + XDamageNotify)
                damageTimes.push_back(
                    serverMs(reinterpret_cast<const XDamageNotifyEvent*>(&e)->timestamp));
        }
        if (poll(fds, 2, 100) <= 0) continue;
        if (fds[1].revents) {
            running = readLines(lines, 0);
            for (const std::string& l : lines) {
                double t = 0;
                if (std::sscanf(l.c_str(), "paint %lf", &t) == 1) paintTimes.push_back(t);
            }
            lines.clear();
        }
    }
    // Whatever is still on its way.
    const auto until = Clock::now() + std::chrono::milliseconds(200);
    while (auto e = nextEvent(d, until))
        if (e->type == damageBase + XDamageNotify)
            damageTimes.push_back(
                serverMs(reinterpret_cast<const XDamageNotifyEvent*>(&*e)->timestamp));
    end(p);
    std::sort(damageTimes.begin(), damageTimes.end());
    // Each repaint's damage is what the server did between it and the next repaint. One request
    // is stamped with one time; a repaint whose damage spans two milliseconds or more reached
    // the window in parts. Repaints closer than a few milliseconds to a neighbour are left out:
    // their damage cannot be told apart.
    constexpr double kApartUs = 5000;
    int counted = 0;
    int split = 0;
    for (std::size_t i = 1; i + 1 < paintTimes.size(); ++i) {
        if (paintTimes[i] - paintTimes[i - 1] < kApartUs ||
            paintTimes[i + 1] - paintTimes[i] < kApartUs)
            continue;
        const auto from = static_cast<long long>(paintTimes[i] / 1000);
        const auto to = static_cast<long long>(paintTimes[i + 1] / 1000);
        auto first = std::lower_bound(damageTimes.begin(), damageTimes.end(), from);
        auto last = std::lower_bound(first, damageTimes.end(), to);
        if (first == last) continue;  // nothing of it reached the window
        ++counted;
        if (*(last - 1) - *first >= 2) ++split;
    }
    std::printf("frames %d split %d\n", counted, split);
    return counted > 0 ? 0 : 1;
}

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

int keys(Display* d, int damageBase, int presses, char** argv) {
    Program p = start(argv);
    // Its one line: the window and the monkey's row.
    std::string line;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd f{p.out, POLLIN, 0};
        if (poll(&f, 1, 100) <= 0) continue;
        char buf[256];
        const ssize_t n = read(p.out, buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    unsigned long window = 0;
    int y0 = 0;
    int y1 = 0;
    if (std::sscanf(line.c_str(), "window %lu row %d %d", &window, &y0, &y1) != 3) {
        std::fprintf(stderr, "xprobe: the program did not say where its window is: %s\n",
                     line.c_str());
        end(p);
        return 1;
    }
    XDamageCreate(d, window, XDamageReportRawRectangles);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const KeyCode codes[] = {XKeysymToKeycode(d, XK_Right), XKeysymToKeycode(d, XK_Left)};
    auto drain = [&](Clock::time_point until) {
        while (nextEvent(d, until)) {
        }
    };
    drain(Clock::now());
    std::vector<double> times;
    int missed = 0;
    for (int i = 0; i < presses; ++i) {
        const KeyCode code = codes[i % 2];
        const auto t0 = Clock::now();
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XFlush(d);
        bool seen = false;
        while (auto e = nextEvent(d, t0 + std::chrono::seconds(1))) {
            if (e->type != damageBase + XDamageNotify) continue;
            const auto* dn = reinterpret_cast<const XDamageNotifyEvent*>(&*e);
            if (dn->area.y < y1 && dn->area.y + dn->area.height > y0) {
                times.push_back(msSince(t0));
                seen = true;
                break;
            }
        }
        if (!seen) ++missed;
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XFlush(d);
        drain(Clock::now() + std::chrono::milliseconds(150));
    }
    end(p);
    if (times.empty()) {
        std::fprintf(stderr, "xprobe: no press was painted\n");
        return 1;
    }
    std::printf("key_ms p50 %.2f p90 %.2f n %zu missed %d\n", percentile(times, 0.5),
                percentile(times, 0.9), times.size(), missed);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: xprobe first-window PROGRAM ... | keys PRESSES PROGRAM ... |\n"
                     "       wakeups shown|hidden|unfocused SECONDS PROGRAM ... |\n"
                     "       frames PAINTS PROGRAM ...\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "xprobe: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(&ignoreErrors);
    int damageBase = 0;
    int damageError = 0;
    int major = 0;
    int minor = 0;
    int opcode = 0;
    if (!XDamageQueryExtension(d, &damageBase, &damageError) ||
        !XTestQueryExtension(d, &opcode, &damageError, &major, &minor)) {
        std::fprintf(stderr, "xprobe: the display lacks DAMAGE or XTEST\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    const std::string mode = argv[1];
    if (mode == "first-window") return firstWindow(d, damageBase, argv + 2);
    if (mode == "wakeups" && argc > 4)
        return wakeups(d, damageBase, argv[2], std::atof(argv[3]), argv + 4);
    if (mode == "frames" && argc > 3) return frames(d, damageBase, std::atoi(argv[2]), argv + 3);
    if (mode == "keys" && argc > 3) return keys(d, damageBase, std::atoi(argv[2]), argv + 3);
    std::fprintf(stderr, "xprobe: unknown mode %s\n", mode.c_str());
    return 2;
}
