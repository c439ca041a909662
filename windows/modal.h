// Windows that belong to another: modal boxes kept above the window they block, with the keyboard,
// on every platform.
#pragma once

class QWidget;

namespace mirelo::windows {

// Call where a modal window (a message box, the level question, the hi-score entry) is made:
// its transient parent is the top-level window of `parent` (also for a box made without a Qt
// parent, as a box over a window that may close under it is); and while it is open, a window it blocks that gets the keyboard (the player clicked it,
// or the desktop focused it) hands it straight back and the modal window is raised over it.
// Qt sets a transient parent only for dialogs made with a parent, and on Wayland it does not
// hand the keyboard back to the modal window itself (on X11 it does, without raising it).
// On X11, once it has closed, the keyboard goes back to the window it came from (its parent, or
// the window that had the keyboard as it opened): without a window manager it would go to the
// root window, where no key reaches the program. On Wayland the compositor hands it back.
void keepWithParent(QWidget& modal, QWidget* parent);

// Call where a window that blocks nothing opens over another (the hi-score view, the version
// window): once it has closed, on X11, the keyboard goes back to the window that had it as it
// opened, unless another window of the program has taken it meanwhile.
void giveKeyboardBackOnClose(QWidget& window);

// Shows `modal` once the window of `parent` is on the screen: a box opened as the program starts,
// before or as its parent shows, would map first and alone (no parent on Wayland, the parent
// stacked over it on X11 without a window manager, the keyboard taken by the parent as it maps).
// At once when the parent's window is shown already or there is none; at the program's next turn
// of its event loop when the parent is not shown by then; after kLongestParentWaitMs whatever.
void showOverParent(QWidget& modal, QWidget* parent);
inline constexpr int kLongestParentWaitMs = 3000;

}  // namespace mirelo::windows
