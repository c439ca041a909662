// SoundPlayer on the sound servers players run, each started here as on a desktop with a null
// sink whose monitor is recorded at the sounds' own rate: the sink must get each game sound's
// samples, then silence, and hear the game again soon after its server comes back.
//   sound_servers_test --server=pulseaudio|pipewire|pipewire-11025 [gtest options]
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/sound.h"
#include "platform/wave.h"
#include "tests/sound/audio_harness.h"

namespace mirelo::test {
namespace {

namespace fs = std::filesystem;
using platform::SoundPlayer;

// The game's sounds are 11025 Hz 8-bit mono: the monitor is recorded at that rate, sample for
// sample against the files.
constexpr int kRate = 11025;
// A sample counts as sound from here (a little over two steps of an 8-bit file).
constexpr float kAudible = 0.02f;
// After a sound's last sample, what is not silence (the resamplers' ringing dies within a few
// milliseconds, far below this).
constexpr float kSilence = 0.03f;
constexpr auto kRingTime = 4ms;
// A click: a run this long at full scale, which no game sound holds.
constexpr double kClickMs = 2;
// Leading samples a play may lose beyond what the server's own pacat loses: the resamplers
// smear a sound's first samples over a couple of neighbours.
constexpr std::size_t kOnsetSlack = 3;
// How well a heard sound must match its file, as a normalised correlation (1 for the same shape)
// of their loudness, 5 ms by 5 ms. Sample by sample (the figure printed) even a graph at the
// sounds' own rate gives 0.8 to 1: the servers adapt a stream's rate to the graph's clock, so a
// sound drifts by a sample or two, and the sounds are rich up to their highest frequency.
// PulseAudio's monitor now and then jumps some 12 ms within a sound that cut another off (the
// sink rendering again what it had rendered ahead).
constexpr double kSameLoudness = 0.9;

struct ServerChoice {
    SoundServer::Kind kind = SoundServer::Kind::PulseAudio;
    int graphRate = 0;
    const char* name = "pulseaudio";
};

ServerChoice& choice() {
    static ServerChoice c;
    return c;
}

struct GameSound {
    fs::path path;
    QByteArray file;
    std::vector<float> samples;
    std::size_t firstAudible = 0;
};

const std::vector<GameSound>& gameSounds() {
    static const std::vector<GameSound> sounds = [] {
        std::vector<fs::path> paths;
        const fs::path dir = fs::path(MIRELO_SOURCE_DIR) / "assets" / "sounds";
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".wav") paths.push_back(e.path());
        std::sort(paths.begin(), paths.end());
        std::vector<GameSound> out;
        for (const auto& p : paths) {
            GameSound s;
            s.path = p;
            s.file = QByteArray::fromStdString(readFile(p));
            const auto image = platform::parseWave(std::as_bytes(
                std::span(s.file.constData(), static_cast<std::size_t>(s.file.size()))));
            for (const std::byte b : image.samples)
                s.samples.push_back((std::to_integer<int>(b) - 128) / 128.0f);
            s.firstAudible = firstLoud(s.samples, kAudible).value_or(0);
            out.push_back(std::move(s));
        }
        return out;
    }();
    return sounds;
}

struct Rig {
    std::unique_ptr<TempDir> dir;
    std::unique_ptr<SoundServer> server;
    std::unique_ptr<Recorder> recorder;
    std::string skip;
};

Rig& rig() {
    static Rig r;
    return r;
}

void useEnvironment(const std::map<std::string, std::string>& env) {
    for (const auto& [name, value] : env) {
        if (value.empty())
            ::unsetenv(name.c_str());
        else
            ::setenv(name.c_str(), value.c_str(), 1);
    }
}

class ServerEnvironment : public testing::Environment {
public:
    void SetUp() override {
        Rig& r = rig();
        r.dir = std::make_unique<TempDir>();
        r.server = std::make_unique<SoundServer>(choice().kind, r.dir->path() / "server",
                                                 choice().graphRate);
        if (auto failure = r.server->start()) {
            r.skip = std::string("no ") + choice().name + " server could be started: " + *failure;
            return;
        }
        useEnvironment(r.server->clientEnvironment());
        r.recorder = std::make_unique<Recorder>(kRate);
        if (auto failure = r.recorder->start(*r.server, r.dir->path()))
            r.skip = "the sink cannot be recorded: " + *failure;
    }

    void TearDown() override {
        Rig& r = rig();
        r.recorder.reset();
        r.server.reset();
        r.dir.reset();
    }
};

std::size_t samplesIn(Clock::duration d) {
    return static_cast<std::size_t>(std::chrono::duration<double>(d).count() * kRate);
}

// One sound as the sink got it.
struct Heard {
    bool found = false;
    double correlation = 0;  // of the whole file with the recording where the two line up
    double envelope = 0;     // the same for their loudness, 5 ms by 5 ms
    std::size_t start = 0;   // recording index of the file's first sample
    std::size_t lost = 0;    // audible leading samples that did not arrive
    float tailPeak = 0;      // the loudest sample in the `quietFor` samples after the sound
};

// Loudness, window by window.
std::vector<float> envelopeOf(const float* x, std::size_t n) {
    const std::size_t window = samplesIn(5ms);
    std::vector<float> e;
    for (std::size_t at = 0; at + window <= n; at += window) {
        double energy = 0;
        for (std::size_t i = at; i < at + window; ++i) energy += double(x[i]) * x[i];
        e.push_back(static_cast<float>(std::sqrt(energy / window)));
    }
    return e;
}

// Finds `sound` in `rec` (a recording from index 0) from a little before `near`, where it was
// asked for, to `lateBy` after it, and measures it.
Heard hear(const std::vector<float>& rec, const GameSound& sound, std::size_t near,
           std::size_t quietFor, Clock::duration lateBy = 250ms,
           const GameSound* next = nullptr) {
    Heard h;
    const auto& wave = sound.samples;
    // The recording's clock is known to a block of the monitor's (some 20 ms).
    const std::size_t early = samplesIn(60ms), late = samplesIn(lateBy);
    const Alignment a = align(rec, wave, near > early ? near - early : 0, near + late);
    if (a.correlation < 0.25) return h;  // drifting, a noisy sound correlates little
    h.found = true;
    h.start = a.at;
    h.correlation = a.correlation;
    const auto heard = envelopeOf(rec.data() + h.start, wave.size());
    h.envelope = align(heard, envelopeOf(wave.data(), wave.size()), 0, 0).correlation;
    const std::size_t expected = h.start + sound.firstAudible;
    const auto first = firstLoud(rec, kAudible, expected > 20 ? expected - 20 : 0);
    h.lost = first && *first > expected ? *first - expected : 0;
    const std::size_t end = h.start + wave.size();
    std::size_t quietEnd = std::min(end + quietFor, rec.size());
    if (next) {
        // Where the next sound starts, by its first 20 ms (from silence, so found unmistakably).
        const std::vector<float> onset(
            next->samples.begin(),
            next->samples.begin() +
                static_cast<std::ptrdiff_t>(std::min(next->samples.size(),
                                                     next->firstAudible + samplesIn(20ms))));
        const Alignment n = align(rec, onset, end - samplesIn(20ms), end + samplesIn(250ms));
        if (n.correlation > 0.5)
            quietEnd = std::min(quietEnd, n.at + next->firstAudible - samplesIn(1ms));
    }
    for (std::size_t i = end + samplesIn(kRingTime); i < quietEnd; ++i)
        h.tailPeak = std::max(h.tailPeak, std::fabs(rec[i]));
    return h;
}

class RealServer : public testing::Test {
protected:
    void SetUp() override {
        if (!rig().skip.empty()) GTEST_SKIP() << rig().skip;
    }
    Recorder& recorder() { return *rig().recorder; }
    SoundServer& server() { return *rig().server; }

    // Everything recorded from the start, once the recording has reached `t`.
    std::vector<float> recordingUntil(Clock::time_point t) {
        EXPECT_TRUE(recorder().waitForArrival(t, 5s)) << "the recording stopped";
        return recorder().slice(0, recorder().position());
    }
};

TEST_F(RealServer, GameSoundsArriveAsTheirFilesThenSilence) {
    const auto& sounds = gameSounds();
    ASSERT_EQ(sounds.size(), 6U);
    for (const auto& s : sounds)
        ASSERT_EQ(fullScaleRuns(s.samples, kRate, kClickMs), 0) << s.path << " holds a click";

    // The yardstick: the server's own client, playing five of the files.
    std::vector<std::size_t> pacatLost;
    for (const std::size_t w : {3u, 0u, 4u, 1u, 2u}) {
        const auto before = Clock::now();
        const auto status = server().tool({"pacat", "--file-format=wav", sounds[w].path.string()});
        ASSERT_TRUE(status && *status == 0) << "pacat failed: " << server().log();
        const auto done = Clock::now();
        const auto rec = recordingUntil(done + 100ms);
        // pacat starts, connects and plays in its own time.
        const Heard h = hear(rec, sounds[w], recorder().indexAt(before), 0, done - before);
        ASSERT_TRUE(h.found) << "pacat's " << sounds[w].path << " was not heard";
        pacatLost.push_back(h.lost);
    }
    std::sort(pacatLost.begin(), pacatLost.end());

    // A game's worth: 100 sounds, two in five played out (after a sound that was cut off, or
    // after silence), the others cut off by the next.
    SoundPlayer player;
    std::this_thread::sleep_for(300ms);  // the game window's load connects before any sound
    struct Played {
        std::size_t sound;
        Clock::time_point at;
        bool whole;
    };
    std::vector<Played> played;
    for (std::size_t i = 0; i < 100; ++i) {
        const std::size_t w = (i * 7 + i / 6) % sounds.size();
        const bool whole = i % 5 == 1 || i % 5 == 2;
        played.push_back({w, Clock::now(), whole});
        player.play(sounds[w].file);
        const auto length = std::chrono::microseconds(sounds[w].samples.size() * 1'000'000 / kRate);
        std::this_thread::sleep_for(whole ? length + 60ms : 30ms + 7ms * (i % 11));
    }
    const auto end = Clock::now() + 400ms;
    std::this_thread::sleep_until(end);
    const auto rec = recordingUntil(end);
    const std::vector<float> game(rec.begin() + static_cast<std::ptrdiff_t>(
                                                    recorder().indexAt(played.front().at)),
                                  rec.end());
    EXPECT_EQ(fullScaleRuns(game, kRate, kClickMs), 0)
        << "runs of " << kClickMs << " ms or more at full scale: clicks";

    std::vector<std::size_t> lost;  // of the sounds that start from silence
    double worstMatch = 1, worstLoudness = 1;
    float worstTail = 0;
    int whole = 0;
    // Where each sound should be is reckoned from where the one before it was found: the
    // monitor's clock drifts from ours by some tenths of a percent.
    std::size_t anchor = recorder().indexAt(played.front().at);
    Clock::time_point anchorAt = played.front().at;
    for (std::size_t i = 0; i < played.size(); ++i) {
        if (!played[i].whole) continue;
        ++whole;
        const GameSound& s = sounds[played[i].sound];
        // The next sound comes 60 ms after this one's end: until it starts (a busy machine may
        // bring it early or this one late), and for at most 40 ms, the sink must be silent.
        const GameSound* next = i + 1 < played.size() ? &sounds[played[i + 1].sound] : nullptr;
        const Heard h =
            hear(rec, s, anchor + samplesIn(played[i].at - anchorAt), samplesIn(40ms), 250ms, next);
        SCOPED_TRACE("sound " + std::to_string(i) + ": " + s.path.filename().string());
        ASSERT_TRUE(h.found) << "not heard";
        anchor = h.start;
        anchorAt = played[i].at;
        EXPECT_GE(h.envelope, kSameLoudness) << "the sink got another sound than the file's";
        // A sound that cuts another off may lose a sample or ten to the switch; one that starts
        // from silence is compared with the server's own client.
        if (i > 0 && played[i - 1].whole) lost.push_back(h.lost);
        EXPECT_LT(h.tailPeak, kSilence) << "no silence after the sound";
        worstMatch = std::min(worstMatch, h.correlation);
        worstLoudness = std::min(worstLoudness, h.envelope);
        worstTail = std::max(worstTail, h.tailPeak);
    }
    std::sort(lost.begin(), lost.end());
    ASSERT_FALSE(lost.empty());
    EXPECT_LE(lost[lost.size() / 2], pacatLost[pacatLost.size() / 2] + kOnsetSlack)
        << "more of a sound's start lost than the server's own client loses";
    std::printf(
        "%s: %d whole sounds of 100: correlation with the file >= %.3f (loudness %.3f); leading "
        "samples lost after silence: median %zu, at most %zu (pacat median %zu, %zu..%zu); "
        "loudest after the end %.3f\n",
        choice().name, whole, worstMatch, worstLoudness, lost[lost.size() / 2], lost.back(),
        pacatLost[pacatLost.size() / 2], pacatLost.front(), pacatLost.back(), worstTail);
}

// The server dies during a game and comes back: the game, asking for sounds all along, is heard
// again one second after the server's socket is back.
TEST_F(RealServer, HeardAgainASecondAfterTheServerIsBack) {
    const auto& sounds = gameSounds();
    SoundPlayer player;
    std::this_thread::sleep_for(300ms);
    const auto first = Clock::now();
    player.play(sounds[0].file);
    {
        const auto rec = recordingUntil(first + 500ms);
        ASSERT_TRUE(hear(rec, sounds[0], recorder().indexAt(first), 0).found)
            << "not heard before the restart";
    }

    // The game goes on, a sound every 100 ms, while the server is gone and until it is back.
    std::atomic<bool> back{false};
    std::thread game([&] {
        for (std::size_t i = 0; !back; ++i) {
            player.play(sounds[i % sounds.size()].file);
            std::this_thread::sleep_for(100ms);
        }
    });
    rig().recorder.reset();
    server().stop();
    std::this_thread::sleep_for(1500ms);
    const auto failure = server().start();
    back = true;
    game.join();
    ASSERT_FALSE(failure) << *failure;
    rig().recorder = std::make_unique<Recorder>(kRate);
    ASSERT_FALSE(recorder().start(server(), rig().dir->path()));

    std::this_thread::sleep_until(server().socketAt() + 1s);
    const auto again = Clock::now();
    player.play(sounds[3].file);
    const auto rec = recordingUntil(again + 800ms);
    const Heard h = hear(rec, sounds[3], recorder().indexAt(again), 0);
    ASSERT_TRUE(h.found) << "not heard "
                         << std::chrono::duration<double>(again - server().socketAt()).count()
                         << " s after the server's socket was back";
    EXPECT_GE(h.envelope, kSameLoudness);
}

}  // namespace
}  // namespace mirelo::test

int main(int argc, char** argv) {
    using mirelo::test::choice;
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--server=pulseaudio") {
            choice() = {mirelo::test::SoundServer::Kind::PulseAudio, 0, "pulseaudio"};
        } else if (arg == "--server=pipewire") {
            choice() = {mirelo::test::SoundServer::Kind::PipeWire, 0, "pipewire"};
        } else if (arg == "--server=pipewire-11025") {
            choice() = {mirelo::test::SoundServer::Kind::PipeWire, 11025, "pipewire at 11025 Hz"};
        } else {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (auto failure = mirelo::test::becomeUnprivileged()) {
        std::printf("sound servers not tested: %s\n", failure->c_str());
        return 77;
    }
    QCoreApplication app(argc, argv);
    testing::AddGlobalTestEnvironment(new mirelo::test::ServerEnvironment);
    const int failed = RUN_ALL_TESTS();
    if (failed == 0 && !mirelo::test::rig().skip.empty()) {
        std::printf("sound servers not tested: %s\n", mirelo::test::rig().skip.c_str());
        return 77;
    }
    return failed;
}
