// The scenario writer: each command as the line (or a board's lines) the parser reads back to it.
#include "scenario/writer.h"

#include <charconv>
#include <memory>
#include <system_error>

namespace mirelo::scenario {
namespace {

// Takes integers only: the 16-bit ones widen to int and a 64-bit seed or count keeps its full
// range, while a double would come out with six fixed decimals, which is why draws have their own
// function.
void appendNumber(std::string& out, auto n) { out += std::to_string(n); }

// A draw as the shortest decimal that reads back to the same double (never an exponent).
void appendDraw(std::string& out, double r) {
    char text[400];  // the longest fixed form of a double below 1 has some 330 characters
    // to_chars writes no terminating zero, so the text is taken as the range up to end. 0.5 gives
    // "0.5" and 1e-7 gives "0.0000001".
    const auto [end, ec] = std::to_chars(text, text + sizeof text, r, std::chars_format::fixed);
    out.append(text, ec == std::errc() ? end : text);
}

// Kind 0 is an empty cell and its falling flag is not written. A falling tile of kind 3 becomes
// "3f", a resting one "3".
void appendCell(std::string& out, const BoardCell& cell) {
    if (cell.kind == 0) {
        out += '.';
        return;
    }
    appendNumber(out, cell.kind);
    if (cell.falling) out += 'f';
}

using Op = Command::Op;

Command withOp(Op op) {
    Command c;
    c.op = op;
    return c;
}

}  // namespace

// Backslashes are doubled only inside quotes: a\b is written as it is, while a name made of a
// double quote and A becomes "\"A". An empty name comes back empty, so callers leave out the
// separating space themselves.
std::string quoteName(std::string_view name) {
    // The empty test has to come first, because front() on an empty view is undefined.
    const bool quoted = !name.empty() && (name.front() == ' ' || name.front() == '\t' ||
                                          name.front() == '"' || name.find('\r') != name.npos);
    if (!quoted) return std::string(name);
    std::string written = "\"";
    for (const char c : name) {
        if (c == '"' || c == '\\') written += '\\';
        written += c;
    }
    return written + '"';
}

// Most cases append their words without a line end and break to the shared line feed at the
// bottom. Board and During return instead, since their text is already ended; breaking there would
// add an empty line. c.board must be set for a Board and c.inner for a During, as boardCommand and
// duringCommand do.
void writeCommand(const Command& c, std::string& out) {
    switch (c.op) {
        case Op::New:
            out += "new";
            break;
        case Op::Seed:
            out += "seed ";
            appendNumber(out, c.seed);
            break;
        case Op::Draws:
            out += "draws";
            // The space goes before each number, so an empty list leaves just "draws".
            for (const double r : c.draws) {
                out += ' ';
                appendDraw(out, r);
            }
            break;
        case Op::Rank: {
            out += "rank ";
            appendNumber(out, c.rankIndex);
            out += ' ';
            appendNumber(out, c.rankScore);
            out += ' ';
            appendNumber(out, c.rankLevel);
            // An empty name ends the line after LEVEL.
            if (!c.rankName.empty()) out += ' ' + quoteName(c.rankName);
            break;
        }
        case Op::Set: {
            const VariableInfo& v = variableInfo(c.variable);
            out += "set ";
            out += v.name;
            out += ' ';
            // Truth variables are held as -1 or 0 but written as 1 or 0, so a value of -1 gives 1;
            // other variables keep their number, sign included.
            appendNumber(out, v.truth ? (c.value != 0 ? 1 : 0) : c.value);
            break;
        }
        case Op::Board:
            out += "board\n";
            for (const auto& row : *c.board) {
                for (size_t col = 0; col < row.size(); ++col) {
                    if (col > 0) out += ' ';
                    appendCell(out, row[col]);
                }
                out += '\n';
            }
            return;
        case Op::Sound:
            out += c.on ? "sound on" : "sound off";
            break;
        case Op::Timer:
            out += c.on ? "timer on" : "timer off";
            break;
        case Op::Tick:
            out += "tick ";
            appendNumber(out, c.count);
            break;
        case Op::Key:
            out += "key ";
            appendNumber(out, c.keyCode);
            break;
        case Op::Release:
            out += "release";
            break;
        case Op::Restart:
            out += "restart";
            break;
        case Op::Level:
            out += "level ";
            appendNumber(out, c.level);
            break;
        case Op::Dump:
            out += "dump";
            break;
        // The inner command is appended by recursion to the same string: wait 2 around
        // keyCommand(37) gives "during 2 key 37".
        case Op::During:
            out += "during ";
            appendNumber(out, c.waitNumber);
            out += ' ';
            // The inner command is one line: its own line feed ends the during line.
            writeCommand(*c.inner, out);
            return;
        case Op::Name:
            out += "name";
            if (!c.name.empty()) out += ' ' + quoteName(c.name);
            break;
        case Op::End:
            out += "end";
            break;
    }
    out += '\n';
}

std::string writeCommand(const Command& command) {
    std::string out;
    writeCommand(command, out);
    return out;
}

// Needs no separator, as every command brings its own line end; an empty list gives an empty
// string.
std::string writeScenario(const std::vector<Command>& commands) {
    std::string out;
    for (const Command& c : commands) writeCommand(c, out);
    return out;
}

Command tickCommand(uint64_t count) {
    Command c = withOp(Op::Tick);
    c.count = count;
    return c;
}
Command keyCommand(int16_t code) {
    Command c = withOp(Op::Key);
    c.keyCode = code;
    return c;
}
Command releaseCommand() { return withOp(Op::Release); }
Command restartCommand() { return withOp(Op::Restart); }
Command levelCommand(int level) {
    Command c = withOp(Op::Level);
    c.level = level;
    return c;
}
Command soundCommand(bool on) {
    Command c = withOp(Op::Sound);
    c.on = on;
    return c;
}
Command timerCommand(bool on) {
    Command c = withOp(Op::Timer);
    c.on = on;
    return c;
}
Command seedCommand(uint64_t seed) {
    Command c = withOp(Op::Seed);
    c.seed = seed;
    return c;
}
Command newCommand() { return withOp(Op::New); }
Command dumpCommand() { return withOp(Op::Dump); }
Command drawsCommand(std::vector<double> draws) {
    Command c = withOp(Op::Draws);
    c.draws = std::move(draws);
    return c;
}
// The command gets its own copy of the rows, so the caller may change or drop them afterwards.
Command boardCommand(const BoardRows& rows) {
    Command c = withOp(Op::Board);
    c.board = std::make_shared<const BoardRows>(rows);
    return c;
}
Command setCommand(Variable variable, int32_t value) {
    Command c = withOp(Op::Set);
    c.variable = variable;
    c.value = value;
    return c;
}
// The name is stored raw. Quoting happens in writeCommand, so a name already quoted here would be
// quoted twice.
Command rankCommand(int index, int32_t score, int16_t level, std::string name) {
    Command c = withOp(Op::Rank);
    c.rankIndex = index;
    c.rankScore = score;
    c.rankLevel = level;
    c.rankName = std::move(name);
    return c;
}
Command nameCommand(std::string name) {
    Command c = withOp(Op::Name);
    c.name = std::move(name);
    return c;
}
// The inner command must be one that writes a single line; a Board would spill its rows onto lines
// after the during line.
Command duringCommand(int64_t waitNumber, Command inner) {
    Command c = withOp(Op::During);
    c.waitNumber = waitNumber;
    c.inner = std::make_shared<const Command>(std::move(inner));
    return c;
}
Command endCommand() { return withOp(Op::End); }

}  // namespace mirelo::scenario
