// The scenario writer: commands in, the lines that read back to them out (the parser's inverse).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scenario/scenario.h"

namespace mirelo::scenario {

// A name as a scenario writes it after `rank I SCORE LEVEL` or `name`: quoted when it begins
// with a blank, a tab or a double quote (or holds a CR, which a line's end would take), as it
// is otherwise. A name cannot hold a line feed.
std::string quoteName(std::string_view name);

// Appends the lines of `command` to `out`, each ending in a line feed: one line, or a board's
// eleven. An End is written as the `end` of a During; the command's line number is not written.
void writeCommand(const Command& command, std::string& out);
std::string writeCommand(const Command& command);

// The commands one after another.
std::string writeScenario(const std::vector<Command>& commands);

// Commands as the recorder makes them.
Command tickCommand(uint64_t count);
Command keyCommand(int16_t code);
Command releaseCommand();
Command restartCommand();
Command levelCommand(int level);
Command soundCommand(bool on);
Command timerCommand(bool on);
Command seedCommand(uint64_t seed);
Command newCommand();
Command dumpCommand();
Command drawsCommand(std::vector<double> draws);
Command boardCommand(const BoardRows& rows);
// `set`: the value as the game keeps it (truth values -1 or 0).
Command setCommand(Variable variable, int32_t value);
Command rankCommand(int index, int32_t score, int16_t level, std::string name);
Command nameCommand(std::string name);
// `during N` carrying `inner` (one of the commands a Wait may carry, or endCommand()).
Command duringCommand(int64_t waitNumber, Command inner);
Command endCommand();

}  // namespace mirelo::scenario
