// Score and rank-in gap, a new game, captions, a lost round, the end of a game and the ranking.
#include <gtest/gtest.h>

#include "tests/core/support.h"

namespace mirelo::test {

using namespace core;
namespace {

using Score = CoreTest;

// Fills the table with names A to E and levels 1 to 5 in row order, so a moved entry can be
// recognised by both. The scores are taken as given and need not be sorted.
void setRanking(Game& game, std::array<int32_t, kRankCount> scores) {
    const char* names[] = {"A", "B", "C", "D", "E"};
    for (int k = 0; k < kRankCount; ++k)
        game.ranking[k] = {names[k], scores[k], static_cast<int16_t>(k + 1)};
}

// The gap is counted to the nearest entry strictly above the new total. 90 + 10 reaches 100, which
// equals entry 4 and so no longer counts, leaving 300 - 100 = 200; 640 + 10 leaves 700 - 650 = 50.
// In the unsorted table with 50 points, 900 comes after 100 and wins, giving 850. With 500 points
// entry 0 has been passed, so the gap is 0 despite the 900 below it.
TEST_F(Score, ScorePlusShowsTheGapToTheNextEntryAbove) {
    const struct {
        std::array<int32_t, kRankCount> ranking;
        int32_t score;
        int16_t plus;
        int32_t gap;
    } cases[] = {
        {{900, 700, 500, 300, 100}, 0, 0, 100},
        {{900, 700, 500, 300, 100}, 99, 0, 1},
        {{900, 700, 500, 300, 100}, 100, 0, 200},
        {{900, 700, 500, 300, 100}, 90, 10, 200},
        {{900, 700, 500, 300, 100}, 300, 0, 200},
        {{900, 700, 500, 300, 100}, 640, 10, 50},
        {{900, 700, 500, 300, 100}, 650, 50, 200},
        {{900, 700, 500, 300, 100}, 899, 0, 1},
        {{900, 700, 500, 300, 100}, 900, 0, 0},
        {{900, 700, 500, 300, 100}, 5000, 500, 0},
        {{0, 0, 0, 0, 0}, 0, 0, 0},
        {{0, 0, 0, 0, 0}, 50, 10, 0},
        // A table read from a file is taken as it is: the last entry above wins, and nothing
        // is missing once the score reaches entry 0.
        {{100, 900, 0, 0, 0}, 50, 0, 850},
        {{100, 900, 0, 0, 0}, 500, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("score " + std::to_string(c.score) + " plus " + std::to_string(c.plus));
        setRanking(game, c.ranking);
        game.Score = c.score;
        // The marker text proves that both labels are rewritten even when `plus` is 0 and the
        // score stays the same.
        game.screen.ScoreText = game.screen.RankinText = "x";
        host.clear();
        game.ScorePlus(c.plus);
        const int32_t total = c.score + c.plus;
        EXPECT_EQ(game.Score, total);
        EXPECT_EQ(game.screen.ScoreText, std::to_string(total));
        EXPECT_EQ(game.screen.RankinText, std::to_string(c.gap));
        EXPECT_EQ(game.rankInGap(), c.gap);
        // The recorded line holds the points added, the new total and the gap, in that order, and
        // there is just one line for a call.
        EXPECT_EQ(host.events,
                  (std::vector<std::string>{"score " + std::to_string(c.plus) + " " +
                                            std::to_string(total) + " " + std::to_string(c.gap)}));
    }
}

// Syokika resets the game but not the variables that outlive it, so every value is first set to
// something a new game would not have. The loop runs it with the timer on and off, because it sets
// the interval and leaves the timer's state to its callers.
TEST_F(Score, SyokikaStartsANewGameAndKeepsTheRest) {
    setRanking(game, {900, 700, 500, 300, 100});
    position(true, {"1f . . . . . .", ". 7 . . . . .", ". 8 . . . . 5"}, 7);
    game.Chance = -1;
    game.Score = 4321;
    game.Level = 7;
    game.SpawnWait = 3;
    game.SaruPos = 4;
    game.HitCount = 3;
    game.HitPoints = 250;
    game.AnimFrame = 2;
    game.KeyFree = -1;
    game.SaruPose = 1;
    game.screen.ChanceText = "x";
    game.setTimerInterval(100);
    // A copy taken before the call, against which the names and scores are compared afterwards.
    const Ranking ranking = game.ranking;
    for (bool timer : {true, false}) {
        SCOPED_TRACE(timer ? "timer on" : "timer off");
        game.setTimerEnabled(timer);
        host.clear();
        game.Syokika();
        EXPECT_EQ(game.Chance, 2);
        EXPECT_EQ(game.Score, 0);
        EXPECT_EQ(game.Level, 1);
        EXPECT_EQ(game.SpawnWait, 10);
        EXPECT_EQ(game.SaruPos, 0);
        EXPECT_EQ(game.Phase, 0);
        EXPECT_EQ(game.screen.TimerInterval, 300);
        EXPECT_EQ(game.screen.TimerEnabled, timer) << "the callers start or stop the timer";
        EXPECT_EQ(game.screen.ScoreText, "0");
        // With the score back at 0, the nearest entry above is the 100 of entry 4.
        EXPECT_EQ(game.screen.RankinText, "100");
        EXPECT_EQ(game.screen.LevelText, "1");
        EXPECT_EQ(game.screen.ChanceText, "x") << "the callers show the chances";
        EXPECT_EQ(game.screen.SaruLeft, 360);
        EXPECT_EQ(game.screen.SpoutLeft, 4680);
        // Kept as they were.
        EXPECT_EQ(game.HitCount, 3);
        EXPECT_EQ(game.HitPoints, 250);
        EXPECT_EQ(game.AnimFrame, 2);
        EXPECT_EQ(game.KeyFree, -1);
        EXPECT_EQ(game.SaruPose, 1);
        for (int k = 0; k < kRankCount; ++k) {
            EXPECT_EQ(game.ranking[k].Name, ranking[k].Name);
            EXPECT_EQ(game.ranking[k].Score, ranking[k].Score);
        }
        // Seven falling empty flasks in row 0 on sprites 0 to 6, nothing else shown.
        EXPECT_EQ(board(), ascii({"5f 5f 5f 5f 5f 5f 5f"}));
        // The seven new flasks take sprites 0 to 6 in column order, so cell and sprite can be
        // checked with the same index. Size and stretch are checked too, since a sprite may have
        // been used by another tile before.
        for (int c = 0; c < kColumns; ++c) {
            EXPECT_EQ(game.board[0][c].SprNo, c);
            const Sprite& s = game.screen.Spright[c];
            EXPECT_TRUE(s.visible);
            EXPECT_EQ(s.picture, 4);
            EXPECT_EQ(s.left, columnLeft(c));
            EXPECT_EQ(s.top, rowTop(0));
            EXPECT_EQ(s.width, kCellSize);
            EXPECT_EQ(s.height, kCellSize);
            EXPECT_FALSE(s.stretch);
        }
        // Sprites from 7 on must be hidden, or images of the old board would stay on the screen
        // with no cell owning them.
        for (int k = kColumns; k < kSpriteCount; ++k)
            EXPECT_FALSE(game.screen.Spright[k].visible) << k;
        EXPECT_EQ(host.only({"score", "level", "chance"}),
                  (std::vector<std::string>{"score 0 0 100", "level 1"}));
        // The first pass left Level at 1 and Chance at 2; both are spoiled again so that the
        // second pass has something to reset.
        game.Level = 7;
        game.Chance = -1;
    }
}

// Uses its own Game instead of the fixture's, because the test is about the very first state of
// the variables. A second loadWindow then shows the split: score, level, chances, board and screen
// start afresh, while AnimFrame, KeyFree, SaruPose and the ranking carry over.
TEST(NewWindow, StartsAGameAndKeepsTheProgramWideState) {
    Game game;
    RecordingHost host;
    host.game = &game;
    // The program starts with every variable 0: the first swap needs a release first.
    game.loadWindow(host);
    EXPECT_FALSE(game.timerEnabled()) << "the start button enables it";
    game.setTimerEnabled(true);
    // KeyFree is still 0 here, so this Down is ignored; the release below arms the swap and the
    // next Down carries it out.
    game.Form_KeyDown(kKeyDown);
    EXPECT_EQ(host.count("sound 5"), 0);
    game.Form_KeyUp();
    game.Form_KeyDown(kKeyDown);
    EXPECT_EQ(host.count("sound 5"), 1);
    EXPECT_EQ(game.screen.SaruPicture, 1);

    game.AnimFrame = 2;
    game.KeyFree = -1;
    game.SaruPose = 1;
    game.ranking[0] = {"A", 500, 3};
    game.Score = 900;
    host.clear();
    game.loadWindow(host);
    EXPECT_EQ(game.AnimFrame, 2);
    EXPECT_EQ(game.KeyFree, -1);
    EXPECT_EQ(game.SaruPose, 1);
    EXPECT_EQ(game.ranking[0].Name, "A");
    // The screen and the variable may differ after a load: SaruPose is still 1 while the window
    // shows picture 0, until a swap brings them together.
    EXPECT_EQ(game.screen.SaruPicture, 0) << "a fresh window shows the first pose";
    EXPECT_EQ(game.screen.BannerBitmap, 31);
    EXPECT_TRUE(game.screen.SoundOn);
    EXPECT_EQ(game.Score, 0);
    EXPECT_EQ(game.screen.ScoreText, "0");
    EXPECT_EQ(game.screen.RankinText, "500");
    EXPECT_EQ(game.screen.ChanceText, "2");
    EXPECT_EQ(game.screen.LevelText, "1");
    EXPECT_EQ(game.screen.TimerInterval, 300);
    EXPECT_EQ(game.ticksRun(), 0);
    EXPECT_EQ(asAscii(game.board), ascii({"5f 5f 5f 5f 5f 5f 5f"}));
    for (int k = kColumns; k < kSpriteCount; ++k) EXPECT_FALSE(game.screen.Spright[k].visible);
    EXPECT_EQ(host.only({"score", "level", "chance"}),
              (std::vector<std::string>{"score 0 0 500", "level 1", "chance 2"}));
}

// Both commands show the chances themselves, as Syokika does not. chooseLevel also turns the timer
// on, even from a stopped game, and records level 1 from the reset before the level asked for.
TEST_F(Score, StartOverAndLevelChoiceShowTheChances) {
    game.Chance = 0;
    game.showChance();
    game.startOver();
    EXPECT_EQ(game.screen.ChanceText, "2");
    game.setTimerEnabled(false);
    host.clear();
    game.chooseLevel(6);
    EXPECT_EQ(game.Level, 6);
    EXPECT_EQ(game.screen.LevelText, "6");
    EXPECT_EQ(game.screen.TimerInterval, 122);
    EXPECT_TRUE(game.timerEnabled());
    EXPECT_EQ(host.only({"level", "chance"}),
              (std::vector<std::string>{"level 1", "level 6", "chance 2"}));
    // Values just outside 1 to 9 are ignored, so the level 6 chosen above stays.
    for (int bad : {0, 10, -1}) {
        game.chooseLevel(bad);
        EXPECT_EQ(game.Level, 6) << bad;
    }
}

// With Chance at 0 a lost round shows two captions, one after the other, each for nine pauses, so
// 18 entries are expected.
TEST_F(Score, EachCaptionStaysUpForNinePauses) {
    game.Chance = 0;
    position(false, kLostRound);
    std::vector<std::string> shown;  // the caption seen in each pause
    host.onWait = [&](int) {
        const auto& m = game.screen.msgLbl;
        // A caption consists of two labels with the same text at the same height, the second 50
        // further right. A pause in which this does not hold is noted as "?" and fails the
        // comparison.
        const bool whole = m[0].visible && m[1].visible && m[0].text == m[1].text &&
                           m[1].left == m[0].left + 50 && m[0].top == 3000 && m[1].top == 3000;
        shown.push_back(whole ? m[0].text + " " + std::to_string(m[0].left) : "?");
    };
    tick();
    std::vector<std::string> expected(9, "You lose 1560");
    expected.insert(expected.end(), 9, "Game Over 1360");
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(game.screen.msgLbl[0].visible);
    EXPECT_FALSE(game.screen.msgLbl[1].visible);
    EXPECT_EQ(host.only({"msg"}), (std::vector<std::string>{"msg You lose", "msg Game Over"}));
}

// Where a tile's sprite ends when GameOver slides it out: moved 240 at a time, erased once its
// top reaches 5160.
int32_t slidOut(int32_t top) {
    // The step comes before the test, so a sprite moves at least once, and the result is the first
    // top at or beyond 5160. From 4920 one step gives exactly 5160 and stops; from 4800 the tops
    // are 5040 and then 5280.
    do top += 240;
    while (top < 5160);
    return top;
}

// Follows a lost round that does not end the game: the tiles slide out, the board is emptied, the
// caption is shown, the chance is taken, and score, level, spawn wait and position stay as they
// were.
TEST_F(Score, LostRoundSlidesTheTilesOutAndPlayGoesOn) {
    // A plain tick: the falling tiles below row 0 move down half a row before the round is lost
    // at the flask in row 0, which rests on row 1's.
    position(
        false,
        {"5f . . . . . .", ". . . . . . .", ". . . . . 9 .", ". . 2f . . . .", "6 . . . . . ."}, 5);
    // The falling flask in row 0 sits directly on a resting one in row 1, which is what loses the
    // round.
    ASSERT_TRUE(game.placeTile(0, 4, kEmptyFlask, true));
    ASSERT_TRUE(game.placeTile(1, 4, kEmptyFlask, false));
    std::vector<std::pair<int, int32_t>> sprites;  // sprite, where it should end
    for (int i = 0; i < kRows; ++i)
        for (int j = 0; j < kColumns; ++j)
            if (game.board[i][j].Kind) {
                // The final tops are worked out before the tick. A falling tile below row 0 first
                // goes down 240 in the tick and slides from there; resting tiles and the flask in
                // row 0 slide from where they are.
                const bool moves = game.board[i][j].Falling && i > 0;
                sprites.push_back(
                    {game.board[i][j].SprNo, slidOut(spriteAt(i, j).top + (moves ? 240 : 0))});
            }
    game.Chance = 2;
    game.Score = 1230;
    game.Level = 4;
    game.SpawnWait = 7;
    game.SaruPos = 3;
    bool captionShown = false;
    host.onWait = [&](int n) {
        // Only the first pause matters: by then the slide is over and the board must already be
        // empty.
        if (n != 1) return;
        EXPECT_EQ(board(), ascii({})) << "the board is empty before the caption";
        EXPECT_EQ(describeSprites(game.screen), "");
        const auto& m = game.screen.msgLbl;
        captionShown = m[0].visible && m[1].visible && m[0].text == "You lose" &&
                       m[0].left == 1560 && m[0].top == 3000 && m[1].left == 1610 &&
                       m[1].top == 3000 && m[1].text == "You lose";
    };
    tick();
    EXPECT_TRUE(captionShown);
    // Erasing a sprite hides it but keeps its last top, so the end of the slide can still be read
    // after the tick.
    for (const auto& [k, top] : sprites) EXPECT_EQ(game.screen.Spright[k].top, top) << k;
    EXPECT_EQ(host.waits, 9);
    EXPECT_EQ(game.Chance, 1);
    EXPECT_EQ(game.screen.ChanceText, "1");
    EXPECT_EQ(game.Phase, 0);
    EXPECT_EQ(game.Score, 1230);
    EXPECT_EQ(game.Level, 4);
    EXPECT_EQ(game.SpawnWait, 7);
    EXPECT_EQ(game.SaruPos, 3);
    EXPECT_FALSE(game.screen.msgLbl[0].visible);
    EXPECT_TRUE(game.windowLoaded());
    EXPECT_EQ(host.unloads, 0);
    // The order is part of the rule: the new chance is shown only after the caption's nine pauses.
    std::vector<std::string> expected{"tick 1", "msg You lose"};
    expected.insert(expected.end(), 9, "wait");
    expected.push_back("chance 1");
    EXPECT_EQ(host.events, expected);
}

// The game ends when Chance falls below 0, not when it reaches 0: 2 becomes 1 and 1 becomes 0 with
// play going on, and only 0 becoming -1 unloads the window. A new game thus has three rounds to
// lose.
TEST_F(Score, ChancesCountDownToTheEndOfTheGame) {
    const struct {
        int16_t before;
        bool over;
    } cases[] = {{2, false}, {1, false}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        // Each case gets a new window, and Chance is set after loading because the load puts it
        // back to 2.
        game.loadWindow(host);
        game.setTimerEnabled(true);
        game.Chance = c.before;
        position(false, kLostRound);
        tick();
        EXPECT_EQ(game.Chance, c.before - 1);
        EXPECT_EQ(host.count("chance " + std::to_string(c.before - 1)), 1);
        EXPECT_EQ(host.count("msg Game Over"), c.over ? 1 : 0);
        EXPECT_EQ(host.unloads, c.over ? 1 : 0);
        EXPECT_EQ(game.windowLoaded(), !c.over);
    }
}

// The window is unloaded before the ranking is touched, and the name entry opens only for a score
// that gets a row. A score equal to entry 4 is enough, so 300 enters at row 4 and 299 does not; a
// score of 0 takes row 0 of an empty table.
TEST_F(Score, GameEndUnloadsThenEntersAQualifyingScore) {
    const struct {
        std::array<int32_t, kRankCount> ranking;
        int32_t score;
        int row;  // -1: no entry
    } cases[] = {
        {{900, 700, 500, 400, 300}, 300, 4},
        {{900, 700, 500, 400, 300}, 299, -1},
        {{900, 700, 500, 400, 300}, 1000, 0},
        {{0, 0, 0, 0, 0}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        game.loadWindow(host);
        game.setTimerEnabled(true);
        setRanking(game, c.ranking);
        game.Level = 3;
        game.Score = c.score;
        game.Chance = 0;
        game.showChance();
        position(false, kLostRound);
        bool gameOverShown = false;
        host.onWait = [&](int n) {
            // Pauses 1 to 9 belong to the first caption, so the tenth is the first one with "Game
            // Over" on the screen.
            if (n != 10) return;
            const auto& m = game.screen.msgLbl;
            gameOverShown = m[0].visible && m[0].text == "Game Over" && m[0].left == 1360 &&
                            m[0].top == 3000 && m[1].left == 1410 && m[1].text == "Game Over";
        };
        tick();
        // The callback refers to a variable of this pass of the loop, so it is removed before that
        // variable goes away.
        host.onWait = nullptr;
        EXPECT_TRUE(gameOverShown);
        // The screen's values can still be read after the unload, and the last chance shown is -1.
        EXPECT_EQ(game.screen.ChanceText, "-1");
        std::vector<std::string> expected{"tick 1", "msg You lose"};
        expected.insert(expected.end(), 9, "wait");
        expected.push_back("chance -1");
        expected.push_back("msg Game Over");
        expected.insert(expected.end(), 9, "wait");
        expected.push_back("unload");
        if (c.row >= 0) expected.push_back("rankin " + std::to_string(c.row));
        EXPECT_EQ(host.events, expected);
        EXPECT_FALSE(game.windowLoaded());
        if (c.row >= 0) {
            EXPECT_EQ(game.ranking[c.row].Name, "NEW");
            EXPECT_EQ(game.ranking[c.row].Score, c.score);
            EXPECT_EQ(game.ranking[c.row].Level, 3);
        } else {
            // A score that does not qualify leaves the last entry in its place, with no name entry
            // recorded.
            EXPECT_EQ(game.ranking[4].Name, "E");
        }
    }
}

// After the unload, ticks, keys and startOver must all return without recording anything; only
// loadWindow brings the game back. The ranking outlives the window, so the new game starts with a
// gap of 70 to the score just entered.
TEST_F(Score, LastFullColumnEndsTheGameAndTheWindowStops) {
    game.Chance = 0;
    game.Score = 70;
    Rows rows{". . 5f . . . ."};
    for (int i = 1; i < kRows; ++i) rows.push_back(". . 6 . . . .");
    position(false, rows);
    tick();
    EXPECT_EQ(host.only({"unload", "rankin", "score"}),
              (std::vector<std::string>{"unload", "rankin 0"}));
    EXPECT_FALSE(game.windowLoaded());
    EXPECT_EQ(game.ranking[0].Score, 70);
    host.clear();
    tick(3);
    game.Form_KeyDown(kKeyLeft);
    game.startOver();
    EXPECT_TRUE(host.events.empty()) << "nothing of the game runs after the unload";
    // A new window starts a new game.
    game.loadWindow(host);
    EXPECT_EQ(game.Chance, 2);
    EXPECT_EQ(game.Score, 0);
    EXPECT_EQ(game.screen.ChanceText, "2");
    EXPECT_EQ(game.screen.RankinText, "70");
}

// `row` is the value RankInPlace must return, with -1 for a score that gets no entry and leaves
// the table unchanged.
struct Placement {
    int32_t score;
    int row;
    // The table afterwards, as name:score:level.
    std::array<const char*, kRankCount> table;
};

// Puts a whole entry into one string so that a mismatch shows name, score and level together.
std::string entry(const RankRec& r) {
    return r.Name + ":" + std::to_string(r.Score) + ":" + std::to_string(r.Level);
}

// RankInPlace looks for the highest row whose score is not above the new one, moves the rows from
// there down by one and writes score and level, but not the name. For 650 that is row 2: C:500 and
// D:300 move to rows 3 and 4, E is lost, and row 2 reads C:650:7, still with the old name. Level 7
// marks the new entry, as the table uses 1 to 5.
TEST_F(Score, RankInPlacement) {
    const Placement cases[] = {
        // A new best moves every entry down; the old entry 4 is lost.
        {1000, 0, {"A:1000:7", "A:900:1", "B:700:2", "C:500:3", "D:300:4"}},
        // Among equal scores the newest goes first.
        {900, 0, {"A:900:7", "A:900:1", "B:700:2", "C:500:3", "D:300:4"}},
        {899, 1, {"A:900:1", "B:899:7", "B:700:2", "C:500:3", "D:300:4"}},
        {500, 2, {"A:900:1", "B:700:2", "C:500:7", "C:500:3", "D:300:4"}},
        {650, 2, {"A:900:1", "B:700:2", "C:650:7", "C:500:3", "D:300:4"}},
        // Equal to entry 4, or between 3 and 4: entry 4 is replaced and nothing moves.
        {100, 4, {"A:900:1", "B:700:2", "C:500:3", "D:300:4", "E:100:7"}},
        {299, 4, {"A:900:1", "B:700:2", "C:500:3", "D:300:4", "E:299:7"}},
        {99, -1, {"A:900:1", "B:700:2", "C:500:3", "D:300:4", "E:100:5"}},
    };
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.score);
        // The call changes the table, so each case starts from a fresh one.
        setRanking(game, {900, 700, 500, 300, 100});
        game.Score = c.score;
        game.Level = 7;
        EXPECT_EQ(game.RankInPlace(), c.row);
        for (int k = 0; k < kRankCount; ++k) EXPECT_EQ(entry(game.ranking[k]), c.table[k]) << k;
    }
    // With an empty table (no ranking file) any first game goes to entry 0.
    game.ranking = Ranking{};
    // 0 equals the empty entries, and an equal score goes in front, so even a game without points
    // gets row 0. The name is still empty at this stage.
    game.Score = 0;
    game.Level = 1;
    EXPECT_EQ(game.RankInPlace(), 0);
    EXPECT_EQ(entry(game.ranking[0]), ":0:1");
}

// RankIn places the score first and opens the name entry afterwards. 600 lies between 700 and 500
// and takes row 2, where the callback still finds the name C; the old C entry has already moved to
// row 3, so the new name does not overwrite it.
TEST_F(Score, RankInOpensTheNameEntryOnTheChosenRow) {
    setRanking(game, {900, 700, 500, 300, 100});
    game.Score = 600;
    game.Level = 2;
    std::string nameWhileOpen;
    host.onNameEntry = [&](int row) {
        nameWhileOpen = game.ranking[row].Name;
        game.ranking[row].Name = "Taro";
    };
    game.RankIn();
    EXPECT_EQ(host.nameRows, (std::vector<int>{2}));
    EXPECT_EQ(nameWhileOpen, "C") << "the previous occupant's name until one is entered";
    EXPECT_EQ(entry(game.ranking[2]), "Taro:600:2");
    EXPECT_EQ(entry(game.ranking[3]), "C:500:3");
}

}  // namespace
}  // namespace mirelo::test
