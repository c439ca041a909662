// Speed of the game core: one tick on typical boards, and whole random games.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <string>

#include "core/game.h"
#include "scenario/scenario.h"
#include "scenario/setup.h"

namespace {

using mirelo::core::Game;

// A host that does nothing, randomness from splitmix64.
class QuietHost : public mirelo::core::Host {
public:
    explicit QuietHost(uint64_t seed = 1) : source(seed) {}
    double random() override { return source.next(); }
    void playSound(int) override {}
    void unloadGameWindow() override {}
    void openNameEntry(int) override {}
    mirelo::core::SplitMix64 source;
};

// A tick with every pause over at once.
void tickThrough(Game& game) {
    game.Timer1_Timer();
    while (game.paused()) game.resume();
}

// Puts rows of kinds onto the board ("." empty, a kind, "f" for falling), as a scenario's
// `board` does.
void setRows(Game& game, const std::array<const char*, mirelo::core::kRows>& rows) {
    std::string text = "board\n";
    for (const char* row : rows) text.append(row).append("\n");
    const mirelo::scenario::Scenario board = mirelo::scenario::parseScenario(text);
    if (board.error || board.commands.size() != 1 || !board.commands[0].board) std::abort();
    mirelo::scenario::placeBoard(game, *board.commands[0].board);
}

// The part of the state a tick changes, to put a board back between ticks.
struct Position {
    mirelo::core::Board board;
    std::array<mirelo::core::Sprite, mirelo::core::kSpriteCount> sprites;
    int16_t phase;
    int32_t score;

    explicit Position(const Game& g)
        : board(g.board), sprites(g.screen.Spright), phase(g.Phase), score(g.Score) {}
    void restore(Game& g) const {
        g.board = board;
        g.screen.Spright = sprites;
        g.Phase = phase;
        g.Score = score;
        g.SpawnWait = 100;
    }
};

// A crowded board in the middle of a game: stacks of settled flasks, drops and flasks falling
// onto them, about to react on the coming step tick; no special arises.
constexpr std::array<const char*, mirelo::core::kRows> kCrowded = {
    ". . . . 5f . .", ". 2f . . . . 1f", ". . . 6f . . .",   "7 . 4f . . 3f .",
    "9 . 6 . 1f . 5", "11 3f 7 . 6 . 6", "13 9 8 2f 9 . 13", "6 11 6 5 10 4f 14",
    "5 6 12 6 7 9 6", "8 5 6 14 6 5 12",
};

// Four specials go off in one tick: a blue and a red blast reverting flasks, a green blast and a
// gold coin.
constexpr std::array<const char*, mirelo::core::kRows> kSpecials = {
    ". . . . . . .", ". . . . . . .",  ". . . . . . .",   ". . . . . . .",    ". . . . . . .",
    ". . . . . . .", ". 7 9 . . 1f .", "7 11 13 . 5 8 .", "15 5 6 16 9 6 17", "6 5 8 7 18 7 5",
};

void BM_TickNewGame(benchmark::State& state) {
    QuietHost host;
    Game game;
    game.loadWindow(host);
    game.setTimerEnabled(true);
    // The opening of a game: the flasks falling and landing, the first two spawns.
    constexpr int kOpening = 32;
    int64_t ticks = 0;
    for (auto _ : state) {
        game.startOver();
        for (int t = 0; t < kOpening; ++t) tickThrough(game);
        ticks += kOpening;
    }
    state.counters["per_tick"] = benchmark::Counter(
        static_cast<double>(ticks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(ticks);
}
BENCHMARK(BM_TickNewGame);

void BM_StartOver(benchmark::State& state) {
    QuietHost host;
    Game game;
    game.loadWindow(host);
    for (auto _ : state) {
        game.startOver();
        benchmark::DoNotOptimize(game.board);
    }
}
BENCHMARK(BM_StartOver);

void tickFrom(benchmark::State& state, const std::array<const char*, mirelo::core::kRows>& rows,
              bool step, bool restoreOnly) {
    QuietHost host;
    Game game;
    game.loadWindow(host);
    game.setTimerEnabled(true);
    game.Phase = step ? -1 : 0;
    setRows(game, rows);
    const Position start(game);
    for (auto _ : state) {
        start.restore(game);
        if (!restoreOnly) tickThrough(game);
        benchmark::DoNotOptimize(game.board);
    }
    state.SetItemsProcessed(state.iterations());
}

// Each of these puts the board back before its tick; BM_RestoreOnly is that cost alone.
void BM_RestoreOnly(benchmark::State& state) {
    tickFrom(state, kCrowded, true, true);
}
void BM_TickCrowdedStep(benchmark::State& state) {
    tickFrom(state, kCrowded, true, false);
}
void BM_TickCrowdedPlain(benchmark::State& state) {
    tickFrom(state, kCrowded, false, false);
}
void BM_TickFourSpecials(benchmark::State& state) {
    tickFrom(state, kSpecials, false, false);
}
BENCHMARK(BM_RestoreOnly);
BENCHMARK(BM_TickCrowdedStep);
BENCHMARK(BM_TickCrowdedPlain);
BENCHMARK(BM_TickFourSpecials);

// Whole games of random play: keys now and then, a new window after each game over.
void BM_RandomGames(benchmark::State& state) {
    QuietHost host(42);
    mirelo::core::SplitMix64 dice(7);
    Game game;
    game.loadWindow(host);
    game.setTimerEnabled(true);
    int64_t games = 0;
    for (auto _ : state) {
        const double r = dice.next();
        if (r < 0.1) {
            game.Form_KeyDown(mirelo::core::kKeyLeft);
        } else if (r < 0.2) {
            game.Form_KeyDown(mirelo::core::kKeyRight);
        } else if (r < 0.3) {
            game.Form_KeyUp();
            game.Form_KeyDown(mirelo::core::kKeyDown);
        }
        tickThrough(game);
        if (!game.windowLoaded()) {
            ++games;
            game.loadWindow(host);
            game.setTimerEnabled(true);
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["games"] = static_cast<double>(games);
}
BENCHMARK(BM_RandomGames);

}  // namespace

BENCHMARK_MAIN();
