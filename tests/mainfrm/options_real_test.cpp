// The player's options with real parts on an X server: the options window driven by real keys,
// a key bound there used by real key presses (XTEST), the pause when a real second window takes
// the focus, and the contrast of the name entry's texts measured on a screenshot.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>
#include <cmath>

#include "menu_steps.h"
#include "platform/settings.h"
#include "support.h"
#include "windows/options_window.h"
#include "windows/rank.h"
#include "xvfb_support.h"

namespace mirelo::test {

using namespace core;
namespace {

using G = windows::MenuGroup;
using platform::KeyAction;
using platform::Options;

constexpr int kSettleMs = 120;
constexpr int kWaitMs = 5000;

bool xdotool(const QStringList& args) { return test::xdotool(args, kSettleMs); }
bool keys(const char* words) {
    return xdotool(QStringList{QStringLiteral("key")} +
                   QString::fromLatin1(words).split(QLatin1Char(' ')));
}

bool skipHere(std::string* why, const char* tool = "xdotool") {
    if (!gHaveDisplay)
        *why = "no Xvfb here";
    else if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
        *why = std::string("no ") + tool + " here";
    return !why->empty();
}

bool focusOn(QWidget* w) {
    w->activateWindow();
    w->windowHandle()->requestActivate();
    return pumpUntil([w] { return QGuiApplication::focusWindow() == w->windowHandle(); }, kWaitMs);
}

// The program-wide options read from a settings file of the test's own; the defaults after.
struct OwnSettings {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("mirelo/mirelo.conf"));
    explicit OwnSettings(const Options& o = {}) {
        platform::writeSettings(path, o);
        platform::programOptions().load(path);
    }
    ~OwnSettings() { platform::programOptions().setWithoutSaving(Options{}); }
};

struct ShownRig : Rig {
    ShownRig() {
        start();
        emptyBoard();
        frm->show();
    }
    void monkeyAt(int pos) {
        game.SaruPos = static_cast<int16_t>(pos);
        game.SaruMove();
    }
};

TEST(RealOptions, TheOptionsWindowByRealKeysAndTheKeyItBindsUsedByRealKeys) {
    std::string why;
    if (skipHere(&why)) GTEST_SKIP() << why;
    OwnSettings settings;
    ShownRig rig;
    ASSERT_TRUE(focusOn(rig.frm));
    // Alt+S opens the settings menu, O its options item.
    ASSERT_TRUE(keys("alt+s"));
    ASSERT_TRUE(pumpUntil([] { return openMenu() != nullptr; }, kWaitMs));
    ASSERT_TRUE(keys("o"));
    ASSERT_TRUE(pumpUntil([&] { return rig.frm->optionsWindow() != nullptr; }, kWaitMs));
    auto* options = qobject_cast<windows::OptionsWindow*>(rig.frm->optionsWindow());
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(rig.frm->isChecked(G::mnu_1, 1)) << "the options window pauses the game";
    ASSERT_TRUE(focusOn(options));
    // Alt+L presses the left key's button, which asks for the key; A is the key.
    ASSERT_TRUE(keys("alt+l"));
    ASSERT_TRUE(options->keyButton(KeyAction::Left)->hasFocus());
    ASSERT_TRUE(pumpUntil([&] { return options->capturing() == KeyAction::Left; }, kWaitMs))
        << "Alt+L presses the left key's button";
    ASSERT_TRUE(keys("a"));
    EXPECT_FALSE(options->capturing());
    // The pause when another program takes the focus, by its access key.
    ASSERT_TRUE(keys("alt+f"));
    EXPECT_TRUE(options->focusPauseBox()->isChecked());
    QPointer<QWidget> window = options;
    ASSERT_TRUE(keys("Return"));
    ASSERT_TRUE(pumpUntil([&] { return window.isNull(); }, kWaitMs));

    const Options& now = platform::programOptions().options();
    EXPECT_TRUE(now.pauseOnFocusLoss);
    EXPECT_NE(now.binding(KeyAction::Left).scanCode, 0u);
    EXPECT_EQ(now.binding(KeyAction::Left).label, QStringLiteral("A"));
    // Kept for the next run.
    EXPECT_EQ(platform::readSettings(settings.path).options, now);

    // F5 goes on; A moves the monkey left, with Shift too; the left arrow no longer does.
    ASSERT_TRUE(focusOn(rig.frm));
    ASSERT_TRUE(keys("F5"));
    ASSERT_FALSE(rig.frm->isChecked(G::mnu_1, 1));
    rig.monkeyAt(3);
    ASSERT_TRUE(keys("a"));
    EXPECT_EQ(rig.game.SaruPos, 2);
    ASSERT_TRUE(keys("shift+a"));
    EXPECT_EQ(rig.game.SaruPos, 1);
    ASSERT_TRUE(keys("Left"));
    EXPECT_EQ(rig.game.SaruPos, 1);
    ASSERT_TRUE(keys("Right"));
    EXPECT_EQ(rig.game.SaruPos, 2);
}

TEST(RealOptions, TheGameWithTheDefaultKeysAnswersTheArrowsAndTheKeypadAsBefore) {
    std::string why;
    if (skipHere(&why)) GTEST_SKIP() << why;
    OwnSettings settings;
    ShownRig rig;
    ASSERT_TRUE(focusOn(rig.frm));
    rig.monkeyAt(3);
    ASSERT_TRUE(keys("Left"));
    EXPECT_EQ(rig.game.SaruPos, 2);
    ASSERT_TRUE(keys("83"));  // keypad 4, by its keycode (NumLock as it is)
    EXPECT_EQ(rig.game.SaruPos, 1);
    ASSERT_TRUE(keys("85"));  // keypad 6
    EXPECT_EQ(rig.game.SaruPos, 2);
    ASSERT_TRUE(keys("a"));
    EXPECT_EQ(rig.game.SaruPos, 2);
}

TEST(RealOptions, ARealSecondWindowTakingTheFocusPausesOwnWindowsDoNot) {
    std::string why;
    if (skipHere(&why) || skipHere(&why, "xmessage")) GTEST_SKIP() << why;
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        Options o;
        o.pauseOnFocusLoss = on;
        OwnSettings settings(o);
        ShownRig rig;
        ASSERT_TRUE(focusOn(rig.frm));
        ASSERT_TRUE(rig.game.screen.TimerEnabled);

        // A window of the program's own takes the keyboard: the game goes on.
        QWidget own;
        own.setWindowTitle(QStringLiteral("another window of the game"));
        own.resize(200, 100);
        own.show();
        ASSERT_TRUE(focusOn(&own));
        pumpFor(300);
        EXPECT_TRUE(rig.game.screen.TimerEnabled);
        EXPECT_FALSE(rig.frm->isChecked(G::mnu_1, 1));
        ASSERT_TRUE(focusOn(rig.frm));

        // Another program's window takes it.
        QProcess thief;
        thief.start(QStringLiteral("xmessage"),
                    {QStringLiteral("-title"), QStringLiteral("MireloFocusThief"),
                     QStringLiteral("a window of another program")});
        ASSERT_TRUE(thief.waitForStarted(kWaitMs));
        ASSERT_TRUE(xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                             QStringLiteral("--name"), QStringLiteral("MireloFocusThief"),
                             QStringLiteral("windowfocus"), QStringLiteral("--sync")}));
        if (on) {
            EXPECT_TRUE(pumpUntil([&] { return !rig.game.screen.TimerEnabled; }, kWaitMs));
            EXPECT_TRUE(rig.frm->isChecked(G::mnu_1, 1)) << "paused as the pause item does";
        } else {
            pumpFor(300);
            EXPECT_TRUE(rig.game.screen.TimerEnabled);
        }
        thief.kill();
        thief.waitForFinished(kWaitMs);
        // Back in the game (the player clicks it: the server gives it the focus), F5 goes on.
        ASSERT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                             QString::number(rig.frm->winId())}));
        ASSERT_TRUE(pumpUntil(
            [&] { return QGuiApplication::focusWindow() == rig.frm->windowHandle(); }, kWaitMs));
        if (on) {
            ASSERT_TRUE(keys("F5"));
            EXPECT_FALSE(rig.frm->isChecked(G::mnu_1, 1));
            EXPECT_TRUE(rig.game.screen.TimerEnabled);
        }
    }
}

// ---------------------------------------------------------------- contrast

// The contrast of a text in `area` of a screenshot: its field is the colour most of the area
// shows, its ink the colour most of the rest shows (the strokes' middle, past their smoothed
// edges).
double textContrast(const QImage& shot, const QRect& area) {
    QHash<QRgb, int> count;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++count[shot.pixel(x, y) | 0xff000000];
    QRgb field = 0, ink = 0;
    int most = -1, next = -1;
    for (auto it = count.begin(); it != count.end(); ++it)
        if (it.value() > most) {
            most = it.value();
            field = it.key();
        }
    for (auto it = count.begin(); it != count.end(); ++it)
        if (it.key() != field && it.value() > next && contrast(it.key(), field) > 1.2) {
            next = it.value();
            ink = it.key();
        }
    return next < 0 ? 0.0 : contrast(ink, field);
}

TEST(RealOptions, TheNameEntrysTextAndCaptionReadAt4Point5WithHighContrast) {
    std::string why;
    if (skipHere(&why)) GTEST_SKIP() << why;
    for (const bool high : {false, true}) {
        Options o;
        o.highContrast = high;
        OwnSettings settings(o);
        Ranking ranking{};
        windows::Rank rank(ranking);
        rank.placeNameBox(2);
        rank.nameBox()->setText(QStringLiteral("Mirelo Player"));
        rank.show();
        ASSERT_TRUE(focusOn(&rank));
        rank.nameBox()->deselect();  // as the name shows once the player types
        pumpFor(200);
        const QImage shot = rank.screen()->grabWindow(rank.winId()).toImage();
        ASSERT_FALSE(shot.isNull());
        const double box = textContrast(shot, rank.nameBox()->geometry());
        const double prompt = textContrast(shot, rank.promptLabel()->geometry());
        if (high) {
            EXPECT_GE(box, 4.5);
            EXPECT_GE(prompt, 4.5);
        } else {
            // The game's own yellow on light violet, as designed.
            EXPECT_NEAR(box, 1.6, 0.1);
            EXPECT_NEAR(prompt, 1.6, 0.1);
        }
        rank.hide();
    }
}

}  // namespace
}  // namespace mirelo::test
