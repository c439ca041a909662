// Stages 5 and 6 of the tick: spawning from the random numbers, the pacing of spawns, the banner;
// the random source, rounding and the level's interval.
#include <gtest/gtest.h>

#include "tests/core/support.h"

namespace mirelo::test {

using namespace core;
namespace {

using Spawn = CoreTest;

TEST(Helpers, RoundHalfEven) {
    // A tie goes to the even neighbour, so 0.5 and 2.5 go down while 1.5 and 3.5 go up, and
    // negative ties follow the same rule. 14.625, 14.5 and 13.875 are 15 - Level / 8 for levels 3,
    // 4 and 9, the sums behind the SpawnWait reset tested further down.
    const struct {
        double x, rounded;
    } cases[] = {{0.0, 0.0},     {0.4999, 0.0},  {0.5, 0.0},  {1.5, 2.0},   {2.5, 2.0},
                 {3.5, 4.0},     {4.5, 4.0},     {2.4, 2.0},  {2.6, 3.0},   {14.5, 14.0},
                 {14.625, 15.0}, {13.875, 14.0}, {-0.5, 0.0}, {-1.5, -2.0}, {-2.5, -2.0},
                 {-2.6, -3.0},   {7.0, 7.0}};
    // EXPECT_EQ compares doubles with ==, for which -0.0 equals 0.0, so the sign of the zero
    // obtained from -0.5 is not tested.
    for (const auto& c : cases) EXPECT_EQ(roundHalfEven(c.x), c.rounded) << c.x;
}

TEST(Helpers, LevelInterval) {
    // The values agree with 300 / sqrt(level) cut to a whole number: level 2 gives 212.13, so 212,
    // and level 9 gives exactly 100.
    const int32_t expected[] = {300, 212, 173, 150, 134, 122, 113, 106, 100};
    for (int level = 1; level <= 9; ++level) EXPECT_EQ(levelInterval(level), expected[level - 1]);
}

TEST(Helpers, SplitMix64Sequence) {
    // The well-known splitmix64 outputs, and the double made of the upper 53 bits.
    SplitMix64 zero(0);
    EXPECT_EQ(zero.nextBits(), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(zero.nextBits(), 0x6E789E6AA1B965F4ull);
    EXPECT_EQ(zero.nextBits(), 0x06C45D188009454Full);
    SplitMix64 one(1);
    // Shifting right by 11 leaves 53 bits, which a double holds exactly, and scaling by a power of
    // two loses nothing, so exact equality is the right test here.
    EXPECT_EQ(one.next(), static_cast<double>(0x910A2DEC89025CC1ull >> 11) * 0x1.0p-53);
    // next() used up the first output of seed 1, so this is the second one: both calls advance the
    // same state.
    EXPECT_EQ(one.nextBits(), 0xBEEB8DA1658EEC67ull);
    // Reseeding must discard the state left by the two numbers already taken; the value expected
    // next is the first output of seed 12345.
    one.seed(12345);
    EXPECT_EQ(one.nextBits(), 0x22118258A9D111A0ull);
    SplitMix64 many(99);
    for (int n = 0; n < 10000; ++n) {
        const double r = many.next();
        ASSERT_GE(r, 0.0);
        // The upper bound must stay excluded: with r = 1 the last kind rule, the integer part of
        // 4r + 1, would give 5 instead of at most 4.
        ASSERT_LT(r, 1.0);
    }
}

struct Draws {
    std::vector<double> draws;  // exactly what the spawn takes: the column's, then the kind's
    int column;
    int kind;
};

TEST_F(Spawn, ColumnAndKindFromTheDraws) {
    // The number of draws depends on the branch: two for an empty flask, four when the second or
    // third test succeeds, five otherwise. For {0.5, 0.5, 0.7, 0.1, 0.25}, 6 * 0.5 gives column 3,
    // then 0.5, 0.7 and 0.1 fail the tests against 0.38, 0.7 and 0.1, and 4 * 0.25 + 1 gives kind
    // 2. A draw equal to a limit fails its test.
    const Draws cases[] = {
        // Columns: 6r rounded, halves to even.
        {{0.0, 0.0}, 0, 5},
        {{0.0833, 0.0}, 0, 5},
        {{0.1, 0.0}, 1, 5},
        {{0.25, 0.0}, 2, 5},
        {{0.4, 0.0}, 2, 5},
        {{0.42, 0.0}, 3, 5},
        {{0.5, 0.0}, 3, 5},
        {{0.75, 0.0}, 4, 5},
        {{0.9, 0.0}, 5, 5},
        {{0.95, 0.0}, 6, 5},
        {{0.99999, 0.0}, 6, 5},
        // Kinds: an empty flask below 0.38.
        {{0.5, 0.379}, 3, 5},
        // Below 0.7 on the second test: 2r + 1 rounded, halves to even.
        {{0.5, 0.38, 0.0, 0.0}, 3, 1},
        {{0.5, 0.38, 0.5, 0.2}, 3, 1},
        {{0.5, 0.5, 0.5, 0.25}, 3, 2},
        {{0.5, 0.5, 0.69, 0.5}, 3, 2},
        {{0.5, 0.5, 0.5, 0.75}, 3, 2},
        {{0.5, 0.5, 0.5, 0.76}, 3, 3},
        {{0.5, 0.5, 0.5, 0.99}, 3, 3},
        // Below 0.1 on the third test: a spoiled flask.
        {{0.5, 0.5, 0.7, 0.0}, 3, 6},
        {{0.5, 0.5, 0.7, 0.099}, 3, 6},
        // Otherwise the integer part of 4r + 1.
        {{0.5, 0.5, 0.7, 0.1, 0.0}, 3, 1},
        {{0.5, 0.5, 0.7, 0.1, 0.2499}, 3, 1},
        {{0.5, 0.5, 0.7, 0.1, 0.25}, 3, 2},
        {{0.5, 0.5, 0.99, 0.5, 0.5}, 3, 3},
        {{0.5, 0.5, 0.7, 0.9, 0.75}, 3, 4},
        {{0.5, 0.5, 0.7, 0.9, 0.999}, 3, 4},
    };
    for (const Draws& c : cases) {
        std::string what = "draws";
        for (double d : c.draws) what += " " + std::to_string(d);
        SCOPED_TRACE(what);
        const std::vector<double>& draws = c.draws;
        position(true, {});
        // This has to follow position(), which sets SpawnWait to 100 to hold spawns back.
        game.SpawnWait = 0;
        host.draws.assign(draws.begin(), draws.end());
        tick();
        // Leftover numbers mean that the spawn drew too few. Drawing too many fails inside
        // RecordingHost::random(), because this test sets no source.
        EXPECT_TRUE(host.draws.empty()) << host.draws.size() << " draws left over";
        EXPECT_EQ(host.drawsTaken, static_cast<int>(draws.size()));
        // A wrong cell ends the test here, since spriteAt() below looks up the sprite through this
        // cell and would describe an unrelated one.
        ASSERT_EQ(game.board[0][c.column].Kind, c.kind) << board();
        EXPECT_TRUE(game.board[0][c.column].Falling);
        EXPECT_EQ(game.board[0][c.column].SprNo, 0);
        const Sprite& s = spriteAt(0, c.column);
        EXPECT_TRUE(s.visible);
        EXPECT_EQ(s.picture, c.kind - 1);
        EXPECT_EQ(s.left, columnLeft(c.column));
        // The tick began with Phase -1 and leaves it at 0, so the new falling tile is drawn
        // exactly on row 0, without the half-row offset.
        EXPECT_EQ(s.top, rowTop(0));
        EXPECT_EQ(s.width, kCellSize);
        EXPECT_EQ(s.height, kCellSize);
        EXPECT_FALSE(s.stretch);
        EXPECT_EQ(game.screen.SpoutLeft, spoutLeft(c.column));
        EXPECT_EQ(host.only({"spawn"}),
                  (std::vector<std::string>{"spawn " + std::to_string(c.column) + " " +
                                            std::to_string(c.kind) + " 0"}));
    }
}

TEST_F(Spawn, TakesTheLowestHiddenSprite) {
    position(true, {"5 6 7 8 . . ."}, 9);
    // The four tiles took sprites 0 to 3 in reading order. Erasing two of them frees 1 and 3, so
    // the expected 1 tells the lowest hidden sprite apart from the last one freed (3) and from the
    // first one not yet used (4).
    game.Eraser(9, 1);
    game.Eraser(9, 3);
    game.SpawnWait = 0;
    host.draws = {0.0, 0.0};
    tick();
    EXPECT_EQ(game.board[0][0].SprNo, 1);
    EXPECT_EQ(host.only({"spawn"}), (std::vector<std::string>{"spawn 0 5 1"}));
}

TEST_F(Spawn, OnlyOnStepTicksWithSpawnWaitRunOut) {
    const struct {
        bool step;
        int16_t spawnWait;
        bool spawns;
    } cases[] = {{true, 0, true},   {true, -1, true},   {true, 1, false},
                 {false, 0, false}, {false, -1, false}, {false, 5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.step ? "step" : "plain") + " SpawnWait " +
                     std::to_string(c.spawnWait));
        position(c.step, {});
        game.SpawnWait = c.spawnWait;
        // Numbers are supplied for the cases without a spawn too, so an unwanted draw shows up in
        // drawsTaken instead of as an exhausted script.
        host.draws = {0.5, 0.0};
        tick();
        EXPECT_EQ(host.only({"spawn"}).size(), c.spawns ? 1u : 0u);
        EXPECT_EQ(host.drawsTaken, c.spawns ? 2 : 0) << "nothing else draws";
        // SpawnWait goes down on plain ticks as well and may pass below zero while it waits for a
        // step tick. A spawn resets it to 15 at this level, and the same tick's decrement makes
        // that 14.
        EXPECT_EQ(game.SpawnWait, c.spawns ? 14 : c.spawnWait - 1);
        host.draws.clear();
    }
}

TEST_F(Spawn, SpawnWaitResetsByLevel) {
    // 15 - Level / 8 rounded, halves to even: level 4 gives 14.5, so 14.
    const int16_t reset[] = {15, 15, 15, 14, 14, 14, 14, 14, 14};
    for (int level = 1; level <= 9; ++level) {
        SCOPED_TRACE(level);
        position(true, {});
        // Level is written directly, so this tests the reset formula without going through
        // chooseLevel().
        game.Level = static_cast<int16_t>(level);
        game.SpawnWait = 0;
        host.draws = {0.5, 0.0};
        tick();
        EXPECT_EQ(game.SpawnWait, reset[level - 1] - 1) << "reset, then one tick's decrement";
    }
}

// The ticks (counted from the new game) on which a spawn happened.
std::vector<int> spawnTicks(const RecordingHost& host) {
    std::vector<int> out;
    int tick = 0;
    for (const std::string& e : host.events) {
        // The trace writes a tick's line before the events of that tick, so the last number read
        // belongs to the spawn lines that follow it.
        if (e.rfind("tick ", 0) == 0) tick = std::stoi(e.substr(5));
        if (e.rfind("spawn ", 0) == 0) out.push_back(tick);
    }
    return out;
}

TEST_F(Spawn, PacingAfterANewGame) {
    SplitMix64 source(7);
    // No draws are scripted, so the numbers come from this generator, and its fixed seed makes the
    // run repeatable.
    host.source = &source;
    for (int level = 1; level <= 9; ++level) {
        SCOPED_TRACE(level);
        game.loadWindow(host);
        game.setTimerEnabled(true);
        game.chooseLevel(level);
        host.clear();
        tick(120);
        // Spawns need an even tick. At levels 1 to 3 SpawnWait is 14 after a spawn and reaches 0
        // after 14 more ticks, but the 15th is plain, so the spawn waits for the 16th. From level
        // 4 on it is 13 after a spawn, and the 14th tick is already a step.
        const int every = level <= 3 ? 16 : 14;
        std::vector<int> expected;
        // A new game starts with SpawnWait 10 and a plain tick. The wait has run out by tick 11,
        // which is plain, so the first spawn comes on tick 12.
        for (int t = 12; t <= 120; t += every) expected.push_back(t);
        EXPECT_EQ(spawnTicks(host), expected);
        EXPECT_EQ(host.count("msg You lose"), 0);
    }
    // A new game through the menu starts the count again.
    game.startOver();
    host.clear();
    tick(30);
    // startOver() does not restart the tick numbering, hence the 120. The gap of 16 also shows
    // that the level is back at 3 or lower after the loop ended on level 9.
    EXPECT_EQ(spawnTicks(host), (std::vector<int>{120 + 12, 120 + 28}));
}

TEST_F(Spawn, FirstTickOfANewGameIsPlain) {
    EXPECT_EQ(game.Phase, 0);
    tick();
    // The seven flasks only moved half a row.
    EXPECT_EQ(board(), ascii({"5f 5f 5f 5f 5f 5f 5f"}));
    // 240 is half of the 480-unit cell: a plain tick moves the sprite while the tile keeps its row
    // on the board.
    for (int c = 0; c < kColumns; ++c) EXPECT_EQ(spriteAt(0, c).top, rowTop(0) + 240);
    EXPECT_EQ(game.Phase, -1);
    EXPECT_EQ(game.SpawnWait, 9);
}

TEST_F(Spawn, FlasksOfANewGameReachRowNineAndRest) {
    // A record falls one row per two ticks: row 9 after 18 ticks, at rest on the 19th.
    game.SpawnWait = 100;
    tick(18);
    EXPECT_EQ(board(), ascii({"5f 5f 5f 5f 5f 5f 5f"}, 9));
    EXPECT_TRUE(host.sounds.empty());
    host.clear();
    tick();
    EXPECT_EQ(board(), ascii({"5 5 5 5 5 5 5"}, 9));
    // One landing sound is expected for each of the seven columns, all within the same tick.
    EXPECT_EQ(host.sounds, std::vector<int>(7, 2));
}

TEST_F(Spawn, BannerChangesEverySecondTick) {
    // Start values 0 to 2 pick bitmaps 31 to 33 and wrap round after 33. The value 7 lies outside
    // that range and behaves like 0, not like its remainder by 3, which would show 32 first.
    const struct {
        int16_t animFrame;
        std::vector<int16_t> banners;  // after each of 12 ticks
    } cases[] = {
        {0, {31, 31, 32, 32, 33, 33, 31, 31, 32, 32, 33, 33}},
        {2, {33, 33, 31, 31, 32, 32, 33, 33, 31, 31, 32, 32}},
        {7, {31, 31, 32, 32, 33, 33, 31, 31, 32, 32, 33, 33}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.animFrame);
        game.loadWindow(host);
        game.setTimerEnabled(true);
        EXPECT_EQ(game.screen.BannerBitmap, 31);
        game.AnimFrame = c.animFrame;
        // With the initial wait of 10 a spawn would fall on tick 12, the last one here, and
        // random() would fail the test for want of scripted numbers.
        game.SpawnWait = 100;
        std::vector<int16_t> seen;
        for (int n = 0; n < 12; ++n) {
            tick();
            seen.push_back(game.screen.BannerBitmap);
        }
        EXPECT_EQ(seen, c.banners);
    }
}

TEST_F(Spawn, TicksDoNothingWhileTheTimerIsOff) {
    game.setTimerEnabled(false);
    const std::string before = board();
    // playTick() calls the timer handler directly, so it is the game itself that must ignore the
    // call while its timer is off; not even a "tick" line may appear.
    tick(5);
    EXPECT_EQ(board(), before);
    EXPECT_EQ(game.ticksRun(), 0);
    EXPECT_TRUE(host.events.empty());
}

}  // namespace
}  // namespace mirelo::test
