// Recorded games in which menus open and close every way a player can, with real keys and clicks
// on an X server (XTEST through xdotool): each recording holds all the game received, the key
// release at a menu's close included, and verifies with mirelo-sim.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include "tests/mainfrm/menu_steps.h"
#include "tests/mainfrm/xvfb_support.h"
#include "tests/replay/support.h"
#include "windows/mainfrm_record.h"

namespace mirelo::replay_test {

using namespace core;
namespace {

constexpr int kSettleMs = 120;
constexpr int kWaitMs = 5000;

bool xdotool(const QStringList& args) { return test::xdotool(args, kSettleMs); }

using test::MenuStep;
using test::openMenu;
using test::Step;
struct MenuCase {
    const char* name;
    // The first step opens a menu, the last closes every menu. A press held from before the
    // menu opened (and let go in it) leaves no swap armed: the close's release must arm it.
    std::vector<MenuStep> steps;
};

// A game window recording into `folder` with its game timer running, on the screen with the
// keyboard.
struct PlayedRig {
    explicit PlayedRig(const QString& folder) : frm(new windows::MainFrm(game, services)) {
        frm->recordInto(folder);
        frm->setWaitMilliseconds(30);
        if (!frm->load()) throw std::runtime_error("load failed");
        game.setTimerEnabled(true);  // as the start button does
        frm->show();
        frm->activateWindow();
        frm->windowHandle()->requestActivate();
        pumpUntil([this] { return QGuiApplication::focusWindow() == frm->windowHandle(); },
                  kWaitMs);
    }
    ~PlayedRig() {
        if (frm && !frm->unloaded()) delete frm.data();
        test::settle();
    }
    Game game;
    test::FakeServices services;
    QPointer<windows::MainFrm> frm;
};

bool skipHere(std::string* why) {
    if (!test::gHaveDisplay)
        *why = "no Xvfb here";
    else if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        *why = "no xdotool here";
    return !why->empty();
}

TEST(RecordedMenus, EveryWayOfOpeningAndClosingAMenuIsRecordedWhole) {
    std::string why;
    if (skipHere(&why)) GTEST_SKIP() << why;
    const MenuCase cases[] = {
        {"its access key, Esc", {{Step::Keys, "alt+m"}, {Step::Keys, "Escape"}}},
        {"its access key, a click on the board", {{Step::Keys, "alt+s"}, {Step::ClickBoard, ""}}},
        {"its access key, a click on its title",
         {{Step::Keys, "alt+m"}, {Step::ClickTitle, "メニュー"}}},
        {"a click on its title with a key held, Esc",
         {{Step::Raw, "keydown Left"},
          {Step::ClickTitle, "メニュー"},
          {Step::Raw, "keyup Left"},
          {Step::Keys, "Escape"}}},
        {"a click on its title with a key held, a click on the board",
         {{Step::Raw, "keydown Left"},
          {Step::ClickTitle, "設定"},
          {Step::Raw, "keyup Left"},
          {Step::ClickBoard, ""}}},
        {"a click on its title with a key held, a click on the title again",
         {{Step::Raw, "keydown Left"},
          {Step::ClickTitle, "ヘルプ"},
          {Step::Raw, "keyup Left"},
          {Step::ClickTitle, "ヘルプ"}}},
        {"an item chosen with the keyboard", {{Step::Keys, "alt+s"}, {Step::Keys, "Return"}}},
        {"an item chosen with the mouse",
         {{Step::Keys, "alt+s"}, {Step::ClickItem, "WAVE音を鳴らす"}}},
        {"the level submenu, the menu beside, Esc twice",
         {{Step::Keys, "alt+s"},
          {Step::Keys, "Down Down Right"},
          {Step::Keys, "Escape"},
          {Step::Keys, "Left"},
          {Step::Keys, "Escape"}}},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        QString file;
        {
            PlayedRig rig(folder.path());
            ASSERT_TRUE(rig.frm->isActiveWindow()) << "the game window did not get the keyboard";
            file = rig.frm->recording().fileName();
            ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Right")}));
            for (const MenuStep& s : c.steps) {
                const QStringList args = test::xdotoolWords(*rig.frm, s);
                ASSERT_FALSE(args.isEmpty()) << "nothing to click for " << s.what;
                ASSERT_TRUE(xdotool(args));
                if (s.step == Step::ClickTitle && &s != &c.steps.back()) {
                    ASSERT_TRUE(pumpUntil([] { return openMenu() != nullptr; }, kWaitMs));
                }
            }
            ASSERT_TRUE(pumpUntil([] { return openMenu() == nullptr; }, kWaitMs));
            pumpFor(200);
            // The first Down swaps live; the recording must make it swap in the replay too.
            ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Down"),
                                 QStringLiteral("Down"), QStringLiteral("Down")}));
            ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Right")}));
            rig.frm->menuItem(windows::MenuGroup::mnu_1, 10)->trigger();  // the end item
        }
        QString out;
        EXPECT_EQ(verifyWithSim(file, &out), 0) << out.toStdString() << readText(file);
    }
}

}  // namespace
}  // namespace mirelo::replay_test
