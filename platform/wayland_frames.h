// Hiding or closing a window on Qt 6.4's Wayland platform without racing its frame-callback thread.
#pragma once

namespace mirelo::platform {

// Qt 6.4's Wayland platform hands each window's "frame done" to a thread of its own, and that
// thread runs the window's handler without any lock against the window being hidden or destroyed
// on the GUI thread meanwhile: the handler then finishes on a freed window ("QMutex: destroying
// locked mutex", a libwayland assertion, or a thread that never ends and a program that hangs at
// exit). Once this is called (after the application is made), every window's hiding, which comes
// before its destruction too, waits for a frame handler that is running and keeps the next one
// back until the window is hidden. Nothing changes on other platforms.
void guardWaylandFrames();

}  // namespace mirelo::platform
