// The player's options in the game window: bound keys, the options window, the paused caption,
// the colour marks at every scale and the captions' high contrast (offscreen).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <cmath>

#include "platform/resources.h"
#include "platform/settings.h"
#include "support.h"
#include "windows/mainfrm_keys.h"
#include "windows/mainfrm_layout.h"
#include "windows/options_window.h"

namespace mirelo::test {

using namespace core;
namespace {

using G = windows::MenuGroup;
using platform::KeyAction;
using platform::Options;
using windows::KeyHolder;
using windows::PressedKey;
namespace keysym = windows::keysym;

// X keycodes of a few keys on a common keyboard.
constexpr quint32 kCodeA = 38, kCodeP = 33, kCodeSpace = 65, kCodeLeft = 113, kCodeRight = 114,
                  kCodePad4 = 83, kCodeF1 = 67, kCodeF5 = 71;

// Keys are made by hand, so the same key can go to the plain binding functions, to the game window
// and to the options window without a keyboard. The modifiers come last here because most keys
// have none, while PressedKey holds them before the keysym.
PressedKey pressed(quint32 scan, int key, quint32 sym, Qt::KeyboardModifiers m = Qt::NoModifier) {
    return {scan, key, m, sym};
}
const PressedKey kA = pressed(kCodeA, Qt::Key_A, 0x61);
// Same key code as kA but another keysym and a modifier: a binding that went by the keysym would
// lose the key as soon as Shift is down.
const PressedKey kShiftA = pressed(kCodeA, Qt::Key_A, 0x41, Qt::ShiftModifier);
const PressedKey kLeft = pressed(kCodeLeft, Qt::Key_Left, keysym::kLeft);
const PressedKey kRight = pressed(kCodeRight, Qt::Key_Right, keysym::kRight);
// The keypad key reports Key_Left or Key_4 depending on NumLock, with key code 83 both times; both
// forms have to mean keypad 4 to the game.
const PressedKey kPad4 = pressed(kCodePad4, Qt::Key_Left, keysym::kPadLeft, Qt::KeypadModifier);
const PressedKey kPad4NumLock = pressed(kCodePad4, Qt::Key_4, keysym::kPad4, Qt::KeypadModifier);
const PressedKey kP = pressed(kCodeP, Qt::Key_P, 0x70);
const PressedKey kSpace = pressed(kCodeSpace, Qt::Key_Space, 0x20);
const PressedKey kF1 = pressed(kCodeF1, Qt::Key_F1, keysym::kF1);
const PressedKey kF5 = pressed(kCodeF5, Qt::Key_F5, keysym::kF5);

platform::KeyBinding bound(const PressedKey& k, const char* label) {
    return windows::bindingFor(k, QString::fromLatin1(label));
}

// One action moved and the rest at their defaults, which lets a test see that the former keys of
// Left are given up while Right keeps its own.
Options leftOnA() {
    Options o;
    o.binding(KeyAction::Left) = bound(kA, "A");
    return o;
}

// ---------------------------------------------------------------- keys

TEST(BoundKeys, WhatAKeyDoesUnderTheBindings) {
    Options swapAndPause;
    swapAndPause.binding(KeyAction::Swap) = bound(kSpace, "Space");
    swapAndPause.binding(KeyAction::Pause) = bound(kP, "P");
    struct Case {
        const char* what;
        Options options;
        PressedKey key;
        // The game's own code for the key, 0 when the key means nothing to the game. A pause key
        // also gives 0 and is told by the flag alone.
        int16_t code;
        bool pause;
    };
    // A binding replaces every default key of its action: with Left on A, both the left arrow and
    // keypad 4 give 0. The last row has key code 0, so the match has to fall back on Key_A and
    // still gives kKeyLeft.
    const Case cases[] = {
        {"defaults: left arrow", {}, kLeft, kKeyLeft, false},
        {"defaults: keypad 4", {}, kPad4, kKeyPad4, false},
        {"defaults: keypad 4 with NumLock", {}, kPad4NumLock, kKeyPad4, false},
        {"defaults: a letter does nothing", {}, kA, 0, false},
        {"defaults: F5 is the menu's shortcut, not a key", {}, kF5, 0, false},
        {"left on A", leftOnA(), kA, kKeyLeft, false},
        {"left on A: with Shift it is the same key", leftOnA(), kShiftA, kKeyLeft, false},
        {"left on A: the left arrow no longer moves", leftOnA(), kLeft, 0, false},
        {"left on A: nor keypad 4", leftOnA(), kPad4, 0, false},
        {"left on A: right stays the game's", leftOnA(), kRight, kKeyRight, false},
        {"swap on Space", swapAndPause, kSpace, kKeyDown, false},
        {"pause on P", swapAndPause, kP, 0, true},
        {"bound by Qt's key where no key code came", leftOnA(), pressed(0, Qt::Key_A, 0), kKeyLeft,
         false},
    };
    for (const Case& c : cases) {
        const windows::KeyMeaning m = windows::keyMeaning(c.key, c.options);
        EXPECT_EQ(m.code, c.code) << c.what;
        EXPECT_EQ(m.pause, c.pause) << c.what;
    }
}

TEST(BoundKeys, AKeyTakenAlreadyIsNamed) {
    Options swapOnSpace;
    swapOnSpace.binding(KeyAction::Swap) = bound(kSpace, "Space");
    struct Case {
        const char* what;
        Options options;
        PressedKey key;
        // The action about to receive the key; holder is who has it already. They are compared so
        // that an action may take its own key again without being refused.
        KeyAction setting;
        KeyHolder holder;
    };
    // The answer depends on the current bindings, not on the defaults alone: the left arrow
    // offered to Right is free once Left sits on A, while under the defaults keypad 4 offered to
    // Swap belongs to Left. F1 is held by the help, which is no action of the options.
    const Case cases[] = {
        {"a free letter", {}, kA, KeyAction::Left, KeyHolder::None},
        {"the right arrow is right's", {}, kRight, KeyAction::Left, KeyHolder::Right},
        {"keypad 4 is left's", {}, kPad4, KeyAction::Swap, KeyHolder::Left},
        {"F5 is the pause's", {}, kF5, KeyAction::Left, KeyHolder::Pause},
        {"F1 opens the help", {}, kF1, KeyAction::Pause, KeyHolder::Help},
        {"a key bound to another action", swapOnSpace, kSpace, KeyAction::Left, KeyHolder::Swap},
        {"an action's own key back on it", {}, kLeft, KeyAction::Left, KeyHolder::None},
        {"the arrow an action left is free", leftOnA(), kLeft, KeyAction::Right, KeyHolder::None},
        {"the bound letter with Shift is the same key", leftOnA(), kShiftA, KeyAction::Swap,
         KeyHolder::Left},
    };
    for (const Case& c : cases)
        EXPECT_EQ(windows::keyHolder(c.key, c.setting, c.options), c.holder) << c.what;
}

// The program-wide options for one test, the defaults again after it.
struct WithOptions {
    // These options are shared by the whole process. The destructor puts the defaults back even
    // when an ASSERT leaves the test early, so no later test runs with this one's keys or colours.
    explicit WithOptions(const Options& o) { platform::programOptions().setWithoutSaving(o); }
    ~WithOptions() { platform::programOptions().setWithoutSaving(Options{}); }
};

void sendKey(QWidget* to, QEvent::Type type, const PressedKey& k) {
    // The key code and the keysym travel as the event's native scan code and native virtual key.
    // sendEvent delivers at once, so the effect can be checked on the very next line, and the
    // widget needs no keyboard focus.
    QKeyEvent e(type, k.key, k.modifiers, k.scanCode, k.keysym, 0);
    QApplication::sendEvent(to, &e);
}

TEST(BoundKeys, TheGameGetsItsOwnCodesAndTheRecordingHoldsThem) {
    QTemporaryDir folder;
    Game game;
    FakeServices services;
    QString file;
    {
        WithOptions bound(leftOnA());
        // The pointer turns null if the window is destroyed by other means, and the delete below
        // then does nothing.
        QPointer<windows::MainFrm> frm(new windows::MainFrm(game, services));
        // The recording folder is given before load(), and the file's name is read after it, while
        // the window still exists to be asked.
        frm->recordInto(folder.path());
        ASSERT_TRUE(frm->load());
        file = frm->recording().fileName();
        game.setTimerEnabled(true);
        // The game counts as running and takes keys, but no tick of the real timer can change the
        // board between the key presses.
        frm->gameTimer().stop();
        // From 3 a single step left gives 2. The arrow sent afterwards has to leave it at 2, which
        // would be 1 if the default key still worked.
        game.SaruPos = 3;
        game.SaruMove();
        sendKey(frm, QEvent::KeyPress, kA);
        sendKey(frm, QEvent::KeyRelease, kA);
        EXPECT_EQ(game.SaruPos, 2);
        sendKey(frm, QEvent::KeyPress, kLeft);  // no longer the left key
        EXPECT_EQ(game.SaruPos, 2);
        // The recording is finished and the window deleted before the file is opened, so the text
        // read is the complete one.
        frm->finishRecording();
        delete frm.data();
        settle();
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    const QByteArray text = f.readAll();
    // The line breaks on both sides make this match a whole line, so 37 cannot be found inside a
    // longer number. A has key code 38, and that number must not appear: a recording holds the
    // game's codes and so does not depend on the player's bindings.
    EXPECT_TRUE(text.contains("\nkey 37\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("key 38")) << "the binding's key code reached the recording";
}

TEST(BoundKeys, APauseKeyOfTheirOwnTakesF5sPlace) {
    Options o;
    o.binding(KeyAction::Pause) = bound(kP, "P");
    // Set before the rig is made, so the window starts with P as its pause key; being declared
    // first, it is also undone after the rig is gone.
    WithOptions bound(o);
    Rig rig;
    rig.start();
    EXPECT_TRUE(rig.frm->menuItem(G::mnu_1, 1)->shortcut().isEmpty());
    sendKey(rig.frm, QEvent::KeyPress, kP);
    EXPECT_TRUE(rig.frm->isChecked(G::mnu_1, 1));
    EXPECT_FALSE(rig.game.screen.TimerEnabled);
    // P is let go before it is pressed again, so the second press is a new one and not a repeat.
    sendKey(rig.frm, QEvent::KeyRelease, kP);
    sendKey(rig.frm, QEvent::KeyPress, kP);
    EXPECT_FALSE(rig.frm->isChecked(G::mnu_1, 1));
    EXPECT_TRUE(rig.game.screen.TimerEnabled);
    // Back to the game's own keys: F5 again.
    platform::programOptions().setWithoutSaving(Options{});
    // The window is still open: a change of the options has to reach its menu at once, without
    // loading it again.
    EXPECT_EQ(rig.frm->menuItem(G::mnu_1, 1)->shortcut(), QKeySequence(Qt::Key_F5));
}

// ---------------------------------------------------------------- the options window

TEST(OptionsWindow, OpensFromTheSettingsMenuAfterItsOwnItemsAndPauses) {
    Rig rig;
    rig.start();
    QAction* item = rig.frm->menuItem(G::mnu_2, 4);
    ASSERT_NE(item, nullptr);
    // The settings menu keeps its own items first, in their order.
    const QList<QAction*> shown = rig.frm->menuItem(G::mnu, 1)->menu()->actions();
    // Guards the fixed indexes 0 to 4 below; a shorter menu ends the test here instead of being
    // read past its end.
    ASSERT_GE(shown.size(), 5);
    EXPECT_EQ(shown[0], rig.frm->menuItem(G::mnu_2, 0));
    EXPECT_EQ(shown[1], rig.frm->menuItem(G::mnu_2, 1));
    EXPECT_EQ(shown[2], rig.frm->menuItem(G::mnu_2, 2));
    EXPECT_TRUE(shown[3]->isSeparator());
    EXPECT_EQ(shown[4], item);
    rig.trigger(G::mnu_2, 4);
    ASSERT_NE(rig.frm->optionsWindow(), nullptr);
    EXPECT_TRUE(rig.frm->isChecked(G::mnu_1, 1));
    EXPECT_FALSE(rig.game.screen.TimerEnabled);
    rig.frm->optionsWindow()->close();
    settle();
}

TEST(OptionsWindow, AKeyIsSetByPressingItRefusedWhenTakenAndTheDefaultsComeBack) {
    windows::OptionsWindow w(Options{});
    w.show();
    QPushButton* left = w.keyButton(KeyAction::Left);
    // The caption of the default key, kept to compare with once the defaults have been restored.
    const QString own = left->text();
    // The click only starts the waiting for a key; the next key press sent is taken as the new key
    // and ends the waiting.
    left->click();
    ASSERT_EQ(w.capturing(), KeyAction::Left);
    sendKey(left, QEvent::KeyPress, kA);
    EXPECT_FALSE(w.capturing());
    EXPECT_EQ(w.chosen().binding(KeyAction::Left).scanCode, kCodeA);
    EXPECT_EQ(left->text(), QStringLiteral("A"));

    // The right arrow is right's: refused with a message naming it, nothing changes.
    {
        // In place before the refused key is sent. Its block ends before the Escape part, which
        // expects no message.
        BoxAnswerer answerer(QMessageBox::Ok);
        w.keyButton(KeyAction::Swap)->click();
        sendKey(w.keyButton(KeyAction::Swap), QEvent::KeyPress, kRight);
        // The box shows once its parent is on the screen.
        ASSERT_TRUE(pumpUntil([&] { return answerer.count() > 0; }, 5000));
        ASSERT_TRUE(answerer.waitAnswered());
        EXPECT_TRUE(answerer.box().text.contains(QStringLiteral("右へ")))
            << answerer.box().text.toStdString();
        EXPECT_TRUE(w.chosen().binding(KeyAction::Swap).isDefault());
    }
    // Escape leaves the key as it was.
    w.keyButton(KeyAction::Right)->click();
    // This one goes to the window and not to the button, so the waiting has to end from there too.
    sendKey(&w, QEvent::KeyPress, pressed(9, Qt::Key_Escape, keysym::kEscape));
    EXPECT_FALSE(w.capturing());
    EXPECT_TRUE(w.chosen().binding(KeyAction::Right).isDefault());

    w.defaultKeysButton()->click();
    // Compares the bindings of all actions with fresh ones, not just the Left key changed above.
    EXPECT_EQ(w.chosen().keys, Options{}.keys);
    EXPECT_EQ(left->text(), own);
    w.close();
}

TEST(OptionsWindow, OkTakesTheSwitchesCancelNothing) {
    for (const bool ok : {true, false}) {
        windows::OptionsWindow w(Options{});
        for (QCheckBox* box : {w.colourMarksBox(), w.highContrastBox(), w.focusPauseBox(),
                               w.showPausedBox()}) {
            EXPECT_FALSE(box->isChecked());
            box->setChecked(true);
        }
        ok ? w.accept() : w.reject();
        // Stays at the defaults for Cancel, although all four boxes are ticked by then: chosen()
        // has to give what was accepted, not what the boxes show. Comparing whole Options also
        // catches a key changed by the way.
        Options expected;
        if (ok)
            expected.colourMarks = expected.highContrast = expected.pauseOnFocusLoss =
                expected.showPaused = true;
        EXPECT_EQ(w.chosen(), expected) << (ok ? "ok" : "cancel");
    }
}

// ---------------------------------------------------------------- pictures

TEST(PausedCaption, ShownWhilePausedAndDrawnByTheRepaintAsAWholeFrameWouldBe) {
    Options o;
    o.showPaused = true;
    for (const bool contrast : {false, true}) {
        o.highContrast = contrast;
        WithOptions with(o);
        Rig rig;
        rig.start();
        // The live window's renderer, used to see when the caption is there. The pictures are
        // compared on a separate renderer below, which the window's own repaints cannot disturb.
        const windows::MainFrmRenderer& r = rig.frm->renderer();
        EXPECT_TRUE(r.overlayRect().isEmpty());
        for (const int scale : {1, 2, 3}) {
            // What the window showed, then its repaint of what the pause changed.
            windows::MainFrmRenderer renderer;
            renderer.paintBands();
            renderer.setHighContrast(contrast);
            const Screen& s = rig.game.screen;
            // The picture before the caption. It is then repainted only where setOverlay says
            // something changed and must equal a frame drawn from nothing, at each scale.
            QImage shown = drawnAt(renderer, s, scale);
            const QRegion changed = renderer.setOverlay(
                QStringLiteral("一時停止"),
                contrast ? windows::layout::kContrastCaptionColours : windows::layout::kCaptionColours);
            ASSERT_FALSE(changed.isEmpty());
            {
                QPainter p(&shown);
                // The clip keeps the repaint inside the reported region. If that region were too
                // small, old pixels would stay at its edge and the comparison would fail instead
                // of being hidden by a wider repaint.
                p.setClipRegion(changed);
                renderer.paint(p, s, changed);
            }
            EXPECT_EQ(shown, drawnAt(renderer, s, scale)) << scale << "x";
            // An empty text takes the caption away, and the region returned has to cover the place
            // it leaves, or parts of it would remain on the board.
            const QRegion gone = renderer.setOverlay({}, windows::layout::kCaptionColours);
            {
                QPainter p(&shown);
                p.setClipRegion(gone);
                renderer.paint(p, s, gone);
            }
            EXPECT_EQ(shown, drawnAt(renderer, s, scale)) << scale << "x, gone";
        }
        rig.trigger(G::mnu_1, 1);
        EXPECT_FALSE(r.overlayRect().isEmpty());
        rig.trigger(G::mnu_1, 1);
        EXPECT_TRUE(r.overlayRect().isEmpty());
        // Paused by the hi-score item too; not while a level choice runs the game under the mark.
        rig.trigger(G::mnu_1, 5);
        EXPECT_FALSE(r.overlayRect().isEmpty());
        // The pause mark is still set here while the timer runs again, as after a level choice.
        // The caption must go all the same, so it cannot follow the mark alone.
        rig.game.setTimerEnabled(true);
        rig.frm->timerChanged();
        EXPECT_TRUE(r.overlayRect().isEmpty());
    }
    // Off, a pause shows nothing over the board.
    Rig plain;
    // Made after the loop, when the options with showPaused are already undone, so this window
    // runs with the defaults.
    plain.start();
    plain.trigger(G::mnu_1, 1);
    EXPECT_TRUE(plain.frm->renderer().overlayRect().isEmpty());
}

// The captions on the board, measured on the window's picture: every pixel of a caption's text
// colour against the board's band behind it.
TEST(HighContrast, TheCaptionsOnTheBoardReadAt4Point5) {
    struct Caption {
        const char* text;
        int32_t left, top;
    };
    const Caption captions[] = {{"You lose", 1560, 3000}, {"Game Over", 1360, 3000}};
    for (const bool high : {false, true}) {
        windows::MainFrmRenderer renderer;
        renderer.paintBands();
        renderer.setHighContrast(high);
        const QImage board = renderer.surface().toImage();
        const windows::layout::CaptionColours colours =
            high ? windows::layout::kContrastCaptionColours : windows::layout::kCaptionColours;
        // Starts high so that the first measured pixel replaces it; the lowest contrast found
        // decides, since one hard-to-read band is enough to fail.
        double worst = 100;
        int inked = 0;
        // The caption's pixels: those of its colour that it changed.
        const QImage without = drawnAt(renderer, Screen{}, 1);
        const auto measure = [&](const QImage& shot) {
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    if (shot.pixel(x, y) != without.pixel(x, y) &&
                        (shot.pixel(x, y) & 0xffffff) == (colours.text & 0xffffff)) {
                        ++inked;
                        worst = std::min(worst, contrast(colours.text, board.pixel(x, y)));
                    }
        };
        for (const Caption& c : captions) {
            Screen s{};
            // Each caption is two labels with the same text, the second 50 units further right:
            // "You lose" stands at 1560 and 1610.
            for (int n = 0; n < 2; ++n)
                s.msgLbl[n] = {c.text, c.left + 50 * n, c.top, true};
            measure(drawnAt(renderer, s, 1));
        }
        renderer.setOverlay(QStringLiteral("一時停止"), colours);
        measure(drawnAt(renderer, Screen{}, 1));
        // With no ink found, worst would still be 100 and the high contrast check would pass
        // without having measured anything.
        ASSERT_GT(inked, 100);
        if (high)
            EXPECT_GE(worst, 4.5);
        else
            EXPECT_LT(worst, 4.5) << "the game's own yellow, as designed";
    }
}

// Every marked tile at 1x, 2x and 3x: each of its pixels a whole square of device pixels in the
// picture's own colour, so the mark stays crisp; without marks the game's own picture.
TEST(ColourMarks, CrispAtEveryScaleAndTheGamesOwnPicturesWithoutThem) {
    for (const bool marks : {true, false}) {
        windows::MainFrmRenderer renderer;
        renderer.paintBands();
        renderer.setColourMarks(marks);
        for (int index = 0; index < kMasterCount; ++index) {
            const QImage picture = platform::masterPicture(index, marks).convertToFormat(
                QImage::Format_ARGB32);
            ASSERT_EQ(picture.size(), QSize(32, 32));
            Screen s{};
            // The place and size are in units of 15 to a pixel: 1200 and 1920 give the corner 80,
            // 128 used below, and 480 gives the picture's 32 pixels.
            s.Spright[0] = Sprite{static_cast<int16_t>(index), 1200, 1920, 480, 480, true, false};
            for (const int scale : {1, 2, 3}) {
                const QImage img = drawnAt(renderer, s, scale);
                const QPoint at(80 * scale, 128 * scale);
                // Wrong pixels are counted and checked once per picture and scale; a check on each
                // would print up to 9216 failures at 3x.
                int wrong = 0;
                for (int y = 0; y < 32 * scale; ++y)
                    for (int x = 0; x < 32 * scale; ++x) {
                        // The whole-number division gives each picture pixel its square: at 3x the
                        // device pixels 0, 1 and 2 all come from picture pixel 0, and 95 comes
                        // from 31. Any smoothing between neighbours would show as a wrong colour.
                        const QRgb want = picture.pixel(x / scale, y / scale);
                        // Only opaque pixels are compared, since the board shows through the
                        // others and their colour depends on the band behind.
                        if (qAlpha(want) == 255 && img.pixel(at + QPoint(x, y)) != (want | 0xff000000))
                            ++wrong;
                    }
                EXPECT_EQ(wrong, 0) << "Master(" << index << ") " << scale << "x"
                                    << (marks ? " marked" : "");
            }
        }
    }
    // Marked and plain pictures differ only in the mark's corner, and only where a colour is.
    for (int index = 0; index < kMasterCount; ++index) {
        const QImage plain = platform::masterPicture(index).convertToFormat(QImage::Format_ARGB32);
        const QImage mark = platform::masterPicture(index, true).convertToFormat(QImage::Format_ARGB32);
        int differ = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (plain.pixel(x, y) != mark.pixel(x, y)) {
                    ++differ;
                    // The mark must stay within columns and rows 22 to 30, so the last row and
                    // column at 31 remain the picture's own.
                    EXPECT_TRUE(x >= 22 && y >= 22 && x <= 30 && y <= 30) << index;
                }
        // Holds both ways: a picture said to have a mark must differ somewhere, and one said to
        // have none must be the same in every pixel.
        EXPECT_EQ(differ > 0, platform::masterHasMark(index)) << index;
    }
}

}  // namespace
}  // namespace mirelo::test
