// Runs a parsed scenario against the game core and writes its trace.
#pragma once

#include <ostream>
#include <string_view>

#include "tools/mirelo_sim/scenario.h"

namespace mirelo::sim {

// Exit statuses of mirelo-sim.
enum ExitStatus : int {
    kExitOk = 0,
    kExitOutputFailed = 1,  // the trace could not be written
    kExitMalformed = 2,     // malformed scenario, unreadable file, wrong command line
    kExitDrawsExhausted = 3,
    kExitNoFreeSprite = 4,
    kExitTickCountFull = 5,  // 2^63 - 1 ticks since the last new: the tick counter is full
};

// Runs the scenario text: the trace goes to `out`, a malformed line's report to `err`.
// Returns the exit status.
int runScenario(std::string_view text, std::ostream& out, std::ostream& err);

}  // namespace mirelo::sim
