// Plays a scenario against the game core and writes its trace, or verifies a recording.
#pragma once

#include <ostream>
#include <string_view>

#include "scenario/scenario.h"

namespace mirelo::scenario {

// Exit statuses of mirelo-sim.
enum ExitStatus : int {
    kExitOk = 0,
    kExitOutputFailed = 1,  // the trace could not be written
    kExitDiffers = 1,       // --verify: the replay's final state is not the recorded one
    kExitMalformed = 2,     // malformed scenario, unreadable file, wrong command line
    kExitDrawsExhausted = 3,
    kExitNoFreeSprite = 4,
    kExitTickCountFull = 5,  // 2^63 - 1 ticks since the last new: the tick counter is full
    kExitNoFinalState = 6,   // --verify: a recording cut short, without its final state
};

// Plays the scenario as its lines come: the trace goes to `out`, a malformed line's report to
// `err`, and so does an input that cannot be read on (named `inputName`). Returns the exit
// status.
int runScenario(LineReader& input, std::string_view inputName, std::ostream& out,
                std::ostream& err);
int runScenario(std::string_view text, std::ostream& out, std::ostream& err);

// Replays a recording with its trace discarded and compares the final state with the recorded
// "# final state" block: 0 when equal, kExitDiffers with the first differing line on `out`,
// kExitMalformed for a malformed file (the reason on `err`), kExitNoFinalState for a well-formed
// one without the block (a recording cut short: said on `err`), or the run's own error status
// (3, 4, 5; named on `err`). Only the last block read so far is kept.
int verifyRecording(LineReader& input, std::string_view inputName, std::ostream& out,
                    std::ostream& err);
int verifyRecording(std::string_view text, std::ostream& out, std::ostream& err);

}  // namespace mirelo::scenario
