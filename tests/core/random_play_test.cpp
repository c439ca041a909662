// Long games of random play with the invariants checked after every tick and every key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/core/support.h"

namespace mirelo::test {

using namespace core;
namespace {

// The player and the menus, driven by their own random source so that a seed replays a run.
class RandomPlayer {
public:
    RandomPlayer(Game& game, RecordingHost& host, uint64_t seed)
        : game_(game), host_(host), dice_(seed) {}

    bool chance(double p) { return dice_.next() < p; }
    int pick(int n) { return static_cast<int>(dice_.next() * n); }

    void pressSomething() {
        static constexpr int16_t keys[] = {kKeyLeft, kKeyRight, kKeyDown, kKeyPad4,
                                           kKeyPad5, kKeyPad6,  kKeyDown, 65};
        game_.Form_KeyDown(keys[pick(8)], static_cast<int16_t>(pick(3)));
    }

    // The top resting tile of column c, or 0.
    int topOf(int c) const {
        for (int i = 0; i < kRows; ++i) {
            const Cell& cell = game_.board[i][c];
            if (cell.Kind && !cell.Falling) return cell.Kind;
        }
        return 0;
    }

    // Plays along a little: brings a flask that takes the lowest falling drop under it, so that
    // flasks fill up and specials go off as in a real game.
    void helpTheLowestDrop() {
        for (int i = kRows - 1; i >= 0; --i) {
            for (int c = 0; c < kColumns; ++c) {
                const Cell& cell = game_.board[i][c];
                if (!isDrop(cell.Kind) || !cell.Falling) continue;
                auto takes = [&](int kind) {
                    return kind == kEmptyFlask || kind == halfFlask(cell.Kind) ||
                           kind == fullFlask(cell.Kind);
                };
                if (takes(topOf(c))) return;
                for (int d : {c - 1, c + 1}) {
                    if (d < 0 || d >= kColumns || !takes(topOf(d))) continue;
                    const int target = std::min(c, d);
                    if (game_.SaruPos < target) {
                        game_.Form_KeyDown(kKeyRight);
                    } else if (game_.SaruPos > target) {
                        game_.Form_KeyDown(kKeyLeft);
                    } else {
                        game_.Form_KeyUp();
                        game_.Form_KeyDown(kKeyDown);
                    }
                    return;
                }
                return;
            }
        }
    }

    // Between ticks: keys, releases, now and then a menu command, a pause or a close.
    void betweenTicks() {
        if (chance(skill_)) helpTheLowestDrop();
        if (chance(0.3 - 0.25 * skill_)) pressSomething();
        if (chance(0.3)) game_.Form_KeyUp();
        if (chance(0.1)) pressSomething();
        if (chance(1.0 / 25000)) game_.startOver();
        if (chance(1.0 / 25000)) game_.chooseLevel(1 + pick(9));
        if (chance(1.0 / 4000)) game_.setTimerEnabled(!game_.timerEnabled());
        if (!game_.timerEnabled() && chance(0.05)) game_.setTimerEnabled(true);
        if (chance(1.0 / 30000)) game_.requestClose();
    }

    // Inside a pause of a tick: keys, and rarely a tick, a menu command or a close.
    void duringWait() {
        if (chance(0.3)) pressSomething();
        if (chance(0.3)) game_.Form_KeyUp();
        if (chance(0.05)) game_.Timer1_Timer();
        if (chance(0.002)) game_.startOver();
        if (chance(0.002)) game_.chooseLevel(1 + pick(9));
        if (chance(0.0005)) game_.requestClose();
    }

    // Loads a new game window when the last one closed; true when it did.
    bool newWindowIfClosed() {
        if (game_.windowLoaded()) return false;
        // Some players help the drops along, some only press keys.
        skill_ = pick(3) * 0.5;
        game_.loadWindow(host_);
        game_.setTimerEnabled(true);
        return true;
    }

private:
    Game& game_;
    RecordingHost& host_;
    SplitMix64 dice_;
    double skill_ = 0.4;
};

// Runs `ticks` ticks from `seed`; returns "" or what went wrong, with where.
std::string play(uint64_t seed, int ticks, int* gamesEnded, int* specialsSeen) {
    Game game;
    RecordingHost host;
    host.game = &game;
    host.recordEvents = false;
    SplitMix64 source(seed);
    host.source = &source;
    RandomPlayer player(game, host, seed ^ 0x5DEECE66Dull);
    int names = 0;
    host.onNameEntry = [&](int row) { game.ranking[row].Name = "P" + std::to_string(++names); };

    game.loadWindow(host);
    game.setTimerEnabled(true);
    host.onWait = [&](int) { player.duringWait(); };
    auto where = [&](int t, const char* when, const std::string& why) {
        return "seed " + std::to_string(seed) + ", tick " + std::to_string(t) + " (" + when +
               "): " + why + "\n" + asAscii(game.board) + "\nPhase " + std::to_string(game.Phase) +
               "\n" + describeSprites(game.screen);
    };
    for (int t = 1; t <= ticks; ++t) {
        player.betweenTicks();
        player.newWindowIfClosed();
        if (std::string why = checkBetweenTicks(game); !why.empty()) return where(t, "keys", why);
        playTick(game, host);
        for (int w : host.sounds) *specialsSeen += w == kSoundBlast || w == kSoundCoin;
        host.sounds.clear();
        player.newWindowIfClosed();
        if (std::string why = checkBetweenTicks(game); !why.empty()) return where(t, "tick", why);
        if (host.noFreeSprites) return where(t, "tick", "a spawn found no free sprite");
    }
    *gamesEnded = static_cast<int>(host.nameRows.size());
    return "";
}

TEST(RandomPlay, InvariantsHoldThroughLongRandomGames) {
    // MIRELO_RANDOM_SEED replays one run (the seed a failure printed); MIRELO_RANDOM_TICKS sets
    // how many ticks in all (200,000 by default).
    std::vector<uint64_t> seeds{1, 2, 3, 4};
    if (const char* env = std::getenv("MIRELO_RANDOM_SEED"))
        seeds = {std::strtoull(env, nullptr, 10)};
    int total = 200000;
    if (const char* env = std::getenv("MIRELO_RANDOM_TICKS")) total = std::atoi(env);
    const int ticksEach = total / static_cast<int>(seeds.size()) + 1;
    int gamesEnded = 0, specials = 0;
    for (uint64_t seed : seeds) {
        int ended = 0;
        const std::string failure = play(seed, ticksEach, &ended, &specials);
        ASSERT_EQ(failure, "") << "replay with MIRELO_RANDOM_SEED=" << seed;
        gamesEnded += ended;
    }
    ::testing::Test::RecordProperty("games_ended", gamesEnded);
    ::testing::Test::RecordProperty("specials", specials);
    // The runs must have reached the interesting parts, or they prove little.
    if (total >= 200000) {
        EXPECT_GE(gamesEnded, 5);
        EXPECT_GE(specials, 100);
    }
}

}  // namespace
}  // namespace mirelo::test
