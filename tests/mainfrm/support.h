// Shared pieces of the game window's tests: a recording shell, a message box answerer, set-ups,
// the contrast of two colours.
#pragma once

#include <QImage>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QRgb>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/game.h"
#include "tests/support/box_answerer.h"
#include "windows/mainfrm.h"
#include "windows/mainfrm_render.h"
#include "windows/services.h"

namespace mirelo::test {

// Handles the program's events as they come for `ms` milliseconds.
void pumpFor(int ms);
// Handles events as they come until `done` holds after one or `ms` milliseconds have passed;
// returns `done()`. Deferred deletions wait for the event loop (or settle()).
bool pumpUntil(const std::function<bool()>& done, int ms);
// Runs one tick of the game timer in `frm` and handles events until it has ended, its pauses
// timed by the window; false when it has not ended within `ms` milliseconds.
bool tickThrough(windows::MainFrm& frm, int ms = 20000);

// Records every call the game window makes on the rest of the program.
class FakeServices : public windows::ShellServices {
public:
    void showRankView() override { calls.push_back("showRankView"); }
    void openRankEntry(int row, std::function<void()> closed) override {
        calls.push_back("openRankEntry " + std::to_string(row));
        if (onRankEntry) onRankEntry(row);
        // The player closes it at once.
        if (closed) closed();
    }
    void showVersion() override { calls.push_back("showVersion"); }
    void openHelp() override { calls.push_back("openHelp"); }
    void endProgram() override { calls.push_back("endProgram"); }
    void gameWindowClosed() override { calls.push_back("gameWindowClosed"); }

    std::vector<std::string> calls;
    std::function<void(int)> onRankEntry;
};

using testing::BoxAnswerer;
using testing::SeenBox;

// A loaded game window with its game and shell, the pause inside a tick shortened.
struct Rig {
    Rig();
    ~Rig();
    core::Game game;
    FakeServices services;
    QPointer<windows::MainFrm> frm;  // deletes itself when the game unloads it
    // Starts the game as the start button does, without letting the real timer drive it.
    void start();
    // One tick of the game timer through the window, to its end (see tickThrough).
    void tick();
    // Empties the board (no falling flasks) for a position set up by the test.
    void emptyBoard();
    void pressKey(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool autoRepeat = false);
    void releaseKey(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool autoRepeat = false);
    void trigger(windows::MenuGroup group, int index);
};

// Handles everything pending, deferred deletions included.
void settle();

// The contrast ratio of two colours by their relative luminance in sRGB (1 to 21): what a text
// must reach against its field to read (4.5 for body text).
double contrast(QRgb a, QRgb b);

// The whole game window drawn by `renderer` for `screen` at `scale`, as a full repaint draws it.
QImage drawnAt(const windows::MainFrmRenderer& renderer, const core::Screen& screen, int scale);

}  // namespace mirelo::test
