// mirelo-chaos: plays the game as a careless user on an X server of its own (random keys, clicks,
// menu walks, F5, F1, window closes, second copies) and stops at the first crash, sanitizer report
// or hang (no answer to _NET_WM_PING, or no repaint after an expose, for 5 s).
//   mirelo-chaos --program PATH [--seconds N] [--seed S]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/xvfb_server.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kHangLimit = std::chrono::seconds(5);
constexpr auto kProbeEvery = std::chrono::milliseconds(1000);
constexpr int kMaxSecondCopies = 2;

struct Options {
    std::string program;
    long seconds = 60;
    unsigned long long seed = 1;
};

// A copy of the game the driver started, with its standard error in a file.
struct Copy {
    pid_t pid = 0;
    std::string log;
    bool second = false;
    Clock::time_point started;
};

// What the driver knows of one top-level window: when it last answered a ping and repainted.
struct Watched {
    Damage damage = 0;
    Clock::time_point askedPing{}, answeredPing{}, askedPaint{}, painted{};
    bool pingPending = false, paintPending = false;
    bool answersPings = false;  // Qt answers pings only where it was built to
};

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: mirelo-chaos --program PATH [--seconds N] [--seed S]\n");
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) usage();
        if (a == "--program")
            o.program = argv[++i];
        else if (a == "--seconds")
            o.seconds = std::strtol(argv[++i], nullptr, 10);
        else if (a == "--seed")
            o.seed = std::strtoull(argv[++i], nullptr, 10);
        else
            usage();
    }
    if (o.program.empty() || o.seconds <= 0) usage();
    // The copies start in a folder of their own.
    if (char* full = ::realpath(o.program.c_str(), nullptr)) {
        o.program = full;
        std::free(full);
    }
    return o;
}

std::string makeFolder(const std::string& parent, const char* name) {
    std::string path = parent + "/" + name;
    ::mkdir(path.c_str(), 0700);
    return path;
}

class Driver {
public:
    Driver(const Options& o, int display) : o_(o), random_(o.seed) {
        char folder[] = "/tmp/mirelo-chaos.XXXXXX";
        if (!::mkdtemp(folder)) std::exit(2);
        work_ = folder;
        runtime_ = makeFolder(work_, "runtime");
        home_ = makeFolder(work_, "home");
        displayName_ = ":" + std::to_string(display);
        dpy_ = XOpenDisplay(displayName_.c_str());
        if (!dpy_) {
            std::fprintf(stderr, "mirelo-chaos: cannot open display %s\n", displayName_.c_str());
            std::exit(2);
        }
        int damageError = 0;
        if (!XDamageQueryExtension(dpy_, &damageBase_, &damageError)) damageBase_ = -1;
        root_ = DefaultRootWindow(dpy_);
        // Pong replies go to the root window as substructure events.
        XSelectInput(dpy_, root_, SubstructureNotifyMask);
        wmProtocols_ = XInternAtom(dpy_, "WM_PROTOCOLS", False);
        wmDelete_ = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
        netWmPing_ = XInternAtom(dpy_, "_NET_WM_PING", False);
        netWmPid_ = XInternAtom(dpy_, "_NET_WM_PID", False);
    }

    ~Driver() {
        for (Copy& c : copies_) {
            ::kill(c.pid, SIGKILL);
            ::waitpid(c.pid, nullptr, 0);
        }
        if (dpy_) XCloseDisplay(dpy_);
        if (failure_.empty()) std::system(("rm -rf '" + work_ + "'").c_str());
    }

    int run() {
        const auto end = Clock::now() + std::chrono::seconds(o_.seconds);
        start(false);
        while (Clock::now() < end && failure_.empty()) {
            act();
            pump();
            watch();
            reap();
            if (!mainRunning()) start(false);
        }
        if (failure_.empty()) {
            std::printf(
                "mirelo-chaos: %ld s, seed %llu: %lu actions, %d starts, %d second copies, %lu "
                "pings answered, "
                "%lu repaints, no fault\n",
                o_.seconds, o_.seed, actions_, starts_, seconds_, pongs_, paints_);
            return 0;
        }
        std::printf(
            "mirelo-chaos: FAILED after %lu actions (%lu pings answered, %lu repaints), seed %llu: "
            "%s\n",
            actions_, pongs_, paints_, o_.seed, failure_.c_str());
        std::printf(
            "mirelo-chaos: logs in %s; replay: mirelo-chaos --program %s --seconds %ld --seed "
            "%llu\n",
            work_.c_str(), o_.program.c_str(), o_.seconds, o_.seed);
        return 1;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }

    void start(bool second) {
        Copy c;
        c.second = second;
        c.started = Clock::now();
        c.log = work_ + "/copy-" + std::to_string(++starts_) + ".log";
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            static const char* const kDropped[] = {
                "DISPLAY=",        "XDG_", "HOME=", "QT_QPA_PLATFORM=", "MIRELO_HELP_VIEWER=",
                "WAYLAND_DISPLAY="};
            bool drop = false;
            for (const char* d : kDropped) drop = drop || v.rfind(d, 0) == 0;
            if (!drop) env.push_back(v);
        }
        env.push_back("DISPLAY=" + displayName_);
        env.push_back("XDG_RUNTIME_DIR=" + runtime_);
        env.push_back("HOME=" + home_);
        env.push_back("QT_QPA_PLATFORM=xcb");
        // F1 starts a viewer; one that ends at once keeps the screen to the game's own windows.
        env.push_back("MIRELO_HELP_VIEWER=/bin/true");
        if (!std::getenv("ASAN_OPTIONS"))
            env.push_back("ASAN_OPTIONS=abort_on_error=1:detect_leaks=0");
        if (!std::getenv("UBSAN_OPTIONS"))
            env.push_back("UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1");
        std::vector<char*> envp;
        for (std::string& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, c.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addchdir_np(&actions, home_.c_str());
        char* argv[] = {const_cast<char*>(o_.program.c_str()), nullptr};
        const int rc =
            posix_spawn(&c.pid, o_.program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            failure_ = "cannot start " + o_.program;
            return;
        }
        if (second) ++seconds_;
        copies_.push_back(c);
    }

    bool mainRunning() const {
        for (const Copy& c : copies_)
            if (!c.second) return true;
        return false;
    }

    // A copy that ended: fine when it ended by itself without a sanitizer report.
    void reap() {
        for (size_t i = 0; i < copies_.size();) {
            Copy& c = copies_[i];
            int status = 0;
            if (::waitpid(c.pid, &status, WNOHANG) != c.pid) {
                // A second copy is given a while, then ended: it is there to meet the first.
                if (c.second && Clock::now() - c.started > std::chrono::seconds(8))
                    ::kill(c.pid, SIGKILL);
                ++i;
                continue;
            }
            const std::string report = sanitizerReport(c.log);
            if (!report.empty())
                failure_ =
                    "copy " + std::to_string(c.pid) + " reported: " + report + " (" + c.log + ")";
            else if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL)
                failure_ = "copy " + std::to_string(c.pid) + " died of signal " +
                           std::to_string(WTERMSIG(status)) + " (" + c.log + ")";
            forget(c.pid);
            copies_.erase(copies_.begin() + static_cast<long>(i));
        }
    }

    static std::string sanitizerReport(const std::string& log) {
        std::ifstream in(log);
        std::string line;
        while (std::getline(in, line))
            if (line.find("ERROR: AddressSanitizer") != std::string::npos ||
                line.find("ERROR: LeakSanitizer") != std::string::npos ||
                line.find("runtime error:") != std::string::npos)
                return line;
        return {};
    }

    // The mapped top-level windows of the copies the driver started.
    std::vector<std::pair<Window, pid_t>> windows() {
        std::vector<std::pair<Window, pid_t>> found;
        Window rootBack, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(dpy_, root_, &rootBack, &parent, &children, &count)) return found;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(dpy_, children[i], &a) || a.map_state != IsViewable ||
                a.override_redirect)
                continue;
            const pid_t pid = windowPid(children[i]);
            for (const Copy& c : copies_)
                if (c.pid == pid) found.push_back({children[i], pid});
        }
        if (children) XFree(children);
        return found;
    }

    pid_t windowPid(Window w) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        pid_t pid = 0;
        if (XGetWindowProperty(dpy_, w, netWmPid_, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data) == Success &&
            data && items == 1)
            pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return pid;
    }

    void key(KeySym sym, KeySym modifier = 0) {
        const KeyCode code = XKeysymToKeycode(dpy_, sym);
        const KeyCode mod = modifier ? XKeysymToKeycode(dpy_, modifier) : 0;
        if (!code) return;
        if (mod) XTestFakeKeyEvent(dpy_, mod, True, CurrentTime);
        XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
        XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
        if (mod) XTestFakeKeyEvent(dpy_, mod, False, CurrentTime);
    }

    void keycode(int code) {
        XTestFakeKeyEvent(dpy_, static_cast<unsigned>(code), True, CurrentTime);
        XTestFakeKeyEvent(dpy_, static_cast<unsigned>(code), False, CurrentTime);
    }

    void clickIn(Window w) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy_, w, &a) || a.width <= 0 || a.height <= 0) return;
        XTestFakeMotionEvent(dpy_, -1, a.x + pick(a.width), a.y + pick(a.height), CurrentTime);
        XTestFakeButtonEvent(dpy_, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
    }

    // A WM_PROTOCOLS message as a window manager sends it: a close, or a ping.
    void sendProtocol(Window w, Atom protocol) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = wmProtocols_;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(protocol);
        e.xclient.data.l[1] = CurrentTime;
        e.xclient.data.l[2] = static_cast<long>(w);
        XSendEvent(dpy_, w, False, NoEventMask, &e);
    }

    void close(Window w) { sendProtocol(w, wmDelete_); }

    // One thing a careless player does; now and then a burst of them with no pause between, so
    // that some land inside a blast's pause or a caption.
    void act() {
        const auto shown = windows();
        const int burst = chance(0.05) ? 5 + pick(30) : 1;
        for (int b = 0; b < burst; ++b) {
            ++actions_;
            const int what = pick(100);
            if (what < 40) {
                static const KeySym kGameKeys[] = {XK_Left,   XK_Right,    XK_Down,  XK_Down,
                                                   XK_Return, XK_Escape,   XK_space, XK_Tab,
                                                   XK_a,      XK_BackSpace};
                key(kGameKeys[pick(10)]);
            } else if (what < 48) {
                keycode(83 + pick(3));  // keypad 4, 5, 6
            } else if (what < 52) {
                key(XK_F5);
            } else if (what < 54) {
                key(XK_F1);
            } else if (what < 62) {
                static const KeySym kMenus[] = {XK_m, XK_s, XK_h};
                key(kMenus[pick(3)], XK_Alt_L);
                for (int k = pick(6); k > 0; --k) key(chance(0.7) ? XK_Down : XK_Right);
                key(chance(0.7) ? XK_Return : XK_Escape);
            } else if (what < 90) {
                if (!shown.empty())
                    clickIn(shown[static_cast<size_t>(pick(static_cast<int>(shown.size())))].first);
            } else if (what < 95) {
                if (!shown.empty() && chance(0.3))
                    close(shown[static_cast<size_t>(pick(static_cast<int>(shown.size())))].first);
            } else if (what < 97) {
                int running = 0;
                for (const Copy& c : copies_) running += c.second;
                if (running < kMaxSecondCopies) start(true);
            }
        }
        XFlush(dpy_);
        if (burst == 1) std::this_thread::sleep_for(std::chrono::milliseconds(5 + pick(60)));
    }

    void forget(pid_t pid) {
        for (auto it = watched_.begin(); it != watched_.end();) {
            if (it->second.first == pid) {
                if (it->second.second.damage) XDamageDestroy(dpy_, it->second.second.damage);
                it = watched_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Reads what the server has sent: pongs and repaints.
    void pump() {
        while (XPending(dpy_)) {
            XEvent e;
            XNextEvent(dpy_, &e);
            if (e.type == ClientMessage && e.xclient.message_type == wmProtocols_ &&
                static_cast<Atom>(e.xclient.data.l[0]) == netWmPing_) {
                auto it = watched_.find(static_cast<Window>(e.xclient.data.l[2]));
                if (it != watched_.end()) {
                    it->second.second.pingPending = false;
                    it->second.second.answeredPing = Clock::now();
                    it->second.second.answersPings = true;
                    ++pongs_;
                }
            } else if (damageBase_ >= 0 && e.type == damageBase_ + XDamageNotify) {
                const auto* d = reinterpret_cast<XDamageNotifyEvent*>(&e);
                auto it = watched_.find(d->drawable);
                if (it != watched_.end()) {
                    it->second.second.paintPending = false;
                    if (probed_ == d->drawable) probed_ = 0;
                    it->second.second.painted = Clock::now();
                    ++paints_;
                    XDamageSubtract(dpy_, d->damage, None, None);
                }
            }
        }
    }

    // Pings each window of the game and asks it to repaint; one that does neither within the
    // limit is hung.
    void watch() {
        const auto now = Clock::now();
        const auto shown = windows();
        // The window asked to repaint may have gone meanwhile.
        bool probedShown = false;
        for (const auto& [w, pid] : shown) probedShown = probedShown || w == probed_;
        if (!probedShown) probed_ = 0;
        for (const auto& [w, pid] : shown) {
            auto [it, added] = watched_.try_emplace(w, pid, Watched{});
            Watched& s = it->second.second;
            if (added) {
                s.answeredPing = s.painted = now;
                if (damageBase_ >= 0) s.damage = XDamageCreate(dpy_, w, XDamageReportNonEmpty);
            }
            if (s.pingPending && s.answersPings && now - s.askedPing > kHangLimit)
                failure_ = "hang: window " + std::to_string(w) + " of copy " + std::to_string(pid) +
                           " gave no answer to _NET_WM_PING for 5 s";
            if (s.paintPending && now - s.askedPaint > kHangLimit)
                failure_ = "hang: window " + std::to_string(w) + " of copy " + std::to_string(pid) +
                           " did not repaint for 5 s after an expose";
            if ((!s.pingPending || !s.answersPings) && now - s.askedPing > kProbeEvery) {
                sendProtocol(w, netWmPing_);
                s.pingPending = true;
                s.askedPing = now;
            }
            // One window at a time is brought to the front and exposed, so that no other covers it
            // before it has painted.
            if (s.damage && !probed_ && now - s.painted > kProbeEvery) {
                XRaiseWindow(dpy_, w);
                XClearArea(dpy_, w, 0, 0, 0, 0, True);
                s.paintPending = true;
                s.askedPaint = now;
                probed_ = w;
            }
        }
        XFlush(dpy_);
    }

    Options o_;
    std::mt19937_64 random_;
    std::string work_, runtime_, home_, displayName_;
    Display* dpy_ = nullptr;
    Window root_ = 0;
    Window probed_ = 0;  // the window asked to repaint, until it does
    int damageBase_ = -1;
    Atom wmProtocols_ = 0, wmDelete_ = 0, netWmPing_ = 0, netWmPid_ = 0;
    std::vector<Copy> copies_;
    std::map<Window, std::pair<pid_t, Watched>> watched_;
    std::string failure_;
    unsigned long actions_ = 0, pongs_ = 0, paints_ = 0;
    int starts_ = 0, seconds_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    ::signal(SIGPIPE, SIG_IGN);
    mirelo::testing::XvfbServer server("1280x1024x24");
    if (!server.running()) {
        std::fprintf(stderr, "mirelo-chaos: no Xvfb\n");
        return 2;
    }
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // windows come and go under us
    Driver driver(options, server.display());
    return driver.run();
}
