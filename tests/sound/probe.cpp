// Plays like the game does against whatever sound server the environment names, and reports
// how long the calls took: run by the playback tests with no server or a stalled one.
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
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
