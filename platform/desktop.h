// The desktop's quirks the programs work round, in one place: before and after the application is
// made, and how a program ends without Qt's teardown.
//
// Each program's main calls beforeApplication() just before its QApplication is made and
// afterApplication() just after; the ends that must not run Qt's teardown go through
// endWithoutTeardown(). What each quirk works round, where it was measured and how to see that it
// is still needed is said at its place in desktop.cpp.
#pragma once

#include <functional>

class QString;

namespace mirelo::platform {

// Before the application object is made:
// - fontconfig's language is pinned to the one the windows were drawn for (FC_LANG);
// - the windows' images reach an X server through the connection, not shared memory
//   (QT_XCB_NO_MITSHM=1, unless the player set it; 0 turns shared memory back on);
// - on GNOME's Wayland session the windows go through XWayland (throughXWayland).
void beforeApplication();

// Whether the windows go through XWayland rather than natively on Wayland, given the desktop's
// names (XDG_CURRENT_DESKTOP, colon-separated), whether the player set QT_QPA_PLATFORM, and
// whether an X display and a Wayland display are there: on GNOME only, where Wayland windows get
// no title bars from the desktop.
bool throughXWayland(const QString& currentDesktop, bool platformChosen, bool xDisplay,
                     bool waylandDisplay);

// Once the application exists:
// - on Wayland, hiding a window waits for Qt's frame thread (the frame gate,
//   platform/wayland_frames.cpp);
// - on X11, the connection's send buffer holds a few repaints at 3x;
// - on Wayland, a window asks the compositor for the keyboard only where the program asks
//   (the focus-change link of Qt's Wayland platform is cut).
// - when the display goes away, the program logs out (see onDisplayLost);
// - on X11, a window destroyed from outside (XDestroyWindow, `xdotool windowclose`) is closed as
//   the desktop's close box would close it.
// Calling it again does nothing more.
void afterApplication();

// Whether a window may ask for the keyboard now (QWidget::activateWindow, QWindow::requestActivate)
// without crashing Qt's Wayland platform: not while the window that has the keyboard has lost its
// platform window (a menu that has just closed). The window that asks does so again once the
// keyboard has moved on (windows/window_routines.h, activateWhenSafe).
bool activationIsSafe();

// What the program does when the display goes away under it (the X server's connection broken,
// the Wayland compositor gone): `logout` runs on the main thread, as a logout's orderly end would
// (the name being typed stored, the ranking written, the recording finished), without waiting
// for the display or drawing on it; then the process ends through endWithoutTeardown(1) with one
// line on standard error, "PROGRAM: the display went away (REASON)". Without a logout the process
// ends the same way. Empty: none.
void onDisplayLost(std::function<void()> logout);

// Whether Qt's own teardown can hang on this platform, so that a program ends without it once
// its work is done (Qt 6.4's Wayland platform). Call once the application exists.
bool teardownCanHang();

// The one way to end without Qt's teardown: the last steps registered below run (the newest
// first), the C streams are flushed, and the process ends with `status` at once: no destructor,
// no exit handler, nothing of Qt's teardown.
[[noreturn]] void endWithoutTeardown(int status);

// A step every end without teardown runs first, such as removing the single-copy lock file that a
// destructor would otherwise remove. Registering the same step twice keeps one. At most eight.
void runBeforeEndWithoutTeardown(void (*step)());

// From now on, exit() too ends through endWithoutTeardown(), with exit's status, once the exit
// handlers registered after this call have run (those registered before it do not run): for a
// thread that could not be stopped and would meet the libraries' teardown under its feet.
void endWithoutTeardownAtExit();

}  // namespace mirelo::platform
