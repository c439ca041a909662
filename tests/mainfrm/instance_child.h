// The other copies in the second-instance test, started as separate processes of the test binary.
#pragma once

namespace mirelo::test {
// "--child-hold": takes the lock at once, prints "held" or "busy", and
// exits when its standard input closes.
inline constexpr char kChildHold[] = "--child-hold";
// "--child-game": takes the lock at start, prints "ready", waits for a line on its standard
// input, then loads a game window, answers any message box with OK and prints what it saw.
inline constexpr char kChildGame[] = "--child-game";
// "--child-drawn": asks for the lock as the program does at start, once its first window is
// drawn; prints "before=N" (1 when the lock file is already there), shows a window, and
// prints "after=N" once the lock is held or two seconds have passed.
inline constexpr char kChildDrawn[] = "--child-drawn";
int runChild(int argc, char** argv);
}  // namespace mirelo::test
