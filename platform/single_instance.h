// One copy of the game per user: a lock file in the user's runtime folder, or in a private
// folder of the user when that cannot hold one.
#pragma once

#include <functional>

namespace mirelo::platform {

// Takes the lock when it is free. Harmless to call again.
void takeInstanceLockAtStart();
// The same, once the program's first window has been drawn: making the lock file syncs it to
// disk, which on a disk rather than the usual memory folder can hold up the first window by
// milliseconds. Nothing is lost by the wait: the game window, the only one that needs the lock,
// asks for it again as it loads.
void takeInstanceLockOnceDrawn();
// Runs `then` once the program's first window has painted and that paint has gone out to the
// server: what the first frame does not need waits for it.
void afterFirstPaint(std::function<void()> then);
// True when this process holds the lock, taking it now if it has become free. The game
// window's load asks this; false means another copy is running. A lock that cannot be made in
// any folder is no other copy: the answer is then true, and standard error says once that the
// game runs without the check.
bool holdsInstanceLock();
// Gives the lock up and removes its file: for the ends that skip the normal return from main()
// (and with it the destructor that does the same), just before the process goes. Every end
// without teardown (platform/desktop.h) does it once the lock has been taken.
void releaseInstanceLock();

}  // namespace mirelo::platform
