// One copy of the game per user: a lock file in the user's runtime folder, or in a private
// folder of the user when that cannot hold one.
#pragma once

namespace mirelo::shell {

// Takes the lock when it is free. Called once at program start; harmless to call again.
void takeInstanceLockAtStart();
// True when this process holds the lock, taking it now if it has become free. The game
// window's load asks this; false means another copy is running. A lock that cannot be made in
// any folder is no other copy: the answer is then true, and standard error says once that the
// game runs without the check.
bool holdsInstanceLock();

}  // namespace mirelo::shell
