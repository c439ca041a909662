// What drives the game of a game window (the player at the keyboard, or a recording being
// watched), and what such a source may ask of the window.
#pragma once

#include <cstdint>
#include <functional>

#include "core/game.h"
#include "windows/mainfrm_layout.h"

class QAction;
class QWidget;

namespace mirelo::windows {

// Where the window's game gets its input and its clock. The window hands every key, the pause
// item, its timer's changes and the tick's pauses and ends to its source; the source decides
// what of them reaches the game. A window plays with the player's own source unless another is
// handed to it.
class GameSource {
public:
    virtual ~GameSource() = default;

    // The game's random number in [0, 1).
    virtual double draw() = 0;
    // Whether a sound the game plays now is heard.
    virtual bool soundAllowed() const = 0;
    // A key press or release from the keyboard, as the game's handlers take it (code 0: the
    // keys let go in a menu).
    virtual void keyDown(int16_t code, int16_t shift) = 0;
    virtual void keyUp(int16_t code, int16_t shift) = 0;
    // The pause item was used; `marked` is its mark now.
    virtual void pauseMarked(bool marked) = 0;
    // The game's timer was switched or its interval changed.
    virtual void timerSwitched() = 0;
    // A pause of the running tick has begun (the repaint comes after): the source ends it with
    // the window's resumeTick().
    virtual void waitStarts() = 0;
    // The tick has ended, at once or after its pauses.
    virtual void tickFinished() = 0;
    // The player asked to close the window inside a tick, which the game closes once the tick
    // has ended: a source that holds the tick lets it end.
    virtual void closeRefused() = 0;
    // The game placed a score in entry `row`: the name entry opens; `named` runs once the name
    // is stored.
    virtual void nameEntry(int row, std::function<void()> named) = 0;
};

// The game window as a source sees it.
class SourceWindow {
public:
    virtual ~SourceWindow() = default;

    // The window itself: the parent of a source's boxes and controls.
    virtual QWidget& widget() = 0;
    // The window as the game's host (a source that loads the game without the window's
    // drawing, to repaint it whole afterwards).
    virtual core::Host& gameHost() = 0;
    // The window's load without the single-copy check: a window that is only watched may run
    // beside a game.
    virtual void loadWithoutLock() = 0;
    // A fresh game in the loaded window: the menus' design state, the game's load, the timer.
    virtual void loadGame() = 0;
    // The sound item's mark, and the game's switch with it.
    virtual void setSoundSwitch(bool on) = 0;
    // The level item's mark.
    virtual void showLevelChoice(int level) = 0;
    // One tick of the game timer, as when it fires.
    virtual void timerTick() = 0;
    // Ends the pause the running tick is stopped at.
    virtual void resumeTick() = 0;
    // Hands what changed on screen to the repaint.
    virtual void flushScreen() = 0;
    // The game's screen is repainted whole (it was changed without the window's drawing).
    virtual void repaintWhole() = 0;
    // The game has let go of the window, or the window is going.
    virtual bool unloaded() const = 0;
    // The length of a pause inside a tick.
    virtual int waitMilliseconds() const = 0;
    virtual QAction* menuItem(layout::MenuGroup group, int index) const = 0;
    // `strip` is shown under the board, the board keeping its place and size.
    virtual void addStrip(QWidget* strip) = 0;
};

}  // namespace mirelo::windows
