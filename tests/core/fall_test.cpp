// Stage 1 of the tick: falling, drops reacting with what they land on, tiles coming to rest, and
// the lost round of a full column.
#include <gtest/gtest.h>

#include "tests/core/support.h"

namespace mirelo::test {

using namespace core;
namespace {

using Fall = CoreTest;

// One drop above one tile, run for a single tick. The sounds are listed in the order they are
// played, and the points are the total after the tick, including those of a special that goes off.
struct Landing {
    const char* what;
    const char* drop;   // the falling drop in (8, 3)
    const char* below;  // what it falls onto in (9, 3)
    bool step;
    const char* row8;  // rows 8 and 9 after the tick
    const char* row9;
    std::vector<int> sounds;
    int points;
};

// On an empty flask, drop d makes kind 5 + 2d, so red (2) gives 9. A matching half flask goes up
// by one, and a matching full one becomes special 14 + d. The coin is spoiled because landings
// come before specials fire, so it never gets its turn. Completing a special plays neither sound 0
// nor scores ten.
TEST_F(Fall, DropLandsOnWhatIsBelow) {
    const Landing cases[] = {
        {"blue on empty flask", "1f", "5", true, ". . . . . . .", ". . . 7 . . .", {0}, 10},
        {"red on empty flask", "2f", "5", true, ". . . . . . .", ". . . 9 . . .", {0}, 10},
        {"green on empty flask", "3f", "5", true, ". . . . . . .", ". . . 11 . . .", {0}, 10},
        {"yellow on empty flask", "4f", "5", true, ". . . . . . .", ". . . 13 . . .", {0}, 10},
        {"blue on half blue", "1f", "7", true, ". . . . . . .", ". . . 8 . . .", {0}, 10},
        {"red on half red", "2f", "9", true, ". . . . . . .", ". . . 10 . . .", {0}, 10},
        {"green on half green", "3f", "11", true, ". . . . . . .", ". . . 12 . . .", {0}, 10},
        {"yellow on half yellow", "4f", "13", true, ". . . . . . .", ". . . 14 . . .", {0}, 10},
        // A third drop of the colour makes the special, which goes off in the same tick.
        {"blue on full blue", "1f", "8", true, ". . . . . . .", ". . . . . . .", {3}, 100},
        {"red on full red", "2f", "10", true, ". . . . . . .", ". . . . . . .", {3}, 100},
        {"green on full green", "3f", "12", true, ". . . . . . .", ". . . 4f . . .", {3}, 100},
        {"yellow on full yellow", "4f", "14", true, ". . . . . . .", ". . . . . . .", {4}, 500},
        // Any other solid spoils.
        {"red on half blue", "2f", "7", true, ". . . . . . .", ". . . 6 . . .", {1}, 0},
        {"red on full blue", "2f", "8", true, ". . . . . . .", ". . . 6 . . .", {1}, 0},
        {"green on half red", "3f", "9", true, ". . . . . . .", ". . . 6 . . .", {1}, 0},
        {"blue on full yellow", "1f", "14", true, ". . . . . . .", ". . . 6 . . .", {1}, 0},
        {"blue on spoiled", "1f", "6", true, ". . . . . . .", ". . . 6 . . .", {1}, 0},
        {"yellow on spoiled", "4f", "6", true, ". . . . . . .", ". . . 6 . . .", {1}, 0},
        {"blue on a gold coin", "1f", "18", true, ". . . . . . .", ". . . 6 . . .", {1}, 0},
        // A plain tick only moves the drop's picture half a row.
        {"blue on empty flask, plain", "1f", "5", false, ". . . 1f . . .", ". . . 5 . . .", {}, 0},
        {"blue on half blue, plain", "1f", "7", false, ". . . 1f . . .", ". . . 7 . . .", {}, 0},
        {"red on half blue, plain", "2f", "7", false, ". . . 2f . . .", ". . . 7 . . .", {}, 0},
        {"blue on full blue, plain", "1f", "8", false, ". . . 1f . . .", ". . . 8 . . .", {}, 0},
        // The flask below comes to rest first (the visit runs bottom-up), so a step tick reacts.
        {"blue on a falling flask in row 9",
         "1f",
         "5f",
         true,
         ". . . . . . .",
         ". . . 7 . . .",
         {2, 0},
         10},
        {"blue on a falling flask in row 9, plain",
         "1f",
         "5f",
         false,
         ". . . 1f . . .",
         ". . . 5 . . .",
         {2},
         0},
    };
    for (const Landing& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases share one game, so points from the previous case must not count here.
        game.Score = 0;
        position(
            c.step,
            {std::string(". . . ") + c.drop + " . . .", std::string(". . . ") + c.below + " . . ."},
            8);
        // Sprite numbers and the starting height are noted first, because the tick may empty the
        // upper cell or change what the lower one holds.
        const int dropSprite = game.board[8][3].SprNo;
        const int flaskSprite = game.board[9][3].SprNo;
        const int32_t dropTop = game.screen.Spright[dropSprite].top;
        tick();
        EXPECT_EQ(board(), ascii({c.row8, c.row9}, 8));
        EXPECT_EQ(host.sounds, c.sounds);
        EXPECT_EQ(game.Score, c.points);
        // A drop still in row 8 has only moved its picture, by 240, half of a 480 row. Its record
        // stays until a step tick.
        if (game.board[8][3].Kind) {
            EXPECT_EQ(game.board[8][3].SprNo, dropSprite);
            EXPECT_EQ(game.screen.Spright[dropSprite].top, dropTop + 240);
        } else {
            EXPECT_FALSE(game.screen.Spright[dropSprite].visible) << "the drop's sprite is hidden";
        }
        // This also covers the full green flask: the blast's yellow drop, picture 3, still uses
        // the flask's sprite.
        if (game.board[9][3].Kind) {
            EXPECT_EQ(game.board[9][3].SprNo, flaskSprite) << "the flask keeps its sprite";
            EXPECT_EQ(spriteAt(9, 3).picture, game.board[9][3].Kind - 1);
            EXPECT_TRUE(spriteAt(9, 3).visible);
        }
    }
}

TEST_F(Fall, FillingDropsCallScorePlusTenAtOnce) {
    position(true, {". . . 1f . . .", ". . . 5 . . ."}, 8);
    tick();
    // Ten for the fill, then the tick's own product (nothing scored: 0).
    EXPECT_EQ(host.only({"sound", "score"}),
              (std::vector<std::string>{"sound 0", "score 10 10 0", "score 0 10 0"}));
}

// Row 8 is visited from the right, so the fill in column 6 comes before the spoiling in column 0.
// Row 7 comes later, when (8, 0) is already empty, so the green drop can move down in the same
// tick. A top-down visit would find that cell still taken.
TEST_F(Fall, VisitGoesBottomUpAndRightToLeft) {
    // Sounds and points come in the order the cells are visited.
    position(true, {"3f . . . . . .", "2f . . . . . 1f", "6 . . . . . 5"}, 7);
    tick();
    EXPECT_EQ(host.only({"sound", "score"}),
              (std::vector<std::string>{"sound 0", "score 10 10 0", "sound 1", "score 0 10 0"}));
    EXPECT_EQ(board(), ascii({"3f . . . . . .", "6 . . . . . 7"}, 8));
}

TEST_F(Fall, SoundSwitchSilencesWavePlay) {
    // Runs one past each end: -1 and 6 are ignored, and 0 to 5 reach the host.
    for (int w = -1; w <= 6; ++w) game.WavePlay(w);
    EXPECT_EQ(host.sounds, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    host.clear();
    game.screen.SoundOn = false;
    for (int w = -1; w <= 6; ++w) game.WavePlay(w);
    // With sound on, this tick would play 0 for the fill and 2 for the flask coming to rest.
    position(true, {". 1f . . . . .", ". 5 . . . . 6f"}, 8);
    tick();
    EXPECT_TRUE(host.sounds.empty());
    EXPECT_EQ(board(), ascii({". 7 . . . . 6"}, 9)) << "the game goes on the same";
    EXPECT_EQ(game.Score, 10);
}

// Unlike a reaction with a flask, vanishing does not wait for a step tick. Each drop plays its own
// sound 0 and earns nothing.
TEST_F(Fall, DropVanishesInRowNineOnAnyTick) {
    for (bool step : {false, true}) {
        SCOPED_TRACE(step ? "step tick" : "plain tick");
        position(step, {"2f . . . . . 4f"}, 9);
        // The cells are empty after the tick, so the sprite numbers have to be kept from before.
        const int left = game.board[9][0].SprNo, right = game.board[9][6].SprNo;
        tick();
        EXPECT_EQ(board(), ascii({}));
        EXPECT_EQ(host.sounds, (std::vector<int>{0, 0}));
        EXPECT_FALSE(game.screen.Spright[left].visible);
        EXPECT_FALSE(game.screen.Spright[right].visible);
        EXPECT_EQ(game.Score, 0);
    }
}

TEST_F(Fall, DropFallingIntoEmptyRowNineVanishesOnTheNextTick) {
    position(true, {". 3f . . . . ."}, 8);
    tick();  // step: the record moves into row 9
    EXPECT_EQ(board(), ascii({". 3f . . . . ."}, 9));
    // The drop was visited in row 8, and the visit never returns to row 9 in the same tick, so it
    // has not vanished yet.
    EXPECT_TRUE(host.sounds.empty());
    // A position made for a step tick starts its falling tiles half a row down, so one more half
    // row brings the image level with its new row.
    EXPECT_EQ(spriteAt(9, 1).top, rowTop(9));
    tick();  // plain
    EXPECT_EQ(board(), ascii({}));
    EXPECT_EQ(host.sounds, (std::vector<int>{0}));
}

// The first tick is plain and moves the picture only; the second is the step tick on which the
// drop meets the flask.
TEST_F(Fall, DropOnEmptyFlaskWaitsForTheStepTick) {
    position(false, {". . 2f . . . .", ". . 5 . . . ."}, 8);
    tick();
    EXPECT_EQ(board(), ascii({". . 2f . . . .", ". . 5 . . . ."}, 8));
    EXPECT_EQ(game.Score, 0);
    tick();
    EXPECT_EQ(board(), ascii({". . 9 . . . ."}, 9));
    EXPECT_EQ(host.sounds, (std::vector<int>{0}));
    EXPECT_EQ(game.Score, 10);
}

// Three rows are drawn so that a flask can be shown above a gap or a stack. Sound 2 is expected
// once for each tile that comes to rest.
struct Settling {
    const char* what;
    bool step;
    Rows before;  // rows 7 to 9
    Rows after;
    std::vector<int> sounds;
};

// Flasks settle on plain and step ticks alike, on the floor or on a settled solid. Only the move
// of a record to the next row needs a step tick, which is why the flask over a gap looks unchanged
// after a plain one.
TEST_F(Fall, SolidsComeToRest) {
    const Settling cases[] = {
        {"flask in row 9, plain",
         false,
         {". . . . . . .", ". . . . . . .", "5f . . . . . 12f"},
         {". . . . . . .", ". . . . . . .", "5 . . . . . 12"},
         {2, 2}},
        {"flask in row 9, step",
         true,
         {". . . . . . .", ". . . . . . .", ". . . 6f . . ."},
         {". . . . . . .", ". . . . . . .", ". . . 6 . . ."},
         {2}},
        {"flask on a settled flask, plain",
         false,
         {". . . . . . .", ". 8f . . . . .", ". 6 . . . . ."},
         {". . . . . . .", ". 8 . . . . .", ". 6 . . . . ."},
         {2}},
        {"flask on a settled flask, step",
         true,
         {". . . . . . .", ". 8f . . . . .", ". 6 . . . . ."},
         {". . . . . . .", ". 8 . . . . .", ". 6 . . . . ."},
         {2}},
        // The lower one rests first, then the upper one finds it settled.
        {"two falling flasks, plain",
         false,
         {". . . . . . .", ". . 5f . . . .", ". . 5f . . . ."},
         {". . . . . . .", ". . 5 . . . .", ". . 5 . . . ."},
         {2, 2}},
        {"flask over a gap, step",
         true,
         {". . . . 7f . .", ". . . . . . .", ". . . . 5 . ."},
         {". . . . . . .", ". . . . 7f . .", ". . . . 5 . ."},
         {}},
        {"flask over a gap, plain",
         false,
         {". . . . 7f . .", ". . . . . . .", ". . . . 5 . ."},
         {". . . . 7f . .", ". . . . . . .", ". . . . 5 . ."},
         {}},
        // A drop below is no floor: it vanishes and the flask keeps falling.
        {"flask over a drop in row 9, plain",
         false,
         {". . . . . . .", ". . . . . 9f .", ". . . . . 1f ."},
         {". . . . . . .", ". . . . . 9f .", ". . . . . . ."},
         {0}},
    };
    for (const Settling& c : cases) {
        SCOPED_TRACE(c.what);
        position(c.step, c.before, 7);
        tick();
        EXPECT_EQ(board(), ascii(c.after, 7));
        EXPECT_EQ(host.sounds, c.sounds);
    }
}

TEST_F(Fall, RestingDoesNotRealignTheImage) {
    // Rested on a plain tick, the image stays where the fall left it: on its row.
    position(false, {". . . 5f . . ."}, 9);
    tick();
    EXPECT_EQ(spriteAt(9, 3).top, rowTop(9));
    // A tile put half a row down (Phase true) and resting on the step tick stays there.
    position(true, {". . . 5f . . ."}, 9);
    // Taken before the tick to prove that resting changes the Falling flag and leaves the height
    // alone.
    const int32_t top = spriteAt(9, 3).top;
    EXPECT_EQ(top, rowTop(9) + 240);
    tick();
    EXPECT_FALSE(game.board[9][3].Falling);
    EXPECT_EQ(spriteAt(9, 3).top, top);
}

// Two halves of 240 make one row of 480. After the plain tick the image is half a row ahead of its
// record, and the step tick brings the two together in row 1.
TEST_F(Fall, FallingTilesMoveHalfARowAndTheirRecordOnStepTicks) {
    position(false, {"5f . . . . . 4f"});
    const int left = game.board[0][0].SprNo, right = game.board[0][6].SprNo;
    tick();  // plain
    EXPECT_EQ(board(), ascii({"5f . . . . . 4f"}));
    EXPECT_EQ(game.screen.Spright[left].top, rowTop(0) + 240);
    tick();  // step
    EXPECT_EQ(board(), ascii({"5f . . . . . 4f"}, 1));
    EXPECT_EQ(game.board[1][0].SprNo, left);
    EXPECT_EQ(game.board[1][6].SprNo, right);
    EXPECT_EQ(game.screen.Spright[left].top, rowTop(1));
    EXPECT_EQ(game.screen.Spright[right].left, columnLeft(6));
}

// Column 3 stands full of settled flasks from row 9 up to row 1.
Rows fullColumn(const char* row0) {
    Rows rows{row0};
    // Starts at 1 because row 0 is the caller's, which makes kRows strings in total. Columns 1 and
    // 3 are both filled with settled flasks.
    for (int i = 1; i < kRows; ++i) rows.push_back(". 6 . 5 . . .");
    return rows;
}

// The visit reaches (0, 3) before (0, 1). The first loss must stop the visit and the later stages,
// so the values set here serve as markers that those stages would disturb.
TEST_F(Fall, FullColumnEndsTheRoundAndTheRestOfTheTick) {
    for (bool step : {false, true}) {
        SCOPED_TRACE(step ? "step tick" : "plain tick");
        // Two chances leave one after the loss, so the game goes on and the window stays loaded.
        game.Chance = 2;
        game.showChance();
        game.AnimFrame = 1;
        game.screen.BannerBitmap = 31;
        // Column 1 is full as well: had the visit gone on after column 3, it would end a
        // second round.
        position(step, fullColumn(". 7f . 5f . . 2f"));
        // A wait of zero makes a spawn due on this tick, so the missing spawn event shows that the
        // tick was cut short.
        game.SpawnWait = 0;
        tick();
        EXPECT_EQ(game.Chance, 1) << "one round lost";
        EXPECT_EQ(board(), ascii({}));
        EXPECT_EQ(describeSprites(game.screen), "");
        EXPECT_EQ(game.Phase, 0);
        EXPECT_EQ(game.SpawnWait, 0) << "stage 6 did not run";
        EXPECT_EQ(game.AnimFrame, 1);
        EXPECT_EQ(game.screen.BannerBitmap, 31);
        // No sound of landing or vanishing, no score of stage 4, no spawn.
        EXPECT_TRUE(host.sounds.empty());
        // The caption comes first and the new count after it; the filter would also let through a
        // score or spawn event if there were one.
        EXPECT_EQ(host.only({"score", "spawn", "msg", "chance"}),
                  (std::vector<std::string>{"msg You lose", "chance 1"}));
        EXPECT_EQ(host.unloads, 0);
        EXPECT_TRUE(game.windowLoaded());
    }
}

TEST_F(Fall, TileSettlingInRowOneFillsTheColumnInTheSameTick) {
    // (1, 3) comes to rest on the stack, then (0, 3) finds it settled.
    Rows rows = fullColumn(". . . 5f . . .");
    // Replaces the settled flask in row 1 with a falling one, so the column is not yet full when
    // the tick begins.
    rows[1] = ". . . 5f . . .";
    position(false, rows);
    tick();
    // One sound only: the tile in row 1 comes to rest, while the one in row 0 ends the round
    // instead of resting.
    EXPECT_EQ(host.sounds, (std::vector<int>{2}));
    EXPECT_EQ(game.Chance, 1);
    EXPECT_EQ(board(), ascii({}));
}

// A round is lost only when a solid in row 0 finds a settled solid under it. In the first case row
// 2 is empty, so the tile in row 1 cannot settle in time; in the second the tile in row 0 is a
// drop.
TEST_F(Fall, NoLostRoundWithoutASettledSolidBelowRowZero) {
    const struct {
        const char* what;
        const char* row0;
        const char* row1;
        const char* row2;
    } cases[] = {
        {"tile below still falling", ". . . 5f . . .", ". . . 5f . . .", ". . . . . . ."},
        {"drop in row 0", ". . . 1f . . .", ". . . 5 . . .", ". . . 5 . . ."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, so that a loss in one cannot hide in the next.
        game.Chance = 2;
        Rows rows = fullColumn(c.row0);
        rows[1] = c.row1;
        rows[2] = c.row2;
        position(false, rows);
        tick();
        EXPECT_EQ(game.Chance, 2);
        EXPECT_EQ(host.count("msg You lose"), 0);
    }
}

TEST_F(Fall, TheRoundAfterALostOneStartsOnAPlainTick) {
    // Unusual values, so that a reset to a starting value would show. Losing a round clears the
    // board but keeps score, level and player position.
    game.Score = 1230;
    game.Level = 4;
    game.SaruPos = 3;
    position(true, fullColumn(". . . 5f . . ."));
    game.SpawnWait = 7;
    tick();
    EXPECT_EQ(game.Phase, 0);
    EXPECT_EQ(game.Score, 1230);
    EXPECT_EQ(game.Level, 4);
    // The tick that lost the round ended before the spawn countdown, so the wait is still 7.
    EXPECT_EQ(game.SpawnWait, 7);
    EXPECT_EQ(game.SaruPos, 3);
    tick();
    // Phase is 0 before a plain tick and -1 before a step tick, and each full tick flips it. The
    // countdown runs again as well, taking the wait from 7 to 6.
    EXPECT_EQ(game.Phase, -1) << "the next tick ran as a plain tick";
    EXPECT_EQ(game.SpawnWait, 6);
}

}  // namespace
}  // namespace mirelo::test
