// Times programs from the X server's side, under the display it is given (bench/run-all starts
// a private Xvfb):
//   xprobe first-window PROGRAM ARGS...
//       starts PROGRAM and prints "first_window_ms N": from the start to the first drawing in
//       any of its top-level windows (the X damage of its first paint), then ends it.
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

int firstWindow(Display* d, int damageBase, char** argv) {
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);
    const auto t0 = Clock::now();
    Program p = start(argv);
    const auto deadline = t0 + std::chrono::seconds(20);
    while (auto e = nextEvent(d, deadline)) {
        if (e->type == CreateNotify && e->xcreatewindow.parent == root) {
            XDamageCreate(d, e->xcreatewindow.window, XDamageReportNonEmpty);
            XFlush(d);
        } else if (e->type == damageBase + XDamageNotify) {
            std::printf("first_window_ms %.1f\n", msSince(t0));
            end(p);
            return 0;
        }
    }
    end(p);
    std::fprintf(stderr, "xprobe: no window was drawn\n");
    return 1;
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
        std::fprintf(stderr, "usage: xprobe first-window PROGRAM ... | keys PRESSES PROGRAM ...\n");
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
    if (mode == "keys" && argc > 3) return keys(d, damageBase, std::atoi(argv[2]), argv + 3);
    std::fprintf(stderr, "xprobe: unknown mode %s\n", mode.c_str());
    return 2;
}
