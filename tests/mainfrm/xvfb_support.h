// Screenshots of the game window on a real X server, and the references they are held against.
#pragma once

#include <QImage>
#include <QRegion>
#include <QString>

namespace mirelo::test {

// True when main() got an X server going.
extern bool gHaveDisplay;

// The copy of the test binary that shows the window at 2x and saves what the server shows.
inline constexpr char kScaledChildArg[] = "--scaled-child";
int runScaledChild(int argc, char** argv);

}  // namespace mirelo::test
