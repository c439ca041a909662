// Benchmarks of the game window: a full repaint at 1x, 2x and 3x, the drawing surface, and the
// comparison of two screens that decides what a repaint covers; then the 3x repaint beside the 1x
// one, interleaved, as a ratio with its goal.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/qt_bench.h"
#include "core/game.h"
#include "windows/mainfrm.h"
#include "windows/services.h"

namespace {

class NoShell : public mirelo::windows::ShellServices {
public:
    void showRankView() override {}
    void openRankEntry(int, std::function<void()>) override {}
    void showVersion() override {}
    void openHelp() override {}
    void endProgram() override {}
    void gameWindowClosed() override {}
};

struct Window {
    mirelo::core::Game game;
    NoShell shell;
    mirelo::windows::MainFrm* frm = new mirelo::windows::MainFrm(game, shell);
    Window() {
        if (!frm->load()) {
            std::fprintf(stderr, "the game window did not load (another copy's lock?)\n");
            std::exit(2);
        }
        // A busy board: flasks resting in every column, drops falling, one blast stretched.
        game.clearBoard();
        for (int j = 0; j < mirelo::core::kColumns; ++j)
            for (int i = 9; i >= 5; --i)
                game.placeTile(i, j, mirelo::core::kEmptyFlask + (i + j) % 10, false);
        for (int j = 0; j < mirelo::core::kColumns; ++j) game.placeTile(2, j, 1 + j % 4, true);
        auto& s = game.screen.Spright[game.board[9][3].SprNo];
        s.picture = 14;
        s.stretch = true;
        s.left -= 720;
        s.top -= 480;
        s.width = 2000;
        s.height = 960;
        game.screen.msgLbl[0].visible = game.screen.msgLbl[1].visible = true;
        game.screen.msgLbl[0].left = 1560;
        game.screen.msgLbl[1].left = 1610;
        game.screen.msgLbl[0].top = game.screen.msgLbl[1].top = 3000;
    }
    ~Window() { delete frm; }
};

// One full repaint into a target at `scale`, in the format of the window's backing store on an
// X server of depth 24 (and on the offscreen platform).
struct Target {
    explicit Target(int scale) : image(518 * scale, 440 * scale, QImage::Format_RGB32) {
        image.setDevicePixelRatio(scale);
    }
    void repaint(const Window& w) {
        QPainter p(&image);
        w.frm->renderer().paint(p, w.game.screen, QRegion(0, 0, 518, 440));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    QImage image;
};

void BM_FullRepaint(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    Window w;
    Target target(scale);
    for (auto _ : state) target.repaint(w);
    state.SetLabel(std::to_string(scale) + "x");
}
BENCHMARK(BM_FullRepaint)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_DrawingSurface(benchmark::State& state) {
    mirelo::windows::MainFrmRenderer renderer;
    renderer.paintBands();
    for (auto _ : state) benchmark::DoNotOptimize(renderer.surface().cacheKey());
}
BENCHMARK(BM_DrawingSurface)->Unit(benchmark::kMicrosecond);

// What one step tick of the busy board changes, found by comparing the screens.
void BM_ChangedRects(benchmark::State& state) {
    Window w;
    const mirelo::core::Screen before = w.game.screen;
    w.game.setTimerEnabled(true);
    w.game.Phase = -1;
    for (w.game.Timer1_Timer(); w.game.paused();) w.game.resume();
    const mirelo::core::Screen after = w.game.screen;
    size_t n = 0;
    for (auto _ : state) {
        n = w.frm->renderer().changedRects(before, after).size();
        benchmark::DoNotOptimize(n);
    }
    state.counters["rects"] = static_cast<double>(n);
}
BENCHMARK(BM_ChangedRects)->Unit(benchmark::kMicrosecond);

// The full repaint at 3x and at 1x in turns, median of each: the 3x figure and its ratio to 1x.
void printScaleRatio() {
    constexpr int kRounds = 21, kRepaints = 50;
    Window w;
    Target one(1), three(3);
    one.repaint(w);  // the caches of both scales filled
    three.repaint(w);
    std::vector<double> ms1, ms3;
    auto time = [&w](Target& t) {
        return mirelo::bench::msOf([&] {
                   for (int i = 0; i < kRepaints; ++i) t.repaint(w);
               }) /
               kRepaints;
    };
    for (int r = 0; r < kRounds; ++r) {
        ms1.push_back(time(one));
        ms3.push_back(time(three));
    }
    const double a = mirelo::bench::median(ms1), b = mirelo::bench::median(ms3);
    std::printf(
        "full repaint: 1x %.3f ms, 3x %.3f ms (goal under 2 ms); 3x / 1x %.2f (goal at "
        "most 9), median of %d interleaved rounds\n",
        a, b, b / a, kRounds);
}

}  // namespace

int main(int argc, char** argv) {
    return mirelo::bench::runQtBenchmarks(argc, argv, printScaleRatio);
}
