// Test helpers for the game core: a recording host, boards written as text, the invariant checker.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/game.h"

namespace mirelo::test {

// A host with scripted randomness that records everything the game tells it, in the words of the
// mirelo-sim trace ("tick 3", "sound 0", "score 10 10 0", "spawn 2 5 7", "wait", ...).
class RecordingHost : public core::Host {
public:
    // The game this host serves; the hooks below may act on it.
    core::Game* game = nullptr;

    // Random numbers handed out in order. When they run out, `source` is asked; without a source
    // the test fails and 0 is returned.
    std::deque<double> draws;
    core::SplitMix64* source = nullptr;
    int drawsTaken = 0;

    // Whether to keep the event lines (the randomized test turns them off for speed; the counters
    // below are always kept).
    bool recordEvents = true;
    std::vector<std::string> events;
    std::vector<int> sounds;
    std::vector<int> nameRows;
    int waits = 0;
    int unloads = 0;
    int noFreeSprites = 0;
    int timerChanges = 0;

    // Runs inside each pause of a tick, with the number of pauses so far (1 for the first): tests
    // press keys or ask for a restart, a level or a close here, or fire a timer tick.
    std::function<void(int)> onWait;
    // Runs inside openNameEntry(row). Without a hook the name `enteredName` is stored.
    std::function<void(int)> onNameEntry;
    std::string enteredName = "NEW";

    // Forgets what was recorded so far (the script and the hooks stay).
    void clear();
    // The recorded lines that start with one of the given words, e.g. only({"sound", "score"}).
    std::vector<std::string> only(std::initializer_list<const char*> words) const;
    int count(const std::string& line) const;

    // A pause of the tick has begun: counts it, records "wait" and runs onWait.
    void pauseBegins();

    double random() override;
    void playSound(int w) override;
    void unloadGameWindow() override;
    void openNameEntry(int row) override;
    void noFreeSprite() override;
    void timerChanged() override;
    void traceTick(int64_t k) override;
    void traceScore(int plus, int32_t total, int32_t gap) override;
    void traceLevel(const std::string& text) override;
    void traceChance(const std::string& text) override;
    void traceSpawn(int column, int kind, int sprite) override;
    void traceMsg(const std::string& text) override;

private:
    void line(std::string text);
};

// A board whose next tick loses the round: a falling flask in row 0 on a resting one.
inline const std::vector<std::string> kLostRound{"5f . . . . . .", "6 . . . . . ."};

// A timer tick of `game` played through its pauses as a window would: in each one, the host's
// pauseBegins(), then the pause ends.
void playTick(core::Game& game, RecordingHost& host);

// Boards as text, one string a row from row 0 down, seven blank-separated cells each: "." for an
// empty cell, otherwise the kind, with "f" after it for a falling tile ("5f", "12", ".").
using Rows = std::vector<std::string>;

// Erases the board and places the rows' tiles in reading order with Game::placeTile (so falling
// tiles are drawn half a row lower when Phase is true). `firstRow` puts the given rows lower
// down; rows not given stay empty. Adds a test failure for a malformed row or a refused tile.
void setBoard(core::Game& game, const Rows& rows, int firstRow = 0);
// The board as ten rows in the same notation, joined with newlines.
std::string asAscii(const core::Board& board);
// Ten rows built from `rows` placed at `firstRow`, the others empty: for comparing with asAscii.
std::string ascii(const Rows& rows, int firstRow = 0);
// Every shown sprite, one line each, for failure messages.
std::string describeSprites(const core::Screen& screen);

// The rules that hold between two ticks in play (not on crafted boards): each occupied cell
// owns one shown sprite drawn on its cell and every shown sprite belongs to one cell, drops fall,
// nothing rests in row 0, resting tiles stand in stacks from the bottom, no special outlives its
// tick, the readouts agree with the variables. Returns "" or the first broken rule.
std::string checkBetweenTicks(const core::Game& game);

// A game window loaded on a recording host with the timer on, as the start button leaves it.
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.game = &game;
        game.loadWindow(host);
        game.setTimerEnabled(true);
        host.clear();
    }
    // A crafted position for the next tick: the phase (a step tick or a plain one), no spawn due,
    // the rows from `firstRow` down, nothing recorded yet.
    void position(bool stepTick, const Rows& rows, int firstRow = 0) {
        game.Phase = stepTick ? -1 : 0;
        game.SpawnWait = 100;
        setBoard(game, rows, firstRow);
        host.clear();
    }
    void tick(int n = 1) {
        for (int k = 0; k < n; ++k) playTick(game, host);
    }
    std::string board() const { return asAscii(game.board); }
    const core::Sprite& spriteAt(int i, int j) const {
        return game.screen.Spright[game.board[i][j].SprNo];
    }

    core::Game game;
    RecordingHost host;
};

}  // namespace mirelo::test
