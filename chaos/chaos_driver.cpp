// mirelo-chaos: plays the game as a hostile user would, on an X server of its own, and reports
// crashes, sanitizer reports, hangs and state left behind, with the seed and the last actions.
//
// A seeded generator chooses every action (keys, clicks, menu walks, F5, F1, window closes,
// second copies, background files); what the program shows at that moment picks the target.
// Hangs: every copy is sent _NET_WM_PING each second and every window an expose each second;
// an unanswered ping or an expose with no repaint (seen through XDamage) for 5 s is a hang.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/xvfb_server.h"

// Runs the program in a scratch folder on a private Xvfb, feeds it synthetic input and watches it
// until the time is up or something goes wrong. Driver::run owns the loop: it reaps ended copies,
// reads X events, rescans the windows, checks the probes, answers dialogs, runs due inputs, and
// picks a new action once the input queue is empty. The scan fills wins_ and stack_, and the other
// parts take their targets from these. Actions mostly put closures on a queue ordered by time, so
// that one thread can type a long macro and still notice a hang. The first call of fail() ends the
// loop; shutdown() and checkLeftovers() follow a run that had no failure and was not interrupted.
extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// Used for pings and for exposes alike. The failure messages spell out "5 s" as text, so a change
// here needs a change there; the same goes for kFirstWindowLimit and kWindowlessLimit.
constexpr auto kHangLimit = std::chrono::seconds(5);
constexpr auto kProbeEvery = std::chrono::seconds(1);
// One period serves the window scan and the caption check. It is also how stale the positions and
// stacking order used by clicks and menu walks can be.
constexpr auto kScanEvery = Ms(100);
constexpr auto kFirstWindowLimit = std::chrono::seconds(30);  // a sanitizer build starts slowly
constexpr auto kWindowlessLimit = std::chrono::seconds(5);
// Counted from the start of shutdown(), for all copies together and not for each one.
constexpr auto kShutdownLimit = std::chrono::seconds(30);
constexpr int kMaxCopies = 3;
constexpr size_t kActionsShown = 40;
constexpr size_t kStderrLinesShown = 40;
constexpr int kViewHeight = 440;     // the game window's client area below its menu bar
constexpr int kCaptionColumns = 90;  // of 260: "You lose" spans about 140 pixels

// ------------------------------------------------------------------ the generator

// xoshiro256**, seeded through splitmix64: the same seed gives the same choices everywhere.
class Rng {
public:
    // Stretches one 64-bit seed into four state words. xoshiro must not start from an all-zero
    // state, and this mixing gives well spread words even for seeds such as 0 or 1.
    explicit Rng(uint64_t seed) {
        for (auto& word : s_) {
            seed += 0x9E3779B97F4A7C15ull;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = z ^ (z >> 31);
        }
    }
    // The result is taken from the state before it is advanced. The order of the xor steps is part
    // of the algorithm: a swapped pair would give another sequence for each seed, and noted seeds
    // would no longer replay.
    uint64_t next() {
        const uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }
    // A whole number in [0, n).
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n)); }
    // Dropping 11 of 64 bits leaves 53, as many as a double holds exactly, and the divisor is 2 to
    // the 53rd. The result is therefore at least 0 and below 1.
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }

private:
    // Needs k from 1 to 63, since a shift by 64 is undefined. The callers here pass 7 and 45.
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t s_[4]{};
};

// ------------------------------------------------------------------ small helpers

struct Options {
    std::string program;
    double seconds = 60;
    uint64_t seed = 1;
    // The default ends at once with status 0, so asking for help opens nothing on the screen.
    std::string helpViewer = "/bin/true";
    std::string backpicCorpus;
    std::string replayCorpus;  // recordings some copies watch with --replay
    // When empty, childEnvironment() turns leak detection off unless ASAN_OPTIONS is already set
    // by the caller.
    std::string lsanSuppressions;
    bool keep = false;
    bool discard = false;  // remove the scratch folder even after a failure
    bool verbose = false;
};

// Gives an empty string when the file cannot be opened, so callers treat an absent log like a
// silent one.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Keeps the end of the text. With 100 lines and a count of 40, the first 60 are erased; a text of
// 40 lines or fewer comes back whole.
std::vector<std::string> lastLines(const std::string& text, size_t count) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<long>(count));
    return lines;
}

// What a sanitizer, the C++ runtime or Qt prints when the program has gone wrong.
const char* const kFaultMarkers[] = {
    "ERROR: AddressSanitizer",
    "ERROR: LeakSanitizer",
    "runtime error:",
    "UndefinedBehaviorSanitizer",
    "AddressSanitizer:DEADLYSIGNAL",
    "terminate called",
    "QFATAL",
    "ASSERT failure",
    "ASSERT:",
};

// Returns the whole line around a marker. In "a\nx runtime error: y\nb" the cut runs from after
// the first line break to before the second, giving "x runtime error: y". The markers are tried in
// table order, so when several occur, the one listed first decides and not the one printed first.
std::optional<std::string> faultIn(const std::string& text) {
    for (const char* marker : kFaultMarkers) {
        const size_t at = text.find(marker);
        if (at == std::string::npos) continue;
        // No line break before the marker means that it stands on the first line, and the cut then
        // starts at 0.
        const size_t start = text.rfind('\n', at);
        const size_t end = text.find('\n', at);
        return text.substr(start == std::string::npos ? 0 : start + 1,
                           end == std::string::npos
                               ? std::string::npos
                               : end - (start == std::string::npos ? 0 : start + 1));
    }
    return std::nullopt;
}

// ------------------------------------------------------------------ the X server

int ignoreXErrors(Display*, XErrorEvent*) { return 0; }  // windows come and go under our feet

// The copies running, for the one way out that cannot go through the driver's own end.
std::vector<pid_t> gRunning;
// 0 until the server is up, which keeps lostServer() from signalling the driver's own process
// group with kill(0).
pid_t gServerPid = 0;

// Xlib calls this when the connection breaks, and would end the process itself if the handler
// returned. The normal tear-down makes X calls and cannot be used here, so the copies are killed
// straight from gRunning.
int lostServer(Display*) {
    for (pid_t pid : gRunning) ::kill(pid, SIGKILL);
    if (gServerPid > 0) ::kill(gServerPid, SIGTERM);
    std::printf("mirelo-chaos: lost the connection to the X server\n");
    std::fflush(stdout);
    // Skips destructors and exit handlers, which is why stdout is flushed by hand just before.
    // Status 2 means that the run could not be carried out, as opposed to 1 for a failure found.
    std::_Exit(2);
}

// ------------------------------------------------------------------ the driver

enum class Kind { Title, Game, Rank, Dialog, Popup, Other };

const char* kindName(Kind k) {
    switch (k) {
        case Kind::Title:
            return "title";
        case Kind::Game:
            return "game";
        case Kind::Rank:
            return "hi-score";
        case Kind::Dialog:
            return "dialog";
        case Kind::Popup:
            return "popup";
        case Kind::Other:
            return "window";
    }
    return "window";
}

// What is known of one child of the root window. Geometry and viewable are refreshed at each scan;
// pid, kind, pingable and deletable are read once, when the window is first seen mapped.
struct Win {
    Window id = 0;
    pid_t pid = 0;
    Kind kind = Kind::Other;
    bool viewable = false;
    bool shows = false;  // some part of it is not under another window
    // Set when the window lists _NET_WM_PING among its protocols; checkHangs() pings no window
    // without it.
    bool pingable = false;
    bool deletable = false;
    int x = 0, y = 0, w = 0, h = 0;
    // 0 until the window is first viewable and has a known pid. A window without a damage handle
    // gets no expose probe, since its repaint could not be seen.
    Damage damage = 0;
    // The default value means "never seen mapped" and tells classify() that the fixed properties
    // are still to be read.
    Clock::time_point firstSeen{};
    // Set while an expose waits for its repaint. It is cleared by the next damage report, and also
    // when the window is hidden or fully covered.
    std::optional<Clock::time_point> probeSent;
    // The earliest time for the next Enter or Esc, so that a dialog stays up for a moment and gets
    // time to react between answers.
    Clock::time_point nextAnswer{};
    // Keys sent to this dialog so far; past 4, answerDialogs() tries the close box instead.
    int answers = 0;
};

// One started process. An ended copy stays in copies_ with alive set to false, so its error log
// can still be shown in a report.
struct Copy {
    int number = 0;
    pid_t pid = 0;
    bool alive = true;
    // Takes both stdout and stderr of the copy, and is searched for fault markers when the copy
    // ends.
    std::string errPath;
    Clock::time_point started{};
    // Chooses which limit applies: 30 s to show a first window, or 5 s without any window once
    // there has been one.
    bool hadWindow = false;
    Clock::time_point lastWithWindow{};
    // Empty when no ping is outstanding. A copy has at most one on the way, so the time here
    // belongs to pingSerial.
    std::optional<Clock::time_point> pingSent;
    long pingSerial = 0;
};

// One low-level input event, due at a time.
struct Input {
    // The queue is kept sorted by this; see queueAt().
    Clock::time_point due;
    std::function<void()> run;
};

// Holds the whole state of one run. It is single-threaded: everything happens in turns of the loop
// in run(), or of the one in shutdown(), so no member needs a lock. A step that blocked would also
// delay the reading of ping answers and could make a healthy copy look hung.
class Driver {
public:
    // o_ is declared before the two generators and so is initialised before them, which lets them
    // read o_.seed after options was moved from. The xor gives the reactions a different stream
    // from the same seed.
    explicit Driver(Options options)
        : o_(std::move(options)), rng_(o_.seed), reactionRng_(o_.seed ^ 0xA5A5A5A5DEADBEEFull) {}
    int run();

private:
    // Set-up and tear-down.
    bool makeScratch();
    void removeScratch();
    std::vector<std::string> childEnvironment() const;
    void spawnCopy(const std::string& replay = {});
    std::string replayChoice(uint64_t r) const;
    // The loop's parts.
    void reapChildren();
    void scanWindows();
    void classify(Win& win);
    void handleXEvents();
    void checkHangs();
    void answerDialogs();
    void watchCaption();
    void nextAction();
    void runDueInputs();
    // Actions.
    void queue(int afterMs, std::function<void()> run);
    void queueAt(Clock::time_point due, std::function<void()> run);
    void key(KeySym sym, unsigned modifiers, int afterMs, int holdMs = 20);
    void rawKey(unsigned keycode, int afterMs, int holdMs = 20);
    void clickAt(Window target, int x, int y, unsigned button, int afterMs);
    void closeWindow(Window target);
    void walkToLevel(Window game, int level);
    void focus(Window target);
    void placeBackground(int choice);
    // Findings.
    void fail(const std::string& why, const Copy* copy = nullptr);
    void log(const std::string& what);
    bool shutdown();
    void checkLeftovers();

    std::vector<Win*> viewable(std::optional<Kind> kind = std::nullopt);
    Copy* copyOf(pid_t pid);
    int aliveCopies() const;
    double elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

    Options o_;
    Rng rng_;
    // Draws for reactions to the program (dialogs, captions), apart from the actions' own, so
    // that what the program does never shifts the sequence of choices.
    Rng reactionRng_;
    // Points at a local variable of run() and is valid only while run() is on the stack.
    mirelo::testing::XvfbServer* server_ = nullptr;
    Display* dpy_ = nullptr;
    Window root_ = 0;
    // The number of the extension's first event, assigned by the server at run time; XDamageNotify
    // is added to it to recognise a report.
    int damageEvent_ = 0;
    Atom wmProtocols_ = 0, wmDelete_ = 0, netWmPing_ = 0, netWmPid_ = 0, netWmType_ = 0,
         netWmTypeDialog_ = 0;
    std::string scratch_, runtime_, home_, work_, app_, program_;
    std::vector<std::string> corpus_;
    std::vector<std::string> recordings_;
    // Also holds Qt's helper windows, which scanWindows() leaves out of stack_. Go through
    // viewable() to get real targets.
    std::map<Window, Win> wins_;
    std::vector<Window> stack_;  // viewable and not, bottom to top
    // spawnCopy() appends to it, which may move the elements: do not keep a Copy pointer across
    // that call.
    std::vector<Copy> copies_;
    std::deque<Input> inputs_;
    Clock::time_point tail_{};  // when the last queued input of the running macro is due
    std::deque<std::string> actions_;
    Clock::time_point start_{}, nextActionAt_{}, nextScan_{}, nextProbe_{};
    // Set by fail() and never cleared. Loops and callers test it, since fail() itself does not
    // stop anything.
    bool failed_ = false;
    std::string failure_;
    // Figures for the summary.
    long actionCount_ = 0, pingsAnswered_ = 0, repaintsSeen_ = 0, captionsSeen_ = 0,
         actionsInCaption_ = 0, dialogsAnswered_ = 0, gameStarts_ = 0;
    double worstPingMs_ = 0;
    int copyCounter_ = 0;
    long pingCounter_ = 0;
    bool captionUp_ = false;
    // Scans in a row without a caption; watchCaption() lets the third one end it.
    int captionMisses_ = 0;
    bool calm_ = false;
    // Asks for a single walk to level 9 at the start of a calm stretch; cleared as soon as that
    // walk is queued.
    bool levelNine_ = false;
    Clock::time_point calmUntil_{};
};

void Driver::log(const std::string& what) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%8.3f ", elapsed());
    actions_.push_back(stamp + what);
    // Bounds the memory of a long run. 400 entries are kept, though a report prints the last 40.
    if (actions_.size() > 400) actions_.pop_front();
    if (o_.verbose) std::printf("%s%s\n", stamp, what.c_str());
}

// Prints the report on the spot, while the logs and the list of actions still show the moment of
// the failure. With a copy given, that copy's error output is shown, otherwise that of all copies.
void Driver::fail(const std::string& why, const Copy* copy) {
    // The first finding counts. Later ones are often its consequences and would replace the reason
    // that the exit and printBacktrace() depend on.
    if (failed_) return;
    failed_ = true;
    failure_ = why;
    std::printf("chaos: FAILED (seed %llu, after %.1f s): %s\n",
                static_cast<unsigned long long>(o_.seed), elapsed(), why.c_str());
    std::printf("chaos: the last actions:\n");
    // With 400 actions logged, printing starts at index 360; with fewer than 40 it starts at 0.
    // The test comes first because the sizes are unsigned and a plain subtraction would wrap
    // around.
    const size_t from = actions_.size() > kActionsShown ? actions_.size() - kActionsShown : 0;
    for (size_t i = from; i < actions_.size(); ++i) std::printf("  %s\n", actions_[i].c_str());
    std::vector<const Copy*> shown;
    if (copy)
        shown.push_back(copy);
    else
        for (const Copy& c : copies_) shown.push_back(&c);
    for (const Copy* c : shown) {
        const auto lines = lastLines(readFile(c->errPath), kStderrLinesShown);
        if (lines.empty()) continue;
        std::printf("chaos: standard error of copy %d (pid %d):\n", c->number, c->pid);
        for (const auto& line : lines) std::printf("  | %s\n", line.c_str());
    }
    std::printf("chaos: rerun with: mirelo-chaos --program %s --seconds %g --seed %llu\n",
                o_.program.c_str(), o_.seconds, static_cast<unsigned long long>(o_.seed));
    std::fflush(stdout);
}

// Builds a home, a runtime folder, a working folder and a program folder under one fresh
// directory, so that a run cannot touch the user's own files and checkLeftovers() knows that
// whatever it finds came from this run.
bool Driver::makeScratch() {
    char pattern[] = "/tmp/mirelo-chaos-XXXXXX";
    if (!::mkdtemp(pattern)) return false;
    scratch_ = pattern;
    runtime_ = scratch_ + "/runtime";
    home_ = scratch_ + "/home";
    work_ = scratch_ + "/work";
    app_ = scratch_ + "/app";
    for (const auto& dir : {runtime_, home_, home_ + "/.local/share", home_ + "/.config",
                            home_ + "/.cache", work_, app_, scratch_ + "/logs"})
        fs::create_directories(dir);
    ::chmod(runtime_.c_str(), 0700);
    // The program and its sound module are copied, so that the folder beside the program (where
    // the background picture is looked for) is ours to fill.
    std::error_code error;
    program_ = app_ + "/" + fs::path(o_.program).filename().string();
    fs::copy_file(o_.program, program_, error);
    if (error) return false;
    const fs::path module = fs::path(o_.program).parent_path() / "mirelo-sound.so";
    if (fs::exists(module)) fs::copy_file(module, fs::path(app_) / "mirelo-sound.so", error);
    std::ofstream(scratch_ + "/pulse-client.conf") << "autospawn = no\n";
    if (!o_.backpicCorpus.empty()) {
        for (const auto& entry : fs::directory_iterator(o_.backpicCorpus, error))
            if (entry.is_regular_file() && entry.path().extension() != ".py")
                corpus_.push_back(entry.path().string());
        // The order of a directory listing is not defined. Sorting makes one draw pick the same
        // file each time, as long as the folder holds the same files.
        std::sort(corpus_.begin(), corpus_.end());
    }
    if (!o_.replayCorpus.empty()) {
        for (const auto& entry : fs::directory_iterator(o_.replayCorpus, error))
            if (entry.is_regular_file() && entry.path().extension() == ".scn")
                recordings_.push_back(fs::absolute(entry.path()).string());
        // Sorted for the same reason as the backgrounds. The paths are made absolute above because
        // the copies run in another working folder.
        std::sort(recordings_.begin(), recordings_.end());
    }
    return true;
}

// A replay shows a recorded game's blasts and captions within seconds, where random play at level
// 9 takes minutes to lose a chance.
std::string Driver::replayChoice(uint64_t r) const {
    // An empty result tells spawnCopy() to start an ordinary game. The test also avoids a
    // remainder by zero when there are no recordings.
    return recordings_.empty() ? std::string() : recordings_[r % recordings_.size()];
}

// Does nothing if makeScratch() failed before it had a folder, and ignores errors, since the
// result of the run is already settled.
void Driver::removeScratch() {
    std::error_code error;
    if (!scratch_.empty()) fs::remove_all(scratch_, error);
}

// Starts from the caller's environment, takes out what would tie a copy to the user's session, and
// adds replacements. The old entries must go first: with two entries of one name, a program
// commonly finds the earlier one.
std::vector<std::string> Driver::childEnvironment() const {
    static const char* const kDropped[] = {
        "DISPLAY",         "WAYLAND_DISPLAY",         "XDG_RUNTIME_DIR",          "HOME",
        "XDG_DATA_HOME",   "XDG_CONFIG_HOME",         "XDG_CACHE_HOME",           "QT_QPA_PLATFORM",
        "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "MIRELO_HELP_VIEWER",       "MIRELO_RECORD",
        "PULSE_SERVER",    "PULSE_CLIENTCONFIG",      "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY"};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // Compares the full name before the "=", so that HOME does not also drop a variable that
        // merely begins with it.
        const std::string name = entry.substr(0, entry.find('='));
        if (std::none_of(std::begin(kDropped), std::end(kDropped),
                         [&](const char* d) { return name == d; }))
            env.push_back(entry);
    }
    env.push_back("DISPLAY=:" + std::to_string(server_->display()));
    // Points at the folder made with mode 0700, because the XDG rules ask for a runtime directory
    // that its owner alone can enter.
    env.push_back("XDG_RUNTIME_DIR=" + runtime_);
    env.push_back("HOME=" + home_);
    env.push_back("XDG_DATA_HOME=" + home_ + "/.local/share");
    env.push_back("XDG_CONFIG_HOME=" + home_ + "/.config");
    env.push_back("XDG_CACHE_HOME=" + home_ + "/.cache");
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back("MIRELO_HELP_VIEWER=" + o_.helpViewer);
    // No sound server: the game stays silent, and none is started behind our back.
    env.push_back("PULSE_SERVER=unix:" + scratch_ + "/no-pulse");
    env.push_back("PULSE_CLIENTCONFIG=" + scratch_ + "/pulse-client.conf");
    // No session bus either: without an address libdbus starts one through dbus-launch (where
    // dbus-x11 is installed), which outlives the copy and leaves dbus-1/ in the runtime folder.
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + scratch_ + "/no-bus");
    // A value set by the caller was already copied above and wins. Otherwise the first report ends
    // the copy, which lets reapChildren() find it in the log, and leaks are checked only when
    // suppressions were given.
    if (!std::getenv("ASAN_OPTIONS"))
        env.push_back("ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=" +
                      std::string(o_.lsanSuppressions.empty() ? "0" : "1"));
    if (!std::getenv("UBSAN_OPTIONS"))
        env.push_back("UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1");
    if (!o_.lsanSuppressions.empty() && !std::getenv("LSAN_OPTIONS"))
        env.push_back("LSAN_OPTIONS=suppressions=" + o_.lsanSuppressions);
    return env;
}

// Forks and executes the copied program, then records it as alive. An empty replay means an
// ordinary start. A failed exec is not noticed here: the child exits with 126 or 127, and
// reapChildren() reports that status.
void Driver::spawnCopy(const std::string& replay) {
    Copy copy;
    copy.number = ++copyCounter_;
    copy.errPath = scratch_ + "/logs/copy-" + std::to_string(copy.number) + ".err";
    copy.started = Clock::now();
    // Must outlive the exec: envp holds pointers into these strings. Building it before the fork
    // also leaves the child with little to do but set up its files and execute.
    const std::vector<std::string> env = childEnvironment();
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        fail("cannot start the program: fork failed");
        return;
    }
    if (pid == 0) {
        // The working folder is where checkLeftovers() looks afterwards, so a file that the
        // program writes by a relative name is caught there.
        if (::chdir(work_.c_str()) != 0) ::_exit(126);
        const int null = ::open("/dev/null", O_RDWR);
        // Append mode lets stdout and stderr share the file without overwriting one another.
        const int err = ::open(copy.errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(null, 0);
        ::dup2(err, 1);
        ::dup2(err, 2);
        char replayOption[] = "--replay";
        char* argv[] = {const_cast<char*>(program_.c_str()), replayOption,
                        const_cast<char*>(replay.c_str()), nullptr};
        // Ends the argument list after the program name, so that an ordinary start has no
        // "--replay" with an empty file name behind it.
        if (replay.empty()) argv[1] = nullptr;
        ::execve(program_.c_str(), argv, envp.data());
        ::_exit(127);
    }
    copy.pid = pid;
    copies_.push_back(copy);
    // Keeps the list for lostServer() in step with copies_; reapChildren() takes the pid out
    // again.
    gRunning.push_back(pid);
    log("start copy " + std::to_string(copy.number) + " (pid " + std::to_string(pid) + ")" +
        (replay.empty() ? "" : " replaying " + fs::path(replay).filename().string()));
}

// Gives null for a pid that is not one of the copies, such as a help viewer's. The pointer is good
// until the next spawnCopy().
Copy* Driver::copyOf(pid_t pid) {
    for (Copy& c : copies_)
        if (c.pid == pid) return &c;
    return nullptr;
}

int Driver::aliveCopies() const {
    return static_cast<int>(
        std::count_if(copies_.begin(), copies_.end(), [](const Copy& c) { return c.alive; }));
}

// Collects all children that have ended, without waiting, and judges each copy's end. Status 0
// with no fault marker in the log passes at any moment, because a closed title window may rightly
// end a copy.
void Driver::reapChildren() {
    for (;;) {
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, WNOHANG);
        if (pid <= 0) return;
        Copy* copy = copyOf(pid);
        if (!copy) continue;  // a help viewer, or Xvfb
        copy->alive = false;
        gRunning.erase(std::remove(gRunning.begin(), gRunning.end(), pid), gRunning.end());
        // Read after the process has ended, so the log holds everything it managed to print.
        const std::string err = readFile(copy->errPath);
        std::string how;
        if (WIFSIGNALED(status))
            how = "killed by signal " + std::to_string(WTERMSIG(status));
        else
            how = "exit status " + std::to_string(WEXITSTATUS(status));
        log("copy " + std::to_string(copy->number) + " ended: " + how);
        // The log is asked first because a sanitizer's line says more than the exit status that
        // follows it, and because a fault can be printed by a copy that still exits with 0.
        if (auto fault = faultIn(err))
            fail("copy " + std::to_string(copy->number) + " reported: " + *fault, copy);
        else if (WIFSIGNALED(status))
            fail("copy " + std::to_string(copy->number) + " crashed: " + how, copy);
        else if (WEXITSTATUS(status) != 0)
            fail("copy " + std::to_string(copy->number) + " ended with " + how, copy);
    }
}

// Lists windows from bottom to top, so callers that want the topmost walk it backwards. The
// pointers lead into wins_ and stay good until that entry is erased, which handleXEvents() or the
// next scan may do; queued inputs therefore keep ids instead.
std::vector<Win*> Driver::viewable(std::optional<Kind> kind) {
    std::vector<Win*> list;
    // wins_ is ordered by id; the stacking order is kept in stack_ by scanWindows.
    for (Window id : stack_) {
        // Looked up again because handleXEvents() may have erased a window since the scan that
        // filled stack_.
        auto it = wins_.find(id);
        if (it == wins_.end() || !it->second.viewable) continue;
        if (kind && it->second.kind != *kind) continue;
        list.push_back(&it->second);
    }
    return list;
}

// ------------------------------------------------------------------ windows

void Driver::classify(Win& win) {
    // Refreshes position, size and map state each time. On the first sight of a mapped window it
    // also reads the owner, protocols, type and title, and from these decides the kind.
    XWindowAttributes attributes;
    // The window may have gone between the listing and this call. It then keeps its old values
    // until the next scan drops it.
    if (!XGetWindowAttributes(dpy_, win.id, &attributes)) return;
    win.viewable = attributes.map_state == IsViewable;
    win.x = attributes.x;
    win.y = attributes.y;
    win.w = attributes.width;
    win.h = attributes.height;
    // The rest never changes, and is all set by the time a window is first mapped.
    if (win.firstSeen != Clock::time_point{} || !win.viewable) return;
    win.firstSeen = Clock::now();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Xlib hands out format 32 properties as an array of unsigned long, even where that is 64 bits
    // wide, hence the cast below. A window without the property keeps pid 0.
    if (XGetWindowProperty(dpy_, win.id, netWmPid_, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data && count == 1 && format == 32)
        win.pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    Atom* protocols = nullptr;
    int protocolCount = 0;
    if (XGetWMProtocols(dpy_, win.id, &protocols, &protocolCount)) {
        for (int i = 0; i < protocolCount; ++i) {
            if (protocols[i] == netWmPing_) win.pingable = true;
            if (protocols[i] == wmDelete_) win.deletable = true;
        }
        XFree(protocols);
    }
    bool dialog = false;
    data = nullptr;
    if (XGetWindowProperty(dpy_, win.id, netWmType_, 0, 8, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32) {
        const auto* atoms = reinterpret_cast<Atom*>(data);
        dialog = count > 0 && atoms[0] == netWmTypeDialog_;
    }
    if (data) XFree(data);
    Window transientFor = 0;
    // Toolkits do not mark all dialogs by type, so a window that belongs to another one counts as
    // a dialog too.
    if (XGetTransientForHint(dpy_, win.id, &transientFor) && transientFor) dialog = true;
    std::string title;
    XTextProperty text;
    if (XGetWMName(dpy_, win.id, &text) && text.value) {
        title.assign(reinterpret_cast<char*>(text.value), text.nitems);
        XFree(text.value);
    }
    // The order matters. Menus and other popups bypass the window manager and are sorted out
    // first, whatever their title. A plain window called "Mirelo" is the game, while a dialog of
    // that name falls through to Dialog, since the hi-score test excludes the title.
    if (attributes.override_redirect)
        win.kind = Kind::Popup;
    else if (title.rfind("Mirelo Ver", 0) == 0)
        win.kind = Kind::Title;
    else if (title == "Mirelo" && !dialog)
        win.kind = Kind::Game;
    else if (dialog && win.w < 600 && title != "Mirelo")
        win.kind = Kind::Rank;  // the hi-score window's caption is Japanese
    else if (dialog)
        win.kind = Kind::Dialog;
    // The first answer comes 300 to 2499 ms after the window appears, so other actions may hit the
    // dialog while it is open.
    win.nextAnswer = win.firstSeen + Ms(300 + reactionRng_.below(2200));
}

// Brings wins_ and stack_ in line with the server, works out which windows show, checks that each
// living copy has a window, and repairs a lost focus. The steps build on one another: visibility
// needs the new stacking order, and the focus needs the new list.
void Driver::scanWindows() {
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // XQueryTree lists the children from bottom to top; viewable() and the visibility pass below
    // rely on that order.
    if (!XQueryTree(dpy_, root_, &rootReturn, &parent, &children, &count)) return;
    std::vector<Window> now(children, children + count);
    if (children) XFree(children);
    for (auto it = wins_.begin(); it != wins_.end();) {
        if (std::find(now.begin(), now.end(), it->first) == now.end())
            it = wins_.erase(it);
        else
            ++it;
    }
    stack_.clear();
    for (Window id : now) {
        Win& win = wins_[id];
        // Taken before classify() overwrites it, to spot the change to viewable that counts a game
        // window once each time it is mapped.
        const bool wasViewable = win.viewable;
        win.id = id;
        classify(win);
        if (win.pid <= 0 && win.kind != Kind::Popup) continue;  // Qt's helper windows
        // Created once for each window. The mode reports when damage goes from none to some, so
        // further reports need the subtract in handleXEvents().
        if (win.viewable && !win.damage && win.pid > 0)
            win.damage = XDamageCreate(dpy_, win.id, XDamageReportNonEmpty);
        if (win.viewable && !wasViewable && win.kind == Kind::Game) ++gameStarts_;
        stack_.push_back(id);
    }
    // An expose reaches only the part of a window that shows: a window under others all over
    // has nothing to repaint.
    Region above = XCreateRegion();
    // Walks from the top down and gathers the rectangles passed so far in above. A window shows if
    // something of its own rectangle is left after taking those away: of two windows of equal
    // place and size, the upper one shows and the lower one does not.
    for (auto id = stack_.rbegin(); id != stack_.rend(); ++id) {
        Win& win = wins_[*id];
        win.shows = false;
        if (!win.viewable) {
            // A hidden window will not repaint, so an open probe is dropped; otherwise it would be
            // taken for a hang after 5 s.
            win.probeSent.reset();
            continue;
        }
        XRectangle r{static_cast<short>(win.x), static_cast<short>(win.y),
                     static_cast<unsigned short>(win.w), static_cast<unsigned short>(win.h)};
        Region own = XCreateRegion();
        XUnionRectWithRegion(&r, own, own);
        XSubtractRegion(own, above, own);
        win.shows = !XEmptyRegion(own);
        XDestroyRegion(own);
        XUnionRectWithRegion(&r, above, above);
        // The same for a window covered after its probe was sent: it gets a fresh probe when it
        // shows again.
        if (!win.shows) win.probeSent.reset();
    }
    XDestroyRegion(above);
    const auto now_t = Clock::now();
    for (Copy& c : copies_) {
        if (!c.alive) continue;
        const bool has = std::any_of(wins_.begin(), wins_.end(), [&](const auto& entry) {
            return entry.second.pid == c.pid && entry.second.viewable;
        });
        if (has) {
            // Each sight of a window restarts the 5 s, so a short gap between two windows, such as
            // title and game, is accepted.
            c.hadWindow = true;
            c.lastWithWindow = now_t;
        } else if (c.hadWindow && now_t - c.lastWithWindow > kWindowlessLimit) {
            fail("copy " + std::to_string(c.number) + " runs on with no window for 5 s", &c);
        } else if (!c.hadWindow && now_t - c.started > kFirstWindowLimit) {
            fail("copy " + std::to_string(c.number) + " shows no window 30 s after its start", &c);
        }
    }
    // A stand-in for a window manager's focus: when the focus is on no window of the program,
    // the topmost window that takes focus gets it, as after a closed window under a real one.
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(dpy_, &focused, &revert);
    const auto it = wins_.find(focused);
    if (it == wins_.end() || !it->second.viewable) {
        const auto list = viewable();
        for (auto w = list.rbegin(); w != list.rend(); ++w)
            if ((*w)->kind != Kind::Popup) {
                focus((*w)->id);
                break;
            }
    }
}

// Raises as well as focuses, so this changes the stacking order, and stack_ learns of it at the
// next scan. A target that has gone or is not mapped causes an X error, which ignoreXErrors()
// swallows.
void Driver::focus(Window target) {
    XRaiseWindow(dpy_, target);
    XSetInputFocus(dpy_, target, RevertToParent, CurrentTime);
}

// Takes all waiting events without blocking. Three sorts matter: windows that come or go, damage
// reports that answer an expose, and ping answers sent to the root window.
void Driver::handleXEvents() {
    while (XPending(dpy_)) {
        XEvent event;
        XNextEvent(dpy_, &event);
        if (event.type == DestroyNotify || event.type == CreateNotify) {
            // The server hands out the ids of a gone client's windows again: forget what we knew.
            const Window id = event.type == DestroyNotify ? event.xdestroywindow.window
                                                          : event.xcreatewindow.window;
            wins_.erase(id);
        } else if (event.type == damageEvent_ + XDamageNotify) {
            const auto& notify = reinterpret_cast<XDamageNotifyEvent&>(event);
            // Empties the damage, without which the server would send no further report for this
            // window and the next probe would seem unanswered.
            XDamageSubtract(dpy_, notify.damage, None, None);
            auto it = wins_.find(notify.drawable);
            // Any damage reported while a probe is open counts as its answer; without an open
            // probe the report is merely drained.
            if (it != wins_.end() && it->second.probeSent) {
                it->second.probeSent.reset();
                ++repaintsSeen_;
            }
        } else if (event.type == ClientMessage && event.xclient.message_type == wmProtocols_ &&
                   static_cast<Atom>(event.xclient.data.l[0]) == netWmPing_) {
            // The program returns the ping's data unchanged, so the number that checkHangs() put
            // in this slot identifies the copy. An answer with an unknown number matches no copy
            // and is ignored.
            const long serial = event.xclient.data.l[1];
            for (Copy& c : copies_) {
                if (c.pingSent && c.pingSerial == serial) {
                    const double ms =
                        std::chrono::duration<double, std::milli>(Clock::now() - *c.pingSent)
                            .count();
                    worstPingMs_ = std::max(worstPingMs_, ms);
                    c.pingSent.reset();
                    ++pingsAnswered_;
                }
            }
        }
    }
}

// Sends the probes and judges them. Late ones are looked at first, then new ones go out where none
// is open. All copies and windows share nextProbe_, so they are probed in the same pass.
void Driver::checkHangs() {
    const auto now = Clock::now();
    for (Copy& c : copies_) {
        if (!c.alive) continue;
        if (c.pingSent && now - *c.pingSent > kHangLimit) {
            fail("copy " + std::to_string(c.number) + " hangs: no answer to _NET_WM_PING for 5 s",
                 &c);
            return;
        }
        // An open ping is not repeated: a new one would overwrite pingSent and push the 5 s limit
        // back each second.
        if (c.pingSent || now < nextProbe_) continue;
        // One pingable window is enough, because the answer speaks for the whole process. A copy
        // with none mapped is left to the windowless check in scanWindows().
        for (Win* w : viewable()) {
            if (w->pid != c.pid || !w->pingable) continue;
            XEvent ping{};
            ping.xclient.type = ClientMessage;
            ping.xclient.window = w->id;
            ping.xclient.message_type = wmProtocols_;
            ping.xclient.format = 32;
            ping.xclient.data.l[0] = static_cast<long>(netWmPing_);
            // The protocol has a timestamp in this place. A running number is used instead, as it
            // tells the pings of different copies apart.
            ping.xclient.data.l[1] = c.pingSerial = ++pingCounter_;
            ping.xclient.data.l[2] = static_cast<long>(w->id);
            // With an empty event mask the server delivers the event to the client that created
            // the window, as the protocol requires.
            XSendEvent(dpy_, w->id, False, NoEventMask, &ping);
            c.pingSent = now;
            break;
        }
    }
    for (Win* w : viewable()) {
        const Copy* owner = copyOf(w->pid);
        // Leaves out windows that could not answer: those of a copy already reaped, those without
        // damage tracking, and those fully covered.
        if (!owner || !owner->alive || !w->damage || !w->shows) continue;
        if (w->probeSent && now - *w->probeSent > kHangLimit) {
            fail(std::string("the ") + kindName(w->kind) + " window of pid " +
                     std::to_string(w->pid) + " hangs: no repaint 5 s after an expose",
                 copyOf(w->pid));
            return;
        }
        if (!w->probeSent && now >= nextProbe_) {
            // Width and height 0 mean "to the far edge", and the last argument asks for an Expose
            // event, so the whole window is told to repaint.
            XClearArea(dpy_, w->id, 0, 0, 0, 0, True);
            w->probeSent = now;
        }
    }
    // Moved on after both loops. Done earlier, it would close the probe time before the windows
    // had their turn.
    if (now >= nextProbe_) nextProbe_ = now + kProbeEvery;
}

// Presses Enter or Esc on dialogs and hi-score windows that have waited long enough, so that a
// modal window does not hold up the run. It works beside nextAction(), which can hit the same
// dialogs, and goes on during shutdown().
void Driver::answerDialogs() {
    const auto now = Clock::now();
    for (Win* w : viewable()) {
        if (w->kind != Kind::Dialog && w->kind != Kind::Rank) continue;
        if (now < w->nextAnswer) continue;
        ++w->answers;
        w->nextAnswer = now + Ms(1500 + reactionRng_.below(1500));
        ++dialogsAnswered_;
        // After four keys without success the window gets a close request instead. From then on
        // each further round is a close request too, 1.5 to 3 s apart.
        if (w->answers > 4 && w->deletable) {
            log(std::string("answer: close the ") + kindName(w->kind) + " window");
            closeWindow(w->id);
            continue;
        }
        // Enter in seven of ten cases, Esc in the others. The draw comes from reactionRng_,
        // because the number of dialogs depends on timing and must not move the action sequence.
        const bool enter = reactionRng_.below(10) < 7;
        log(std::string("answer: ") + (enter ? "Enter" : "Esc") + " to the " + kindName(w->kind) +
            " window");
        focus(w->id);
        key(enter ? XK_Return : XK_Escape, 0, 30);
    }
}

// The "You lose" / "Game Over" caption: yellow letters across the middle of the board.
void Driver::watchCaption() {
    // Looks for the caption in the pixels of each game window. A sighting brings the next action
    // forward and marks what follows as happening inside the caption.
    bool up = false;
    for (Win* w : viewable(Kind::Game)) {
        // The board is the lowest 440 pixels; the caption's top is 200 pixels down it.
        const int left = 80, top = std::max(0, w->h - kViewHeight) + 195, width = 260, height = 50;
        // For a client height of 460, top is 20 + 195 = 215, so 265 pixels of height and 340 of
        // width are needed. Smaller windows are passed over, as XGetImage fails for an area
        // outside the window.
        if (w->w < left + width || w->h < top + height) continue;
        XImage* image = XGetImage(dpy_, w->id, left, top, width, height, AllPlanes, ZPixmap);
        // Null when the window vanished or the area reaches off the screen; the X error itself was
        // swallowed.
        if (!image) continue;
        // A line of letters is yellow across most of its width; a yellow drop or coin, outlined
        // in black too, is a round spot about 20 pixels wide.
        int yellowColumns = 0, black = 0;
        for (int x = 0; x < width; ++x) {
            bool yellow = false;
            for (int y = 0; y < height; ++y) {
                const unsigned long p = XGetPixel(image, x, y);
                // Assumes red, green and blue in one byte each, from high to low, which fits the
                // 24-bit screen that run() asks for.
                const unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
                if (r > 230 && g > 230 && b < 40) yellow = true;
                if (r < 30 && g < 30 && b < 30) ++black;
            }
            if (yellow) ++yellowColumns;
        }
        // Both colours are needed: 90 of the 260 columns with some yellow, and more than 80
        // near-black pixels for the outlines. Two round spots of 20 pixels give about 40 columns
        // and stay well below.
        const bool caption = yellowColumns >= kCaptionColumns && black > 80;
        if (caption && !captionUp_ && o_.keep) {
            // What was taken for a caption, for a look afterwards (binary PPM).
            std::ofstream shot(
                scratch_ + "/logs/caption-" + std::to_string(captionsSeen_ + 1) + ".ppm",
                std::ios::binary);
            shot << "P6\n" << width << ' ' << height << "\n255\n";
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const unsigned long p = XGetPixel(image, x, y);
                    const char rgb[] = {static_cast<char>((p >> 16) & 0xff),
                                        static_cast<char>((p >> 8) & 0xff),
                                        static_cast<char>(p & 0xff)};
                    shot.write(rgb, 3);
                }
        }
        XDestroyImage(image);
        if (caption) up = true;
    }
    // Reacts to the start of a caption only, so one that lasts for many scans counts once and
    // brings the action forward once.
    if (up && !captionUp_) {
        ++captionsSeen_;
        log("caption seen");
        // Act inside it.
        nextActionAt_ = std::min(nextActionAt_, Clock::now() + Ms(100 + reactionRng_.below(600)));
    }
    // A scan that misses it (taken in the middle of a repaint) does not end it.
    captionMisses_ = up ? 0 : captionMisses_ + 1;
    // Once up, the caption survives two missed scans and ends with the third, about 300 ms after
    // it was last seen.
    captionUp_ = up || (captionUp_ && captionMisses_ < 3);
}

// ------------------------------------------------------------------ input

void Driver::queueAt(Clock::time_point due, std::function<void()> run) {
    // Finds the place behind all inputs due at the same time or earlier. Inputs of equal time thus
    // run in the order they were queued, which keeps a press ahead of its release.
    auto at = std::upper_bound(inputs_.begin(), inputs_.end(), due,
                               [](Clock::time_point t, const Input& i) { return t < i.due; });
    inputs_.insert(at, Input{due, std::move(run)});
}

// Appends to the running macro: afterMs counts from the previous queued input, or from now if that
// time has passed. Queueing 10, 60 and 40 on an idle queue makes the inputs due after 10, 70 and
// 110 ms.
void Driver::queue(int afterMs, std::function<void()> run) {
    tail_ = std::max(tail_, Clock::now()) + Ms(afterMs);
    queueAt(tail_, std::move(run));
}

void Driver::runDueInputs() {
    const auto now = Clock::now();
    while (!inputs_.empty() && inputs_.front().due <= now) {
        // Moved out and popped before it runs, so the closure may itself add to the queue without
        // disturbing the element in use.
        auto run = std::move(inputs_.front().run);
        inputs_.pop_front();
        run();
    }
    // Xlib buffers requests. Without the flush, key events could stay in the driver until some
    // later call sends them.
    XFlush(dpy_);
}

// Press and release are queued as a pair. The hold time is the delay of the release; when it is
// long enough, the server's own key repeat sets in.
void Driver::rawKey(unsigned keycode, int afterMs, int holdMs) {
    queue(afterMs, [this, keycode] { XTestFakeKeyEvent(dpy_, keycode, True, CurrentTime); });
    queue(holdMs, [this, keycode] { XTestFakeKeyEvent(dpy_, keycode, False, CurrentTime); });
}

// Bits 1, 2 and 4 of modifiers stand for Shift, Ctrl and Alt, so 5 is Shift with Alt. With the
// default hold, the key goes down 5 ms after the modifiers, up 20 ms later, and the modifiers
// follow after 5 ms more.
void Driver::key(KeySym sym, unsigned modifiers, int afterMs, int holdMs) {
    std::vector<unsigned> mods;
    if (modifiers & 1) mods.push_back(XKeysymToKeycode(dpy_, XK_Shift_L));
    if (modifiers & 2) mods.push_back(XKeysymToKeycode(dpy_, XK_Control_L));
    if (modifiers & 4) mods.push_back(XKeysymToKeycode(dpy_, XK_Alt_L));
    const unsigned code = XKeysymToKeycode(dpy_, sym);
    // The keyboard map may lack the symbol. Returning before anything is queued avoids pressing
    // modifiers for nothing.
    if (!code) return;
    queue(afterMs, [this, mods] {
        for (unsigned m : mods) XTestFakeKeyEvent(dpy_, m, True, CurrentTime);
    });
    rawKey(code, 5, holdMs);
    queue(5, [this, mods] {
        // Released in reverse order, as fingers would, and after the key itself, so the key is
        // still seen with its modifiers.
        for (auto m = mods.rbegin(); m != mods.rend(); ++m)
            XTestFakeKeyEvent(dpy_, *m, False, CurrentTime);
    });
}

// x and y are relative to the window and are turned into screen positions when the click is due,
// as the window may have moved or gone by then. The release is queued in any case; without a press
// before it, it changes nothing.
void Driver::clickAt(Window target, int x, int y, unsigned button, int afterMs) {
    queue(afterMs, [this, target, x, y, button] {
        const auto it = wins_.find(target);
        if (it == wins_.end() || !it->second.viewable) return;
        const Win& w = it->second;
        // Click to focus, as a window manager would do it.
        if (w.kind != Kind::Popup) focus(target);
        XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), w.x + x, w.y + y, CurrentTime);
        XTestFakeButtonEvent(dpy_, button, True, CurrentTime);
    });
    queue(40, [this, button] { XTestFakeButtonEvent(dpy_, button, False, CurrentTime); });
}

// What a window manager sends when its close box is pressed.
void Driver::closeWindow(Window target) {
    // This is a request that the program may refuse or answer with a question. It does not destroy
    // the window, so callers watch for the result in later scans.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = target;
    close.xclient.message_type = wmProtocols_;
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(wmDelete_);
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy_, target, False, NoEventMask, &close);
    XFlush(dpy_);
}

// Treats "no picture" as one more choice beside the files. With 3 files the remainder is taken by
// 4: choice 8 gives 0 and removes the picture, choice 6 gives 2 and takes the file at index 1.
void Driver::placeBackground(int choice) {
    const std::string target = app_ + "/BackPic.bmp";
    std::error_code error;
    if (corpus_.empty() || choice % (static_cast<int>(corpus_.size()) + 1) == 0) {
        fs::remove(target, error);
        log("background: none");
        return;
    }
    const std::string& from = corpus_[choice % (corpus_.size() + 1) - 1];
    // Put in place whole, so that the program never reads half a file.
    fs::copy_file(from, target + ".new", fs::copy_options::overwrite_existing, error);
    // A rename within one folder replaces the old picture in a single step, so a copy that starts
    // at this moment sees either the old file or the new one.
    fs::rename(target + ".new", target, error);
    log("background: " + fs::path(from).filename().string());
}

// The settings menu, its level submenu, the level's item: Enter. The question comes next.
void Driver::walkToLevel(Window game, int level) {
    // The focus is queued and not set at once, so it takes effect right before the keys and after
    // any macro still running.
    queue(0, [this, game] { focus(game); });
    key(XK_s, 4, 10);
    key(XK_Down, 0, 60);
    key(XK_Down, 0, 40);
    key(XK_Right, 0, 40);
    // Level 1 needs no step, as Right already lands on the first item; level 9 needs eight.
    for (int i = 1; i < level; ++i) key(XK_Down, 0, 40);
    key(XK_Return, 0, 60);
}

// ------------------------------------------------------------------ actions

struct KeyChoice {
    KeySym sym;
    const char* name;
};

// Drawn evenly, so the repeated entries are weights: Left, Right and Down stand here twice and
// come up twice as often as any other key. Adding or moving an entry changes what an old seed
// does.
constexpr KeyChoice kKeys[] = {
    {XK_Left, "Left"},   {XK_Right, "Right"},
    {XK_Down, "Down"},   {XK_Left, "Left"},
    {XK_Right, "Right"}, {XK_Down, "Down"},
    {XK_Up, "Up"},       {XK_Return, "Enter"},
    {XK_Escape, "Esc"},  {XK_Tab, "Tab"},
    {XK_space, "Space"}, {XK_F5, "F5"},
    {XK_F1, "F1"},       {XK_BackSpace, "BackSpace"},
    {XK_a, "a"},         {XK_x, "x"},
    {XK_s, "s"},         {XK_j, "j"},
    {XK_h, "h"},         {XK_c, "c"},
    {XK_m, "m"},         {XK_5, "5"},
    {XK_9, "9"},         {XK_Num_Lock, "NumLock"},
    {XK_Home, "Home"},   {XK_Delete, "Delete"},
    {XK_F10, "F10"},     {XK_Menu, "Menu"},
};

// The keypad 4, 5 and 6 by their key codes: a key symbol would make XTEST toggle NumLock.
constexpr unsigned kKeypadCodes[] = {83, 84, 85};

// Where the buttons of the title window are, in pixels: hi-score, version, start, help, end.
constexpr int kTitleButtonX[] = {44, 116, 224, 332, 404};
constexpr int kTitleButtonY = 244;
// Shares its index with kTitleButtonX. Index 2, the start button, is also used directly in
// nextAction(), so the three must be changed together.
const char* const kTitleButtonName[] = {"hi-score", "version", "start", "help", "End"};
// The game window's menu titles: game, settings, help; and how many items each opens onto.
constexpr KeySym kMenuAccess[] = {XK_m, XK_s, XK_h};
// In the order of kMenuAccess; each menu is opened with Alt and its letter.
const char* const kMenuName[] = {"game", "settings", "help"};

// Picks one action by a number from 0 to 99 and queues its inputs. The limits below are running
// totals: under 30 is a key, 30 to 38 the keypad, 39 to 42 a held arrow, 43 to 61 a click, and so
// on. run() calls it with an empty queue, so two actions do not mix their keys.
void Driver::nextAction() {
    // Every action draws the same numbers, whatever it uses of them, so that one seed gives one
    // sequence of choices; only their targets depend on the windows up at the time.
    const int kind = rng_.below(100);
    // Three raw draws serve all actions; each branch takes from them what it needs by remainders.
    // A further rng_ draw inside a branch would make the later sequence depend on the windows that
    // happen to be up.
    const uint64_t a = rng_.next(), b = rng_.next(), c = rng_.next();
    // One time in four the pause reaches up to 1219 ms, otherwise up to 269 ms. Both calls draw
    // one number whatever the limit is, so the count of draws stays the same.
    const int pause = 20 + rng_.below(rng_.below(4) == 0 ? 1200 : 250);
    ++actionCount_;
    const auto windows = viewable();
    auto pick = [&](const std::vector<Win*>& list, uint64_t r) -> Win* {
        return list.empty() ? nullptr : list[r % list.size()];
    };
    const std::string where = captionUp_ ? " [in caption]" : "";
    if (captionUp_) ++actionsInCaption_;

    // Now and then a calm stretch: a game left alone at level 9 fills a column within minutes
    // (keys would keep the stacks even); its caption ends the calm, and chaos goes on in it.
    const auto now = Clock::now();
    if (!calm_ && c % 150 == 0 && !viewable(Kind::Game).empty()) {
        calm_ = true;
        // Between 90 and 239 s.
        calmUntil_ = now + std::chrono::seconds(90 + static_cast<int>(a % 150));
        log("calm: the game left alone until a caption, for " +
            std::to_string(
                std::chrono::duration_cast<std::chrono::seconds>(calmUntil_ - now).count()) +
            " s at the most");
        levelNine_ = true;
    }
    // Checked in the same call that may have started the calm. It also guarantees a game window
    // for the code below, which uses the picked window without a null test.
    if (calm_ && (captionUp_ || now >= calmUntil_ || viewable(Kind::Game).empty())) {
        calm_ = false;
        log("calm ends");
    }
    if (calm_) {
        Win* w = pick(viewable(Kind::Game), a);
        if (levelNine_) {
            levelNine_ = false;
            log("calm: level 9");
            walkToLevel(w->id, 9);
        }
        // Once the walk to level 9 is queued, further calls during the calm do nothing but set the
        // next time, so the game receives no action keys.
        nextActionAt_ = std::max(tail_, Clock::now()) + Ms(pause);
        return;
    }

    if (kind < 30) {  // a key to whatever has the focus
        const KeyChoice& k = kKeys[a % std::size(kKeys)];
        // One key in eight gets modifiers. The value runs from 1 to 7, so at least one of the
        // three is held.
        const unsigned modifiers = (b % 8 == 0) ? static_cast<unsigned>(1 + c % 7) : 0;
        log(std::string("key ") + (modifiers & 1 ? "Shift+" : "") + (modifiers & 2 ? "Ctrl+" : "") +
            (modifiers & 4 ? "Alt+" : "") + k.name + where);
        key(k.sym, modifiers, 0);
    } else if (kind < 39) {  // the keypad, by key code
        const unsigned code = kKeypadCodes[a % 3];
        log("keypad " + std::to_string(code) + where);
        rawKey(code, 0);
    } else if (kind < 43) {  // a held arrow: the keyboard's own repeat
        const KeySym sym = a % 2 ? XK_Down : (b % 2 ? XK_Left : XK_Right);
        // Between 300 and 1799 ms. The release is an ordinary queued input, so scans, pings and
        // exposes go on while the key is down.
        const int hold = 300 + static_cast<int>(c % 1500);
        log(std::string("hold ") +
            (sym == XK_Down   ? "Down"
             : sym == XK_Left ? "Left"
                              : "Right") +
            " for " + std::to_string(hold) + " ms" + where);
        key(sym, 0, 0, hold);
    } else if (kind < 62) {  // a click
        Win* w = pick(windows, a);
        if (!w) {
            log("click: no window");
        } else {
            // Any point of the client area by default; the branches below replace it with more
            // useful places. The max avoids a remainder by zero for a window whose size is not
            // known.
            int x = static_cast<int>(b % static_cast<uint64_t>(std::max(1, w->w)));
            int y = static_cast<int>(c % static_cast<uint64_t>(std::max(1, w->h)));
            std::string what = "at " + std::to_string(x) + "," + std::to_string(y);
            if (w->kind == Kind::Title && b % 3 != 0) {
                // Mostly the start button, so that games run long enough to lose a chance.
                constexpr int kButtonOfDraw[] = {2, 2, 2, 2, 2, 2, 0, 0, 1, 1, 3, 3, 4};
                // Of 13 entries, six are the start button, two each hi-score, version and help,
                // and one is End. A remainder of 7, for example, gives hi-score.
                const int button = kButtonOfDraw[c % std::size(kButtonOfDraw)];
                x = kTitleButtonX[button];
                y = kTitleButtonY;
                what = std::string("on \"") + kTitleButtonName[button] + "\"";
            } else if (w->kind == Kind::Game && b % 2 == 0) {
                // One draw gives both coordinates: the remainder by 230 is the column and the
                // quotient leads to the row. For c = 1000 that is x = 5 + 80 = 85 and y = 4 + 4 =
                // 8.
                x = 5 + static_cast<int>(c % 230);  // the menu bar
                y = 4 + static_cast<int>(c / 230 % 14);
                what = "on the menu bar at " + std::to_string(x);
            } else if (w->kind == Kind::Dialog && b % 2 == 0) {
                // Within the lowest 40 pixels. In a dialog 200 high, c = 45 gives 200 - 1 - 5 =
                // 194.
                y = std::max(0, w->h - 1 - static_cast<int>(c % 40));  // the buttons
            }
            const unsigned button = a % 7 == 0 ? 3 : 1;
            log(std::string("click ") + (button == 3 ? "right " : "") + kindName(w->kind) + " " +
                what + where);
            clickAt(w->id, x, y, button, 0);
        }
    } else if (kind < 72) {  // a menu walk with the keyboard
        Win* w = pick(viewable(Kind::Game), a);
        const int menu = static_cast<int>(b % 3);
        // downs, into and enter are split off one number like digits: first the remainder by 7,
        // then by 3, then by 4. For c = 50 this gives one Down, no submenu, and Enter.
        const int downs = static_cast<int>(c % 7);
        const bool into = (c / 7) % 3 == 0;  // the level submenu, with Right
        const bool enter = (c / 21) % 4 != 0;
        log(std::string("menu walk: ") + kindName(w ? w->kind : Kind::Other) + " " +
            kMenuName[menu] + " menu, Down x" + std::to_string(downs) + (into ? ", Right" : "") +
            (enter ? ", Enter" : ", Esc") + where);
        // Captures the id and not the pointer, because the entry in wins_ may be erased before the
        // closure runs. Without a game window the keys are sent all the same, to whatever has the
        // focus.
        if (w) queue(0, [this, id = w->id] { focus(id); });
        key(kMenuAccess[menu], 4, 10);
        for (int i = 0; i < downs; ++i) key(XK_Down, 0, 40);
        if (into) {
            key(XK_Right, 0, 40);
            for (int i = 0; i < static_cast<int>(a % 9); ++i) key(XK_Down, 0, 40);
        }
        key(enter ? XK_Return : XK_Escape, 0, 60);
    } else if (kind < 76) {  // F5 to the game window
        Win* w = pick(viewable(Kind::Game), a);
        log(std::string("F5") + (w ? "" : " (no game window)") + where);
        if (w) queue(0, [this, id = w->id] { focus(id); });
        key(XK_F5, 0, 0);
    } else if (kind < 78) {  // F1 to the game window
        Win* w = pick(viewable(Kind::Game), a);
        log(std::string("F1") + (w ? "" : " (no game window)") + where);
        if (w) queue(0, [this, id = w->id] { focus(id); });
        key(XK_F1, 0, 0);
    } else if (kind < 86) {  // a window's close box; inside a caption mostly the game window
        // The title window one time in four: closing it mostly ends the program and its game.
        std::vector<Win*> closable;
        for (Win* w : windows)
            if (w->deletable && (w->kind != Kind::Title || b % 4 == 0)) closable.push_back(w);
        Win* w = pick(closable, a);
        // In a caption, two closes of three go to a game window, to catch the program while it is
        // still showing the end of a chance.
        if (captionUp_ && b % 3 != 0)
            if (Win* game = pick(viewable(Kind::Game), c)) w = game;
        log(std::string("close ") + (w ? kindName(w->kind) : "nothing") + " window" + where);
        if (w) queue(0, [this, id = w->id] { closeWindow(id); });
    } else if (kind < 93) {  // start a game
        Win* w = pick(viewable(Kind::Title), a);
        log(std::string("start a game") + (w ? "" : " (no title window)") + where);
        if (w) clickAt(w->id, kTitleButtonX[2], kTitleButtonY, 1, 0);
    } else if (kind < 95) {  // a second copy
        // The limit counts living copies, so ended ones make room for new ones.
        if (aliveCopies() < kMaxCopies)
            spawnCopy(b % 3 == 0 ? replayChoice(c) : std::string());
        else
            log("second copy: already " + std::to_string(kMaxCopies));
    } else if (kind < 96) {  // the background picture beside the program
        placeBackground(static_cast<int>(a % 1000));
    } else {  // a level, mostly a fast one, through the settings menu's level submenu
        Win* w = pick(viewable(Kind::Game), a);
        // Two times in three level 9, otherwise any level from 1 to 9.
        const int level = b % 3 == 0 ? 1 + static_cast<int>(c % 9) : 9;
        log("level " + std::to_string(level) + (w ? "" : " (no game window)") + where);
        if (w) walkToLevel(w->id, level);
    }
    // The pause counts from the last queued input, so a long macro is finished before the next
    // action is due. A caption may still bring that time forward.
    const auto after = std::max(tail_, Clock::now()) + Ms(pause);
    nextActionAt_ = after;
}

// ------------------------------------------------------------------ the end of a run

volatile sig_atomic_t gInterrupted = 0;

// Closes windows from the top until no copy is left, and goes on with probes and dialog answers
// meanwhile, so a hang while closing is found as well. It gives false for a failure in the loop or
// a copy that is still alive at the deadline.
bool Driver::shutdown() {
    log("shutdown: closing every window");
    const auto deadline = Clock::now() + kShutdownLimit;
    auto nextClose = Clock::now();
    while (Clock::now() < deadline && !failed_) {
        reapChildren();
        if (aliveCopies() == 0) return true;
        handleXEvents();
        scanWindows();
        checkHangs();
        answerDialogs();
        runDueInputs();
        if (Clock::now() >= nextClose) {
            auto list = viewable();
            // One window per round, the topmost first, because a window below an open dialog may
            // not accept a close request. The 500 ms to the next round leave time for it to vanish
            // or for a question to appear.
            for (auto w = list.rbegin(); w != list.rend(); ++w)
                if ((*w)->deletable) {
                    log(std::string("shutdown: close the ") + kindName((*w)->kind) + " window");
                    closeWindow((*w)->id);
                    break;
                }
            nextClose = Clock::now() + Ms(500);
        }
        // Sleeps for 10 ms at most, or less when X data arrives, so the loop neither spins nor
        // delays ping answers.
        pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
        ::poll(&fd, 1, 10);
    }
    if (failed_) return false;
    for (Copy& c : copies_)
        if (c.alive) {
            fail("copy " + std::to_string(c.number) + " does not end when its windows are closed",
                 &c);
            return false;
        }
    return true;
}

// Runs after all copies have ended. It looks at three places: the working folder, the runtime
// folder, and the process table. The first finding ends the check.
void Driver::checkLeftovers() {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(work_, error)) {
        const std::string name = entry.path().filename().string();
        // The ranking file is allowed but not required, as a short run may never write one.
        if (name != "Mirelo.Rnk") {
            fail("left behind in the working folder: " + name);
            return;
        }
        const std::string text = readFile(entry.path().string());
        size_t lines = 0, crlf = 0;
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') {
                ++lines;
                // Counts the line breaks that follow a carriage return, so a bare line feed makes
                // the two counts differ.
                if (i > 0 && text[i - 1] == '\r') ++crlf;
            }
        // The counts are compared first, so an empty file is already rejected before back() is
        // called on it. The last test refuses text after the fifteenth line.
        if (lines != 15 || crlf != 15 || text.back() != '\n') {
            fail("the ranking file is not 15 CR LF lines after the run (" + std::to_string(lines) +
                 " lines, " + std::to_string(crlf) + " ending in CR LF)");
            return;
        }
    }
    for (const auto& entry : fs::directory_iterator(runtime_, error)) {
        const std::string name = entry.path().filename().string();
        if (name == "mirelo.lock") {
            // A copy ended at once leaves its lock; the next copy takes it over as stale.
            std::istringstream in(readFile(entry.path().string()));
            long pid = 0;
            in >> pid;
            // Signal 0 sends nothing and merely asks whether the process exists. A dead pid is
            // accepted, a living one is not, since all copies have ended by now.
            if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0) {
                fail("the single-copy lock names a process still running: " + std::to_string(pid));
                return;
            }
            continue;
        }
        if (name == "pulse") continue;  // the sound library's own folder
        fail("left behind in the runtime folder: " + name);
        return;
    }
    // Processes the program started and left (help viewers come back to us as orphans).
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::istringstream stat(readFile("/proc/" + pid + "/stat"));
        std::string ignored, state;
        long parent = 0;
        // The line reads like "123 (name) S 1 ...". The name may hold spaces, so everything up to
        // the closing bracket is skipped before the state and the parent's pid are read.
        std::getline(stat, ignored, ')');
        stat >> state >> parent;
        // Orphans count as children of this process because run() made it a subreaper. The X
        // server is expected, and a zombie has already ended and just waits to be reaped.
        if (parent == ::getpid() && std::stol(pid) != server_->pid() && state != "Z") {
            fail("a process is left running: pid " + pid + " (" +
                 readFile("/proc/" + pid + "/comm") + ")");
            return;
        }
    }
}

// A hung copy's threads, for the report.
void printBacktrace(pid_t pid) {
    // The backtrace is an extra: without gdb the report simply goes without it.
    if (::access("/usr/bin/gdb", X_OK) != 0) return;
    std::printf("chaos: the hung copy's threads:\n");
    // The child inherits the buffer and the same stdout; flushing first keeps this heading above
    // gdb's output.
    std::fflush(stdout);
    const pid_t gdb = ::fork();
    if (gdb == 0) {
        const std::string target = std::to_string(pid);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 2);
        ::execlp("timeout", "timeout", "60", "gdb", "-batch", "-nx", "-p", target.c_str(), "-ex",
                 "thread apply all bt 25", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Waits until gdb is done, since the caller kills the copy right afterwards. The "timeout 60"
    // before the command bounds this wait.
    if (gdb > 0) ::waitpid(gdb, nullptr, 0);
}

// Sets everything up, runs the loop, and tears down in a fixed order. It returns 0 for a passed
// run, 1 for a failure, and 2 when it could not start or was interrupted.
int Driver::run() {
    start_ = Clock::now();
    if (!makeScratch()) {
        std::fprintf(stderr, "mirelo-chaos: cannot set up a scratch folder for %s\n",
                     o_.program.c_str());
        return 2;
    }
    mirelo::testing::XvfbServer server("1280x1024x24");
    server_ = &server;
    if (!server.running()) {
        std::fprintf(stderr, "mirelo-chaos: cannot start Xvfb\n");
        removeScratch();
        return 2;
    }
    gServerPid = server_->pid();
    const std::string name = ":" + std::to_string(server_->display());
    dpy_ = XOpenDisplay(name.c_str());
    int base = 0, error = 0, major = 0, minor = 0;
    // Keys and clicks need XTEST and the hang check needs DAMAGE, so a server lacking either is
    // turned down before a copy starts.
    if (!dpy_ || !XTestQueryExtension(dpy_, &base, &error, &major, &minor) ||
        !XDamageQueryExtension(dpy_, &damageEvent_, &error)) {
        std::fprintf(stderr, "mirelo-chaos: the X server lacks XTEST or DAMAGE\n");
        if (dpy_) XCloseDisplay(dpy_);
        server.stop();
        removeScratch();
        return 2;
    }
    // Installed before the first window is looked at: Xlib's default handler would end the driver
    // on the first request for a window that has just gone.
    XSetErrorHandler(ignoreXErrors);
    XSetIOErrorHandler(lostServer);
    root_ = DefaultRootWindow(dpy_);
    wmProtocols_ = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    wmDelete_ = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
    netWmPing_ = XInternAtom(dpy_, "_NET_WM_PING", False);
    netWmPid_ = XInternAtom(dpy_, "_NET_WM_PID", False);
    netWmType_ = XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE", False);
    netWmTypeDialog_ = XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    // A ping's answer goes to the root window with these masks.
    XSelectInput(dpy_, root_, SubstructureNotifyMask | StructureNotifyMask);
    // The help viewers the program leaves behind come back to us, to be reaped.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);

    std::printf("chaos: seed %llu, %g s, program %s, display %s\n",
                static_cast<unsigned long long>(o_.seed), o_.seconds, o_.program.c_str(),
                name.c_str());
    std::fflush(stdout);
    // Set a second time so that the time taken to start the server does not count against the
    // requested seconds.
    start_ = Clock::now();
    nextActionAt_ = start_ + Ms(1500);  // the first window first
    // A replay first, when there are recordings: even a short run then sees its captions.
    spawnCopy(replayChoice(o_.seed));
    // Converted through a double, so fractions such as 0.5 s are kept.
    const auto end = start_ + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(o_.seconds));
    int lastFailedCopy = -1;
    while (Clock::now() < end && !failed_ && !gInterrupted) {
        reapChildren();
        // Leaves before the restart below, so that no new copy is started after a crash was
        // reported.
        if (failed_) break;
        // A copy may end rightly through End or a closed title window; the run then goes on with a
        // new one, which gets 1.5 s to show itself.
        if (aliveCopies() == 0) {
            log("no copy runs: start one");
            spawnCopy(reactionRng_.below(3) == 0 ? replayChoice(reactionRng_.next())
                                                 : std::string());
            nextActionAt_ = Clock::now() + Ms(1500);
        }
        handleXEvents();
        const auto now = Clock::now();
        if (now >= nextScan_) {
            scanWindows();
            watchCaption();
            // Counted from before the scan, so the time the scan itself takes does not stretch the
            // period.
            nextScan_ = now + kScanEvery;
        }
        checkHangs();
        answerDialogs();
        runDueInputs();
        // Both conditions are needed: a caption can bring the time forward while a macro is still
        // running, and the action must then wait for the queue to empty.
        if (Clock::now() >= nextActionAt_ && inputs_.empty()) nextAction();
        pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
        ::poll(&fd, 1, 10);
    }
    // Let go of every key still held.
    while (!inputs_.empty()) {
        // Runs what is left at once, whatever its due time. Each press was queued together with
        // its release, so no key or button stays down when the closing begins.
        inputs_.front().run();
        inputs_.pop_front();
    }
    XFlush(dpy_);
    // The leftovers are judged only after an orderly end, as an interrupted or failed run still
    // has living copies and their files.
    if (!failed_ && !gInterrupted && shutdown()) checkLeftovers();
    if (failed_) {
        for (const Copy& c : copies_)
            if (c.alive && failure_.find("hangs") != std::string::npos &&
                failure_.find("copy " + std::to_string(c.number) + " ") != std::string::npos)
                lastFailedCopy = c.pid;
        // Must come before the kill below, since gdb needs the process alive. The variable holds a
        // pid, and -1 means that no copy matched.
        if (lastFailedCopy > 0) printBacktrace(lastFailedCopy);
    }
    for (Copy& c : copies_)
        if (c.alive) {
            ::kill(c.pid, SIGKILL);
            ::waitpid(c.pid, nullptr, 0);
            c.alive = false;
        }
    // Closed while the server still runs; an X call on a broken connection would end in
    // lostServer() and replace the result with status 2.
    XCloseDisplay(dpy_);
    server.stop();
    // Collects orphans that ended in the meantime, without waiting for those that still run.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }

    std::printf(
        "chaos: seed %llu: %s after %.1f s; %ld actions, %d copies started, %ld game windows, "
        "%ld captions seen (%ld actions inside them), %ld dialogs answered, %ld pings answered "
        "(slowest %.0f ms), %ld repaints after an expose\n",
        static_cast<unsigned long long>(o_.seed),
        failed_ ? "FAILED" : (gInterrupted ? "interrupted" : "passed"), elapsed(), actionCount_,
        copyCounter_, gameStarts_, captionsSeen_, actionsInCaption_, dialogsAnswered_,
        pingsAnswered_, worstPingMs_, repaintsSeen_);
    // A failed run keeps its folder because the logs are the evidence. "--keep" wins over
    // "--discard" when both are given.
    if ((failed_ && !o_.discard) || o_.keep)
        std::printf("chaos: the scratch folder (logs, working folder) is kept: %s\n",
                    scratch_.c_str());
    else
        removeScratch();
    if (failed_) return 1;
    return gInterrupted ? 2 : 0;
}

void usage(std::FILE* to) {
    std::fprintf(
        to,
        "usage: mirelo-chaos --program PATH [--seconds N] [--seed N] [--help-viewer PATH]\n"
        "                    [--backpic-corpus DIR] [--replay-corpus DIR] [--lsan-suppressions "
        "FILE]\n"
        "                    [--keep] "
        "[--discard] [--verbose]\n"
        "Plays the program with random keys, clicks, menus, closes and second copies on an\n"
        "Xvfb of its own; exit status 0 when nothing went wrong, 1 with the seed and the\n"
        "last actions of a failure, 2 when it could not run.\n"
        "  --seconds N        how long (default 60)     --seed N   the generator's seed (1)\n"
        "  --help-viewer P    MIRELO_HELP_VIEWER for the program (default /bin/true)\n"
        "  --backpic-corpus D files put beside the program as BackPic.bmp now and then\n"
        "  --replay-corpus D  recordings (*.scn) that some copies watch with --replay\n"
        "  --lsan-suppressions F  check leaks, with these suppressions (else leaks are off)\n"
        "  --keep             keep the scratch folder: logs, working folder, caption pictures\n"
        "  --discard          remove it even after a failure (it is kept by default then)\n"
        "  --verbose          print every action as it is done\n");
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read the value as an
        // option. A missing value ends the program with the usage text.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage(stderr);
                std::exit(2);
            }
            return argv[++i];
        };
        try {
            if (arg == "--program")
                options.program = value();
            else if (arg == "--seconds")
                options.seconds = std::stod(value());
            else if (arg == "--seed")
                options.seed = std::stoull(value());
            else if (arg == "--help-viewer")
                options.helpViewer = value();
            else if (arg == "--backpic-corpus")
                options.backpicCorpus = value();
            else if (arg == "--replay-corpus")
                options.replayCorpus = value();
            else if (arg == "--lsan-suppressions")
                options.lsanSuppressions = value();
            else if (arg == "--keep")
                options.keep = true;
            else if (arg == "--discard")
                options.discard = true;
            else if (arg == "--verbose")
                options.verbose = true;
            else if (arg == "--help") {
                usage(stdout);
                return 0;
            } else {
                usage(stderr);
                return 2;
            }
        } catch (const std::exception&) {
            usage(stderr);
            return 2;
        }
    }
    if (options.program.empty() || ::access(options.program.c_str(), X_OK) != 0) {
        usage(stderr);
        return 2;
    }
    // The copies run in another working folder, and the command printed for a rerun should work
    // from any folder too.
    options.program = fs::absolute(options.program).string();
    // A name without a slash stays as it is, so that it is not turned into a path in the current
    // folder. "tools/view" becomes a full path, because the copies run elsewhere.
    if (!options.helpViewer.empty() && options.helpViewer.find('/') != std::string::npos)
        options.helpViewer = fs::absolute(options.helpViewer).string();
    struct sigaction stop {};
    // Just sets a flag, which is all that is safe in a signal handler. The loop in run() sees it
    // within one turn and then cleans up in the normal way.
    stop.sa_handler = [](int) { gInterrupted = 1; };
    ::sigaction(SIGINT, &stop, nullptr);
    ::sigaction(SIGTERM, &stop, nullptr);
    Driver driver(options);
    return driver.run();
}
