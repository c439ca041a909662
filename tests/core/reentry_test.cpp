// What may happen while a tick is paused in a Wait: ticks, menu commands, a close and keys.
#include <gtest/gtest.h>

#include "tests/core/support.h"

namespace mirelo::test {

using namespace core;
namespace {

// A tick that pauses: a gold coin (two waits) beside a stack the keys could swap.
class Reentry : public CoreTest {
  protected:
    // Builds on the base set-up. Position 4 covers columns 4 and 5, whose stacks 5 and 6 over 7
    // differ, so an unwanted swap would show on the board. With Score at 40, the coin's 500 points
    // make the total 540, the figure by which the tests find the tick's score line.
    void SetUp() override {
        CoreTest::SetUp();
        position(false, {". . . . . 6 .", ". . . . 5 7 18"}, 8);
        game.SaruPos = 4;
        game.SaruMove();
        game.Score = 40;
    }
    // The board and the shared variables, to show that nothing happened.
    std::string snapshot() const {
        // The tick counter is part of the text, so a nested tick that changed nothing else would
        // still be noticed.
        return board() + "\nscore " + std::to_string(game.Score) + " level " +
               std::to_string(game.Level) + " chance " + std::to_string(game.Chance) + " phase " +
               std::to_string(game.Phase) + " spawnwait " + std::to_string(game.SpawnWait) +
               " ticks " + std::to_string(game.ticksRun());
    }
    // The lines recorded after the tick's own score line.
    std::vector<std::string> afterTheTickScore() const {
        // Collects what follows the score line, leaving out that line itself because `seen` is set
        // only after the push. The search matches the start of the event, which keeps the rank-in
        // gap at its end out of the comparison.
        std::vector<std::string> out;
        bool seen = false;
        for (const std::string& e : host.events) {
            if (seen) out.push_back(e);
            if (e.rfind("score 500 540", 0) == 0) seen = true;
        }
        // Without this check a tick that scored nothing would return an empty list that looks like
        // a quiet ending.
        EXPECT_TRUE(seen) << "the tick scored its coin";
        return out;
    }
};

// Timer1_Timer is called twice in each pause and must return without changing the state or
// recording a line. Comparing snapshots inside the callback separates its effect from what the
// outer tick does between the pauses.
TEST_F(Reentry, TimerTickDuringAWaitDoesNothing) {
    std::vector<std::string> before, after;
    host.onWait = [&](int) {
        before.push_back(snapshot());
        const size_t lines = host.events.size();
        game.Timer1_Timer();
        game.Timer1_Timer();
        after.push_back(snapshot());
        EXPECT_EQ(host.events.size(), lines);
    };
    tick();
    EXPECT_EQ(before, after);
    // Two empty lists would also be equal, so the count proves that the callback ran in both
    // pauses.
    EXPECT_EQ(before.size(), 2u);
    EXPECT_EQ(game.ticksRun(), 1);
    EXPECT_EQ(host.count("tick 1"), 1);
    EXPECT_EQ(host.count("tick 2"), 0);
    // The next tick outside a pause runs as usual.
    tick();
    EXPECT_EQ(host.count("tick 2"), 1);
}

// The same rule holds for the pauses of a caption. Column 2 is full from row 1 down, so the flask
// in row 0 cannot fall and the round is lost; the caption then takes nine pauses and Chance goes
// from 2 to 1.
TEST_F(Reentry, TimerTickDuringALostRoundsCaptionDoesNothing) {
    Rows rows{". . 5f . . . ."};
    for (int i = 1; i < kRows; ++i) rows.push_back(". . 6 . . . .");
    position(false, rows);
    int ticksSeen = 0;
    host.onWait = [&](int) {
        game.Timer1_Timer();
        ticksSeen += host.count("tick 2");
    };
    tick();
    EXPECT_EQ(ticksSeen, 0);
    EXPECT_EQ(host.waits, 9);
    EXPECT_EQ(game.ticksRun(), 1);
    EXPECT_EQ(game.Chance, 1);
}

// A request made during a tick is kept until the tick has finished. The second pause must
// therefore see the same state as the first, and the new game's lines must follow the coin's score
// line.
TEST_F(Reentry, StartOverAskedDuringAWaitComesAfterTheTick) {
    std::string atSecondWait, atFirstWait;
    host.onWait = [&](int n) {
        if (n == 1) {
            atFirstWait = snapshot();
            game.startOver();
        } else {
            atSecondWait = snapshot();
        }
    };
    tick();
    EXPECT_EQ(atSecondWait, atFirstWait) << "not carried out inside the tick";
    // The tick scored its coin first; then the new game.
    EXPECT_EQ(afterTheTickScore(),
              (std::vector<std::string>{"score 0 0 0", "level 1", "chance 2"}));
    EXPECT_EQ(board(), ascii({"5f 5f 5f 5f 5f 5f 5f"}));
    EXPECT_EQ(game.Score, 0);
    EXPECT_EQ(game.Phase, 0) << "the new game begins with a plain tick";
    EXPECT_EQ(game.SpawnWait, 10);
    EXPECT_EQ(checkBetweenTicks(game), "");
}

// Choosing a level starts a new game first and then sets the level, which is why level 1 is
// recorded before level 8 and the chances come last. Level 2 beforehand makes it visible that the
// running tick keeps its old level.
TEST_F(Reentry, LevelChosenDuringAWaitComesAfterTheTick) {
    game.Level = 2;
    int16_t levelInside = 0;
    host.onWait = [&](int n) {
        if (n == 1) game.chooseLevel(8);
        if (n == 2) levelInside = game.Level;
    };
    tick();
    EXPECT_EQ(levelInside, 2);
    EXPECT_EQ(afterTheTickScore(),
              (std::vector<std::string>{"score 0 0 0", "level 1", "level 8", "chance 2"}));
    EXPECT_EQ(game.Level, 8);
    EXPECT_EQ(game.screen.TimerInterval, 106);
    EXPECT_TRUE(game.timerEnabled());
    EXPECT_EQ(board(), ascii({"5f 5f 5f 5f 5f 5f 5f"}));
}

// Requests are kept one after another, and a later one does not push itself forward. Run the other
// way round, these two would end at level 5 instead of level 1 with interval 300.
TEST_F(Reentry, SeveralRequestsRunInTheirOrder) {
    host.onWait = [&](int n) {
        if (n == 1) game.chooseLevel(5);
        if (n == 2) game.startOver();
    };
    tick();
    EXPECT_EQ(game.Level, 1) << "the start over came last";
    EXPECT_EQ(game.screen.TimerInterval, 300);
}

// requestClose returns false while a tick is running, but the wish is remembered and carried out
// afterwards. The starting value -1 shows whether the second pause was reached at all.
TEST_F(Reentry, CloseAskedDuringAWaitComesAfterTheTick) {
    int unloadsInside = -1;
    host.onWait = [&](int n) {
        if (n == 1) {
            EXPECT_FALSE(game.requestClose()) << "refused for now";
        }
        if (n == 2) unloadsInside = host.unloads;
    };
    tick();
    EXPECT_EQ(unloadsInside, 0);
    EXPECT_EQ(afterTheTickScore(), (std::vector<std::string>{"unload"}));
    EXPECT_EQ(host.unloads, 1);
    EXPECT_FALSE(game.windowLoaded());
}

// With no tick in progress the window goes at once and the answer is true. A second request also
// answers true and does not unload again.
TEST_F(Reentry, CloseOutsideATickHappensAtOnce) {
    EXPECT_TRUE(game.requestClose());
    EXPECT_EQ(host.unloads, 1);
    EXPECT_FALSE(game.windowLoaded());
    EXPECT_TRUE(game.requestClose()) << "closing a closed window is harmless";
    EXPECT_EQ(host.unloads, 1);
}

// The lost round is finished before the new game starts, so the chance goes down to 1 and is shown
// before the reset writes 2.
TEST_F(Reentry, StartOverDuringALostRoundsCaptionComesAfterIt) {
    Rows rows{". . 5f . . . ."};
    for (int i = 1; i < kRows; ++i) rows.push_back(". . 6 . . . .");
    position(false, rows);
    game.Score = 990;
    host.onWait = [&](int n) {
        if (n == 3) game.startOver();
    };
    tick();
    // The round was lost (chance 1 shown), then the new game put back two chances.
    EXPECT_EQ(host.only({"chance", "score"}),
              (std::vector<std::string>{"chance 1", "score 0 0 0", "chance 2"}));
    EXPECT_EQ(game.Chance, 2);
    EXPECT_EQ(board(), ascii({"5f 5f 5f 5f 5f 5f 5f"}));
}

// With Chance at 0 the lost round ends the game, so pauses 1 to 9 belong to the first caption and
// 10 to 18 to the second; 12 lies inside the second. The end of the game unloads the window
// itself, so the waiting close must not unload it again and the waiting start over must not revive
// it.
TEST_F(Reentry, CloseDuringTheLastCaptionUnloadsOnce) {
    Rows rows{". . 5f . . . ."};
    for (int i = 1; i < kRows; ++i) rows.push_back(". . 6 . . . .");
    position(false, rows);
    game.Chance = 0;
    host.onWait = [&](int n) {
        if (n == 12) {
            game.requestClose();
            game.startOver();
        }
    };
    tick();
    EXPECT_EQ(host.unloads, 1);
    EXPECT_FALSE(game.windowLoaded());
    EXPECT_EQ(host.nameRows, (std::vector<int>{0}));
}

// unloadWindow, unlike requestClose, takes effect inside the pause. The tick has to notice this
// when the pause returns: the coin's second pause is skipped, no random number is drawn, and later
// ticks do not count.
TEST_F(Reentry, WindowDroppedDuringAWaitEndsTheTickQuietly) {
    position(true, {". . . . . . 18"}, 9);
    game.SpawnWait = 0;
    host.onWait = [&](int n) {
        if (n == 1) game.unloadWindow();
    };
    tick();
    EXPECT_FALSE(game.windowLoaded());
    EXPECT_EQ(host.drawsTaken, 0) << "no spawn for a window that is gone";
    EXPECT_EQ(host.count("wait"), 1);
    tick();
    EXPECT_EQ(game.ticksRun(), 1);
}

// Moving is allowed in a pause and swapping is not. From 4, one Left gives 3, and two Pad6 presses
// in the second pause give 5. Each swap key comes after a release, so the pause itself must be
// what holds the swap back; pose, sound and board confirm it.
TEST_F(Reentry, KeysDuringAWaitMoveTheMonkeyButNeverSwap) {
    game.KeyFree = -1;
    std::vector<int16_t> positions;
    host.onWait = [&](int n) {
        if (n == 1) {
            game.Form_KeyDown(kKeyLeft);
            game.Form_KeyUp(kKeyLeft);
            game.Form_KeyDown(kKeyDown);
            game.Form_KeyUp(kKeyDown);
            game.Form_KeyDown(kKeyPad5);
        } else {
            game.Form_KeyUp();
            game.Form_KeyDown(kKeyPad6);
            game.Form_KeyDown(kKeyPad6);
            game.Form_KeyUp();
            game.Form_KeyDown(kKeyDown);
            game.Form_KeyUp();
        }
        positions.push_back(game.SaruPos);
    };
    const int16_t pose = game.SaruPose;
    tick();
    EXPECT_EQ(positions, (std::vector<int16_t>{3, 5}));
    EXPECT_EQ(game.screen.SaruLeft, saruLeft(5));
    EXPECT_EQ(host.count("sound 5"), 0);
    EXPECT_EQ(game.SaruPose, pose);
    EXPECT_EQ(board(), ascii({". . . . . 6 .", ". . . . 5 7 ."}, 8));
    // After the tick the swap works again.
    game.Form_KeyUp();
    game.SaruPos = 4;
    game.Form_KeyDown(kKeyDown);
    EXPECT_EQ(board(), ascii({". . . . 6 . .", ". . . . 7 5 ."}, 8));
}

}  // namespace
}  // namespace mirelo::test
