// Benchmarks of the game window: a full repaint at 1x and 3x, and painting the bands.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "core/game.h"
#include "shell/services.h"
#include "windows/mainfrm.h"

namespace {

class NoShell : public mirelo::shell::ShellServices {
public:
    void showRankView() override {}
    void runRankEntry(int) override {}
    void showVersion() override {}
    void openHelp() override {}
    void endProgram() override {}
    void gameWindowClosed() override {}
};

struct Window {
    mirelo::Game game;
    NoShell shell;
    mirelo::windows::MainFrm* frm = new mirelo::windows::MainFrm(game, shell);
    Window() {
        frm->load();
        // A busy board: flasks resting in every column, drops falling, one blast stretched.
        game.clearBoard();
        for (int j = 0; j < mirelo::kColumns; ++j)
            for (int i = 9; i >= 5; --i) game.placeTile(i, j, mirelo::kEmptyFlask + (i + j) % 10, false);
        for (int j = 0; j < mirelo::kColumns; ++j) game.placeTile(2, j, 1 + j % 4, true);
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

void BM_FullRepaint(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    Window w;
    QImage target(518 * scale, 440 * scale, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(scale);
    const QRect all(0, 0, 518, 440);
    for (auto _ : state) {
        QPainter p(&target);
        w.frm->renderer().paint(p, w.game.screen, all);
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(std::to_string(scale) + "x");
}
BENCHMARK(BM_FullRepaint)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_PaintBands(benchmark::State& state) {
    mirelo::windows::MainFrmRenderer renderer;
    for (auto _ : state) {
        renderer.paintBands();
        benchmark::DoNotOptimize(renderer.surface().cacheKey());
    }
}
BENCHMARK(BM_PaintBands)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
