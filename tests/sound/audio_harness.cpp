// A private PulseAudio server, a parec recorder on its null sink's monitor, and tone analysis.
#include "tests/sound/audio_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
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

// Runs helper programs as child processes and measures the sound they carry. Child forks and reaps
// them; PulseServer starts a pulseaudio in a given folder and polls until its socket accepts a
// connection; Recorder then runs parec against that server, and its own thread decodes the piped
// bytes into samples guarded by a mutex. The tests read those samples by index and pass them to
// the tone and loudness functions. A server must be up before a Recorder starts on it, since the
// recording is cut off when the server goes.
extern char** environ;

namespace mirelo::test {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/mirelo-sound-XXXXXX";
    // mkdtemp replaces the XXXXXX inside the buffer itself, so after the call `pattern` holds the
    // name of the folder that was made.
    if (!mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload reports failure instead of throwing, as a destructor must not throw.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// Every name in `changes` is first left out of the copied environment and then added back only if
// it has a value. No name ends up listed twice with its old and new value, and {"DISPLAY", ""}
// simply drops DISPLAY.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (!changes.count(name)) env.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (!value.empty()) env.push_back(name + "=" + value);
    return env;
}

namespace {

// The pointers refer into `strings`, which must outlive them and stay unmodified until exec. The
// closing null is how execve finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Looked up before forking rather than in the child.
std::string resolve(const std::string& name) { return findProgram(name).value_or(name); }

// O_CLOEXEC applies to this descriptor only: the copies dup2 makes on 1 and 2 lose the flag and so
// survive exec.
int openOut(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

}  // namespace

// Everything that allocates happens before the fork, because another thread may hold the
// allocator's lock at that moment and the child would wait for it forever. True means only that
// the fork worked: a program that cannot be executed shows up later as exit status 127. `argv`
// must not be empty.
bool Child::start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  const std::filesystem::path& stdoutFile, const std::filesystem::path& stderrFile,
                  bool pipeStdout) {
    std::vector<std::string> args = argv;
    args[0] = resolve(args[0]);
    std::vector<std::string> vars = env;
    const std::vector<char*> argp = pointers(args);
    const std::vector<char*> envp = pointers(vars);

    int pipeFds[2] = {-1, -1};
    if (pipeStdout && ::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // The parent closes its copy of the write end after the fork. Otherwise the reader would never
    // see end of file when the child exits.
    const int out = pipeStdout ? pipeFds[1] : openOut(stdoutFile);
    const int err = openOut(stderrFile);
    // Taken before the fork so the child can tell whether its parent died before prctl took
    // effect; in that case the death signal would never come, and the child exits by itself.
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(126);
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
    status_.reset();
    stdoutFd_ = pipeStdout ? pipeFds[0] : -1;
    return true;
}

// Also does the reaping: the first call after the exit stores the status. From then on waitpid is
// not called again, since the kernel may give a reaped pid to another process.
bool Child::running() {
    if (pid_ <= 0 || status_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        return false;
    }
    return true;
}

std::optional<int> Child::wait(Clock::time_point deadline) {
    while (running()) {
        // Checked only after running(), so a child that has already exited yields its status even
        // when the deadline is past.
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
    if (!status_) return std::nullopt;
    // Follows the shell's convention: exit code 3 gives 3, death by SIGKILL (9) gives 128 + 9 =
    // 137.
    return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : 128 + WTERMSIG(*status_);
}

void Child::signal(int sig) {
    // The check also keeps pid_ = -1 away from ::kill, where -1 means every process the caller may
    // signal.
    if (running()) ::kill(pid_, sig);
}

void Child::kill() {
    if (running()) {
        ::kill(pid_, SIGTERM);
        ::kill(pid_, SIGCONT);  // a stopped process acts on SIGTERM only once it runs
        // Empty only on time-out; an exit status of 0 is still a value and skips the SIGKILL.
        if (!wait(Clock::now() + 1s)) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            status_ = status;
        }
    }
    if (stdoutFd_ >= 0) ::close(stdoutFd_);
    stdoutFd_ = -1;
    pid_ = -1;
}

std::optional<std::string> findProgram(const std::string& name) {
    // A name with a slash is returned as it is, without checking that the file exists.
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty PATH entry means the current folder.
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

// A file that cannot be opened reads as an empty string, so callers can poll for output that is
// not there yet.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

// A successful connect proves that somebody is listening, which the mere existence of the socket
// file would not.
bool canConnect(const std::filesystem::path& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The zeroed struct and the size less one leave a terminating null in place.
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

std::string tail(const std::string& text, std::size_t n = 600) {
    return text.size() > n ? "..." + text.substr(text.size() - n) : text;
}

}  // namespace

std::map<std::string, std::string> PulseServer::clientEnvironment() const {
    return {
        {"PULSE_SERVER", serverAddress()},
        {"PULSE_CLIENTCONFIG", (dir_ / "client.conf").string()},
        {"PULSE_RUNTIME_PATH", (dir_ / "run" / "pulse").string()},
        {"XDG_RUNTIME_DIR", (dir_ / "run").string()},
        {"HOME", (dir_ / "home").string()},
        {"XDG_CONFIG_HOME", (dir_ / "home" / ".config").string()},
        // Keeps everything off a desktop session's bus and display.
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir_ / "no-bus").string()},
        {"DISPLAY", ""},
        {"WAYLAND_DISPLAY", ""},
    };
}

std::optional<std::string> PulseServer::start(std::chrono::milliseconds timeout) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(dir_ / "run" / "pulse", ec);
    fs::create_directories(dir_ / "home" / ".config", ec);
    fs::permissions(dir_ / "run", fs::perms::owner_all, ec);
    fs::permissions(dir_ / "run" / "pulse", fs::perms::owner_all, ec);
    std::ofstream(dir_ / "client.conf") << "autospawn = no\n";

    // parec is checked here too, although only Recorder runs it, so that a missing tool is
    // reported before a server is launched.
    for (const char* tool : {"pulseaudio", "parec"})
        if (!findProgram(tool)) return std::string(tool) + " is not installed (not on PATH)";
    auto env = clientEnvironment();
    env["PULSE_SERVER"] = "";
    // With -n the default startup script is skipped, so the server begins with just the two
    // modules loaded here. An idle time of -1 keeps it from quitting while no client is connected.
    const std::vector<std::string> argv = {
        "pulseaudio",
        "-n",
        "--daemonize=no",
        "--use-pid-file=no",
        "--exit-idle-time=-1",
        "--realtime=no",
        "--high-priority=no",
        "--log-target=stderr",
        "--log-level=error",
        "--load=module-null-sink sink_name=" + std::string(kSink) + " rate=44100",
        "--load=module-native-protocol-unix auth-anonymous=" +
            std::string(access_ == Access::Anyone ? "1" : "0") + " socket=" + socket().string()};
    if (!process_.start(argv, environmentWith(env), dir_ / "pulseaudio.out",
                        dir_ / "pulseaudio.err"))
        return "cannot start pulseaudio";

    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        // Looked at before the socket, so a server that died at once is reported with its log
        // rather than after the full time-out.
        if (!process_.running())
            return "pulseaudio exited: " + tail(readFile(dir_ / "pulseaudio.err"));
        if (canConnect(socket())) return std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
    process_.kill();
    return "pulseaudio did not open its socket in time: " + tail(readFile(dir_ / "pulseaudio.err"));
}

std::optional<std::string> Recorder::start(const PulseServer& server,
                                           const std::filesystem::path& dir,
                                           std::chrono::milliseconds timeout) {
    // Format, rate and channel count must agree with readLoop(), which decodes two little-endian
    // bytes per sample and counts kRate samples to the second.
    const std::vector<std::string> argv = {
        "parec",
        "--server=" + server.serverAddress(),
        "--device=" + std::string(PulseServer::kSink) + ".monitor",
        "--raw",
        "--format=s16le",
        "--rate=" + std::to_string(kRate),
        "--channels=1",
        "--latency-msec=5"};
    if (!parec_.start(argv, environmentWith(server.clientEnvironment()), {}, dir / "parec.err",
                      true))
        return "cannot start parec";
    ::fcntl(parec_.stdoutFd(), F_SETFL, O_NONBLOCK);
    // Starts only once the pipe exists. The wait below asks for kRate / 10 = 4410 samples, a tenth
    // of a second of sound, as proof that the monitor flows.
    reader_ = std::thread([this] { readLoop(); });
    // The null sink renders in long blocks until a low-latency client shows up: the monitor can
    // stay quiet for a couple of seconds before it flows.
    if (!waitFor(kRate / 10, timeout)) {
        stop();
        return "parec recorded nothing: " + tail(readFile(dir / "parec.err"));
    }
    return std::nullopt;
}

// The thread is joined before kill(), which closes the descriptor the thread polls. The poll times
// out after 50 ms, so the flag is noticed even when no data comes. stopping_ is never cleared, so
// a Recorder serves for one recording.
void Recorder::stop() {
    stopping_ = true;
    if (reader_.joinable()) reader_.join();
    parec_.kill();
}

void Recorder::readLoop() {
    std::vector<char> buffer(1 << 16);
    // A read may end in the middle of a sample; `odd` and `low` carry the first byte over to the
    // next read.
    bool odd = false;
    char low = 0;
    while (!stopping_) {
        pollfd p{parec_.stdoutFd(), POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::read(p.fd, buffer.data(), buffer.size());
        if (n == 0) break;  // parec is gone
        if (n < 0) continue;
        // Taken before the lock, so that waiting for another thread does not count as delay of the
        // sound.
        const auto arrival = Clock::now();
        std::lock_guard lock(mutex_);
        for (ssize_t i = 0; i < n; ++i) {
            if (!odd) {
                low = buffer[static_cast<std::size_t>(i)];
            } else {
                // Without the unsigned casts a byte such as 0xFE would be sign-extended and
                // overwrite the high byte. Bytes FE FF give 0xFFFE, which is -2.
                const auto lo = static_cast<unsigned char>(low);
                const auto hi = static_cast<unsigned char>(buffer[static_cast<std::size_t>(i)]);
                samples_.push_back(static_cast<std::int16_t>(lo | (hi << 8)));
            }
            odd = !odd;
        }
        const auto sampleTime = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(double(samples_.size()) / kRate));
        // Delay can only make this larger, so the smallest value is the best estimate. If 4410
        // samples (100 ms) are in at 5.130 s, the offset is 5.030 s; if 8820 (200 ms) are in at
        // 5.225 s, it is 5.025 s and replaces the first.
        const auto offset = arrival.time_since_epoch() - sampleTime;
        if (!offset_ || offset < *offset_) offset_ = offset;
    }
}

std::size_t Recorder::position() const {
    std::lock_guard lock(mutex_);
    return samples_.size();
}

// Takes the lock only briefly inside position(), so the reader thread can append between the
// checks.
bool Recorder::waitFor(std::size_t count, std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    while (position() < count) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

std::vector<float> Recorder::slice(std::size_t from, std::size_t to) const {
    std::lock_guard lock(mutex_);
    // A range reaching past the recording is cut short, and one starting beyond it comes back
    // empty.
    to = std::min(to, samples_.size());
    std::vector<float> out;
    for (std::size_t i = from; i < to; ++i) out.push_back(samples_[i] / 32768.0f);
    return out;
}

// The offset may still shrink as more data arrives, so a later call can give a slightly earlier
// time for the same index.
Clock::time_point Recorder::timeOf(std::size_t index) const {
    std::lock_guard lock(mutex_);
    const auto sampleTime = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(index) / kRate));
    return Clock::time_point(offset_.value_or(Clock::duration{}) + sampleTime);
}

std::optional<std::vector<int>> sinkInputs(const PulseServer& server,
                                           const std::filesystem::path& dir) {
    Child pactl;
    const auto out = dir / "pactl.out";
    if (!pactl.start(
            {"pactl", "--server=" + server.serverAddress(), "list", "short", "sink-inputs"},
            environmentWith(server.clientEnvironment()), out, dir / "pactl.err"))
        return std::nullopt;
    // The output is read only after pactl has exited, so the list is complete. On time-out the
    // Child's destructor ends it.
    const auto status = pactl.wait(Clock::now() + 5s);
    if (!status || *status != 0) return std::nullopt;
    std::vector<int> indices;
    std::istringstream lines(readFile(out));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) indices.push_back(std::atoi(line.c_str()));
    return indices;
}

long long threadSwitches(const std::string& name) {
    long long total = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::string comm = readFile(task.path() / "comm");
        if (!comm.empty() && comm.back() == '\n') comm.pop_back();
        if (comm != name) continue;
        std::istringstream status(readFile(task.path() / "status"));
        // Matching at position 0 only keeps out the nonvoluntary_ctxt_switches line, which
        // contains the same text.
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                total += std::atoll(line.c_str() + line.find(':') + 1);
    }
    return total;
}

// Quiet samples between loud ones do not end the span, since a tone passes through zero in every
// cycle. Loud samples from index 100 to 540 make 441 samples, or 10 ms at 44100 Hz.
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

// The Goertzel algorithm: a two-value recurrence that yields the strength of a single frequency
// without a full Fourier transform. Scaling by 2 / n turns it into the amplitude of the sine, so a
// tone at 0.6 measures about 0.6 when the window holds several cycles.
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
    // Rounding can push a power near zero slightly below it, and the square root would then be
    // NaN.
    return 2 * std::sqrt(std::max(power, 0.0)) / double(n);
}

}  // namespace

// Character i describes the samples from i * window on, so callers can turn a position in the
// track back into a sample index. An incomplete last window is dropped: 1000 samples in windows of
// 441 give two characters. `window` must be above zero or the loop would not advance.
std::string toneTrack(const std::vector<float>& s, int rate, double hzA, double hzB,
                      std::size_t window, float threshold) {
    std::string track;
    for (std::size_t at = 0; at + window <= s.size(); at += window) {
        const bool a = toneAmplitude(&s[at], window, rate, hzA) > threshold;
        const bool b = toneAmplitude(&s[at], window, rate, hzB) > threshold;
        track += a && b ? '+' : a ? 'a' : b ? 'b' : '.';
    }
    return track;
}

}  // namespace mirelo::test
