// Private sound servers with a null sink (the servers of a desktop, started as on one), a recorder
// on the sink's monitor, and what to measure.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace mirelo::test {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A folder that is removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The current environment with some variables replaced (an empty value removes one).
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& changes);

// A child process that dies with the test: killed by the destructor, and by the kernel should
// the test itself die first.
class Child {
public:
    Child() = default;
    ~Child() { kill(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Starts argv[0] (looked up on PATH); stdout and stderr go to the given files, or a pipe
    // for stdout when `pipeStdout` is set.
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::filesystem::path& stdoutFile, const std::filesystem::path& stderrFile,
               bool pipeStdout = false);
    // Started after this, the child leads a process group of its own, which kill() ends whole.
    void ownGroup() { ownGroup_ = true; }
    bool running();
    // Waits for the exit until `deadline`; the exit status, or nothing on time-out.
    std::optional<int> wait(Clock::time_point deadline);
    // A descriptor that polls readable once the child has ended; -1 when there is no child.
    int exitFd() const { return exitFd_; }
    void signal(int sig);
    // SIGTERM, a short grace, then SIGKILL; always reaps.
    void kill();
    pid_t pid() const { return pid_; }
    int stdoutFd() const { return stdoutFd_; }

private:
    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    int exitFd_ = -1;
    bool ownGroup_ = false;
    std::optional<int> status_;
};

std::string readFile(const std::filesystem::path& path);

// The program's full path from PATH, or nothing when it is not installed.
std::optional<std::string> findProgram(const std::string& name);

// Waits, by inotify, until `path` exists; false at `deadline` or once `mustLive` has ended.
bool waitForFile(const std::filesystem::path& path, Clock::time_point deadline,
                 const Child* mustLive = nullptr);

// The servers players run, each started as it is on a desktop: in a D-Bus session of its own,
// listening in the runtime folder, where the game finds it without being told. PulseAudio runs
// alone; PipeWire with its session manager and its PulseAudio service. A null sink, made the
// default, stands for the speakers. Run as whoever runs the test: see becomeUnprivileged().
class SoundServer {
public:
    enum class Kind { PulseAudio, PipeWire };
    static constexpr const char* kSink = "mirelo_test";

    // `graphRate`, for PipeWire, runs its graph at that rate instead of its default.
    SoundServer(Kind kind, const std::filesystem::path& dir, int graphRate = 0);
    ~SoundServer() { stop(); }
    // Starts it (again, after stop()) and waits until its socket is there and the null sink is
    // the default; the reason on failure.
    std::optional<std::string> start(std::chrono::milliseconds timeout = 15000ms);
    // Ends the server and everything its session started.
    void stop() { session_.kill(); }
    // Sends `sig` to the server and everything its session started (SIGSTOP: a stalled server).
    void signal(int sig) { session_.signal(sig); }
    // When start() saw the socket appear.
    Clock::time_point socketAt() const { return socketAt_; }
    std::string serverAddress() const { return "unix:" + socket().string(); }
    std::filesystem::path socket() const { return dir_ / "run" / "pulse" / "native"; }
    std::filesystem::path dir() const { return dir_; }
    // What a client needs, as on a desktop: the runtime folder and a home of its own; the server
    // is found through the runtime folder.
    std::map<std::string, std::string> clientEnvironment() const;
    // Runs a pulseaudio-utils tool against it; its exit status, nothing when it hung.
    std::optional<int> tool(const std::vector<std::string>& argv,
                            std::chrono::milliseconds timeout = 10000ms) const;
    std::string log() const;

private:
    Kind kind_;
    std::filesystem::path dir_;
    int graphRate_;
    Child session_;
    Clock::time_point socketAt_;
};

// Sound servers refuse to run as root, and their clients refuse a server of another user: run as
// root, the test process becomes the rig's unprivileged user, made if missing. Call before any
// thread starts. The reason on failure.
std::optional<std::string> becomeUnprivileged();

// Records the sink's monitor through parec as 16-bit mono at `rate`, timing each arrival.
class Recorder {
public:
    static constexpr int kRate = 44100;

    explicit Recorder(int rate = kRate) : rate_(rate) {}
    ~Recorder() { stop(); }
    std::optional<std::string> start(const SoundServer& server, const std::filesystem::path& dir,
                                     std::chrono::milliseconds timeout = 8000ms) {
        return start(server.serverAddress(), server.clientEnvironment(), SoundServer::kSink, dir,
                     timeout);
    }
    std::optional<std::string> start(const std::string& address,
                                     const std::map<std::string, std::string>& env,
                                     const std::string& sink, const std::filesystem::path& dir,
                                     std::chrono::milliseconds timeout);
    int rate() const { return rate_; }
    void stop();

    std::size_t position() const;  // samples received so far
    // Waits until `count` samples have arrived; false on time-out.
    bool waitFor(std::size_t count, std::chrono::milliseconds timeout) const;
    std::vector<float> slice(std::size_t from, std::size_t to) const;
    // When sample `index` passed through the sink, by the steady clock: the least delayed
    // arrival fixes the offset between the sink's clock and ours.
    Clock::time_point timeOf(std::size_t index) const;
    // The sample that passed through the sink at `t`, reckoned from the arrivals within half a
    // second of it: a busy server may skip a stretch of the monitor, or its clock drift from ours.
    std::size_t indexAt(Clock::time_point t) const;
    // Waits until samples have arrived at or after `t`; false on time-out or once parec is gone.
    bool waitForArrival(Clock::time_point t, std::chrono::milliseconds timeout) const;

private:
    void readLoop();

    int rate_;
    Child parec_;
    std::thread reader_;
    int stopFd_ = -1;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<std::int16_t> samples_;
    bool stopped_ = false;  // the reader has ended: no more samples come
    std::optional<Clock::duration> offset_;  // arrival minus sample time, the least seen
    std::vector<std::pair<Clock::time_point, Clock::duration>> arrivals_;  // and each one's
};

// The server's playback streams now, by index (pactl list short sink-inputs); nothing when
// pactl cannot be run or reach the server.
std::optional<std::vector<int>> sinkInputs(const SoundServer& server);

// How often the threads of this process named `name` have gone to sleep so far (their voluntary
// context switches): each one is a wake-up after it. Switches forced by a busy machine are not
// counted.
long long threadSwitches(const std::string& name);

// Analysis of recordings, in samples at `rate`.
struct Span {
    bool any = false;
    std::size_t first = 0;
    std::size_t last = 0;  // inclusive
    double ms(int rate) const { return any ? (last - first + 1) * 1000.0 / rate : 0.0; }
};

Span loudSpan(const std::vector<float>& s, float threshold);

// Which of two tones sounds in each window of `window` samples: 'a', 'b', '+' for both, '.' for
// neither.
std::string toneTrack(const std::vector<float>& s, int rate, double hzA, double hzB,
                      std::size_t window, float threshold);

// Runs of at least `minMs` whose samples are all at or beyond `level` of full scale (either sign):
// what a sink gets when a server fills a dry stream with the wrong silence.
int fullScaleRuns(const std::vector<float>& s, int rate, double minMs, float level = 0.95f);

// Where `wave` best lines up with `s`: the offset into `s` within [from, to] at which the two
// correlate best, and that correlation (1 for the same shape).
struct Alignment {
    std::size_t at = 0;
    double correlation = 0;
};
Alignment align(const std::vector<float>& s, const std::vector<float>& wave, std::size_t from,
                std::size_t to);

// The index of the first sample at or beyond `threshold`, or nothing.
std::optional<std::size_t> firstLoud(const std::vector<float>& s, float threshold,
                                     std::size_t from = 0, std::size_t to = SIZE_MAX);

}  // namespace mirelo::test
