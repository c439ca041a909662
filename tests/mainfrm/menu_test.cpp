// The game window's menus: the pause mark and the timer, levels, start over, and the other items.
#include <gtest/gtest.h>

#include <QAction>

#include "support.h"

namespace mirelo::test {

using namespace core;
namespace {

using G = windows::MenuGroup;

// A row of the table is a script: each Action is played in order on a freshly started game through
// the same menu items the player uses, and the state is compared once, after the last one. Pause,
// level and start over share one pause mark, one timer and one set of level marks, so the rows are
// mostly about what one item leaves behind for the next.
enum class Step { Pause, StartOver, LevelOk, LevelCancel, HiScores, Version, Contents, LoseChance };
struct Action {
    Step step;
    // Read by LevelOk and LevelCancel alone; the other steps leave it at 0.
    int level = 0;
};
// The expected state after the last action. The mark and the timer are separate fields because
// answering the level question runs the timer while the pause mark stays. The checked level and
// the level in play are separate because start over goes back to level 1 and leaves the mark where
// it was, as in the row with checked level 8 and level 1.
struct StateCase {
    const char* name;
    std::vector<Action> actions;
    bool pauseMark;
    bool timerOn;
    int checkedLevel;
    int level;
    const char* chances;
};

// Three rows follow one script further each time. Pause sets the mark and stops the timer, level 5
// with OK starts the timer under the mark (true, true), the next Pause finds the game running and
// just clears the mark (false, true), and one more Pause stops it again (true, false).
const StateCase kStates[] = {
    {"pause", {{Step::Pause}}, true, false, 1, 1, "2"},
    {"pause twice", {{Step::Pause}, {Step::Pause}}, false, true, 1, 1, "2"},
    {"level ok runs the game", {{Step::LevelOk, 3}}, false, true, 3, 3, "2"},
    {"paused, level ok: mark stays, game runs", {{Step::Pause}, {Step::LevelOk, 5}}, true, true, 5, 5, "2"},
    {"then the pause item only clears the mark",
     {{Step::Pause}, {Step::LevelOk, 5}, {Step::Pause}}, false, true, 5, 5, "2"},
    {"and the next use pauses",
     {{Step::Pause}, {Step::LevelOk, 5}, {Step::Pause}, {Step::Pause}}, true, false, 5, 5, "2"},
    {"paused, level cancel: game runs, nothing else changes",
     {{Step::Pause}, {Step::LevelCancel, 7}}, true, true, 1, 1, "2"},
    {"level cancel keeps the level", {{Step::LevelOk, 6}, {Step::LevelCancel, 2}}, false, true, 6, 6, "2"},
    {"level already checked restarts at it", {{Step::LevelOk, 1}}, false, true, 1, 1, "2"},
    {"start over after a lost chance shows 2", {{Step::LoseChance}, {Step::StartOver}}, false, true, 1, 1, "2"},
    {"start over keeps the level marks and the pause",
     {{Step::LevelOk, 8}, {Step::Pause}, {Step::StartOver}}, true, false, 8, 1, "2"},
    {"hi-scores pause", {{Step::HiScores}}, true, false, 1, 1, "2"},
    {"version pauses", {{Step::Version}}, true, false, 1, 1, "2"},
    {"contents pause", {{Step::Contents}}, true, false, 1, 1, "2"},
    {"hi-scores when paused stays paused", {{Step::Pause}, {Step::HiScores}}, true, false, 1, 1, "2"},
    {"after hi-scores the pause item runs the game", {{Step::HiScores}, {Step::Pause}}, false, true, 1, 1, "2"},
};

TEST(Menus, PauseLevelAndStartOverStateTable) {
    for (const StateCase& c : kStates) {
        SCOPED_TRACE(c.name);
        // A new rig for each row, so marks, level and chances of one script cannot reach the next.
        Rig rig;
        rig.start();
        int questions = 0;
        for (const Action& a : c.actions) {
            switch (a.step) {
                case Step::Pause: rig.trigger(G::mnu_1, 1); break;
                case Step::StartOver: rig.trigger(G::mnu_1, 0); break;
                case Step::HiScores: rig.trigger(G::mnu_1, 5); break;
                case Step::Version: rig.trigger(G::mnu_3, 2); break;
                case Step::Contents: rig.trigger(G::mnu_3, 0); break;
                case Step::LoseChance:
                    // The chance is set by hand instead of playing until one is lost; the row then
                    // expects "2" on the label once start over has run.
                    rig.game.Chance = 1;
                    rig.game.showChance();
                    rig.game.Score = 90;
                    break;
                case Step::LevelOk:
                case Step::LevelCancel: {
                    // A score no restart would give: OK has to bring it to 0, Cancel has to leave
                    // 555, which tells a restarted game from one that merely runs on.
                    rig.game.Score = 555;
                    // Made before the item is triggered, so that it is in place when the question
                    // comes up.
                    BoxAnswerer answer(a.step == Step::LevelOk ? QMessageBox::Ok : QMessageBox::Cancel);
                    // The level number is itself the item's index in this group.
                    rig.trigger(G::mnu_4, a.level);
                    // Without an answered box there is nothing to read below, so the whole test
                    // ends here, later rows included.
                    ASSERT_TRUE(answer.waitAnswered());
                    EXPECT_EQ(answer.count(), 1);
                    const SeenBox& box = answer.box();
                    EXPECT_EQ(box.caption, QStringLiteral("Mirelo"));
                    EXPECT_EQ(box.text, QString::fromUtf8("レベルを変更してもう一度はじめからやり直しますか？"));
                    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
                    EXPECT_EQ(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
                    EXPECT_EQ(rig.game.Score, a.step == Step::LevelOk ? 0 : 555);
                    ++questions;
                    break;
                }
            }
        }
        EXPECT_EQ(rig.frm->isChecked(G::mnu_1, 1), c.pauseMark);
        // The game's own flag and the window's real timer are two records of the same thing and
        // must agree.
        EXPECT_EQ(rig.game.screen.TimerEnabled, c.timerOn);
        EXPECT_EQ(rig.frm->gameTimer().isActive(), c.timerOn);
        // Looks at all nine items, so a mark left on the former level fails as well as one missing
        // on the new level.
        for (int l = 1; l <= 9; ++l) EXPECT_EQ(rig.frm->isChecked(G::mnu_4, l), l == c.checkedLevel) << l;
        EXPECT_EQ(rig.game.Level, c.level);
        EXPECT_EQ(rig.game.screen.LevelText, std::to_string(c.level));
        EXPECT_EQ(rig.game.screen.ChanceText, c.chances);
        // The speed follows the level in play, not the checked one: after start over from level 8
        // it is the interval of level 1.
        EXPECT_EQ(rig.game.screen.TimerInterval, levelInterval(c.level));
        EXPECT_EQ(rig.frm->gameTimer().interval(), levelInterval(c.level));
    }
}

TEST(Menus, ItemsThatOpenOtherWindowsOrEndTheProgram) {
    struct Case {
        G group;
        int index;
        const char* call;
    };
    const Case cases[] = {
        {G::mnu_1, 5, "showRankView"},
        {G::mnu_3, 2, "showVersion"},
        {G::mnu_3, 0, "openHelp"},
        {G::mnu_1, 10, "endProgram"},
    };
    // The comparison is with a list of exactly one call, so an item that calls nothing, calls
    // twice or calls something else besides fails. The new rig gives each case its own record of
    // calls.
    for (const Case& c : cases) {
        Rig rig;
        rig.start();
        rig.trigger(c.group, c.index);
        EXPECT_EQ(rig.services.calls, std::vector<std::string>{c.call});
    }
}

TEST(Menus, ShortcutsF5AndF1) {
    Rig rig;
    // Read without starting a game: the shortcuts have to be there as soon as the rig exists.
    EXPECT_EQ(rig.frm->menuItem(G::mnu_1, 1)->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(rig.frm->menuItem(G::mnu_3, 0)->shortcut(), QKeySequence(Qt::Key_F1));
}

TEST(Menus, TheSoundItemIsTheSoundSwitch) {
    Rig rig;
    rig.start();
    rig.releaseKey(Qt::Key_A);
    EXPECT_TRUE(rig.game.screen.SoundOn);
    rig.trigger(G::mnu_2, 0);
    EXPECT_FALSE(rig.game.screen.SoundOn);
    EXPECT_FALSE(rig.frm->isChecked(G::mnu_2, 0));
    // Counted after the switch went off, so the same number serves twice: the silent swap must
    // leave it unchanged, and the swap after switching on again must raise it by exactly one.
    const int before = rig.frm->soundsPlayed();
    rig.pressKey(Qt::Key_Down);  // a swap, silent
    EXPECT_EQ(rig.frm->soundsPlayed(), before);
    rig.trigger(G::mnu_2, 0);
    EXPECT_TRUE(rig.frm->isChecked(G::mnu_2, 0));
    // Down is let go first, so that the next one is a new press and not a key still held.
    rig.releaseKey(Qt::Key_Down);
    rig.pressKey(Qt::Key_Down);
    EXPECT_EQ(rig.frm->soundsPlayed(), before + 1);
}

TEST(Menus, EveryNewWindowStartsFromTheDesignState) {
    // Both windows share this one game. The first round leaves it paused, silent and at level 9,
    // so the checks at the top of the second round show that a new window sets the marks and the
    // sound itself and does not take them over.
    Game game;
    FakeServices services;
    for (int round = 0; round < 2; ++round) {
        auto* frm = new windows::MainFrm(game, services);
        ASSERT_TRUE(frm->load());
        EXPECT_FALSE(frm->isChecked(G::mnu_1, 1));
        EXPECT_TRUE(frm->isChecked(G::mnu_2, 0));
        EXPECT_FALSE(frm->isChecked(G::mnu_2, 1));
        EXPECT_TRUE(frm->isChecked(G::mnu_4, 1));
        EXPECT_TRUE(game.screen.SoundOn);
        // Change everything, then close this window.
        frm->menuItem(G::mnu_1, 1)->trigger();
        frm->menuItem(G::mnu_2, 0)->trigger();
        {
            // The level item asks before it changes anything; the block ends the answerer before
            // the window is closed.
            BoxAnswerer ok(QMessageBox::Ok);
            frm->menuItem(G::mnu_4, 9)->trigger();
        }
        EXPECT_TRUE(frm->close());
        settle();
    }
}

}  // namespace
}  // namespace mirelo::test
