// Plays like the game does against whatever sound server the environment names, and reports
// how long the calls took: run by the playback tests with no server, a stalled one or one that
// floods. With --flood it also reports the sound thread's processor time and how much the
// process grew while the sounds played.
#include <QCoreApplication>
#include <QTimer>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/sound.h"
#include "tests/sound/wave_builder.h"

namespace {

using Clock = std::chrono::steady_clock;

QByteArray toQt(const mirelo::test::Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

long long micros(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Processor time so far of the threads named "sound", in microseconds (to the kernel's tick).
long long soundThreadCpuUs() {
    long long ticks = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::string comm = readFile(task.path() / "comm");
        if (comm != "sound\n") continue;
        const std::string stat = readFile(task.path() / "stat");
        // After the name in parentheses: state, then fields 4 to 13, then utime and stime.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        for (int i = 0; i < 11; ++i) fields >> field;
        long long utime = 0, stime = 0;
        fields >> utime >> stime;
        ticks += utime + stime;
    }
    return ticks * 1'000'000 / ::sysconf(_SC_CLK_TCK);
}

// The process's resident memory, in kB.
long long residentKb() {
    std::istringstream status(readFile("/proc/self/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6);
    return 0;
}

void runFor(QCoreApplication& app, int ms) {
    QTimer::singleShot(ms, &app, &QCoreApplication::quit);
    app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::vector<QByteArray> sounds = {
        toQt(mirelo::test::toneWave({}, 440, 190)),
        toQt(mirelo::test::toneWave({.channels = 2, .rate = 44100, .bits = 16, .size = 16}, 880,
                                    130)),
    };

    const auto created = Clock::now();
    auto* player = new mirelo::platform::SoundPlayer;
    const auto constructUs = micros(Clock::now() - created);

    // With --pause, one sound first, then a pause in which the test may stall the server.
    if (argc > 1 && std::string_view(argv[1]) == "--pause") {
        QTimer::singleShot(200, &app, &QCoreApplication::quit);
        app.exec();
        player->play(sounds[0]);
        QTimer::singleShot(50, &app, &QCoreApplication::quit);
        app.exec();
        std::printf("playing\n");
        std::fflush(stdout);
        QTimer::singleShot(400, &app, &QCoreApplication::quit);
        app.exec();
    }

    // With --flood, a sound every 100 ms for three seconds, the first of which makes the stream
    // after which the server floods.
    if (argc > 1 && std::string_view(argv[1]) == "--flood") {
        runFor(app, 200);  // connected, and no stream yet
        const long long rss = residentKb();
        const long long cpu = soundThreadCpuUs();
        const auto from = Clock::now();
        for (int i = 0; i < 30; ++i) {
            player->play(sounds[static_cast<std::size_t>(i) % sounds.size()]);
            runFor(app, 100);
        }
        std::printf("flood_cpu_us=%lld flood_wall_us=%lld flood_rss_growth_kb=%lld\n",
                    soundThreadCpuUs() - cpu, micros(Clock::now() - from),
                    std::max(0LL, residentKb() - rss));
    }

    // Forty ticks' worth of sounds, some cut off by stop(), with the event loop running between.
    std::vector<long long> calls;
    for (int tick = 0; tick < 40; ++tick) {
        const auto t = Clock::now();
        if (tick % 7 == 6)
            player->stop();
        else
            player->play(sounds[static_cast<std::size_t>(tick) % sounds.size()]);
        calls.push_back(micros(Clock::now() - t));
        QTimer::singleShot(5, &app, &QCoreApplication::quit);
        app.exec();
    }

    const auto destroyed = Clock::now();
    delete player;
    const auto destroyUs = micros(Clock::now() - destroyed);

    std::sort(calls.begin(), calls.end());
    std::printf("construct_us=%lld play_median_us=%lld play_max_us=%lld destroy_us=%lld\n",
                constructUs, calls[calls.size() / 2], calls.back(), destroyUs);
    std::fflush(stdout);
    return 0;
}
