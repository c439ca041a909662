// Scenario files of mirelo-sim: the commands, and the parser that checks a whole file up front.
#pragma once

#include <array>
#include <cstdint>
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

// Number readers shared with the tests. They accept exactly the token (no blanks, no plus sign).
std::optional<int64_t> parseSigned(std::string_view token, int64_t min, int64_t max);
std::optional<uint64_t> parseUnsigned64(std::string_view token);
// A draw: digits, optionally a point and digits; the nearest double, which must be below 1.
std::optional<double> parseDraw(std::string_view token);

}  // namespace mirelo::sim
