// Measures the sound layer as the game uses it, against a private PulseAudio server (started as on
// a desktop) whose null sink is recorded: WavePlay to the first sample at the server for a warm
// player and for the first sound of a fresh process, the player's thread wake-ups a second while
// sounds play and while silent, and how many streams the server saw opened. Prints one row per
// figure.
//   sound_bench [rounds]           (run by bench/run-all)
//   sound_bench --first            (a fresh process playing one sound: used by the above)
#include <QByteArray>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/sound.h"
#include "tests/sound/audio_harness.h"

namespace {

using namespace mirelo::test;
namespace fs = std::filesystem;
constexpr int kRate = Recorder::kRate;
// The first sample that is not silence (one step of an 8-bit sound is 0.008).
constexpr float kLoud = 0.005f;

std::vector<QByteArray> gameSounds() {
    std::vector<fs::path> files;
    const fs::path dir = fs::path(MIRELO_SOURCE_DIR) / "assets" / "sounds";
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".wav") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<QByteArray> sounds;
    for (const auto& f : files) sounds.push_back(QByteArray::fromStdString(readFile(f)));
    return sounds;
}

long long nanosNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

double median(std::vector<double> v) {
    if (v.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The first sound recorded after `from`, in ms after `played`. The recorder places samples on our
// clock to within a block of the sink's, so a sound heard at once may show a little below zero.
std::optional<double> onsetMs(const Recorder& rec, std::size_t from, Clock::time_point played) {
    rec.waitFor(from + kRate, std::chrono::milliseconds(3000));
    const auto samples = rec.slice(from, rec.position());
    const Span loud = loudSpan(samples, kLoud);
    if (!loud.any) return std::nullopt;
    return std::chrono::duration<double, std::milli>(rec.timeOf(from + loud.first) - played)
        .count();
}

// One row: figure, value, goal, and whether it is met (nothing for a figure without a goal).
void row(const char* figure, const std::string& value, const std::string& goal,
         std::optional<bool> met) {
    std::printf("%s\t%s\t%s\t%s\n", figure, value.c_str(), goal.c_str(),
                !met   ? ""
                : *met ? "met"
                       : "NOT MET");
}

std::string fmt(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// The child: makes a player and plays at once, as a fresh process's first sound.
int firstSound() {
    const auto sounds = gameSounds();
    mirelo::platform::SoundPlayer player;
    const long long at = nanosNow();
    player.play(sounds.at(3));
    std::printf("played %lld\n", at);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The bench does not lie beside the sound module; unless told otherwise it plays the built one.
    ::setenv("MIRELO_SOUND_MODULE", MIRELO_BUILT_SOUND_MODULE, 0);
    // The server runs as on a desktop, which it refuses to do as root.
    if (auto failure = becomeUnprivileged()) {
        std::fprintf(stderr, "sound_bench: %s\n", failure->c_str());
        return 77;
    }
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::string_view(argv[1]) == "--first") return firstSound();
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 12;

    TempDir dir;
    SoundServer server(SoundServer::Kind::PulseAudio, dir.path() / "server");
    if (auto failure = server.start()) {
        std::fprintf(stderr, "sound_bench: %s\n", failure->c_str());
        return 77;
    }
    Recorder rec;
    if (auto failure = rec.start(server, dir.path())) {
        std::fprintf(stderr, "sound_bench: %s\n", failure->c_str());
        return 77;
    }
    for (const auto& [name, value] : server.clientEnvironment()) {
        if (value.empty())
            ::unsetenv(name.c_str());
        else
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    const auto sounds = gameSounds();

    // The first sound of fresh processes.
    std::vector<double> first;
    for (int i = 0; i < rounds; ++i) {
        Child child;
        const std::size_t from = rec.position();
        const fs::path out = dir.path() / "first.out";
        if (!child.start({argv[0], "--first"}, environmentWith({}), out, dir.path() / "first.err"))
            break;
        child.wait(Clock::now() + std::chrono::seconds(10));
        const std::string text = readFile(out);
        if (text.rfind("played ", 0) != 0) continue;
        const Clock::time_point played{std::chrono::nanoseconds(std::atoll(text.c_str() + 7))};
        if (const auto ms = onsetMs(rec, from, played)) first.push_back(*ms);
    }

    // A player as a game window holds it, then the next window's: the streams the server sees
    // opened, the latency of each sound once warm, and the wake-ups of the sound thread.
    Child subscribe;
    subscribe.start({"pactl", "--server=" + server.serverAddress(), "subscribe"},
                    environmentWith({}), dir.path() / "subscribe.out",
                    dir.path() / "subscribe.err");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto player = std::make_unique<mirelo::platform::SoundPlayer>();
    std::this_thread::sleep_for(std::chrono::seconds(1));

    std::vector<double> warm;
    for (int i = 0; i < rounds; ++i) {
        const std::size_t from = rec.position();
        const auto played = Clock::now();
        player->play(sounds.at(3));  // the sound the first-sound runs play
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        if (const auto ms = onsetMs(rec, from, played)) warm.push_back(*ms);
    }

    // A burst as at level 9: a sound every 250 ms for 5 s, most cut off by the next.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long long s0 = threadSwitches("sound");
    const auto t0 = Clock::now();
    for (int i = 0; i < 20; ++i) {
        player->play(sounds[static_cast<std::size_t>(i * 5) % sounds.size()]);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // the last one plays out
    const long long s1 = threadSwitches("sound");
    const double playingSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const long long s2 = threadSwitches("sound");
    // The next game window's player.
    player = std::make_unique<mirelo::platform::SoundPlayer>();
    for (int i = 0; i < 4; ++i) {
        player->play(sounds[static_cast<std::size_t>(i) % sounds.size()]);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    player.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    subscribe.kill();
    const std::string events = readFile(dir.path() / "subscribe.out");
    int opened = 0;
    for (std::size_t at = 0; (at = events.find("'new' on sink-input", at)) != std::string::npos;
         ++at)
        ++opened;

    const double playingRate = double(s1 - s0) / playingSeconds;
    const double silentRate = double(s2 - s1) / 5.0;
    row("WavePlay to first sample at the server, warm (median)", fmt("%.1f ms", median(warm)),
        "< 30 ms", median(warm) < 30);
    row("WavePlay to first sample at the server, first sound (median)",
        fmt("%.1f ms", median(first)), "< 40 ms", median(first) < 40);
    row("sound thread wake-ups while playing (a sound every 250 ms)", fmt("%.1f /s", playingRate),
        "(a figure only)", std::nullopt);
    row("sound thread wake-ups while silent", fmt("%.1f /s", silentRate), "0 /s", silentRate < 0.5);
    row("audio streams opened for all sounds",
        std::to_string(opened) + " for " + std::to_string(rounds + 24) + " sounds of two players",
        "1", opened == 1);
    return 0;
}
