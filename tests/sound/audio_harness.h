// A private PulseAudio server with a null sink, a recorder on its monitor, and what to measure.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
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
    bool running();
    // Waits for the exit until `deadline`; the exit status, or nothing on time-out.
    std::optional<int> wait(Clock::time_point deadline);
    void signal(int sig);
    // SIGTERM, a short grace, then SIGKILL; always reaps.
    void kill();
    pid_t pid() const { return pid_; }
    int stdoutFd() const { return stdoutFd_; }

private:
    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    std::optional<int> status_;
};

std::string readFile(const std::filesystem::path& path);

// The program's full path from PATH, or nothing when it is not installed.
std::optional<std::string> findProgram(const std::string& name);

// pulseaudio with one null sink and a native socket of its own, in a private runtime folder,
// run as whoever runs the test (root included).
class PulseServer {
public:
    static constexpr const char* kSink = "mirelo_test";

    // Who may connect: anyone, or only its own user (known by the credentials that come with a
    // client's first packet, or by the cookie in the private home), as on a desktop.
    enum class Access { Anyone, OwnUser };

    explicit PulseServer(const std::filesystem::path& dir, Access access = Access::Anyone)
        : dir_(dir), access_(access) {}
    // Starts it and waits until it takes connections; the reason on failure.
    std::optional<std::string> start(std::chrono::milliseconds timeout = 5000ms);
    std::string serverAddress() const { return "unix:" + socket().string(); }
    std::filesystem::path socket() const { return dir_ / "native"; }
    // What a client needs: this server, no autospawn, no session bus, a private home.
    std::map<std::string, std::string> clientEnvironment() const;
    Child& process() { return process_; }
    void stop() { process_.kill(); }

private:
    std::filesystem::path dir_;
    Access access_;
    Child process_;
};

// Records the sink's monitor through parec as 16-bit mono at kRate, timing each arrival.
class Recorder {
public:
    static constexpr int kRate = 44100;

    ~Recorder() { stop(); }
    std::optional<std::string> start(const PulseServer& server, const std::filesystem::path& dir,
                                     std::chrono::milliseconds timeout = 8000ms);
    void stop();

    std::size_t position() const;  // samples received so far
    // Waits until `count` samples have arrived; false on time-out.
    bool waitFor(std::size_t count, std::chrono::milliseconds timeout) const;
    std::vector<float> slice(std::size_t from, std::size_t to) const;
    // When sample `index` passed through the sink, by the steady clock: the least delayed
    // arrival fixes the offset between the sink's clock and ours.
    Clock::time_point timeOf(std::size_t index) const;

private:
    void readLoop();

    Child parec_;
    std::thread reader_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::int16_t> samples_;
    std::optional<Clock::duration> offset_;  // arrival minus sample time, the least seen
};

// The server's playback streams now, by index (pactl list short sink-inputs); nothing when
// pactl cannot be run or reach the server.
std::optional<std::vector<int>> sinkInputs(const PulseServer& server,
                                           const std::filesystem::path& dir);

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

}  // namespace mirelo::test
