// Private sound servers, a parec recorder on their null sink's monitor, and tone analysis.
#include "tests/sound/audio_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <grp.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <system_error>

// Runs a private PulseAudio or PipeWire server, records what its null sink plays, and measures the
// recording. SoundServer writes its settings into its own folder, starts the server as a Child and
// adds the sink with pactl. Recorder then runs parec on that sink's monitor; its reader thread
// appends samples under a mutex that the waiting and slicing methods share. The server must be up
// before a recorder starts, and becomeUnprivileged must run before the server for it to inherit
// the user and the nice level. The analysis functions work on plain sample vectors and keep no
// state.
extern char** environ;

namespace mirelo::test {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the six X characters in place, so
    // pattern holds the real name afterwards.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/mirelo-sound-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error is dropped because an exception leaving a destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// A copy of this process's environment with the changes applied. An empty value removes the
// variable: {"DISPLAY", ""} leaves no DISPLAY entry at all.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        // Old entries for changed names are left out here, so the list does not end up with two
        // entries for one name.
        if (!changes.count(name)) env.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (!value.empty()) env.push_back(name + "=" + value);
    return env;
}

namespace {

// The result points into strings, which must outlive it and stay unchanged. The closing null is
// how execve finds the end.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Looked up before forking rather than in the child.
std::string resolve(const std::string& name) { return findProgram(name).value_or(name); }

// The descriptor closes on exec, but the copy that dup2 makes in the child does not, so the
// program keeps just its standard streams.
int openOut(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

}  // namespace

// Everything that allocates happens before the fork, as another thread may hold the allocator's
// lock at that moment. False means that the pipe or the fork failed. A program that cannot be
// executed still gives true and shows up as exit status 127. argv must not be empty.
bool Child::start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  const std::filesystem::path& stdoutFile, const std::filesystem::path& stderrFile,
                  bool pipeStdout) {
    std::vector<std::string> args = argv;
    args[0] = resolve(args[0]);
    std::vector<std::string> vars = env;
    // These arrays point into args and vars, which therefore stay untouched until the child has
    // called execve.
    const std::vector<char*> argp = pointers(args);
    const std::vector<char*> envp = pointers(vars);

    int pipeFds[2] = {-1, -1};
    if (pipeStdout && ::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    // An empty standard input, so the program cannot take the test's own input or wait on a
    // terminal.
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = pipeStdout ? pipeFds[1] : openOut(stdoutFile);
    const int err = openOut(stderrFile);
    // Read before the fork, so the child can tell whether its parent is still the one that started
    // it.
    const pid_t parent = ::getpid();
    const bool group = ownGroup_;

    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers a parent that dies after the prctl call. One that died just
        // before it is caught here by the changed parent id.
        if (::getppid() != parent) ::_exit(126);
        // Done in the child too because the parent's call is refused once the child has executed
        // its program, and processes started by then would be outside the group.
        if (group) ::setpgid(0, 0);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execve(argp[0], argp.data(), envp.data());
        ::_exit(127);
    }
    ::close(in);
    ::close(out);
    ::close(err);
    if (pid < 0) {
        if (pipeStdout) ::close(pipeFds[0]);
        return false;
    }
    pid_ = pid;
    if (group) ::setpgid(pid, pid);  // either side may get there first
    status_.reset();
    stdoutFd_ = pipeStdout ? pipeFds[0] : -1;
    // The descriptor becomes readable when the process ends, so callers can poll for that together
    // with other things. It is -1 if the call fails, and wait() then falls back to sleeping.
    exitFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    return true;
}

// Also collects the exit status: the first call after the process has ended reaps it and stores
// the status, and later calls answer from that.
bool Child::running() {
    if (pid_ <= 0 || status_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        return false;
    }
    return true;
}

// Gives the exit status, or 128 plus the signal number. nullopt means that the deadline passed,
// with the process left running, or that nothing was started.
std::optional<int> Child::wait(Clock::time_point deadline) {
    while (running()) {
        // Rounded up, so that a last 0.3 ms becomes a poll of 1 ms and not a busy loop of polls
        // with timeout 0.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms) return std::nullopt;
        if (exitFd_ < 0) {  // a kernel without process descriptors
            std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(left, 5ms));
            continue;
        }
        pollfd p{exitFd_, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left.count()));
    }
    if (!status_) return std::nullopt;
    // A process ended by SIGKILL, signal 9, gives 137.
    return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : 128 + WTERMSIG(*status_);
}

void Child::signal(int sig) {
    // running() comes first because the number of a reaped process may be given to another one. A
    // negative number addresses the whole group.
    if (running()) ::kill(ownGroup_ ? -pid_ : pid_, sig);
}

// Asks with SIGTERM, gives the process up to a second, then uses SIGKILL. It can be called again,
// since pid_ and both descriptors are reset at the end.
void Child::kill() {
    if (pid_ > 0 && ownGroup_) {
        // The whole group, the leader gone or not: what it started may outlive it.
        ::kill(-pid_, SIGTERM);
        ::kill(-pid_, SIGCONT);
        // Waits for the leader alone and returns at once if it has already ended.
        if (!wait(Clock::now() + 1s)) ::kill(-pid_, SIGKILL);
        // Reaps the leader if it has ended. The SIGKILL that follows is for group members that
        // outlived it.
        running();
        ::kill(-pid_, SIGKILL);
    }
    // Reached by a child without its own group, or by a leader that the group's SIGKILL has not
    // finished off yet.
    if (running()) {
        ::kill(pid_, SIGTERM);
        ::kill(pid_, SIGCONT);  // a stopped process acts on SIGTERM only once it runs
        if (!wait(Clock::now() + 1s)) {
            ::kill(pid_, SIGKILL);
            // After SIGKILL a blocking wait is enough, and it leaves no zombie behind.
            int status = 0;
            ::waitpid(pid_, &status, 0);
            status_ = status;
        }
    }
    if (stdoutFd_ >= 0) ::close(stdoutFd_);
    if (exitFd_ >= 0) ::close(exitFd_);
    stdoutFd_ = -1;
    exitFd_ = -1;
    pid_ = -1;
}

// A name with a slash is returned as it is, without a look at the file. Other names are searched
// for along PATH, and the first executable match wins.
std::optional<std::string> findProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty PATH entry means the current folder, as it does for the shell.
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

// Keeps the end of a long text, where the last error stands: 1000 characters become `...` and the
// final 600.
std::string tail(const std::string& text, std::size_t n = 600) {
    return text.size() > n ? "..." + text.substr(text.size() - n) : text;
}

}  // namespace

// Returns nullopt once samples are flowing, otherwise the reason for the failure.
std::optional<std::string> Recorder::start(const std::string& address,
                                           const std::map<std::string, std::string>& env,
                                           const std::string& sink,
                                           const std::filesystem::path& dir,
                                           std::chrono::milliseconds timeout) {
    const std::vector<std::string> argv = {
        "parec",
        "--server=" + address,
        "--device=" + sink + ".monitor",
        "--raw",
        "--format=s16le",
        "--rate=" + std::to_string(rate_),
        "--channels=1",
        "--latency-msec=5"};
    if (!parec_.start(argv, environmentWith(env), {}, dir / "parec.err", true))
        return "cannot start parec";
    ::fcntl(parec_.stdoutFd(), F_SETFL, O_NONBLOCK);
    // Writing to this wakes the reader from its poll. It must exist before the thread starts,
    // because the loop reads stopFd_ without a lock.
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    reader_ = std::thread([this] { readLoop(); });
    // The null sink renders in long blocks until a low-latency client shows up: the monitor can
    // stay quiet for a couple of seconds before it flows.
    if (!waitFor(static_cast<std::size_t>(rate_ / 10), timeout)) {
        stop();
        return "parec recorded nothing: " + tail(readFile(dir / "parec.err"));
    }
    return std::nullopt;
}

// The reader is woken and joined before its descriptors are closed, since the loop polls both
// stopFd_ and parec's pipe. A second call finds nothing left to do.
void Recorder::stop() {
    if (stopFd_ >= 0) {
        const std::uint64_t one = 1;
        // An eventfd takes writes of exactly eight bytes, hence the 64-bit value.
        [[maybe_unused]] const auto n = ::write(stopFd_, &one, sizeof one);
    }
    if (reader_.joinable()) reader_.join();
    if (stopFd_ >= 0) ::close(stopFd_);
    stopFd_ = -1;
    parec_.kill();
}

void Recorder::readLoop() {
    std::vector<char> buffer(1 << 16);
    // A read may end in the middle of a sample. odd and low carry the lone byte into the next
    // block; without them the rest of the recording would be shifted by one byte.
    bool odd = false;
    char low = 0;
    for (;;) {
        pollfd p[2] = {{parec_.stdoutFd(), POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Checked before the data, so a steady stream of sound cannot delay stop().
        if (p[1].revents) break;
        const ssize_t n = ::read(p[0].fd, buffer.data(), buffer.size());
        if (n == 0) break;  // parec is gone
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            break;
        }
        // Taken before the lock, so time spent waiting for the mutex does not count as delay in
        // the sound.
        const auto arrival = Clock::now();
        std::lock_guard lock(mutex_);
        for (ssize_t i = 0; i < n; ++i) {
            if (!odd) {
                low = buffer[static_cast<std::size_t>(i)];
            } else {
                const auto lo = static_cast<unsigned char>(low);
                const auto hi = static_cast<unsigned char>(buffer[static_cast<std::size_t>(i)]);
                // Low byte first: 0x34, 0x12 gives 0x1234, and 0xFF, 0xFF gives 65535, which the
                // cast turns into -1.
                samples_.push_back(static_cast<std::int16_t>(lo | (hi << 8)));
            }
            odd = !odd;
        }
        const auto sampleTime = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(double(samples_.size()) / rate_));
        // The moment sample 0 would have had if this block had come without delay. With 4410
        // samples at 44100 Hz arriving at 10.15 s, that is 10.05 s.
        const auto offset = arrival.time_since_epoch() - sampleTime;
        // Delay can only make an offset larger, so the smallest one seen is the best estimate.
        if (!offset_ || offset < *offset_) offset_ = offset;
        arrivals_.emplace_back(arrival, offset);
        arrived_.notify_all();
    }
    std::lock_guard lock(mutex_);
    // Set however the loop ends, so threads waiting for sound that will not come wake up instead
    // of using up their timeout.
    stopped_ = true;
    arrived_.notify_all();
}

std::size_t Recorder::position() const {
    std::lock_guard lock(mutex_);
    return samples_.size();
}

// The wait also ends when the recording stops, so the count is checked again: true means that the
// samples really are there.
bool Recorder::waitFor(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return samples_.size() >= count || stopped_; }) &&
           samples_.size() >= count;
}

bool Recorder::waitForArrival(Clock::time_point t, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] {
        // Looks at when the latest block arrived, not at how many samples there are. The same
        // check after the wait tells success from a recording that stopped early.
        return stopped_ || (!arrivals_.empty() && arrivals_.back().first >= t);
    }) && !arrivals_.empty() && arrivals_.back().first >= t;
}

// Takes samples from `from` up to but not including `to`, cut to what has been recorded; a start
// beyond the end gives an empty vector. Dividing by 32768 maps them to -1 up to just below 1.
std::vector<float> Recorder::slice(std::size_t from, std::size_t to) const {
    std::lock_guard lock(mutex_);
    to = std::min(to, samples_.size());
    std::vector<float> out;
    for (std::size_t i = from; i < to; ++i) out.push_back(samples_[i] / 32768.0f);
    return out;
}

// Uses the smallest offset of the whole recording, while indexAt uses one from around the time
// asked for, so the two need not be exact inverses.
Clock::time_point Recorder::timeOf(std::size_t index) const {
    std::lock_guard lock(mutex_);
    const auto sampleTime = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(index) / rate_));
    return Clock::time_point(offset_.value_or(Clock::duration{}) + sampleTime);
}

std::size_t Recorder::indexAt(Clock::time_point t) const {
    std::lock_guard lock(mutex_);
    std::optional<Clock::duration> offset;
    // Only blocks that arrived within half a second of t count, so a shift between stream and
    // clock elsewhere in the recording does not move this index.
    for (const auto& [arrival, o] : arrivals_)
        if (arrival > t - 500ms && arrival < t + 500ms && (!offset || o < *offset)) offset = o;
    // With no block that near, the first block serves for a time before the recording and the last
    // one for other times.
    if (!offset && !arrivals_.empty())
        offset = t < arrivals_.front().first ? arrivals_.front().second : arrivals_.back().second;
    const auto since = t.time_since_epoch() - offset.value_or(Clock::duration{});
    const double index = std::chrono::duration<double>(since).count() * rate_;
    // Half a second after the offset at 44100 Hz is index 22050. Times before sample 0 give 0,
    // because a negative value must not be cast to an unsigned type.
    return index > 0 ? static_cast<std::size_t>(index) : 0;
}

// nullopt means that pactl failed or timed out, while an empty vector means that nothing is
// playing.
std::optional<std::vector<int>> sinkInputs(const SoundServer& server) {
    const auto status = server.tool({"pactl", "list", "short", "sink-inputs"}, 5000ms);
    if (!status || *status != 0) return std::nullopt;
    std::vector<int> indices;
    // tool() leaves its output in this file and the next call overwrites it, so it is read right
    // away.
    std::istringstream lines(readFile(server.dir() / "tool.out"));
    // The index is the first column of the short listing, and atoi stops at the tab after it.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) indices.push_back(std::atoi(line.c_str()));
    return indices;
}

// Adds up the voluntary context switches of this process's threads with that name. The kernel
// keeps 15 characters of a thread name, so a longer one finds nothing and gives 0.
long long threadSwitches(const std::string& name) {
    long long total = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::string comm = readFile(task.path() / "comm");
        if (!comm.empty() && comm.back() == '\n') comm.pop_back();
        if (comm != name) continue;
        std::istringstream status(readFile(task.path() / "status"));
        // The match is tied to the start of the line, so the nonvoluntary count is not added in.
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                total += std::atoll(line.c_str() + line.find(':') + 1);
    }
    return total;
}

// first and last are both inside the span, and quiet stretches between them do not split it. If
// nothing reaches the threshold, any keeps its default.
Span loudSpan(const std::vector<float>& s, float threshold) {
    Span span;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (std::fabs(s[i]) < threshold) continue;
        if (!span.any) span.first = i;
        span.any = true;
        span.last = i;
    }
    return span;
}

namespace {

// The Goertzel algorithm: the strength of one frequency without a full transform.
double toneAmplitude(const float* x, std::size_t n, int rate, double hz) {
    const double w = 2 * std::numbers::pi * hz / rate;
    const double c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double s0 = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    // A sine of amplitude A over whole periods makes the root A * n / 2, so this scaling gives A
    // back. Rounding can push the power slightly below zero, which the max catches before the
    // root.
    return 2 * std::sqrt(std::max(power, 0.0)) / double(n);
}

}  // namespace

std::string toneTrack(const std::vector<float>& s, int rate, double hzA, double hzB,
                      std::size_t window, float threshold) {
    std::string track;
    // Windows do not overlap, and a part window at the end is dropped: 1000 samples with a window
    // of 400 give two characters.
    for (std::size_t at = 0; at + window <= s.size(); at += window) {
        const bool a = toneAmplitude(&s[at], window, rate, hzA) > threshold;
        const bool b = toneAmplitude(&s[at], window, rate, hzB) > threshold;
        // One character per window: `+` for both tones, `a` or `b` for one, `.` for neither.
        track += a && b ? '+' : a ? 'a' : b ? 'b' : '.';
    }
    return track;
}

bool waitForFile(const std::filesystem::path& path, Clock::time_point deadline,
                 const Child* mustLive) {
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0) return false;
    // Watched before it is looked for, so that nothing is missed between the two.
    const bool watched = ::inotify_add_watch(watch, path.parent_path().c_str(),
                                             IN_CREATE | IN_MOVED_TO | IN_ATTRIB) >= 0;
    bool found = false;
    // Looks again after each wake-up, since an event may be about another file in the folder. That
    // folder must exist already; otherwise the watch fails and the answer is false at once.
    while (watched && !(found = std::filesystem::exists(path))) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms) break;
        // poll ignores a negative descriptor, so this also works without a process to watch or
        // without a process descriptor.
        pollfd p[2] = {{watch, POLLIN, 0}, {mustLive ? mustLive->exitFd() : -1, POLLIN, 0}};
        if (::poll(p, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        // The process that should make the file has ended, so waiting out the deadline would be
        // pointless.
        if (p[1].revents) break;
        char events[4096];
        // Empties the queue, so the next poll sleeps until something new happens. The descriptor
        // does not block, so the read fails once nothing is left.
        while (::read(watch, events, sizeof events) > 0) {
        }
    }
    ::close(watch);
    return found;
}

SoundServer::SoundServer(Kind kind, const std::filesystem::path& dir, int graphRate)
    : kind_(kind), dir_(dir), graphRate_(graphRate) {}

// Points a client at this server's folder. The empty entries are removals for environmentWith, so
// a server address, cookie or display from the user's session does not lead the client elsewhere.
std::map<std::string, std::string> SoundServer::clientEnvironment() const {
    return {
        {"PULSE_SERVER", ""},
        {"PULSE_RUNTIME_PATH", ""},
        {"PULSE_COOKIE", ""},
        {"PULSE_CLIENTCONFIG", (dir_ / "client.conf").string()},
        {"XDG_RUNTIME_DIR", (dir_ / "run").string()},
        {"HOME", (dir_ / "home").string()},
        {"XDG_CONFIG_HOME", (dir_ / "home" / ".config").string()},
        {"DBUS_SESSION_BUS_ADDRESS", ""},
        {"DISPLAY", ""},
        {"WAYLAND_DISPLAY", ""},
    };
}

std::string SoundServer::log() const { return tail(readFile(dir_ / "server.err"), 1500); }

// Each call overwrites tool.out and tool.err, so a caller must read them before the next one.
// nullopt stands for a tool that did not start or did not finish in time.
std::optional<int> SoundServer::tool(const std::vector<std::string>& argv,
                                     std::chrono::milliseconds timeout) const {
    Child child;
    if (!child.start(argv, environmentWith(clientEnvironment()), dir_ / "tool.out",
                     dir_ / "tool.err"))
        return std::nullopt;
    return child.wait(Clock::now() + timeout);
}

std::optional<std::string> SoundServer::start(std::chrono::milliseconds timeout) {
    namespace fs = std::filesystem;
    // One deadline covers the wait for the socket and the pactl commands, so time lost in one step
    // is missing from the next.
    const auto deadline = Clock::now() + timeout;
    std::error_code ec;
    fs::create_directories(dir_ / "run" / "pulse", ec);
    fs::create_directories(dir_ / "home" / ".config", ec);
    // The XDG rules want a runtime folder that is open to its owner alone.
    fs::permissions(dir_ / "run", fs::perms::owner_all, ec);
    fs::permissions(dir_ / "run" / "pulse", fs::perms::owner_all, ec);
    fs::remove(socket(), ec);  // what a killed server left
    // Keeps a client that finds no server from starting a PulseAudio daemon of its own.
    std::ofstream(dir_ / "client.conf") << "autospawn = no\n";
    const fs::path dropIns = dir_ / "home" / ".config" / "pipewire" / "pipewire.conf.d";
    if (kind_ == Kind::PipeWire) {
        // The daemon starts its session manager and its PulseAudio service once it listens
        // itself: the service connects each of its clients to the daemon, and a client that came
        // before the daemon listened would be turned away.
        fs::create_directories(dropIns, ec);
        std::ofstream(dropIns / "exec.conf")
            << "context.exec = [ { path = \"wireplumber\" } { path = \"pipewire-pulse\" } ]\n";
    }
    if (graphRate_ > 0) {
        // With a single allowed rate the graph cannot switch to the rate of a stream that is
        // played.
        std::ofstream(dropIns / "rate.conf")
            << "context.properties = { default.clock.rate = " << graphRate_
            << " default.clock.allowed-rates = [ " << graphRate_ << " ] }\n";
    }

    std::vector<std::string> tools = {"dbus-run-session", "pactl", "parec"};
    std::string script;
    if (kind_ == Kind::PulseAudio) {
        tools.push_back("pulseaudio");
        // Bare: no device detection, no session modules; its native socket where a desktop's is.
        script =
            "exec pulseaudio -n --daemonize=no --use-pid-file=no --exit-idle-time=-1 "
            "--realtime=no --high-priority=no --log-target=stderr --log-level=error "
            "--load=module-native-protocol-unix";
    } else {
        for (const char* t : {"pipewire", "wireplumber", "pipewire-pulse"}) tools.push_back(t);
        script = "exec pipewire";
    }
    // Checked before the start, so a missing program is named directly instead of showing up as a
    // socket that does not appear.
    for (const auto& t : tools)
        if (!findProgram(t)) return t + " is not installed (not on PATH)";

    // Built from nothing, unlike the environment of the tools: apart from these entries the server
    // gets just PATH and LANG, so settings of the calling shell do not reach it.
    auto env = clientEnvironment();
    env["PATH"] = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    std::vector<std::string> clean;
    for (const auto& [name, value] : env)
        if (!value.empty()) clean.push_back(name + "=" + value);
    clean.push_back("LANG=C.UTF-8");
    // Must come before start(), which reads the flag. The bus session, the server and what they
    // start share the group, so they can be signalled together.
    session_.ownGroup();
    if (!session_.start({"dbus-run-session", "--", "sh", "-c", script}, clean,
                        dir_ / "server.out", dir_ / "server.err"))
        return "cannot start dbus-run-session";
    // A leftover socket would end this wait at once, which is why it is removed above. If the
    // session dies first, the wait ends early.
    if (!waitForFile(socket(), deadline, &session_)) {
        stop();
        return "the server opened no socket: " + log();
    }
    socketAt_ = Clock::now();
    std::vector<std::vector<std::string>> commands = {
        {"pactl", "load-module", "module-null-sink", std::string("sink_name=") + kSink}};
    // PipeWire's session manager, which keeps the default sink, may not be up yet: it makes the
    // only sink there is the default once it is, and links the streams to it.
    if (kind_ == Kind::PulseAudio) {
        // The rate is added to the load-module command already in the list, and the default sink
        // is set after it, when the sink exists.
        commands[0].push_back("rate=44100");
        commands.push_back({"pactl", "set-default-sink", kSink});
    }
    for (const auto& argv : commands) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        // A command gets at least a second even when the deadline has nearly or fully passed, so
        // start() can run somewhat over its timeout.
        const auto status = tool(argv, std::max(left, 1000ms));
        if (!status || *status != 0) {
            // argv[1] is the pactl subcommand, so the message begins with, for example,
            // `load-module failed`.
            const std::string why = argv[1] + " failed: " + tail(readFile(dir_ / "tool.err")) +
                                    "\n" + log();
            stop();
            return why;
        }
    }
    return std::nullopt;
}

std::optional<std::string> becomeUnprivileged() {
    // Without root there is nothing to give up, and the process carries on as the user it already
    // is.
    if (::geteuid() != 0) return std::nullopt;
    // A desktop gives its sound servers a higher priority (through rtkit, or PipeWire's own
    // nice level of -11): the servers started here, and the test with them, get that nice level
    // while it can still be given, so that a busy machine does not break up what they play.
    ::setpriority(PRIO_PROCESS, 0, -11);
    constexpr const char* kUser = "mirelo-rig";  // the Wayland rig's user too
    const passwd* pw = ::getpwnam(kUser);
    if (!pw) {
        // Tests started together may race to make it: the loser finds it afterwards.
        Child add;
        if (add.start({"useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin",
                       kUser},
                      environmentWith({}), "/dev/null", "/dev/null"))
            add.wait(Clock::now() + 20s);
        // Looked up again whether or not useradd succeeded, because it also fails when another
        // test has just made the user.
        pw = ::getpwnam(kUser);
    }
    if (!pw) return std::string("cannot make the user ") + kUser;
    // Copied out because getpwnam's result may live in static storage. The order below matters:
    // groups and group id go first, since the process may no longer change them once it has given
    // up root's user id.
    const uid_t uid = pw->pw_uid;
    const gid_t gid = pw->pw_gid;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
        ::setresuid(uid, uid, uid) != 0)
        return std::string("cannot become ") + kUser + ": " + std::strerror(errno);
    ::prctl(PR_SET_DUMPABLE, 1);  // our own /proc files stay ours to read
    return std::nullopt;
}

// Counts the stretches where the signal stays at or beyond the level on one side for at least
// minMs, as clipped sound does.
int fullScaleRuns(const std::vector<float>& s, int rate, double minMs, float level) {
    // Rounded up to whole samples: 1 ms at 44100 Hz is 44.1 samples, so a run needs 45.
    const auto minRun = static_cast<std::size_t>(std::ceil(minMs * rate / 1000.0));
    int runs = 0;
    std::size_t run = 0;
    int sign = 0;
    for (float x : s) {
        const int now = x >= level ? 1 : x <= -level ? -1 : 0;
        // A jump from full positive to full negative ends one run and starts another, because the
        // sign must stay the same.
        if (now != 0 && now == sign) {
            ++run;
        } else {
            if (run >= minRun && sign != 0) ++runs;
            run = now != 0 ? 1 : 0;
        }
        sign = now;
    }
    // A run that lasts to the final sample has no later sample to close it, so it is counted here.
    if (run >= minRun && sign != 0) ++runs;
    return runs;
}

// Tries the wave at each start from `from` to `to`, both included, and keeps the best match. The
// work grows with the number of starts times the length of the wave.
Alignment align(const std::vector<float>& s, const std::vector<float>& wave, std::size_t from,
                std::size_t to) {
    Alignment best;
    double waveEnergy = 0;
    for (float w : wave) waveEnergy += double(w) * w;
    // A silent wave would mean dividing by zero, and a recording shorter than the wave would make
    // the subtraction below wrap.
    if (waveEnergy == 0 || s.size() < wave.size()) return best;
    to = std::min(to, s.size() - wave.size());
    for (std::size_t at = from; at <= to; ++at) {
        double dot = 0, energy = 0;
        for (std::size_t i = 0; i < wave.size(); ++i) {
            dot += double(s[at + i]) * wave[i];
            energy += double(s[at + i]) * s[at + i];
        }
        // Dividing by both energies makes the result independent of loudness: 1 is the same shape
        // at any volume, and silence counts as 0.
        const double c = energy > 0 ? dot / std::sqrt(energy * waveEnergy) : 0;
        // Strictly greater, so the earliest of several equal matches wins.
        if (c > best.correlation) best = {at, c};
    }
    return best;
}

// Searches from `from` up to but not including `to`. The result is an index into s itself, not a
// distance from `from`.
std::optional<std::size_t> firstLoud(const std::vector<float>& s, float threshold,
                                     std::size_t from, std::size_t to) {
    to = std::min(to, s.size());
    for (std::size_t i = from; i < to; ++i)
        if (std::fabs(s[i]) >= threshold) return i;
    return std::nullopt;
}

}  // namespace mirelo::test
