// Real key presses on the X server (XTEST through xdotool): arrows with modifiers, the keypad with
// NumLock on and off, and a Down arrow held down long enough for the keyboard to repeat it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStandardPaths>
#include <QWindow>
#include <functional>

#include "menu_steps.h"
#include "support.h"
#include "xvfb_support.h"

namespace mirelo::test {
namespace {

constexpr int kSettleMs = 120;
// Raw keycodes of the keypad under X (xdotool's KP_ names toggle NumLock around the press).
constexpr const char* kPad4 = "83";
constexpr const char* kPad5 = "84";
constexpr const char* kPad6 = "85";
constexpr const char* kNumLock = "77";
// How long the window has to take the focus, or a menu to open or close.
constexpr int kWaitMs = 5000;

// What reached the window, as Qt delivered it.
struct Seen {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool autoRepeat;
};
class KeySpy : public QObject {
public:
    std::vector<Seen> presses;
    int releases = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(e);
            presses.push_back({k->key(), k->modifiers(), k->isAutoRepeat()});
        } else if (e->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(e)->isAutoRepeat()) {
            ++releases;
        }
        return false;
    }
};

bool xdotool(const QStringList& args) { return test::xdotool(args, kSettleMs); }

struct KeyRig : Rig {
    KeySpy spy;
    KeyRig() {
        start();
        emptyBoard();
        frm->show();
        frm->activateWindow();
        frm->windowHandle()->requestActivate();
        pumpUntil([this] { return focused(); }, kWaitMs);
        frm->installEventFilter(&spy);
    }
    bool focused() const { return QGuiApplication::focusWindow() == frm->windowHandle(); }
    // The monkey in the middle, a swap armed.
    void reset() {
        game.SaruPos = 2;
        game.SaruMove();
        game.Form_KeyUp();
        spy.presses.clear();
    }
    // NumLock's state as the keypad shows it: keypad 6 arrives as "6" with NumLock on.
    bool numLockOn() {
        reset();
        if (!xdotool({QStringLiteral("key"), QString::fromLatin1(kPad6)}) || spy.presses.empty())
            return false;
        return spy.presses.front().key == Qt::Key_6;
    }
};

bool skipHere(std::string* why) {
    if (!gHaveDisplay)
        *why = "no Xvfb here";
    else if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        *why = "no xdotool here";
    return !why->empty();
}

struct Press {
    const char* held;  // modifiers held down around the key, as xdotool names them
    const char* key;
    int move;  // how far the monkey goes; 0 for a swap
};
const Press kPresses[] = {
    {"", "Left", -1},      {"", "Right", 1},     {"", "Down", 0},
    {"shift", "Left", -1}, {"ctrl", "Right", 1}, {"alt", "Down", 0},
    {"alt", "Left", -1},   {"shift", "Down", 0}, {"ctrl shift", "Right", 1},
    {"ctrl", "Down", 0},   {"", kPad4, -1},      {"", kPad6, 1},
    {"", kPad5, 0},        {"shift", kPad4, -1}, {"ctrl", kPad6, 1},
    {"alt", kPad5, 0},     {"shift", kPad5, 0},  {"ctrl alt", kPad4, -1},
};

// Holds the modifiers, arms the swap with a key of no use to the game (a modifier's own press
// disarms it, as every press does), then presses the key.
QStringList sequence(const Press& p) {
    const QStringList held =
        QString::fromLatin1(p.held).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList args;
    if (!held.isEmpty())
        args << QStringLiteral("keydown") << held << QStringLiteral("key") << QStringLiteral("a");
    args << QStringLiteral("key") << QString::fromLatin1(p.key);
    if (!held.isEmpty()) args << QStringLiteral("keyup") << held;
    return args;
}

TEST(RealKeys, ArrowsAndTheKeypadWithNumLockOffAndOnWithAnyModifier) {
    std::string why;
    if (skipHere(&why)) GTEST_SKIP() << why;
    KeyRig rig;
    ASSERT_TRUE(rig.focused()) << "the game window did not get the keyboard";
    for (int round = 0; round < 2; ++round) {
        const bool numLock = rig.numLockOn();
        SCOPED_TRACE(numLock ? "NumLock on" : "NumLock off");
        for (const Press& p : kPresses) {
            SCOPED_TRACE(std::string(p.held) + " " + p.key);
            rig.reset();
            const int16_t pose = rig.game.SaruPose;
            const int sounds = rig.frm->soundsPlayed();
            ASSERT_TRUE(xdotool(sequence(p)));
            EXPECT_EQ(rig.game.SaruPos, 2 + p.move);
            EXPECT_EQ(rig.game.SaruPose != pose, p.move == 0) << "a swap turns the monkey";
            EXPECT_EQ(rig.frm->soundsPlayed(), sounds + (p.move == 0 ? 1 : 0));
        }
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QString::fromLatin1(kNumLock)}));
        EXPECT_NE(rig.numLockOn(), numLock) << "NumLock did not toggle";
    }
}

// A modifier is a key press like any other: pressed just before the Down arrow, it leaves no
// swap armed, as the game's rule for every press says.
TEST(RealKeys, AModifierPressedJustBeforeDownDisarmsTheSwap) {
    std::string why;
    if (skipHere(&why)) GTEST_SKIP() << why;
    KeyRig rig;
    ASSERT_TRUE(rig.focused()) << "the game window did not get the keyboard";
    rig.reset();
    const int sounds = rig.frm->soundsPlayed();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("shift+Down")}));
    EXPECT_EQ(rig.frm->soundsPlayed(), sounds);
    EXPECT_EQ(rig.game.SaruPos, 2);
}

TEST(RealKeys, AHeldDownArrowSwapsOnce) {
    std::string why;
    if (skipHere(&why)) GTEST_SKIP() << why;
    KeyRig rig;
    ASSERT_TRUE(rig.focused()) << "the game window did not get the keyboard";
    for (const char* key : {"Down", kPad5}) {
        SCOPED_TRACE(key);
        rig.reset();
        const int sounds = rig.frm->soundsPlayed();
        ASSERT_TRUE(xdotool({QStringLiteral("keydown"), QString::fromLatin1(key)}));
        pumpFor(1500);  // past the keyboard's repeat delay
        ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QString::fromLatin1(key)}));
        int repeats = 0;
        for (const Seen& s : rig.spy.presses) repeats += s.autoRepeat ? 1 : 0;
        EXPECT_GE(repeats, 1) << "the server did not repeat the key";
        EXPECT_EQ(rig.frm->soundsPlayed(), sounds + 1) << rig.spy.presses.size() << " presses";
        // Its release arms the next swap.
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QString::fromLatin1(key)}));
        EXPECT_EQ(rig.frm->soundsPlayed(), sounds + 2);
    }
}

// ---------------------------------------------------------------- the keyboard after a menu

struct MenuCase {
    const char* name;
    std::vector<MenuStep> steps;  // the last one closes every menu
    bool choosesSound = false;    // the steps choose the sound item
};

TEST(RealKeys, AfterAMenuClosesTheGameWindowHasTheKeyboard) {
    std::string why;
    if (skipHere(&why)) GTEST_SKIP() << why;
    const MenuCase cases[] = {
        {"opened by its access key, closed with Esc",
         {{Step::Keys, "alt+m"}, {Step::Keys, "Escape"}}},
        {"opened by a click, closed with Esc",
         {{Step::ClickTitle, "メニュー"}, {Step::Keys, "Escape"}}},
        {"opened by a click, closed by a click on the board",
         {{Step::ClickTitle, "メニュー"}, {Step::ClickBoard, ""}}},
        {"opened by its access key, closed by a click on the board",
         {{Step::Keys, "alt+m"}, {Step::ClickBoard, ""}}},
        {"a choice made with the keyboard", {{Step::Keys, "alt+s"}, {Step::Keys, "Return"}}, true},
        {"a choice made with the mouse",
         {{Step::ClickTitle, "設定"}, {Step::ClickItem, "WAVE音を鳴らす"}},
         true},
        {"the level submenu and the menu beside, closed with Esc",
         {{Step::Keys, "alt+s"},
          {Step::Keys, "Down Down Right"},
          {Step::Keys, "Escape"},
          {Step::Keys, "Left"},
          {Step::Keys, "Escape"}}},
        {"opened by a click, closed by a click on its title",
         {{Step::ClickTitle, "ヘルプ"}, {Step::ClickTitle, "ヘルプ"}}},
    };
    KeyRig rig;
    ASSERT_TRUE(rig.focused()) << "the game window did not get the keyboard";
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        rig.reset();
        const bool sound = rig.frm->isChecked(windows::MenuGroup::mnu_2, 0);
        for (const MenuStep& s : c.steps) {
            const QStringList args = xdotoolWords(*rig.frm, s);
            ASSERT_FALSE(args.isEmpty()) << "nothing to click for " << s.what;
            ASSERT_TRUE(xdotool(args));
            if (&s != &c.steps.back()) {
                ASSERT_TRUE(pumpUntil([] { return openMenu() != nullptr; }, kWaitMs));
            }
        }
        ASSERT_TRUE(pumpUntil([] { return openMenu() == nullptr; }, kWaitMs))
            << "a menu stayed open: " << openMenu()->title().toStdString();
        pumpFor(200);
        EXPECT_EQ(rig.frm->isChecked(windows::MenuGroup::mnu_2, 0), sound != c.choosesSound);
        // Down first: the swap is armed at once, no key release needed first.
        const int16_t pose = rig.game.SaruPose;
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Down")}));
        EXPECT_NE(rig.game.SaruPose, pose) << "Down did not swap";
        EXPECT_EQ(openMenu(), nullptr) << "Down opened a menu";
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Left")}));
        EXPECT_EQ(rig.game.SaruPos, 1) << "Left did not move the monkey";
        ASSERT_TRUE(
            xdotool({QStringLiteral("key"), QStringLiteral("Right"), QStringLiteral("Right")}));
        EXPECT_EQ(rig.game.SaruPos, 3) << "Right did not move the monkey";
        EXPECT_EQ(openMenu(), nullptr);
        if (openMenu()) {
            openMenu()->close();
            pumpFor(200);
        }
    }
}

}  // namespace
}  // namespace mirelo::test
