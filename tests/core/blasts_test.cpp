// Stages 2 to 4 of the tick: specials lit and fired, what their blasts do, and the tick's score;
// Bomb and Bomb2 on their own.
#include <gtest/gtest.h>

#include "tests/core/support.h"

namespace mirelo::test {

using namespace core;
namespace {

using Specials = CoreTest;

// Pictures count from 0, so a tile in its cell shows its Kind less one: the blue blast is kind 15
// and has picture 14. A cell is 480 by 480 in the units used here.
struct Look {
    int16_t picture;
    int32_t left, top, width, height;
    bool stretch;
};

// The checks are non-fatal, so one run reports each field that differs. Visibility is not
// compared: a hidden sprite keeps its picture and geometry, and a caller that cares about it
// checks it separately.
void expectLook(const Sprite& s, const Look& l) {
    EXPECT_EQ(s.picture, l.picture);
    EXPECT_EQ(s.left, l.left);
    EXPECT_EQ(s.top, l.top);
    EXPECT_EQ(s.width, l.width);
    EXPECT_EQ(s.height, l.height);
    EXPECT_EQ(s.stretch, l.stretch);
}

// Each special stands alone in (5, 3), clear of the edges and of other tiles. The blast picture
// exists only while the tick is waiting, so the sprite is copied from inside the wait and looked
// at again once the tick is over.
TEST_F(Specials, LitPictureStaysUpUntilItsTurnAndTheSpriteReturnsToItsCell) {
    const int32_t x = columnLeft(3), y = rowTop(5);
    const struct {
        const char* what;
        const char* special;
        int sound;
        // One entry per wait, so the length is also the expected number of waits. The blue blast
        // spans y - 480 to y + 480, its own row and the one above, while the red one keeps the
        // height of a single row.
        std::vector<Look> atWaits;  // the special's sprite at each of its waits
        const char* after;          // row 5 after the tick
        // Checked even where the cell ends up empty. The green blast ends with picture 3, the
        // yellow drop it turns into, and the coin keeps its second picture, 18.
        Look end;                   // its sprite after the tick
    } cases[] = {
        {"blue blast",
         "15",
         3,
         {{14, x - 720, y - 480, 2000, 960, true}},
         ". . . . . . .",
         {14, x, y, 480, 480, false}},
        {"red blast",
         "16",
         3,
         {{15, x - 720, y, 2000, 480, true}},
         ". . . . . . .",
         {15, x, y, 480, 480, false}},
        {"green blast",
         "17",
         3,
         {{16, x, y, 480, 480, false}},
         ". . . 4f . . .",
         {3, x, y, 480, 480, false}},
        {"gold coin",
         "18",
         4,
         {{17, x, y, 480, 480, false}, {18, x, y, 480, 480, false}},
         ". . . . . . .",
         {18, x, y, 480, 480, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        position(false, {std::string(". . . ") + c.special + " . . ."}, 5);
        // Read before the tick: a special that fires may empty its cell, which then no longer
        // leads to the sprite it used.
        const int k = game.board[5][3].SprNo;
        std::vector<Sprite> seen;
        host.onWait = [&](int) {
            seen.push_back(game.screen.Spright[k]);
            EXPECT_TRUE(game.screen.Spright[k].visible);
        };
        tick();
        // The hook holds a reference to seen, which is destroyed at the end of this pass, so it
        // must be removed before then.
        host.onWait = nullptr;
        // This one is fatal because the next loop uses positions in seen to index atWaits, and an
        // extra wait would run past its end.
        ASSERT_EQ(seen.size(), c.atWaits.size());
        for (size_t n = 0; n < seen.size(); ++n) expectLook(seen[n], c.atWaits[n]);
        EXPECT_EQ(host.sounds, (std::vector<int>{c.sound}));
        EXPECT_EQ(board(), ascii({c.after}, 5));
        expectLook(game.screen.Spright[k], c.end);
        // The sprite may stay visible only if the cell still holds a tile. Here that is the green
        // blast, whose drop must take over the same sprite.
        EXPECT_EQ(game.screen.Spright[k].visible, game.board[5][3].Kind != 0);
        if (game.board[5][3].Kind) {
            EXPECT_EQ(game.board[5][3].SprNo, k);
        }
    }
}

// The whole event list is compared, so order counts: one sound, then both waits, and the score
// last. The first number of a score event is the gain and the second the new total.
TEST_F(Specials, GoldCoinWaitsTwiceAndScoresFiveHundred) {
    position(false, {". . . . . . 18"}, 9);
    tick();
    EXPECT_EQ(host.events,
              (std::vector<std::string>{"tick 1", "sound 4", "wait", "wait", "score 500 500 0"}));
    EXPECT_EQ(board(), ascii({}));
}

// Both pictures start at board row firstRow. The points are the sum for specials and reverted
// flasks, multiplied by the number of specials that fired.
struct Blast {
    const char* what;
    int firstRow;
    Rows before, after;
    int points;
};

// Blue hits the three cells above it, red the two cells beside it, and cells beyond an edge are
// skipped. A blast is worth 100, a coin 500 and a reverted flask 50; destroyed flasks add nothing.
// Red beside a coin thus gives (100 + 500 + 50) * 2 = 1300, and seven coins give 3500 * 7 = 24500.
TEST_F(Specials, BlastsHitTheirNeighboursOnly) {
    const Blast cases[] = {
        {"blue in the middle",
         4,
         {"7 7 7 7 7 7 7", "7 7 7 15 7 7 7"},
         {"7 7 1f 1f 1f 7 7", "7 7 7 . 7 7 7"},
         250},
        {"blue in column 0",
         4,
         {"7 7 7 7 7 7 7", "15 7 7 7 7 7 7"},
         {"1f 1f 7 7 7 7 7", ". 7 7 7 7 7 7"},
         200},
        {"blue in column 6",
         4,
         {"7 7 7 7 7 7 7", "7 7 7 7 7 7 15"},
         {"7 7 7 7 7 1f 1f", "7 7 7 7 7 7 ."},
         200},
        {"blue in row 0",
         0,
         {"7 7 7 15 7 7 7", "7 7 7 7 7 7 7"},
         {"7 7 7 . 7 7 7", "7 7 7 7 7 7 7"},
         100},
        // A reverted flask falls and so does the resting tile on it.
        {"red in the middle",
         4,
         {"7 7 7 7 7 7 7", "7 7 7 16 7 7 7"},
         {"7 7 7f 7 7f 7 7", "7 7 1f . 1f 7 7"},
         200},
        {"red in column 0",
         4,
         {"7 7 7 7 7 7 7", "16 7 7 7 7 7 7"},
         {"7 7f 7 7 7 7 7", ". 1f 7 7 7 7 7"},
         150},
        {"red in column 6",
         4,
         {"7 7 7 7 7 7 7", "7 7 7 7 7 7 16"},
         {"7 7 7 7 7 7f 7", "7 7 7 7 7 1f ."},
         150},
        {"red in row 0",
         0,
         {"7 7 7 16 7 7 7", "7 7 7 7 7 7 7"},
         {"7 7 1f . 1f 7 7", "7 7 7 7 7 7 7"},
         200},
        {"red in row 0 destroying flasks",
         0,
         {"16 5 . . . 6 16", "5 5 . . . 5 5"},
         {". . . . . . .", "5 5 . . . 5 5"},
         2 * 200},
        // Destroyed flasks release what rests on them; reverted ones fall with what rests on
        // them; the walk stops at the first gap.
        {"blue destroying and reverting",
         5,
         {". . . . 5 . .", ". . 9 . . . .", ". . 7 . 8 . .", ". . 5 6 8 . .", ". . 7 15 7 . ."},
         {". . . . 5 . .", ". . 9f . . . .", ". . 7f . 8f . .", ". . . . 1f . .", ". . 7 . 7 . ."},
         150},
        // A special never sets off another one: each goes in its own turn.
        {"blue beside red",
         8,
         {"7 7 7 7 7 7 7", "7 7 15 16 7 7 7"},
         {"7 1f 1f 1f 7f 7 7", "7 7 . . 1f 7 7"},
         2 * (200 + 4 * 50)},
        {"two reds side by side", 9, {". 7 16 16 7 . ."}, {". 1f . . 1f . ."}, 2 * (200 + 2 * 50)},
        {"red beside a gold coin", 9, {"7 16 18 . . . ."}, {"1f . . . . . ."}, 1300},
        {"two gold coins", 9, {". 18 . . 18 . ."}, {". . . . . . ."}, 2000},
        {"seven gold coins", 9, {"18 18 18 18 18 18 18"}, {". . . . . . ."}, 24500},
    };
    for (const Blast& c : cases) {
        SCOPED_TRACE(c.what);
        // With the total back at 0, the gain and the new total in the score event are the same
        // number.
        game.Score = 0;
        position(false, c.before, c.firstRow);
        tick();
        EXPECT_EQ(board(), ascii(c.after, c.firstRow));
        // Stage 4 passes the whole product in one call.
        EXPECT_EQ(host.only({"score"}),
                  (std::vector<std::string>{"score " + std::to_string(c.points) + " " +
                                            std::to_string(c.points) + " 0"}));
        // Both counters must be back at zero after the payout, so that this tick's hits cannot
        // enter the next tick's product.
        EXPECT_EQ(game.HitCount, 0);
        EXPECT_EQ(game.HitPoints, 0);
        // Every reverted flask shows its drop's picture.
        for (int i = 0; i < kRows; ++i)
            for (int j = 0; j < kColumns; ++j)
                if (game.board[i][j].Kind) {
                    EXPECT_EQ(spriteAt(i, j).picture, game.board[i][j].Kind - 1) << i << "," << j;
                }
    }
}

// Boards are recorded at each wait, and a special is still in its cell while it waits. Each
// snapshot therefore shows the effects of the specials before it, but not its own.
TEST_F(Specials, SpecialsFireTopDownWithOneWaitEach) {
    position(false, {". . . . 15 . .", ". 18 . . . . .", ". . . . . . .", "16 . . . . . 17"}, 6);
    std::vector<std::string> boards;
    host.onWait = [&](int) { boards.push_back(board()); };
    tick();
    // Blue (6, 4) first, then the coin (7, 1) twice, red (9, 0), green (9, 6).
    ASSERT_EQ(boards.size(), 5u);
    EXPECT_EQ(boards[0],
              ascii({". . . . 15 . .", ". 18 . . . . .", ". . . . . . .", "16 . . . . . 17"}, 6));
    // The coin's first wait: blue has already gone. The snapshot after this one is the coin's
    // second wait.
    EXPECT_EQ(boards[1],
              ascii({". . . . . . .", ". 18 . . . . .", ". . . . . . .", "16 . . . . . 17"}, 6));
    EXPECT_EQ(boards[3],
              ascii({". . . . . . .", ". . . . . . .", ". . . . . . .", "16 . . . . . 17"}, 6));
    EXPECT_EQ(boards[4],
              ascii({". . . . . . .", ". . . . . . .", ". . . . . . .", ". . . . . . 17"}, 6));
    EXPECT_EQ(board(), ascii({". . . . . . 4f"}, 9));
    // The coin waits twice but sounds once. The sum is 100 + 500 + 100 + 100 = 800, multiplied by
    // the four specials fired.
    EXPECT_EQ(host.only({"sound", "score"}),
              (std::vector<std::string>{"sound 3", "sound 4", "sound 3", "sound 3",
                                        "score " + std::to_string(4 * 800) + " 3200 0"}));
}

// Stage 1 runs before specials are lit, so a blast made by a landing drop does not wait for
// another tick. The half flask in (9, 6) survives because blue hits the row above, not the cells
// beside it.
TEST_F(Specials, SpecialMadeByADropIsLitAndFiredInTheSameTick) {
    position(true, {". . . . . 1f .", ". . 5 . . 8 7"}, 8);
    std::vector<int16_t> pictures;
    host.onWait = [&](int) { pictures.push_back(spriteAt(9, 5).picture); };
    tick();
    // The full flask became a blue blast, which is lit before it fires.
    EXPECT_EQ(pictures, (std::vector<int16_t>{14}));
    EXPECT_EQ(board(), ascii({". . 5 . . . 7"}, 9));
    // Just the blast's 100: completing a special does not earn the ten points of an ordinary fill.
    EXPECT_EQ(game.Score, 100);
}

TEST_F(Specials, GreenBlastLeavesAFallingYellowDrop) {
    // On the step tick it fires, the drop vanishes from row 9 on the next tick.
    position(true, {". . 17 . . . ."}, 9);
    // The blast turns into the drop in place, so the cell must still name this sprite after the
    // tick.
    const int k = game.board[9][2].SprNo;
    tick();
    EXPECT_EQ(board(), ascii({". . 4f . . . ."}, 9));
    EXPECT_EQ(game.board[9][2].SprNo, k);
    EXPECT_EQ(game.screen.Spright[k].picture, 3);
    host.clear();
    // The drop appeared after stage 1 of the previous tick had run, so this is the first tick that
    // finds it in row 9 and removes it with sound 0.
    tick();
    EXPECT_EQ(board(), ascii({}));
    EXPECT_EQ(host.sounds, (std::vector<int>{0}));

    // Above an empty flask the drop half fills it with yellow on the next step tick.
    game.Score = 0;
    position(true, {". . 17 . . . .", ". . 5 . . . ."}, 8);
    tick();
    EXPECT_EQ(board(), ascii({". . 4f . . . .", ". . 5 . . . ."}, 8));
    tick();  // plain
    EXPECT_EQ(board(), ascii({". . 4f . . . .", ". . 5 . . . ."}, 8));
    host.clear();
    tick();  // step
    EXPECT_EQ(board(), ascii({". . 13 . . . ."}, 9));
    EXPECT_EQ(host.sounds, (std::vector<int>{0}));
    // The first score event is the fill's own: 10 gained on top of the 100 from the green blast.
    // The tick's product of 0 follows it.
    EXPECT_EQ(host.only({"score"}).front(), "score 10 110 0");
}

TEST_F(Specials, EveryTickScoresEvenWhenNothingScored) {
    position(false, {});
    tick(2);
    EXPECT_EQ(host.only({"score"}), (std::vector<std::string>{"score 0 0 0", "score 0 0 0"}));
}

// ---------------------------------------------------------------- Bomb and Bomb2 alone

struct Hit {
    const char* what;
    Rows before, after;  // rows 4 to 8; the hit is on (8, 3)
    // Only a flask that reverts to its drop earns 50. Destroying an empty or spoiled flask earns
    // nothing, though it still releases the tiles above.
    int16_t hitPoints;
};

// Hits one cell directly, without a tick. A resting flask releases the unbroken run of resting
// tiles above it; a gap or a falling tile ends that run, and a flask that was already falling
// releases nothing.
TEST_F(Specials, Bomb2OnOneCell) {
    const Hit cases[] = {
        {"empty cell", {". . . 5 . . .", ". . . . . . ."}, {". . . 5 . . .", ". . . . . . ."}, 0},
        {"drop", {". . . 5 . . .", ". . . 2f . . ."}, {". . . 5 . . .", ". . . 2f . . ."}, 0},
        {"special", {". . . 5 . . .", ". . . 16 . . ."}, {". . . 5 . . .", ". . . 16 . . ."}, 0},
        {"empty flask under two",
         {". . . 9 . . .", ". . . 6 . . .", ". . . 5 . . ."},
         {". . . 9f . . .", ". . . 6f . . .", ". . . . . . ."},
         0},
        {"spoiled flask",
         {". . . 5 . . .", ". . . 6 . . ."},
         {". . . 5f . . .", ". . . . . . ."},
         0},
        {"half green under a stack with a gap",
         {". . . 8 . . .", ". . . . . . .", ". . . 5 . . .", ". . . 13 . . .", ". . . 11 . . ."},
         {". . . 8 . . .", ". . . . . . .", ". . . 5f . . .", ". . . 13f . . .", ". . . 3f . . ."},
         50},
        {"falling full flask",
         {". . . 5 . . .", ". . . 8f . . ."},
         {". . . 5 . . .", ". . . 1f . . ."},
         50},
        {"full flask under a falling tile",
         {". . . 7 . . .", ". . . 5f . . .", ". . . 8 . . ."},
         {". . . 7 . . .", ". . . 5f . . .", ". . . 1f . . ."},
         50},
    };
    for (const Hit& c : cases) {
        SCOPED_TRACE(c.what);
        // Aligns the last string with row 8 whatever the number of rows: two strings start at row
        // 7, five at row 4.
        const int first = 9 - static_cast<int>(c.before.size());
        position(false, c.before, first);
        // Bomb2 adds to this counter, so it has to start from zero for the comparison below.
        game.HitPoints = 0;
        game.Bomb2(8, 3);
        EXPECT_EQ(board(), ascii(c.after, first));
        EXPECT_EQ(game.HitPoints, c.hitPoints);
        EXPECT_TRUE(host.sounds.empty());
    }
}

// Kinds 7 to 14 come in pairs, half and full, for each of four colours. Both halves of a pair give
// the same drop and the same 50 points.
TEST_F(Specials, Bomb2RevertsEveryFlaskToItsDrop) {
    for (int kind = 7; kind <= 14; ++kind) {
        SCOPED_TRACE(kind);
        position(false, {});
        ASSERT_TRUE(game.placeTile(9, 6, kind, false));
        const int k = game.board[9][6].SprNo;
        game.HitPoints = 0;
        game.Bomb2(9, 6);
        // Integer division joins each pair: 7 and 8 both give 1, while 13 and 14 both give 4.
        const int drop = (kind - 5) / 2;
        EXPECT_EQ(game.board[9][6].Kind, drop);
        EXPECT_TRUE(game.board[9][6].Falling);
        EXPECT_EQ(game.board[9][6].SprNo, k);
        EXPECT_EQ(game.screen.Spright[k].picture, drop - 1);
        EXPECT_EQ(game.screen.Spright[k].top, rowTop(9)) << "the sprite stays where it is";
        EXPECT_EQ(game.HitPoints, 50);
    }
}

// There is no row above to walk into. The two hits cover both outcomes, a flask destroyed and a
// flask reverted.
TEST_F(Specials, Bomb2InRowZeroReleasesNothing) {
    position(false, {"5 . . . . . 7"});
    game.Bomb2(0, 0);
    game.Bomb2(0, 6);
    EXPECT_EQ(board(), ascii({". . . . . . 1f"}));
}

// Bomb's last four numbers are a shift of top, a height, a shift of left and a width. Shifts apply
// to the sprite's current place, so restoring needs the opposite shifts: -720 is undone by 720.
// The tiles stand in columns 6 and 0, where the widened picture reaches past the board and must
// not be clipped.
TEST_F(Specials, BombExpandAndRestoreReturnTheSpriteToItsCell) {
    position(false, {". . . . . . 15", "16 . . . . . ."}, 4);
    Sprite& blue = game.screen.Spright[game.board[4][6].SprNo];
    game.Bomb(4, 6, 14, true, -480, 960, -720, 2000);
    expectLook(blue, {14, columnLeft(6) - 720, rowTop(4) - 480, 2000, 960, true});
    game.Bomb(4, 6, 14, false, 480, 480, 720, 480);
    expectLook(blue, {14, columnLeft(6), rowTop(4), 480, 480, false});
    Sprite& red = game.screen.Spright[game.board[5][0].SprNo];
    game.Bomb(5, 0, 15, true, 0, 480, -720, 2000);
    expectLook(red, {15, columnLeft(0) - 720, rowTop(5), 2000, 480, true});
    game.Bomb(5, 0, 15, false, 0, 480, 720, 480);
    expectLook(red, {15, columnLeft(0), rowTop(5), 480, 480, false});
    EXPECT_EQ(board(), ascii({". . . . . . 15", "16 . . . . . ."}, 4)) << "cells untouched";
}

// Kawaru merges a tile into the cell below: the upper cell empties and its sprite is hidden, and
// the lower cell takes the given kind.
TEST_F(Specials, KawaruKeepsTheLowerSpriteAndEraserHidesIt) {
    position(false, {". 3f . . . . .", ". 5 . . . . ."}, 8);
    const int drop = game.board[8][1].SprNo, flask = game.board[9][1].SprNo;
    game.Kawaru(8, 1, 11);
    EXPECT_EQ(board(), ascii({". . . . . . .", ". 11 . . . . ."}, 8));
    EXPECT_FALSE(game.screen.Spright[drop].visible);
    EXPECT_EQ(game.board[9][1].SprNo, flask);
    EXPECT_EQ(game.screen.Spright[flask].picture, 10);
    game.Eraser(9, 1);
    EXPECT_FALSE(game.screen.Spright[flask].visible);
    EXPECT_EQ(board(), ascii({}));
    // With both tiles gone the pool offers number 0, so neither the merge nor the erasure still
    // holds it.
    EXPECT_EQ(game.freeSprite(), 0);
}

}  // namespace
}  // namespace mirelo::test
