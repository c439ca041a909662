// The keys: moving the monkey, the swap and its rows, KeyFree, and Wait.
#include <gtest/gtest.h>

#include <map>

#include "tests/core/support.h"

namespace mirelo::test {

using namespace core;
namespace {

using Keys = CoreTest;

// Each case starts the monkey at `from`, arms KeyFree with -1 and sends a single press. A left key
// at 0 and a right key at 5 change nothing, while from 2 they lead to 1 and 3. The shift argument
// has no influence. Down and the codes 65 and 38 leave the position alone, yet they too must bring
// KeyFree to 0.
TEST_F(Keys, MovesAreClampedToTheSixPositions) {
    const struct {
        int16_t from;
        int16_t key;
        int16_t shift;
        int16_t to;
    } cases[] = {
        {0, kKeyLeft, 0, 0}, {0, kKeyPad4, 0, 0},  {5, kKeyRight, 0, 5}, {5, kKeyPad6, 0, 5},
        {2, kKeyLeft, 0, 1}, {2, kKeyPad4, 0, 1},  {2, kKeyRight, 0, 3}, {2, kKeyPad6, 0, 3},
        {2, kKeyLeft, 1, 1}, {2, kKeyRight, 2, 3}, {4, kKeyPad4, 4, 3},  {3, 65, 0, 3},
        {3, kKeyDown, 0, 3}, {3, 38, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.from) + " key " + std::to_string(c.key) +
                     " shift " + std::to_string(c.shift));
        // SaruPos is a plain variable, so assigning it leaves the picture where it was; SaruMove
        // brings the screen into step before the key is tried.
        game.SaruPos = c.from;
        game.SaruMove();
        game.KeyFree = -1;
        game.Form_KeyDown(c.key, c.shift);
        EXPECT_EQ(game.SaruPos, c.to);
        EXPECT_EQ(game.screen.SaruLeft, saruLeft(c.to));
        EXPECT_EQ(game.KeyFree, 0) << "every handled press takes KeyFree";
    }
    game.SaruPos = 0;
    game.SaruMove();
    EXPECT_EQ(game.screen.SaruLeft, 360);
    game.SaruPos = 5;
    game.SaruMove();
    EXPECT_EQ(game.screen.SaruLeft, 3960);
}

// The clamp sits in SaruMove itself and is written back to SaruPos, so a bad value does not
// survive the call: -3 and -1 become 0, 6 and 40 become 5. Six positions are enough for seven
// columns because position p stands for the pair p and p + 1.
TEST_F(Keys, SaruMoveClampsOutOfRangePositions) {
    for (int16_t p : {-3, -1, 6, 40}) {
        game.SaruPos = p;
        game.SaruMove();
        EXPECT_EQ(game.SaruPos, p < 0 ? 0 : 5);
    }
}

// KeyFree is the permission to swap: -1 grants one swap, a press uses it up, and a release grants
// it again. The swap sound, number 5, serves as the counter of swaps carried out, and the board
// shows the same pair going 5 6, 6 5, 5 6.
TEST_F(Keys, OneSwapPerPress) {
    position(false, {". . 5 6 . . ."}, 9);
    game.SaruPos = 2;
    game.KeyFree = -1;
    const auto swaps = [&] { return host.count("sound 5"); };
    game.Form_KeyDown(kKeyDown);
    EXPECT_EQ(swaps(), 1);
    EXPECT_EQ(board(), ascii({". . 6 5 . . ."}, 9));
    // Neither a repeat of the same key nor the other swap key may swap here, because no release
    // has come since the first Down.
    game.Form_KeyDown(kKeyDown);  // auto-repeat
    game.Form_KeyDown(kKeyPad5);
    EXPECT_EQ(swaps(), 1);
    game.Form_KeyUp(kKeyDown);
    game.Form_KeyDown(kKeyPad5);
    EXPECT_EQ(swaps(), 2);
    EXPECT_EQ(board(), ascii({". . 5 6 . . ."}, 9));
    // The release of any key arms the next swap.
    game.Form_KeyUp(65);
    game.Form_KeyDown(kKeyDown);
    EXPECT_EQ(swaps(), 3);
    // Any press in between, even one that does nothing, takes it away again.
    game.Form_KeyUp();
    // Key 65 uses up the permission of the release before it, so the Down after it finds KeyFree
    // at 0. The Left below does the same, and the count stays at 3.
    game.Form_KeyDown(65);
    game.Form_KeyDown(kKeyDown);
    game.Form_KeyUp();
    game.Form_KeyDown(kKeyLeft);
    game.Form_KeyDown(kKeyDown);
    EXPECT_EQ(swaps(), 3);
}

// The pose flips between 0 and 1 with each swap, and the picture on the screen follows it.
// Starting from 0, three swaps give 1, 0, 1.
TEST_F(Keys, SwapTurnsTheMonkeyAbout) {
    position(false, {});
    game.SaruPose = 0;
    for (int16_t expected : {1, 0, 1}) {
        // The release has to come first in every round, or the second and third Down would be
        // ignored as repeats.
        game.Form_KeyUp();
        game.Form_KeyDown(kKeyDown);
        EXPECT_EQ(game.SaruPose, expected);
        EXPECT_EQ(game.screen.SaruPicture, expected);
    }
    // Two empty columns on a plain phase: no cell changes, the sound still plays.
    EXPECT_EQ(board(), ascii({}));
    EXPECT_EQ(host.sounds, (std::vector<int>{5, 5, 5}));
}

// One swap with the board around it. `before` and `after` list rows from firstRow downwards, so
// firstRow 7 with three strings covers rows 7 to 9; an f after a number marks a falling tile.
// saruPos is the left column of the pair that is exchanged.
struct SwapRows {
    const char* what;
    bool phase;
    int16_t saruPos;
    int firstRow;
    Rows before, after;
};

// The taller of the two resting stacks decides how many rows are exchanged. In the first two cases
// it fills rows 5 to 9, so those rows change sides in both phases. Row 4, with 2f and 3f, changes
// only when the phase is true, and 1f in row 3 stays put either way.
TEST_F(Keys, SwapExchangesTheStacksAndTheRowAboveOnPhaseTrue) {
    const SwapRows cases[] = {
        {"stacks of three and five, plain phase",
         false,
         2,
         3,
         {". . 1f . . . .", ". . 2f 3f . . .", ". . . 8 . . .", ". . . 10 . . .", ". . 5 12 . . .",
          ". . 6 14 . . .", ". . 7 9 . . ."},
         {". . 1f . . . .", ". . 2f 3f . . .", ". . 8 . . . .", ". . 10 . . . .", ". . 12 5 . . .",
          ". . 14 6 . . .", ". . 9 7 . . ."}},
        // Between a plain and a step tick the row above the taller stack travels too.
        {"stacks of three and five, phase true",
         true,
         2,
         3,
         {". . 1f . . . .", ". . 2f 3f . . .", ". . . 8 . . .", ". . . 10 . . .", ". . 5 12 . . .",
          ". . 6 14 . . .", ". . 7 9 . . ."},
         {". . 1f . . . .", ". . 3f 2f . . .", ". . 8 . . . .", ". . 10 . . . .", ". . 12 5 . . .",
          ". . 14 6 . . .", ". . 9 7 . . ."}},
        {"one stack, the other column empty",
         false,
         0,
         7,
         {"5 . . . . . .", "6 . . . . . .", "7 . . . . . ."},
         {". 5 . . . . .", ". 6 . . . . .", ". 7 . . . . ."}},
        {"right edge pair",
         true,
         5,
         8,
         {". . . . . 4f .", ". . . . . 8 9"},
         {". . . . . . 4f", ". . . . . 9 8"}},
        {"columns full to row 1, plain phase",
         false,
         3,
         0,
         {". . . 5f . . .", ". . . 5 6 . .", ". . . 5 6 . .", ". . . 5 6 . .", ". . . 5 6 . .",
          ". . . 5 6 . .", ". . . 5 6 . .", ". . . 5 6 . .", ". . . 5 6 . .", ". . . 7 6 . ."},
         {". . . 5f . . .", ". . . 6 5 . .", ". . . 6 5 . .", ". . . 6 5 . .", ". . . 6 5 . .",
          ". . . 6 5 . .", ". . . 6 5 . .", ". . . 6 5 . .", ". . . 6 5 . .", ". . . 6 7 . ."}},
        {"columns full to row 1, phase true",
         true,
         3,
         0,
         {". . . 5f . . .", ". . . 5 6 . .", ". . . 5 6 . .", ". . . 5 6 . .", ". . . 5 6 . .",
          ". . . 5 6 . .", ". . . 5 6 . .", ". . . 5 6 . .", ". . . 5 6 . .", ". . . 7 6 . ."},
         {". . . . 5f . .", ". . . 6 5 . .", ". . . 6 5 . .", ". . . 6 5 . .", ". . . 6 5 . .",
          ". . . 6 5 . .", ". . . 6 5 . .", ". . . 6 5 . .", ". . . 6 5 . .", ". . . 6 7 . ."}},
        {"falling tiles only, plain phase",
         false,
         1,
         8,
         {". 1f . . . . .", ". . 5f . . . ."},
         {". 1f . . . . .", ". . 5f . . . ."}},
    };
    for (const SwapRows& c : cases) {
        SCOPED_TRACE(c.what);
        position(c.phase, c.before, c.firstRow);
        game.SaruPos = c.saruPos;
        game.SaruMove();
        game.KeyFree = -1;
        // Sprite tops are noted by sprite number and not by cell, because the swap carries the
        // number to the other column. Empty cells are left out: their number belongs to no tile.
        std::map<int, int32_t> tops;
        for (int i = 0; i < kRows; ++i)
            for (int j = 0; j < kColumns; ++j)
                if (game.board[i][j].Kind) tops[game.board[i][j].SprNo] = spriteAt(i, j).top;
        host.clear();
        game.Form_KeyDown(kKeyDown);
        EXPECT_EQ(board(), ascii(c.after, c.firstRow));
        EXPECT_EQ(host.sounds, (std::vector<int>{5}));
        // The images went with their records, sideways only.
        for (int i = 0; i < kRows; ++i) {
            for (int j = 0; j < kColumns; ++j) {
                if (!game.board[i][j].Kind) continue;
                // A swapped tile must show the left edge of its new column while keeping the top
                // it had before the key, so a tile caught halfway between rows does not jump.
                EXPECT_EQ(spriteAt(i, j).left, columnLeft(j)) << i << "," << j;
                EXPECT_EQ(spriteAt(i, j).top, tops[game.board[i][j].SprNo]) << i << "," << j;
            }
        }
    }
}

// An empty cell holds sprite number 0, which is also the number of a real sprite. Only Kind tells
// the two apart, so a swap that moved images by SprNo alone would drag sprite 0 away from its tile
// in column 6.
TEST_F(Keys, EmptyCellNeverMovesSpriteZero) {
    position(false, {});
    // Sprite 0 belongs to a tile far away; the swapped cells beside empty ones use others.
    ASSERT_TRUE(game.placeTile(9, 6, kEmptyFlask, false));
    // The whole test depends on the first tile placed getting sprite 0, hence the hard stop if it
    // does not.
    ASSERT_EQ(game.board[9][6].SprNo, 0);
    ASSERT_TRUE(game.placeTile(9, 0, kSpoiledFlask, false));
    ASSERT_TRUE(game.placeTile(8, 0, kEmptyFlask, false));
    game.Phase = -1;
    game.SaruPos = 0;
    game.KeyFree = -1;
    game.Form_KeyDown(kKeyDown);
    EXPECT_EQ(board(), ascii({". 5 . . . . .", ". 6 . . . . 5"}, 8));
    EXPECT_EQ(game.screen.Spright[0].left, columnLeft(6));
    game.Revolve(5, 2);  // two empty cells
    // Revolve(9, 5) exchanges columns 5 and 6 of row 9, so sprite 0 really moves this time, one
    // column to the left. If the empty cell's number 0 were then applied as well, the image would
    // be sent back to column 6.
    game.Revolve(9, 5);  // an empty cell beside sprite 0's own tile
    EXPECT_EQ(game.screen.Spright[0].left, columnLeft(5));
    EXPECT_EQ(game.board[9][5].SprNo, 0);
    EXPECT_EQ(game.board[9][6].Kind, 0);
    EXPECT_EQ(game.board[9][6].SprNo, 0);
}

// With the timer off, presses return without touching position, board, sound or KeyFree, whereas a
// release is still noted.
TEST_F(Keys, IgnoredWhileTheTimerIsOffButReleaseStillArms) {
    position(false, {". . . 5 6 . ."}, 9);
    game.SaruPos = 3;
    game.SaruMove();
    game.setTimerEnabled(false);
    // Both values are tried, since a press that set KeyFree to 0 would go unnoticed if it were 0
    // already.
    for (int16_t keyFree : {0, -1}) {
        game.KeyFree = keyFree;
        const int16_t keys[] = {kKeyLeft, kKeyRight, kKeyDown, kKeyPad4, kKeyPad5, kKeyPad6, 65};
        for (int16_t key : keys) game.Form_KeyDown(key);
        EXPECT_EQ(game.SaruPos, 3);
        EXPECT_EQ(game.KeyFree, keyFree) << "not even KeyFree changes";
    }
    EXPECT_EQ(board(), ascii({". . . 5 6 . ."}, 9));
    EXPECT_TRUE(host.sounds.empty());
    game.KeyFree = 0;
    game.Form_KeyUp();
    EXPECT_EQ(game.KeyFree, -1);
    // Resumed, the release made while paused arms the swap.
    game.setTimerEnabled(true);
    game.Form_KeyDown(kKeyDown);
    EXPECT_EQ(board(), ascii({". . . 6 5 . ."}, 9));
}

// A pause holds KeyFree at 0 when the callback is entered, and releasing a key inside the pause
// does not make the next Down or Pad5 swap. Once the tick is over KeyFree is -1, whatever was
// pressed meanwhile.
TEST_F(Keys, WaitKeepsSwapsOffAndEndsWithKeyFree) {
    position(false, {". . 5 6 . . 18"}, 9);  // the coin pauses the tick twice
    game.SaruPos = 2;
    game.KeyFree = -1;
    std::vector<int16_t> atPass;
    host.onWait = [&](int) {
        atPass.push_back(game.KeyFree);
        game.Form_KeyUp();
        game.Form_KeyDown(kKeyDown);
        game.Form_KeyUp();
        game.Form_KeyDown(kKeyPad5);
        game.Form_KeyUp();
    };
    tick();
    host.onWait = nullptr;
    // One entry for each of the coin's two pauses. The second is 0 although the first callback
    // ended with a release, so what a release does in one pause is not carried into the next.
    EXPECT_EQ(atPass, (std::vector<int16_t>{0, 0}));
    EXPECT_EQ(game.KeyFree, -1);
    EXPECT_EQ(host.count("sound 5"), 0);
    EXPECT_EQ(board(), ascii({". . 5 6 . . ."}, 9));
    // A Down pressed after the pauses swaps without a release.
    game.Form_KeyDown(kKeyDown);
    EXPECT_EQ(board(), ascii({". . 6 5 . . ."}, 9));
}

// The permission can also come back without a release: a tick that pauses leaves KeyFree at -1
// when it ends.
TEST_F(Keys, DownAfterATickWithASpecialSwapsWithoutARelease) {
    position(true, {". . . . . . .", ". . 5 6 . . 18"}, 8);
    game.SaruPos = 2;
    game.KeyFree = -1;
    // Left and then Right bring the monkey from 2 to 1 and back to 2, so the pair under it is
    // still 5 and 6 when Down comes.
    game.Form_KeyDown(kKeyLeft);  // takes KeyFree
    game.Form_KeyDown(kKeyRight);
    EXPECT_EQ(game.KeyFree, 0);
    tick();  // the coin's waits
    EXPECT_EQ(game.KeyFree, -1);
    game.Form_KeyDown(kKeyDown);
    EXPECT_EQ(board(), ascii({". . 6 5 . . ."}, 9));
}

}  // namespace
}  // namespace mirelo::test
