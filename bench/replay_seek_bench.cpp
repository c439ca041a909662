// Moving about in a replay: reaching a moment of a whole level-9 game (4,823 ticks, 8 minutes at
// 1x) by playing it again without drawing, from the start; and listing its moments on opening.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/app.h"
#include "bench/qt_bench.h"
#include "windows/mainfrm_replay.h"

namespace {

const char* const kGame = MIRELO_SCENARIO_DIR "/recordings/level9_real_keys_japanese_name.scn";

struct Watching {
    mirelo::app::App app;
    mirelo::windows::GameReplay* replay = nullptr;
    Watching() {
        if (!app.startReplay(QString::fromUtf8(kGame)) || !(replay = app.replay())) {
            std::fprintf(stderr, "the replay of %s did not start\n", kGame);
            std::exit(2);
        }
        replay->setHeld(true);
    }
    size_t last() const { return replay->moments().size() - 1; }
};

// The worst seek: back from the end to the moment before it, the whole game played again.
void BM_SeekBackToTheEnd(benchmark::State& state) {
    Watching w;
    w.replay->seekTo(w.last());
    for (auto _ : state) {
        w.replay->seekTo(w.last() - 1);
        state.PauseTiming();
        w.replay->seekTo(w.last());
        state.ResumeTiming();
    }
    state.counters["ticks"] = static_cast<double>(w.replay->moments().back().tick);
}
BENCHMARK(BM_SeekBackToTheEnd)->Unit(benchmark::kMillisecond);

// A seek back to the middle.
void BM_SeekBackToTheMiddle(benchmark::State& state) {
    Watching w;
    w.replay->seekTo(w.last());
    for (auto _ : state) {
        w.replay->seekTo(w.last() / 2);
        state.PauseTiming();
        w.replay->seekTo(w.last());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SeekBackToTheMiddle)->Unit(benchmark::kMillisecond);

// Opening: the game played through once to list its moments, with the window's load.
void BM_Open(benchmark::State& state) {
    for (auto _ : state) {
        Watching w;
        benchmark::DoNotOptimize(w.replay->moments().size());
    }
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

// The worst seek, median of interleaved rounds, against its goal.
void printFigure() {
    constexpr int kRounds = 21;
    Watching w;
    std::vector<double> ms;
    for (int r = 0; r < kRounds; ++r) {
        w.replay->seekTo(w.last());
        ms.push_back(mirelo::bench::msOf([&] { w.replay->seekTo(w.last() - 1); }));
    }
    std::printf(
        "seek back to the end of a level-9 game of %lld ticks (%s at 1x): %.1f ms, median of %d "
        "(goal at most 200 ms)\n",
        static_cast<long long>(w.replay->moments().back().tick),
        qPrintable(mirelo::windows::replayTime(w.replay->moments().back().ms)),
        mirelo::bench::median(ms), kRounds);
}

}  // namespace

int main(int argc, char** argv) { return mirelo::bench::runQtBenchmarks(argc, argv, printFigure); }
