// The game window at play: keys, the timer, pauses inside a tick, closing, the end of a game.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPointer>
#include <QTemporaryDir>

#include "support.h"
#include "windows/mainfrm_keys.h"
#include "windows/twips.h"

namespace mirelo::test {

using namespace core;
namespace {

using G = windows::MenuGroup;

// Two resting stacks under the monkey's first position and a gold coin that pauses the tick.
void stacksAndCoin(Rig& rig) {
    // Clears the board first, so that the tiles placed below are the only ones a swap or tick can
    // meet. Columns 0 and 1 are the pair the monkey swaps from position 0: board[9][0] goes from
    // kEmptyFlask to halfFlask(1), and back on a second swap. The tests read that cell to tell
    // whether a swap happened.
    rig.emptyBoard();
    ASSERT_TRUE(rig.game.placeTile(9, 0, kEmptyFlask, false));
    ASSERT_TRUE(rig.game.placeTile(8, 0, kSpoiledFlask, false));
    ASSERT_TRUE(rig.game.placeTile(9, 1, halfFlask(1), false));
    // The coin lies in column 5, away from columns 0 and 1, so the pause it causes leaves the
    // tiles under the monkey alone.
    ASSERT_TRUE(rig.game.placeTile(9, 5, kGoldCoin, false));
}

// Runs `during` once the tick is paused inside its first wait.
void duringFirstWait(std::function<void()> during) {
    // A zero timer fires as soon as events are processed, and here that is the wait inside the
    // tick. Call this directly before rig.tick(): any event processing in between would run
    // `during` outside the tick. The callers' lambdas hold references to their locals, which stay
    // alive because the tick runs in the same function.
    QTimer::singleShot(0, qApp, std::move(during));
}

TEST(Keys, ReachTheGameThroughTheWindow) {
    Rig rig;
    rig.start();
    rig.pressKey(Qt::Key_Right);
    rig.releaseKey(Qt::Key_Right);
    EXPECT_EQ(rig.game.SaruPos, 1);
    // The keypad's 6 and its right arrow each move one step, Shift or not: 1 + 1 + 1 = 3. Alt with
    // the left arrow then brings it back to 2.
    rig.pressKey(Qt::Key_6, Qt::KeypadModifier);
    rig.pressKey(Qt::Key_Right, Qt::KeypadModifier | Qt::ShiftModifier);
    EXPECT_EQ(rig.game.SaruPos, 3);
    rig.pressKey(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(rig.game.SaruPos, 2);
    EXPECT_EQ(rig.game.screen.SaruLeft, saruLeft(2));
}

// Keys as Qt's Wayland platform delivers them: the key symbol, no keypad flag.
TEST(Keys, TheKeypadWithoutTheKeypadFlagStillSteersTheGame) {
    Rig rig;
    rig.start();
    stacksAndCoin(rig);
    auto press = [&](int key, quint32 keysym) {
        // With Qt::NoModifier, only the native key symbol tells a keypad key from the same key
        // elsewhere on the keyboard. sendEvent delivers at once, so the game can be checked right
        // after the call.
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, 9, keysym, 0);
        QApplication::sendEvent(rig.frm, &e);
        QKeyEvent r(QEvent::KeyRelease, key, Qt::NoModifier, 9, keysym, 0);
        QApplication::sendEvent(rig.frm, &r);
    };
    rig.releaseKey(Qt::Key_A);  // a release arms the first swap
    press(Qt::Key_6, windows::keysym::kPad6);
    press(Qt::Key_Right, windows::keysym::kPadRight);
    EXPECT_EQ(rig.game.SaruPos, 2);
    // Two steps left undo the two steps right, which puts the monkey back over columns 0 and 1 for
    // the swaps that follow.
    press(Qt::Key_4, windows::keysym::kPad4);
    press(Qt::Key_Left, windows::keysym::kPadLeft);
    EXPECT_EQ(rig.game.SaruPos, 0);
    const int16_t pose = rig.game.SaruPose;
    press(Qt::Key_5, windows::keysym::kPad5);
    EXPECT_NE(rig.game.SaruPose, pose);
    EXPECT_EQ(rig.game.board[9][0].Kind, halfFlask(1));
    // The press helper also sent a release after the 5, so this swap is armed, and it restores
    // both the pose and the flask.
    press(Qt::Key_Clear, windows::keysym::kPadBegin);
    EXPECT_EQ(rig.game.SaruPose, pose);
    EXPECT_EQ(rig.game.board[9][0].Kind, kEmptyFlask);
    press(Qt::Key_Down, 0xff99);  // keypad 2 with NumLock off: nothing
    press(Qt::Key_5, 0x35);       // the digit 5: nothing
    EXPECT_EQ(rig.game.SaruPose, pose);
    EXPECT_EQ(rig.game.board[9][0].Kind, kEmptyFlask);
}

TEST(Keys, AHeldDownArrowSwapsOnceAndARealReleaseArmsTheNext) {
    Rig rig;
    rig.start();
    stacksAndCoin(rig);
    rig.releaseKey(Qt::Key_A);  // a release arms the first swap
    const int16_t pose = rig.game.SaruPose;
    rig.pressKey(Qt::Key_Down);
    EXPECT_NE(rig.game.SaruPose, pose);
    EXPECT_EQ(rig.game.board[9][0].Kind, halfFlask(1));
    // The keyboard's repeat: release and press marked as repeats.
    for (int i = 0; i < 3; ++i) {
        // An odd number of repeats is needed here. If each repeat swapped, the three would make
        // four swaps with the first press, and the pose and the flask would be back where they
        // started, failing the checks below.
        rig.releaseKey(Qt::Key_Down, Qt::NoModifier, true);
        rig.pressKey(Qt::Key_Down, Qt::NoModifier, true);
    }
    EXPECT_NE(rig.game.SaruPose, pose);
    EXPECT_EQ(rig.game.board[9][0].Kind, halfFlask(1));
    // The Down key is released but Clear swaps next: the arming is shared by the swap keys and
    // does not belong to one key.
    rig.releaseKey(Qt::Key_Down);
    rig.pressKey(Qt::Key_Clear, Qt::KeypadModifier);
    EXPECT_EQ(rig.game.SaruPose, pose);
    EXPECT_EQ(rig.game.board[9][0].Kind, kEmptyFlask);
}

TEST(Keys, NothingHappensWhileTheGameIsPaused) {
    Rig rig;
    rig.start();
    rig.trigger(G::mnu_1, 1);
    rig.pressKey(Qt::Key_Right);
    EXPECT_EQ(rig.game.SaruPos, 0);
}

TEST(Pause, AKeyMovesTheMonkeyButCannotSwap) {
    Rig rig;
    rig.start();
    stacksAndCoin(rig);
    rig.releaseKey(Qt::Key_A);
    // No real value is -1, so the checks after the tick also fail if the lambda never ran.
    int16_t poseDuring = -1, posDuring = -1, kindDuring = -1;
    const int16_t pose = rig.game.SaruPose;
    duringFirstWait([&] {
        EXPECT_TRUE(rig.game.inTick());
        rig.pressKey(Qt::Key_Right);
        rig.releaseKey(Qt::Key_Right);
        rig.pressKey(Qt::Key_Left);
        rig.releaseKey(Qt::Key_Left);
        rig.pressKey(Qt::Key_Down);  // refused, although a key was released just before
        rig.releaseKey(Qt::Key_Down);
        rig.pressKey(Qt::Key_5, Qt::KeypadModifier);
        // Right and then Left went 0, 1, 0, so the position is 0 again here. The values are copied
        // during the pause because the rest of the tick, and the last key press, may change them.
        posDuring = rig.game.SaruPos;
        poseDuring = rig.game.SaruPose;
        kindDuring = rig.game.board[9][0].Kind;
        rig.pressKey(Qt::Key_Right);
    });
    rig.tick();
    EXPECT_EQ(posDuring, 0);
    EXPECT_EQ(poseDuring, pose);
    EXPECT_EQ(kindDuring, kEmptyFlask);
    EXPECT_EQ(rig.game.SaruPos, 1);
    // The swaps refused during the pause are dropped and not made up for once the tick ends.
    EXPECT_EQ(rig.game.SaruPose, pose);
    // After the pause a swap goes through again, with no release needed.
    rig.pressKey(Qt::Key_Down);
    EXPECT_NE(rig.game.SaruPose, pose);
}

TEST(Pause, ATimerTickDuringItStartsNoTick) {
    Rig rig;
    rig.start();
    stacksAndCoin(rig);
    rig.frm->setWaitMilliseconds(120);
    rig.game.setTimerInterval(10);  // the real timer now fires during the pause
    // Each firing as it arrives, before the window handles it: inside the tick or after its end
    // (on a loaded machine the overdue timer may come in the same pass as the pause's end, and
    // then rightly starts the next tick).
    struct Firings : QObject {
        explicit Firings(const Game& g) : game(g) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Timer) ++(game.inTick() ? during : after);
            return false;
        }
        const Game& game;
        int during = 0;
        int after = 0;
    } firings(rig.game);
    rig.frm->gameTimer().installEventFilter(&firings);
    ASSERT_TRUE(rig.frm->gameTimer().isActive());
    const int64_t before = rig.game.ticksRun();
    rig.tick();  // a coin: two pauses
    rig.frm->gameTimer().removeEventFilter(&firings);
    EXPECT_GE(firings.during, 5);
    EXPECT_EQ(rig.game.ticksRun(), before + 1 + firings.after) << "a firing inside a tick started one";
    rig.game.setTimerEnabled(false);
}

TEST(Pause, StartOverAndLevelChoiceWaitForTheTickToEnd) {
    Rig rig;
    rig.start();
    stacksAndCoin(rig);
    rig.game.Score = 4321;
    // Must be in place before the tick, because the box opens while the tick call is running. Both
    // menu choices together may raise only one box.
    BoxAnswerer ok(QMessageBox::Ok);
    int32_t scoreDuring = -1;
    int16_t levelDuring = -1;
    duringFirstWait([&] {
        rig.trigger(G::mnu_1, 0);
        rig.trigger(G::mnu_4, 4);
        // Read right after both choices: 4321 and level 1 show that neither has taken effect yet.
        scoreDuring = rig.game.Score;
        levelDuring = rig.game.Level;
    });
    rig.tick();
    EXPECT_EQ(ok.count(), 1);
    EXPECT_EQ(scoreDuring, 4321);
    EXPECT_EQ(levelDuring, 1);
    EXPECT_EQ(rig.game.Score, 0);
    EXPECT_EQ(rig.game.Level, 4);
    EXPECT_EQ(rig.game.screen.TimerInterval, 150);
    // The interval has to reach the real timer as well as the screen state.
    EXPECT_EQ(rig.frm->gameTimer().interval(), 150);
    for (int c = 0; c < kColumns; ++c) EXPECT_EQ(rig.game.board[0][c].Kind, kEmptyFlask);
    EXPECT_EQ(rig.game.board[9][5].Kind, 0);
}

TEST(Pause, ACloseWaitsForTheTickToEnd) {
    Rig rig;
    rig.start();
    rig.frm->show();
    stacksAndCoin(rig);
    // A QPointer turns null when the window is deleted, which tells deletion apart from mere
    // hiding.
    QPointer<windows::MainFrm> frm = rig.frm;
    bool visibleAfterClose = false;
    duringFirstWait([&] {
        // close() returns false because the window refuses the close event for now; the request is
        // carried out when the tick ends.
        EXPECT_FALSE(rig.frm->close());
        visibleAfterClose = rig.frm->isVisible();
    });
    rig.tick();
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_FALSE(rig.game.windowLoaded());
    ASSERT_TRUE(frm);  // still here: it goes when the event loop deletes it
    EXPECT_FALSE(frm->isVisible());
    EXPECT_EQ(rig.services.calls, std::vector<std::string>{"gameWindowClosed"});
    settle();
    EXPECT_FALSE(frm);
}

// A full column: the next tick loses a chance and shows "You lose" for a while.
void fullColumn(Rig& rig) {
    // The chances left from loading are not touched here, so this tick costs one chance without
    // ending the game, and no name entry is expected among the calls.
    rig.emptyBoard();
    for (int i = 1; i < kRows; ++i) ASSERT_TRUE(rig.game.placeTile(i, 2, kEmptyFlask, false));
    ASSERT_TRUE(rig.game.placeTile(0, 2, kEmptyFlask, true));
}

TEST(Pause, CloseOrEndDuringABlastOrYouLose) {
    struct Case {
        const char* name;
        void (*setUp)(Rig&);
        bool close;  // else the end item
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"close in a blast's wait", stacksAndCoin, true, {"gameWindowClosed"}},
        {"close in You lose", fullColumn, true, {"gameWindowClosed"}},
        {"end item in a blast's wait", stacksAndCoin, false, {"endProgram"}},
        {"end item in You lose", fullColumn, false, {"endProgram"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh rig, since the window may be gone after the one before.
        Rig rig;
        rig.start();
        rig.frm->show();
        c.setUp(rig);
        QPointer<windows::MainFrm> frm = rig.frm;
        bool inTick = false;
        duringFirstWait([&] {
            inTick = rig.game.inTick();
            if (c.close)
                rig.frm->close();
            else
                rig.trigger(G::mnu_1, 10);
        });
        rig.tick();
        EXPECT_TRUE(inTick);
        EXPECT_EQ(rig.services.calls, c.calls);
        // Only a close unloads the window. The end item just reports endProgram to the services,
        // so the window is still loaded and survives the settling below.
        EXPECT_EQ(rig.game.windowLoaded(), !c.close);
        settle();
        EXPECT_EQ(frm.isNull(), c.close);
    }
}

TEST(Close, OutsideATickClosesAtOnce) {
    Rig rig;
    rig.start();
    rig.frm->show();
    QPointer<windows::MainFrm> frm = rig.frm;
    EXPECT_TRUE(rig.frm->close());
    EXPECT_FALSE(rig.frm->gameTimer().isActive());
    EXPECT_FALSE(rig.game.windowLoaded());
    EXPECT_EQ(rig.services.calls, std::vector<std::string>{"gameWindowClosed"});
    settle();
    EXPECT_FALSE(frm);
}

TEST(GameEnd, TheWindowClosesFromItsOwnTickThenTheNameEntryRuns) {
    Rig rig;
    rig.start();
    rig.frm->show();
    rig.emptyBoard();
    // With no chance left, the full column takes the count from 0 to -1, and that ends the game.
    rig.game.Chance = 0;
    rig.game.Score = 700;
    for (int i = 1; i < kRows; ++i) ASSERT_TRUE(rig.game.placeTile(i, 2, kEmptyFlask, false));
    ASSERT_TRUE(rig.game.placeTile(0, 2, kEmptyFlask, true));
    QPointer<windows::MainFrm> frm = rig.frm;
    bool aliveDuringEntry = false, hiddenDuringEntry = false;
    // Records the window's state at the moment the name entry opens: already hidden but not yet
    // deleted, as its own tick is still running.
    rig.services.onRankEntry = [&](int) {
        aliveDuringEntry = !frm.isNull();
        hiddenDuringEntry = frm && !frm->isVisible();
    };
    rig.tick();
    EXPECT_EQ(rig.services.calls, (std::vector<std::string>{"gameWindowClosed", "openRankEntry 0"}));
    EXPECT_TRUE(aliveDuringEntry);
    EXPECT_TRUE(hiddenDuringEntry);
    EXPECT_EQ(rig.game.screen.ChanceText, "-1");
    settle();
    EXPECT_FALSE(frm);
}

// A column filled to the top with the last chance gone: the next tick ends the game.
void lastTickOfTheGame(Rig& rig) {
    rig.emptyBoard();
    rig.game.Chance = 0;
    for (int i = 1; i < kRows; ++i) ASSERT_TRUE(rig.game.placeTile(i, 2, kEmptyFlask, false));
    ASSERT_TRUE(rig.game.placeTile(0, 2, kEmptyFlask, true));
}

// The game plays on behind the background item's message box; when it ends there, the box
// stays until it is answered, though the window goes.
TEST(GameEnd, BehindTheBackgroundMessageTheBoxOutlivesTheWindow) {
    Rig rig;
    rig.start();
    rig.frm->show();
    QTemporaryDir empty;  // no BackPic.bmp: the notice
    rig.frm->setBackgroundFolder(empty.path() + QLatin1Char('/'));
    lastTickOfTheGame(rig);
    QPointer<windows::MainFrm> frm = rig.frm;
    rig.trigger(G::mnu_2, 1);
    // The trigger returns with the box still open, so the test can go on to run a tick behind it.
    QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box) << "the notice is open";
    rig.tick();  // the timer's tick comes while the box is open, and ends the game
    EXPECT_EQ(rig.services.calls, (std::vector<std::string>{"gameWindowClosed", "openRankEntry 0"}));
    settle();
    EXPECT_FALSE(frm);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    box->button(QMessageBox::Ok)->click();
    settle();
    EXPECT_FALSE(box);
}

TEST(Timer, FollowsTheGamesFlagAndInterval) {
    Rig rig;
    QTimer& t = rig.frm->gameTimer();
    EXPECT_FALSE(t.isActive());  // the start button enables it
    // Qt's coarse timers may be off by 5 percent, which is 15 ms at an interval of 300.
    EXPECT_EQ(t.timerType(), Qt::PreciseTimer);
    rig.game.setTimerEnabled(true);
    EXPECT_TRUE(t.isActive());
    EXPECT_EQ(t.interval(), 300);
    rig.game.setTimerInterval(100);
    EXPECT_EQ(t.interval(), 100);
    rig.game.setTimerEnabled(false);
    EXPECT_FALSE(t.isActive());
}

TEST(Timer, ItsTickRunsTheGame) {
    Rig rig;
    rig.game.setTimerEnabled(true);
    rig.game.setTimerInterval(5);
    // Waits for real timeouts; 5000 ms is only the limit, and the check below reports the count if
    // it is reached.
    pumpUntil([&rig] { return rig.game.ticksRun() >= 3; }, 5000);
    EXPECT_GE(rig.game.ticksRun(), 3);
}

TEST(Load, ShowsTheDesignStateWithTwoChances) {
    Rig rig;
    const Screen& s = rig.game.screen;
    EXPECT_EQ(s.ChanceText, "2");
    EXPECT_EQ(s.LevelText, "1");
    EXPECT_EQ(s.PortraitBitmap, 30);
    EXPECT_EQ(s.BannerBitmap, 31);
    EXPECT_FALSE(s.TimerEnabled);
    for (int c = 0; c < kColumns; ++c) EXPECT_TRUE(s.Spright[c].visible);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(rig.frm->soundData()[k].isEmpty(), false) << k;
}

// Records the rectangles the view repaints.
class PaintSpy : public QObject {
public:
    QRegion painted;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
        // Returning false passes the event on, so the view still paints.
        return false;
    }
};

TEST(Painting, OnlyWhatChangedIsRepainted) {
    Rig rig;
    rig.start();
    rig.frm->show();
    // Lets the window's first full paint finish before the spy is installed, or it would count as
    // a change.
    settle();
    PaintSpy spy;
    rig.frm->view()->installEventFilter(&spy);
    rig.pressKey(Qt::Key_Right);
    // Repaints are queued, so the event loop must run before the region is read. Old and new place
    // together span one step plus one width, 960 + 720 = 1680 twips.
    settle();
    // The monkey's old and new places, nothing else.
    EXPECT_EQ(spy.painted.boundingRect(), windows::pxRect(360, 5640, 960 + 720, 735));
    spy.painted = QRegion();
    rig.game.ScorePlus(10);
    // The score was changed directly on the game, outside any key or tick, so the change has to be
    // handed to the view here.
    rig.frm->flushScreen();
    settle();
    EXPECT_FALSE(spy.painted.isEmpty());
    // The repainted part may be smaller than the score's area, so it only has to lie within 5280
    // to 7575 across and 3600 to 4080 down.
    EXPECT_TRUE(windows::pxRect(5280, 3600, 2295, 480).contains(spy.painted.boundingRect()))
        << spy.painted.boundingRect().x() << "," << spy.painted.boundingRect().y() << " "
        << spy.painted.boundingRect().width() << "x" << spy.painted.boundingRect().height();
}

}  // namespace
}  // namespace mirelo::test
