// Hiding or closing a window on Qt 6.4's Wayland platform without racing its frame-callback thread.
#pragma once

namespace mirelo::platform {

// Qt 6.4's Wayland platform hands each window's "frame done" to a thread of its own, and that
// thread runs the window's handler without any lock against the window being hidden or destroyed
// on the GUI thread meanwhile: the handler then finishes on a freed window ("QMutex: destroying
// locked mutex", a libwayland assertion, or a thread that never ends and a program that hangs at
// exit). Once this is called (after the application is made), every window's hiding, which comes
// before its destruction too, waits for a frame handler that is running and keeps the next one
// back until the window is hidden. Nothing changes on other platforms. Called by
// afterApplication() (platform/desktop.h).
//
// Measured on Qt 6.4.2 (qt6-wayland 6.4.2, libwayland-client 1.21.0) under sway 1.7: 2 of 2614
// runs of the rig's clients faulted without it, and a probe of 20 repainting windows destroyed
// every 150 to 300 ms crashed 3 runs of 3; 0 faults in about 78,000 window destructions with it.
// Still needed when that probe, run without the gate, still crashes.
void guardWaylandFrames();

}  // namespace mirelo::platform
