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
void keepWithParent(QWidget& modal, QWidget* parent);

}  // namespace mirelo::windows
