// Scenario files of mirelo-sim: the commands, and the parser that reads them one at a time.
// The scenario layer: plain C++ on the core (no Qt), used by mirelo-sim, the game window's
// recorder and replay, the fuzzers and the benches.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/game.h"

namespace mirelo::scenario {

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
using BoardRows = std::array<std::array<BoardCell, core::kColumns>, core::kRows>;

// A variable of `set` as it is written: its name, the values it takes, and whether it is a truth
// value (written 1 or 0, kept as the game keeps it, -1 or 0).
struct VariableInfo {
    std::string_view name;
    Variable variable;
    int64_t min, max;
    bool truth;
};
// Every variable of `set`, in the order the format lists them.
std::span<const VariableInfo> variableTable();
const VariableInfo& variableInfo(Variable variable);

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
        End,  // only inside a During: the program ended inside that Wait
    };
    Op op = Op::New;
    int64_t line = 0;  // the line the command starts on, from 1

    uint64_t seed = 0;          // Seed
    std::vector<double> draws;  // Draws
    int rankIndex = 0;          // Rank
    int32_t rankScore = 0;      // Rank
    int16_t rankLevel = 0;      // Rank
    std::string rankName;       // Rank
    Variable variable{};        // Set
    int32_t value = 0;          // Set: the value as the game stores it (truth values -1/0)
    std::shared_ptr<const BoardRows> board;  // Board: only a board command carries one
    bool on = false;                         // Sound, Timer
    uint64_t count = 1;                      // Tick
    int16_t keyCode = 0;                     // Key
    int level = 0;                           // Level
    int64_t waitNumber = 0;                  // During: the Wait, counted from 1 since the last new
    // During: what is done inside that Wait (Key, Release, Restart, Level, Sound, Timer or End),
    // with the during line's number.
    std::shared_ptr<const Command> inner;
    std::string name;  // Name: the text typed into the name entry (UTF-8, possibly empty)
};

// The most characters of a line that a reason quotes.
constexpr size_t kExcerptCharacters = 80;

struct ParseError {
    int64_t line = 0;
    std::string reason;
};

// The most scenario input read as one: a file larger than this is refused, and so is a line
// of a stream longer than this, so that what is held in memory stays within it.
constexpr uint64_t kMaxInputBytes = uint64_t{64} << 20;  // 64 MiB

// The lines of a scenario as they come, from memory or read piece by piece: at most one line
// is held, the byte order mark at the start and the CR before each line feed taken off.
class LineReader {
public:
    struct Line {
        int64_t number = 0;
        std::string_view text;  // valid until the next call of next()
    };
    // Reads bytes into the buffer: the number read, 0 at the end, -1 on an error (`error` set).
    using ReadFunction = std::function<int64_t(char* buffer, size_t size, std::string& error)>;

    // The lines of `text`, which must outlive the reader.
    explicit LineReader(std::string_view text);
    // The lines read with `read`: at most `totalLimit` bytes in all (a file) when it is set,
    // and no line longer than kMaxInputBytes.
    explicit LineReader(ReadFunction read, std::optional<uint64_t> totalLimit = std::nullopt);

    // The next line; nothing at the end of the input or when it cannot be read (failure()).
    std::optional<Line> next();
    // Why the input stopped before its end: a read error, or more than the limit.
    const std::optional<std::string>& failure() const { return failure_; }
    // The number of the last line given, 0 before the first.
    int64_t lineNumber() const { return number_; }
    // Sees every line as it is read (a recording's final state is gathered so).
    void watch(std::function<void(const Line&)> watcher) { watcher_ = std::move(watcher); }

private:
    bool fill();
    void emitLine(std::string_view text, Line& line);

    std::string_view text_;  // what is left of the text in memory
    bool fromMemory_ = false;
    ReadFunction read_;
    std::optional<uint64_t> totalLimit_;
    uint64_t totalRead_ = 0;
    std::string buffer_;  // read and not yet given, from start_
    size_t start_ = 0;
    bool ended_ = false;
    bool overLimit_ = false;  // the file holds more than its limit: nothing is read after it
    bool first_ = true;
    int64_t number_ = 0;
    std::optional<std::string> failure_;
    std::function<void(const Line&)> watcher_;
};

// Reads the commands of a scenario one at a time, each checked in full (a board with its rows)
// before it is given.
class ScenarioParser {
public:
    explicit ScenarioParser(LineReader& lines) : lines_(lines) {}
    // The next command; nothing at the end of the input, at a malformed line (error()) or when
    // the input cannot be read on (the reader's failure()). Nothing more after that.
    std::optional<Command> next();
    const std::optional<ParseError>& error() const { return error_; }

private:
    LineReader& lines_;
    std::optional<ParseError> error_;
    bool stopped_ = false;
};

// A scenario as far as it is well formed: every command before the first malformed line, and
// that line's error if there is one.
struct Scenario {
    std::vector<Command> commands;
    std::optional<ParseError> error;
};

// The whole scenario in memory (tests and fuzzers; the players read one command at a time).
Scenario parseScenario(std::string_view text);

// The recorded final state at the end of a recording: the lines after its last
// "# final state" line, each with the "# " taken off, and the line each came from.
struct ExpectedLine {
    int64_t line = 0;
    std::string text;
};
struct FinalState {
    int64_t line = 0;  // the "# final state" line
    std::vector<ExpectedLine> lines;
    int64_t endLine = 0;  // the number one past the file's last line
};

// Gathers the final state from the lines as they are read: only the block after the last
// marker so far is kept, and no more of it than a file may hold.
class FinalStateWatcher {
public:
    void see(const LineReader::Line& line);
    // At the end of the input (`lines` lines): the block, or nothing with `error` set when
    // the file has no "# final state" line (error line 0) or a line after it is not a "# "
    // comment (blank lines are skipped).
    std::optional<FinalState> result(int64_t lines, ParseError& error) const;

private:
    std::optional<FinalState> state_;
    std::optional<ParseError> broken_;  // the first line after the marker that is no comment
    uint64_t bytes_ = 0;
};

std::optional<FinalState> findFinalState(std::string_view text, ParseError& error);

// Number readers shared with the tests. They accept exactly the token (no blanks, no plus sign).
std::optional<int64_t> parseSigned(std::string_view token, int64_t min, int64_t max);
std::optional<uint64_t> parseUnsigned64(std::string_view token);
// A draw: digits, optionally a point and digits; the nearest double, which must be below 1.
std::optional<double> parseDraw(std::string_view token);

}  // namespace mirelo::scenario
