// SoundPlayer on a real PulseAudio server started here, judged from recordings of its sink, and
// against servers that stall or flood it.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <thread>

#include "platform/sound.h"
#include "platform/sound_protocol.h"
#include "platform/wave.h"
#include "tests/sound/audio_harness.h"
#include "tests/sound/wave_builder.h"

namespace mirelo::test {
namespace {

using platform::SoundPlayer;
constexpr int kRate = Recorder::kRate;
constexpr float kLoud = 0.05f;         // of full scale; the test tones are at 0.6
constexpr double kLengthSlackMs = 10;  // how far the heard length may be from the file's
constexpr double kHzA = 440;
constexpr double kHzB = 1000;
constexpr std::size_t kWindow = kRate / 100;  // 10 ms

struct Figures {
    std::vector<double> playUs;           // time inside play()
    std::vector<double> latencyMs;        // play() to the first sample at the sink, warm
    std::vector<double> stopMs;           // stop() or destruction to the last sample at the sink
    std::vector<double> lengthErrMs;      // heard length minus the file's, for whole sounds
    std::optional<double> coldLatencyMs;  // play() at once after making the player
    bool coldIsFirst = false;             // ... and that player was the process's first
    int players = 0;
};

struct Audio {
    std::unique_ptr<TempDir> dir;
    std::unique_ptr<SoundServer> server;
    std::unique_ptr<Recorder> recorder;
    std::string skip;  // why there is no server
    Figures figures;
};

Audio& audio() {
    static Audio a;
    return a;
}

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

QByteArray toQt(const Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double maxOf(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// Starts the server and the recorder once for the whole run: Qt keeps one connection to the
// sound server per process.
class AudioEnvironment : public testing::Environment {
public:
    void SetUp() override {
        Audio& a = audio();
        a.dir = std::make_unique<TempDir>();
        // As on a desktop: in a session of its own, letting in only its own user.
        a.server =
            std::make_unique<SoundServer>(SoundServer::Kind::PulseAudio, a.dir->path() / "server");
        if (auto failure = a.server->start()) {
            a.skip = "no PulseAudio server could be started here: " + *failure;
            return;
        }
        for (const auto& [name, value] : a.server->clientEnvironment()) {
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
        a.recorder = std::make_unique<Recorder>();
        if (auto failure = a.recorder->start(*a.server, a.dir->path())) {
            a.skip = "the test server's sink cannot be recorded: " + *failure;
            a.server->stop();
        }
    }

    void TearDown() override {
        Audio& a = audio();
        a.recorder.reset();
        if (a.server) a.server->stop();
        const Figures& f = a.figures;
        if (!f.playUs.empty()) {
            std::printf("sound figures: play() median %.0f us, max %.0f us over %zu calls\n",
                        median(f.playUs), maxOf(f.playUs), f.playUs.size());
        }
        if (!f.latencyMs.empty()) {
            std::printf(
                "sound figures: play() to first sample at the sink median %.1f ms, "
                "max %.1f ms over %zu sounds\n",
                median(f.latencyMs), maxOf(f.latencyMs), f.latencyMs.size());
        }
        if (f.coldLatencyMs)
            std::printf(
                "sound figures: play() at once after making the player%s: %.1f ms to "
                "the first sample\n",
                f.coldIsFirst ? " (the process's first)" : "", *f.coldLatencyMs);
        if (!f.lengthErrMs.empty()) {
            const auto [lo, hi] = std::minmax_element(f.lengthErrMs.begin(), f.lengthErrMs.end());
            std::printf(
                "sound figures: heard length minus file length %.1f .. %.1f ms over %zu "
                "sounds\n",
                *lo, *hi, f.lengthErrMs.size());
        }
        if (!f.stopMs.empty())
            std::printf("sound figures: stop() to silence at the sink max %.1f ms\n",
                        maxOf(f.stopMs));
        a.server.reset();
        a.dir.reset();
    }
};

// A stretch of the recording around what a test did.
struct Take {
    std::size_t from = 0;  // recorder index where the take begins
    std::vector<float> samples;
    Span loud;
    Clock::time_point timeOf(std::size_t i) const { return audio().recorder->timeOf(from + i); }
};

class Playback : public testing::Test {
protected:
    void SetUp() override {
        if (!audio().skip.empty()) GTEST_SKIP() << audio().skip;
    }

    Recorder& recorder() { return *audio().recorder; }

    // Lets a new player connect before it is asked for anything, as the game window's load does.
    std::unique_ptr<SoundPlayer> readyPlayer() {
        auto player = std::make_unique<SoundPlayer>();
        ++audio().figures.players;
        std::this_thread::sleep_for(150ms);
        return player;
    }

    Clock::time_point play(SoundPlayer& player, const QByteArray& wave) {
        const auto t = Clock::now();
        player.play(wave);
        audio().figures.playUs.push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - t).count());
        return t;
    }

    std::size_t mark() { return recorder().position(); }

    // Waits `length`, then takes everything recorded since `from` up to what arrived by then.
    Take take(std::size_t from, std::chrono::milliseconds length) {
        std::this_thread::sleep_for(length);
        const std::size_t want = from + static_cast<std::size_t>(kRate * length.count() / 1000);
        EXPECT_TRUE(recorder().waitFor(want, 2s)) << "the recording stopped flowing";
        Take t;
        t.from = from;
        t.samples = recorder().slice(from, recorder().position());
        t.loud = loudSpan(t.samples, kLoud);
        return t;
    }

    void noteLatency(const Take& t, Clock::time_point played) {
        if (t.loud.any)
            audio().figures.latencyMs.push_back(msBetween(played, t.timeOf(t.loud.first)));
    }
};

// The loud part of a file's own samples, in milliseconds: what the recording must match.
double fileLoudMs(const Bytes& file) {
    const auto image = platform::parseWave(file);
    std::vector<float> mono;
    const auto& f = image.format;
    for (std::size_t i = 0; i + f.blockAlign <= image.samples.size(); i += f.blockAlign) {
        if (f.bitsPerSample == 8) {
            mono.push_back((std::to_integer<int>(image.samples[i]) - 128) / 128.0f);
        } else {
            const auto v =
                static_cast<std::int16_t>(std::to_integer<int>(image.samples[i]) |
                                          (std::to_integer<int>(image.samples[i + 1]) << 8));
            mono.push_back(v / 32768.0f);
        }
    }
    return loudSpan(mono, kLoud).ms(static_cast<int>(f.sampleRate));
}

struct Sound {
    std::string name;
    Fmt format;
    double ms;
};

void PrintTo(const Sound& s, std::ostream* os) { *os << s.name; }

class WholeSound : public Playback, public testing::WithParamInterface<Sound> {};

TEST_P(WholeSound, ReachesTheSinkToItsEnd) {
    const Sound& s = GetParam();
    const Bytes file = toneWave(s.format, kHzA, s.ms);
    auto player = readyPlayer();
    const auto from = mark();
    const auto played = play(*player, toQt(file));
    const Take t = take(from, std::chrono::milliseconds(static_cast<int>(s.ms) + 400));
    ASSERT_TRUE(t.loud.any) << "nothing reached the sink";
    EXPECT_NEAR(t.loud.ms(kRate), fileLoudMs(file), kLengthSlackMs);
    audio().figures.lengthErrMs.push_back(t.loud.ms(kRate) - fileLoudMs(file));
    noteLatency(t, played);
}

// The game's sounds are 11025 Hz 8-bit mono, with 18- or 16-byte format chunks.
INSTANTIATE_TEST_SUITE_P(
    Formats, WholeSound,
    testing::Values(Sound{"Mono8Fmt18Short", {}, 131}, Sound{"Mono8Fmt18", {}, 194},
                    Sound{"Mono8Fmt16Long", {.size = 16}, 496},
                    Sound{"Stereo16At44100", {.channels = 2, .rate = 44100, .bits = 16}, 250},
                    Sound{"Mono16At22050Tiny", {.rate = 22050, .bits = 16, .size = 16}, 40}),
    [](const auto& info) { return info.param.name; });

// The first play() right after the player is made still comes out whole.
TEST_F(Playback, FirstSoundOfAFreshPlayerIsWhole) {
    const Bytes file = toneWave({}, kHzA, 192);
    const bool first = audio().figures.players++ == 0;
    SoundPlayer player;
    const auto from = mark();
    const auto played = play(player, toQt(file));
    const Take t = take(from, 700ms);
    ASSERT_TRUE(t.loud.any);
    EXPECT_NEAR(t.loud.ms(kRate), fileLoudMs(file), kLengthSlackMs);
    audio().figures.coldLatencyMs = msBetween(played, t.timeOf(t.loud.first));
    audio().figures.coldIsFirst = first;
}

// Where tone b first sounds, and whether tone a is ever heard after that.
void expectOnlyBAfterItStarts(const std::string& track) {
    const auto firstB = track.find_first_of("b+");
    ASSERT_NE(firstB, std::string::npos) << track;
    // The window holding the switch may hold both; none after it may.
    EXPECT_EQ(track.find_first_of("a+", firstB + 1), std::string::npos) << track;
}

TEST_F(Playback, TwoSoundsInOneTickLeaveOnlyTheSecond) {
    const Bytes a = toneWave({}, kHzA, 400);
    const Bytes b = toneWave({}, kHzB, 250);
    auto player = readyPlayer();
    const auto from = mark();
    play(*player, toQt(a));
    const auto played = play(*player, toQt(b));
    const Take t = take(from, 800ms);
    const std::string track = toneTrack(t.samples, kRate, kHzA, kHzB, kWindow, 0.15f);
    expectOnlyBAfterItStarts(track);
    EXPECT_LE(std::count(track.begin(), track.end(), 'a'), 2) << track;
    ASSERT_TRUE(t.loud.any);
    EXPECT_NEAR(t.loud.ms(kRate), fileLoudMs(b), kLengthSlackMs + 10) << track;
    noteLatency(t, played);
}

TEST_F(Playback, ANewSoundCutsOffThePlayingOne) {
    const Bytes a = toneWave({}, kHzA, 600);
    const Bytes b = toneWave({}, kHzB, 250);
    auto player = readyPlayer();
    const auto from = mark();
    play(*player, toQt(a));
    std::this_thread::sleep_for(200ms);
    play(*player, toQt(b));
    const Take t = take(from, 1000ms);
    const std::string track = toneTrack(t.samples, kRate, kHzA, kHzB, kWindow, 0.15f);
    expectOnlyBAfterItStarts(track);
    const auto aHeard = std::count(track.begin(), track.end(), 'a');
    EXPECT_GE(aHeard, 10) << track;  // a did play
    EXPECT_LE(aHeard, 40) << track;  // and was cut well before its 600 ms
    // b plays whole: from its first window to the end of the loud part.
    const auto bFrom = track.find_first_of("b+") * kWindow;
    ASSERT_TRUE(t.loud.any);
    EXPECT_NEAR((t.loud.last - bFrom) * 1000.0 / kRate, fileLoudMs(b), kLengthSlackMs + 10)
        << track;
}

// Every sound goes through one stream, opened with the first sound of the run: sounds played
// out, cut off or stopped, silences between them, and the next game window's player, never open
// another.
TEST_F(Playback, OneStreamCarriesEverySound) {
    Audio& a = audio();
    if (!sinkInputs(*a.server)) GTEST_SKIP() << "pactl cannot list the streams";
    const Bytes sounds[] = {toneWave({}, kHzA, 120), toneWave({}, kHzB, 200),
                            toneWave({.size = 16}, kHzA, 60)};
    std::optional<int> stream;
    for (int window = 0; window < 2; ++window) {
        auto player = readyPlayer();
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE("player " + std::to_string(window) + ", sound " + std::to_string(i));
            play(*player, toQt(sounds[i % 3]));
            if (i % 4 == 3) player->stop();
            // Cut off by the next one, or played out and the stream stopped.
            std::this_thread::sleep_for(i % 2 ? 60ms : 500ms);
            const auto now = sinkInputs(*a.server);
            ASSERT_TRUE(now.has_value());
            ASSERT_EQ(now->size(), 1U);
            if (!stream) stream = now->front();
            EXPECT_EQ(now->front(), *stream) << "a new stream for this sound";
        }
    }
}

// Once a sound has played out, the sound thread sleeps: no timer, no polling of the server.
TEST_F(Playback, TheSoundThreadSleepsWhileSilent) {
    auto player = readyPlayer();
    play(*player, toQt(toneWave({}, kHzA, 150)));
    std::this_thread::sleep_for(800ms);  // played out, and the stream stopped
    const long long atQuiet = threadSwitches("sound");
    std::this_thread::sleep_for(2s);
    const long long woke = threadSwitches("sound") - atQuiet;
    EXPECT_LE(woke, 2) << "the sound thread woke " << woke << " times in 2 s of silence";
}

// stop() and the destructor both end what is playing.
class Silencing : public Playback, public testing::WithParamInterface<bool> {};

TEST_P(Silencing, EndsTheSoundAtOnce) {
    const bool byDestructor = GetParam();
    const Bytes long1s = toneWave({}, kHzA, 1000);
    auto player = readyPlayer();
    const auto from = mark();
    play(*player, toQt(long1s));
    std::this_thread::sleep_for(250ms);
    const auto stopped = Clock::now();
    if (byDestructor)
        player.reset();
    else
        player->stop();
    const Take t = take(from, 1100ms);
    ASSERT_TRUE(t.loud.any) << "nothing played before the stop";
    const double tailMs = msBetween(stopped, t.timeOf(t.loud.last));
    audio().figures.stopMs.push_back(tailMs);
    EXPECT_GT(t.loud.ms(kRate), 100);
    EXPECT_LT(t.loud.ms(kRate), 700)
        << "the sound went on after " << (byDestructor ? "destruction" : "stop()");
    EXPECT_LT(tailMs, 300);
}

INSTANTIATE_TEST_SUITE_P(By, Silencing, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Destructor" : "Stop"; });

// The caller may change or free its bytes as soon as play() returns.
TEST_F(Playback, PlaysItsOwnCopyOfTheBytes) {
    Bytes file = toneWave({}, kHzA, 300);
    const double expected = fileLoudMs(file);
    auto player = readyPlayer();
    const auto from = mark();
    {
        auto caller = std::make_unique<Bytes>(file);
        play(*player, QByteArray::fromRawData(reinterpret_cast<const char*>(caller->data()),
                                              static_cast<qsizetype>(caller->size())));
        std::fill(caller->begin(), caller->end(), std::byte{0x80});
    }
    const Take t = take(from, 700ms);
    ASSERT_TRUE(t.loud.any);
    EXPECT_NEAR(t.loud.ms(kRate), expected, kLengthSlackMs);
}

struct Unplayable {
    std::string name;
    Bytes file;
};

void PrintTo(const Unplayable& u, std::ostream* os) { *os << u.name; }

std::vector<Unplayable> unplayable() {
    Bytes cut = toneWave({}, kHzA, 300);
    cut.resize(cut.size() / 2);
    Bytes notRiff = toneWave({}, kHzA, 300);
    notRiff[0] = std::byte{'X'};
    return {
        {"Empty", {}},
        {"NotRiff", notRiff},
        {"Truncated", cut},
        {"ZeroChannels", build({.chunks = {fmtChunk({.channels = 0, .blockAlign = 1}),
                                           {"data", tone({}, kHzA, 300)}}})},
        {"NoSamples", build({.chunks = {fmtChunk({}), {"data", {}}}})},
    };
}

class UnplayableData : public Playback, public testing::WithParamInterface<Unplayable> {};

// Nothing is heard, and like any new request it ends the sound before it.
TEST_P(UnplayableData, PlaysNothingAndCutsOff) {
    auto player = readyPlayer();
    const auto quiet = mark();
    play(*player, toQt(GetParam().file));
    const Take silent = take(quiet, 300ms);
    EXPECT_FALSE(silent.loud.any) << "something was heard for " << silent.loud.ms(kRate) << " ms";

    const auto from = mark();
    play(*player, toQt(toneWave({}, kHzA, 800)));
    std::this_thread::sleep_for(200ms);
    play(*player, toQt(GetParam().file));
    const Take t = take(from, 900ms);
    ASSERT_TRUE(t.loud.any);
    EXPECT_LT(t.loud.ms(kRate), 500);
}

INSTANTIATE_TEST_SUITE_P(Table, UnplayableData, testing::ValuesIn(unplayable()),
                         [](const auto& info) { return info.param.name; });

// The game's own six sounds, when the assets are in the tree.
TEST_F(Playback, GameSoundsPlayWhole) {
    const auto dir = std::filesystem::path(MIRELO_SOURCE_DIR) / "assets" / "sounds";
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(dir))
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().extension() == ".wav") files.push_back(e.path());
    if (files.empty()) GTEST_SKIP() << "no sounds in " << dir;
    std::sort(files.begin(), files.end());
    auto player = readyPlayer();
    for (const auto& path : files) {
        const std::string raw = readFile(path);
        const Bytes file(reinterpret_cast<const std::byte*>(raw.data()),
                         reinterpret_cast<const std::byte*>(raw.data()) + raw.size());
        const double expected = fileLoudMs(file);
        const auto from = mark();
        const auto played = play(*player, toQt(file));
        const Take t = take(from, 900ms);  // the longest is 496 ms
        ASSERT_TRUE(t.loud.any) << path;
        EXPECT_NEAR(t.loud.ms(kRate), expected, kLengthSlackMs) << path;
        audio().figures.lengthErrMs.push_back(t.loud.ms(kRate) - expected);
        noteLatency(t, played);
    }
}

// The probe plays like the game against a server that is missing or stalled.
struct ProbeRun {
    std::optional<int> exit;
    std::map<std::string, long long> figures;
    std::string output;
};

// Runs the probe; `whilePlaying`, when given, runs once the probe says its first sound plays.
ProbeRun runProbe(const std::map<std::string, std::string>& env, const std::filesystem::path& dir,
                  const std::function<void()>& whilePlaying = {}, const char* mode = nullptr) {
    Child probe;
    ProbeRun run;
    std::vector<std::string> argv = {MIRELO_SOUND_PROBE};
    if (whilePlaying) argv.push_back("--pause");
    if (mode) argv.push_back(mode);
    if (!probe.start(argv, environmentWith(env), {}, dir / "probe.err", true)) return run;
    const auto deadline = Clock::now() + 15s;
    // Its output is read as it comes, until it ends (or the deadline).
    std::string out;
    bool told = false;
    for (;;) {
        if (whilePlaying && !told && out.find("playing") != std::string::npos) {
            told = true;
            whilePlaying();
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms) break;
        pollfd p{probe.stdoutFd(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        char buffer[4096];
        const ssize_t n = ::read(probe.stdoutFd(), buffer, sizeof buffer);
        if (n == 0) break;  // the probe closed its output: it is ending
        if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
    }
    run.exit = probe.wait(deadline);
    probe.kill();
    run.output = out + readFile(dir / "probe.err");
    const std::regex field(R"((\w+)=(\d+))");
    for (std::sregex_iterator it(out.begin(), out.end(), field), end; it != end; ++it)
        run.figures[(*it)[1]] = std::stoll((*it)[2]);
    return run;
}

void expectCallerNeverWaits(const ProbeRun& run) {
    ASSERT_TRUE(run.exit.has_value()) << "the probe hung: " << run.output;
    EXPECT_EQ(*run.exit, 0) << run.output;
    ASSERT_EQ(run.figures.count("play_max_us"), 1U) << run.output;
    // Bounds far above any real cost: they only catch a call that waits on the server.
    EXPECT_LT(run.figures.at("construct_us"), 100'000) << run.output;
    EXPECT_LT(run.figures.at("play_max_us"), 100'000) << run.output;
    EXPECT_LT(run.figures.at("destroy_us"), 2'500'000) << run.output;
}

TEST(NoServer, TheGameIsSilentAndNeverWaits) {
    TempDir dir;
    SoundServer none(SoundServer::Kind::PulseAudio, dir.path());  // never started: no socket
    std::ofstream(dir.path() / "client.conf") << "autospawn = no\n";
    const ProbeRun run = runProbe(none.clientEnvironment(), dir.path());
    expectCallerNeverWaits(run);
    if (run.exit) std::printf("no server: %s", run.output.c_str());
}

// The server's side comes from the module mirelo-sound.so: a missing or broken one leaves the
// game silent, never stalled.
TEST(NoModule, TheGameIsSilentAndNeverWaits) {
    TempDir dir;
    std::ofstream(dir.path() / "not-a-module.so") << "not a shared object\n";
    for (const char* module : {"missing.so", "not-a-module.so"}) {
        SCOPED_TRACE(module);
        SoundServer none(SoundServer::Kind::PulseAudio, dir.path());
        std::ofstream(dir.path() / "client.conf") << "autospawn = no\n";
        auto env = none.clientEnvironment();
        env["MIRELO_SOUND_MODULE"] = (dir.path() / module).string();
        expectCallerNeverWaits(runProbe(env, dir.path()));
    }
}

TEST(StalledServer, TheGameNeverWaits) {
    TempDir dir;
    SoundServer server(SoundServer::Kind::PulseAudio, dir.path());
    if (auto failure = server.start())
        GTEST_SKIP() << "no PulseAudio server could be started here: " << *failure;
    server.signal(SIGSTOP);
    const ProbeRun run = runProbe(server.clientEnvironment(), dir.path());
    server.stop();
    expectCallerNeverWaits(run);
    if (run.exit) std::printf("stalled server: %s", run.output.c_str());
}

// The server stops answering while a sound plays: the game goes on and still ends at once.
TEST(StalledServer, MidSoundTheGameNeverWaits) {
    TempDir dir;
    SoundServer server(SoundServer::Kind::PulseAudio, dir.path());
    if (auto failure = server.start())
        GTEST_SKIP() << "no PulseAudio server could be started here: " << *failure;
    const ProbeRun run =
        runProbe(server.clientEnvironment(), dir.path(), [&] { server.signal(SIGSTOP); });
    server.stop();
    expectCallerNeverWaits(run);
    EXPECT_NE(run.output.find("playing"), std::string::npos) << run.output;
    if (run.exit) std::printf("server stalled mid-sound: %s", run.output.c_str());
}

// A sound server of the test's own that answers like a real one until its client has made its
// stream, then answers nothing more and sends notices without end, as fast as the client's
// socket takes them: what no real server can be made to do.
class FloodingServer {
public:
    explicit FloodingServer(const std::filesystem::path& socketPath) {
        listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        if (::bind(listen_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listen_, 4) != 0)
            return;
        stop_ = ::eventfd(0, EFD_CLOEXEC);
        thread_ = std::thread([this] { serve(); });
    }
    ~FloodingServer() {
        if (thread_.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto n = ::write(stop_, &one, sizeof one);
            thread_.join();
        }
        for (int fd : {client_, listen_, stop_})
            if (fd >= 0) ::close(fd);
    }
    bool listening() const { return thread_.joinable(); }
    int connections() const { return connections_; }
    bool clientLeftFlood() const { return leftFlood_; }
    long long flooded() const { return flooded_; }

private:
    static constexpr std::uint32_t kRequest = 61;  // a notice: the stream wants more data

    void serve() {
        namespace wire = platform::pulse;
        std::vector<std::uint8_t> in, out;
        bool flooding = false;
        for (;;) {
            pollfd p[3] = {{stop_, POLLIN, 0}, {listen_, POLLIN, 0}, {client_, POLLIN, 0}};
            if (client_ >= 0 && (flooding || !out.empty())) p[2].events |= POLLOUT;
            if (::poll(p, 3, -1) < 0) continue;
            if (p[0].revents) return;
            if (p[1].revents & POLLIN) {
                const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd >= 0) {
                    if (client_ >= 0) ::close(client_);
                    client_ = fd;
                    ++connections_;
                    in.clear();
                    out.clear();
                    flooding = false;
                }
                continue;
            }
            if (client_ < 0) continue;
            if (p[2].revents & (POLLIN | POLLHUP | POLLERR)) {
                std::uint8_t buffer[65536];
                const ssize_t n = ::recv(client_, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    if (flooding) leftFlood_ = true;
                    ::close(client_);
                    client_ = -1;
                    continue;
                }
                in.insert(in.end(), buffer, buffer + n);
                std::size_t at = 0;
                while (in.size() - at >= wire::kDescriptorSize) {
                    const auto d = wire::readDescriptor(
                        std::span<const std::uint8_t, wire::kDescriptorSize>(in.data() + at,
                                                                             wire::kDescriptorSize));
                    if (in.size() - at - wire::kDescriptorSize < d.length) break;
                    if (d.channel == wire::kPacketChannel) {
                        wire::Reader r({in.data() + at + wire::kDescriptorSize, d.length});
                        const std::uint32_t command = r.u32();
                        const std::uint32_t tag = r.u32();
                        wire::Packet reply(wire::kReply, tag);
                        if (command == wire::kAuth) reply.u32(wire::kVersion);
                        if (command == wire::kSetClientName) reply.u32(0);
                        if (command == wire::kCreatePlaybackStream) {
                            reply.u32(0).u32(0).u32(0);  // channel, stream, bytes wanted
                            flooding = true;
                        }
                        // Once flooding, it answers nothing more: its notices drown everything.
                        if (!flooding || command == wire::kCreatePlaybackStream) {
                            const auto frame = reply.frame();
                            out.insert(out.end(), frame.begin(), frame.end());
                        }
                    }
                    at += wire::kDescriptorSize + d.length;
                }
                in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(at));
            }
            if (p[2].revents & POLLOUT) {
                if (out.empty() && flooding) {
                    const auto notice = wire::Packet(kRequest, wire::kInvalidIndex)
                                            .u32(0)
                                            .u32(4096)
                                            .frame();
                    for (int i = 0; i < 256; ++i) out.insert(out.end(), notice.begin(), notice.end());
                }
                const ssize_t n = ::send(client_, out.data(), out.size(), MSG_NOSIGNAL);
                if (n > 0) {
                    out.erase(out.begin(), out.begin() + n);
                    if (flooding) flooded_ += n;
                }
            }
        }
    }

    int listen_ = -1;
    int stop_ = -1;
    int client_ = -1;
    std::thread thread_;
    std::atomic<int> connections_{0};
    std::atomic<bool> leftFlood_{false};
    std::atomic<long long> flooded_{0};
};

// The server floods the game with notices once its stream is made: the game gives it up as it
// does a stalled one, without a busy sound thread or memory held for the flood.
TEST(FloodingServer, IsGivenUpWithoutBusyThreadOrMemory) {
    TempDir dir;
    const auto socketPath = dir.path() / "flooding";
    FloodingServer server(socketPath);
    ASSERT_TRUE(server.listening());
    SoundServer none(SoundServer::Kind::PulseAudio, dir.path());
    std::ofstream(dir.path() / "client.conf") << "autospawn = no\n";
    auto env = none.clientEnvironment();
    env["PULSE_SERVER"] = "unix:" + socketPath.string();
    const ProbeRun run = runProbe(env, dir.path(), {}, "--flood");
    expectCallerNeverWaits(run);
    ASSERT_EQ(run.figures.count("flood_cpu_us"), 1U) << run.output;
    EXPECT_GT(server.flooded(), 64 << 10) << "the flood never reached the game";
    EXPECT_LT(run.figures.at("flood_cpu_us"), run.figures.at("flood_wall_us") / 100)
        << "the sound thread took more than 1 % of a core: " << run.output;
#ifndef __SANITIZE_ADDRESS__
    // (AddressSanitizer's own bookkeeping of freed blocks grows the process on its own.)
    EXPECT_LT(run.figures.at("flood_rss_growth_kb"), 1024) << run.output;
#endif
    EXPECT_TRUE(server.clientLeftFlood()) << "the game kept the flooding server";
    EXPECT_EQ(server.connections(), 1) << "given up, it is tried again only after a while";
    std::printf("flooding server: %s", run.output.c_str());
}

}  // namespace
}  // namespace mirelo::test

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (auto failure = mirelo::test::becomeUnprivileged()) {
        std::printf("sound playback not tested: %s\n", failure->c_str());
        return 77;
    }
    QCoreApplication app(argc, argv);
    testing::AddGlobalTestEnvironment(new mirelo::test::AudioEnvironment);
    const int failed = RUN_ALL_TESTS();
    if (failed == 0 && !mirelo::test::audio().skip.empty()) {
        std::printf("sound playback not tested: %s\n", mirelo::test::audio().skip.c_str());
        return 77;
    }
    return failed;
}
