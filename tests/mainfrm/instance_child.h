// The other copies in the second-instance test, started as separate processes of the test binary.
#pragma once

namespace mirelo::test {
// "--child-hold": takes the lock as the program does at start, prints "held" or "busy", and
// exits when its standard input closes.
inline constexpr char kChildHold[] = "--child-hold";
// "--child-game": takes the lock at start, prints "ready", waits for a line on its standard
// input, then loads a game window, answers any message box with OK and prints what it saw.
inline constexpr char kChildGame[] = "--child-game";
int runChild(int argc, char** argv);
}  // namespace mirelo::test
