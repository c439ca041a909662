// Operations a window calls with cells off the board, or wild numbers, are refused or held in
// range.
#include <cmath>
#include <functional>
#include <limits>

#include "tests/core/support.h"

namespace mirelo::test {

using namespace core;
namespace {

class HostCalls : public CoreTest {};

struct OffBoardCall {
    const char* name;
    std::function<void(Game&)> call;
};

TEST_F(HostCalls, CellsOffTheBoardAreRefused) {
    const OffBoardCall calls[] = {
        {"Eraser above row 0", [](Game& g) { g.Eraser(-1, 0); }},
        {"Eraser below row 9", [](Game& g) { g.Eraser(10, 0); }},
        {"Eraser left of column 0", [](Game& g) { g.Eraser(9, -1); }},
        {"Eraser right of column 6", [](Game& g) { g.Eraser(9, 7); }},
        {"Kawaru in row 9 (no cell below)", [](Game& g) { g.Kawaru(9, 0, 7); }},
        {"Kawaru above row 0", [](Game& g) { g.Kawaru(-1, 0, 7); }},
        {"Kawaru right of column 6", [](Game& g) { g.Kawaru(8, 7, 7); }},
        {"Bomb below row 9", [](Game& g) { g.Bomb(10, 0, 14, true, -480, 960, -720, 2000); }},
        {"Bomb left of column 0", [](Game& g) { g.Bomb(9, -1, 14, true, -480, 960, -720, 2000); }},
        {"Bomb2 above row 0", [](Game& g) { g.Bomb2(-1, 0); }},
        {"Bomb2 right of column 6", [](Game& g) { g.Bomb2(9, 7); }},
        {"Revolve with column 6 on the left", [](Game& g) { g.Revolve(9, 6); }},
        {"Revolve left of column 0", [](Game& g) { g.Revolve(9, -1); }},
        {"Revolve below row 9", [](Game& g) { g.Revolve(10, 0); }},
        {"placeTile below row 9", [](Game& g) { EXPECT_FALSE(g.placeTile(10, 0, 5, false)); }},
        {"placeTile right of column 6", [](Game& g) { EXPECT_FALSE(g.placeTile(0, 7, 5, false)); }},
        {"placeTile on an occupied cell",
         [](Game& g) { EXPECT_FALSE(g.placeTile(9, 0, 5, false)); }},
        {"placeTile of kind 19", [](Game& g) { EXPECT_FALSE(g.placeTile(8, 0, 19, false)); }},
    };
    for (const OffBoardCall& c : calls) {
        SCOPED_TRACE(c.name);
        position(true, {"8 5 6 7 9 11 13", "8 5 6 7 9 11 13"}, 8);
        const std::string boardBefore = board();
        const std::string spritesBefore = describeSprites(game.screen);
        const int16_t hitPoints = game.HitPoints;
        c.call(game);
        EXPECT_EQ(board(), boardBefore);
        EXPECT_EQ(describeSprites(game.screen), spritesBefore);
        EXPECT_EQ(game.HitPoints, hitPoints);
    }
}

TEST_F(HostCalls, StateWrittenOutOfRangeByAHostIsNotFollowedOffTheBoard) {
    // SaruPos is held to 0..5 by SaruMove only: written directly, a swap finds no cells to move.
    for (const int16_t pos : {int16_t{6}, int16_t{-1}, int16_t{300}}) {
        SCOPED_TRACE(pos);
        position(true, {"5 5 5 5 5 5 5"}, 9);
        const std::string before = board();
        game.SaruPos = pos;
        game.KeyFree = -1;
        game.Form_KeyDown(kKeyDown);
        EXPECT_EQ(board(), before);
        EXPECT_EQ(host.only({"sound"}), (std::vector<std::string>{"sound 5"}));
    }
    // A SprNo outside the pool names a sprite nobody draws: erasing and ticking leave the pool
    // alone.
    for (const int16_t sprNo : {int16_t{71}, int16_t{-1}, int16_t{32767}}) {
        SCOPED_TRACE(sprNo);
        position(false, {"5f . . . . . .", "5 . . . . . ."}, 8);
        game.board[8][0].SprNo = sprNo;
        const std::string spritesBefore = describeSprites(game.screen);
        tick();
        EXPECT_EQ(describeSprites(game.screen), spritesBefore);
        game.Eraser(8, 0);
        EXPECT_EQ(game.board[8][0].Kind, 0);
        EXPECT_TRUE(game.screen.Spright[0].visible)
            << "the sprite the cell named before is left alone";
    }
}

TEST_F(HostCalls, WildNumbersStayInRange) {
    // Edges and sizes far beyond any board, so that no sum of them can overflow.
    position(true, {"8 . . . . . ."}, 9);
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    game.Bomb(9, 0, 14, true, kMax, kMax, kMax, kMax);
    game.Bomb(9, 0, 14, true, kMax, kMax, kMax, kMax);
    const Sprite& far = spriteAt(9, 0);
    EXPECT_GT(far.left, 1000000);
    EXPECT_GT(far.top, 1000000);
    EXPECT_GT(far.width, 1000000);
    game.Bomb(9, 0, 14, true, kMin, -5, kMin, kMin);
    const Sprite& back = spriteAt(9, 0);
    EXPECT_LT(back.left, -1000000);
    EXPECT_EQ(back.width, 0);
    EXPECT_EQ(back.height, 0);
    // A kind far outside 0..18 is stored as its 16 bits, its picture one less.
    position(true, {". . . . . . .", "8 . . . . . ."}, 8);
    game.placeTile(8, 0, 1, true);
    game.Kawaru(8, 0, std::numeric_limits<int>::min());
    EXPECT_EQ(game.board[9][0].Kind, 0);
    EXPECT_EQ(spriteAt(9, 0).picture, -1);
    // A caption at the right edge of the number range: its shadow wraps instead of overflowing.
    game.showCaption("You lose", kMax, 3000);
    EXPECT_EQ(game.screen.msgLbl[1].left, kMin + 49);
}

TEST_F(HostCalls, RandomNumbersOutsideZeroToOneKeepTheSpawnOnTheBoard) {
    const double kNan = std::nan("");
    const struct {
        double column;
        int expected;
    } cases[] = {{1.0, 6}, {7.5, 6}, {1e300, 6}, {-0.5, 0}, {-1e300, 0}, {kNan, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        position(true, {". . . . . . ."}, 9);
        game.SpawnWait = 0;
        // The column, then kind draws from the last branch, the kind from a wild draw too.
        host.draws = {c.column, 0.9, 0.9, 0.9, c.column};
        tick();
        const auto spawns = host.only({"spawn"});
        ASSERT_EQ(spawns.size(), 1u);
        // 4r + 1 for the largest double below 1 rounds to 5 in double arithmetic.
        const int kind = game.board[0][c.expected].Kind;
        EXPECT_TRUE(kind >= 1 && kind <= 5) << spawns[0];
        EXPECT_EQ(game.board[0][c.expected].SprNo, 0) << spawns[0];
    }
}

}  // namespace
}  // namespace mirelo::test
