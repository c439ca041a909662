// Scenario files of mirelo-sim: the commands, and the parser that checks a whole file up front.
// The scenario layer: plain C++ on the core (no Qt), used by mirelo-sim, the game window's
// recorder and replay, the fuzzers and the benches.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirelo::sim {

// The shared variables that `set` may write.
enum class Variable {
    Phase,
    SpawnWait,
    Level,
    Score,
    Chance,
    SaruPos,
    SaruPose,
    KeyFree,
    AnimFrame,
    HitCount,
    HitPoints,
};

// One cell of a `board` row: kind 0 for `.`.
struct BoardCell {
    int16_t kind = 0;
    bool falling = false;
};
using BoardRows = std::array<std::array<BoardCell, 7>, 10>;

struct Command {
    enum class Op {
        New,
        Seed,
        Draws,
        Rank,
        Set,
        Board,
        Sound,
        Timer,
        Tick,
        Key,
        Release,
        Restart,
        Level,
        Dump,
        During,
        Name,
    };
    Op op = Op::New;
    int line = 0;  // the line the command starts on, from 1

    uint64_t seed = 0;          // Seed
    std::vector<double> draws;  // Draws
    int rankIndex = 0;          // Rank
    int32_t rankScore = 0;      // Rank
    int16_t rankLevel = 0;      // Rank
    std::string rankName;       // Rank
    Variable variable{};        // Set
    int32_t value = 0;          // Set: the value as the game stores it (truth values -1/0)
    BoardRows board{};          // Board
    bool on = false;            // Sound, Timer
    uint64_t count = 1;         // Tick
    int16_t keyCode = 0;        // Key
    int level = 0;              // Level
    int64_t waitNumber = 0;     // During: the Wait, counted from 1 since the last new
    // During: what is done inside that Wait (Key, Release, Restart, Level, Sound or Timer),
    // with the during line's number.
    std::shared_ptr<const Command> inner;
    std::string name;  // Name: the text typed into the name entry (UTF-8, possibly empty)
};

struct ParseError {
    int line = 0;
    std::string reason;
};

// A scenario as far as it is well formed: every command before the first malformed line, and
// that line's error if there is one.
struct Scenario {
    std::vector<Command> commands;
    std::optional<ParseError> error;
};

Scenario parseScenario(std::string_view text);

// The recorded final state at the end of a recording: the lines after its last
// "# final state" line, each with the "# " taken off, and the line each came from.
struct ExpectedLine {
    int line = 0;
    std::string text;
};
struct FinalState {
    int line = 0;  // the "# final state" line
    std::vector<ExpectedLine> lines;
    int endLine = 0;  // the number one past the file's last line
};
// Nothing, with `error` set, when the file has no "# final state" line (error line 0) or a line
// after it is not a "# " comment (blank lines are skipped).
std::optional<FinalState> findFinalState(std::string_view text, ParseError& error);

// Number readers shared with the tests. They accept exactly the token (no blanks, no plus sign).
std::optional<int64_t> parseSigned(std::string_view token, int64_t min, int64_t max);
std::optional<uint64_t> parseUnsigned64(std::string_view token);
// A draw: digits, optionally a point and digits; the nearest double, which must be below 1.
std::optional<double> parseDraw(std::string_view token);

}  // namespace mirelo::sim
