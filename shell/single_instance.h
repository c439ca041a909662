// One copy of the game per user: a lock file in the user's runtime folder.
#pragma once

namespace mirelo::shell {

// Takes the lock when it is free. Called once at program start; harmless to call again.
void takeInstanceLockAtStart();
// True when this process holds the lock, taking it now if it has become free. The game
// window's load asks this; false means another copy is running.
bool holdsInstanceLock();

}  // namespace mirelo::shell
