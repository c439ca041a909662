// Parser of mirelo-sim scenarios: reads the lines as they come and checks every command in full.
#include "scenario/scenario.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace mirelo::scenario {
namespace {

// Digits, optionally followed by a point and digits.
bool isDrawSyntax(std::string_view token);

// Turns scenario text into checked commands, one at a time. LineReader supplies numbered lines
// from memory or from a read callback; ScenarioParser skips blank and comment lines and gives any
// other to a Parser, and a board pulls its ten rows from the same reader, so the reading position
// is shared between them. The first malformed command ends the parse for good and leaves its line
// and reason. Number and quoting helpers answer bad tokens with an empty optional. Apart from the
// commands, FinalStateWatcher collects the comment lines that follow the last "# final state"
// marker.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The tokens are views into `line`, not copies: they last only as long as its text, and restAfter
// depends on them pointing into it.
std::vector<std::string_view> tokens(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Only a '#' that is the first non-blank character makes a comment. In `tick 5 # x` the '#' and
// the x are further arguments, and the command is refused.
bool ignored(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && isBlank(line[i])) ++i;
    return i == line.size() || line[i] == '#';
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool validUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        uint32_t cp = 0;
        // C0, C1 and F5 to FF match no branch below, and neither does a stray continuation byte,
        // so each of them ends in the refusal.
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The bytes left include the lead byte, so they must outnumber `extra`; a three-byte lead
        // with two bytes left is refused before the loop can read past the end.
        if (s.size() - i <= static_cast<size_t>(extra)) return false;
        for (int k = 1; k <= extra; ++k) {
            auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // E0 80 80 decodes to 0 and is overlong, ED A0 80 gives the surrogate D800, and F4 90 80
        // 80 gives 110000, which is too high. Two-byte forms need no test here, as leads C0 and C1
        // were refused above.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// An empty string does not count as digits, which is how a lone "-" is refused once the callers
// have taken its sign off.
bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The magnitude of a digit string, saturated at the largest uint64_t; nullopt when not digits.
std::optional<uint64_t> magnitude(std::string_view digits, bool* overflow) {
    if (!allDigits(digits)) return std::nullopt;
    uint64_t value = 0;
    *overflow = false;
    for (char c : digits) {
        auto d = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, so the value never wraps. With 1844674407370955161 so far, a
        // next digit of 5 just fits and a 6 overflows. Returning early hides no bad character,
        // since all were checked at the start.
        if (value > (std::numeric_limits<uint64_t>::max() - d) / 10) {
            *overflow = true;
            return std::numeric_limits<uint64_t>::max();
        }
        value = value * 10 + d;
    }
    return value;
}

using Line = LineReader::Line;

// A part of a bad line as a message quotes it: at most kExcerptCharacters of its characters
// (the line is UTF-8), each control character as \xNN, and "..." when it goes on, so that a
// message stays short whatever the line (a long one took seconds to show, and gigabytes).
std::string excerpt(std::string_view text) {
    std::string out;
    size_t i = 0;
    // Counts characters, not bytes: an escaped control byte counts as one although it prints as
    // four.
    for (size_t characters = 0; i < text.size() && characters < kExcerptCharacters; ++characters) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
            ++i;
            continue;
        }
        // Continuation bytes are taken along with their lead byte, so the cut cannot fall inside a
        // character.
        size_t length = 1;
        while (i + length < text.size() &&
               (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
            ++length;
        out.append(text.substr(i, length));
        i += length;
    }
    if (i < text.size()) out += "...";
    return out;
}

// What the quoted name `text` (its first character a double quote) stands for; nothing, with
// the reason, when it is malformed.
std::optional<std::string> unquote(std::string_view text, std::string& reason) {
    std::string name;
    // Starts after the opening quote, which the caller has already seen.
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // The closing quote must be the very last character, so even blanks after it make the
            // name malformed.
            if (i + 1 != text.size()) {
                reason = "a double quote inside a quoted name (write \\\" for one)";
                return std::nullopt;
            }
            return name;
        }
        if (c == '\\') {
            if (i + 1 == text.size() || (text[i + 1] != '"' && text[i + 1] != '\\')) {
                reason = "a backslash in a quoted name stands before \\ or \" only";
                return std::nullopt;
            }
            // Steps over the escaped character as well, so that an escaped quote is not taken for
            // the closing one: "a\"b" gives a"b.
            name += text[++i];
            continue;
        }
        name += c;
    }
    reason = "a quoted name without its closing quote";
    return std::nullopt;
}

// Reads commands off the lines: a command's first line has been read, a board reads its rows.
class Parser {
public:
    explicit Parser(LineReader& lines) : lines_(lines) {}

    // Parses the command that begins on `line`; false with `error` set when it is malformed.
    bool parse(const Line& line, Command& command, ParseError& error) {
        command.line = line.number;
        std::string reason;
        // Zero stands for the command's own line; parseBoard puts a row's number here when the
        // fault lies in that row.
        errorLine_ = 0;
        if (parseCommand(line, command, reason)) return true;
        error = ParseError{errorLine_ ? errorLine_ : line.number, reason};
        return false;
    }
    // The input could not be read on inside a command (a board's rows).
    bool inputFailed() const { return inputFailed_; }

private:
    bool parseCommand(const Line& line, Command& c, std::string& reason) {
        // Comes before the split so that the excerpts quoted in messages are made of whole
        // characters.
        if (!validUtf8(line.text)) return fail(reason, "not UTF-8");
        auto t = tokens(line.text);
        // There is a first token: ScenarioParser::next() passes no blank line, and parseDuring has
        // found a third token before it comes back here.
        std::string_view word = t[0];
        size_t args = t.size() - 1;
        using Op = Command::Op;

        auto noArgs = [&](Op op) {
            if (args != 0) return fail(reason, std::string(word) + " takes no arguments");
            c.op = op;
            return true;
        };
        auto oneArg = [&]() {
            if (args != 1) return fail(reason, std::string(word) + " takes one argument");
            return true;
        };

        if (word == "new") return noArgs(Op::New);
        if (word == "release") return noArgs(Op::Release);
        if (word == "restart") return noArgs(Op::Restart);
        if (word == "dump") return noArgs(Op::Dump);
        if (word == "seed") {
            if (!oneArg()) return false;
            auto v = parseUnsigned64(t[1]);
            if (!v) return numberFail(reason, t[1], "seed", "0 to 18446744073709551615");
            c.op = Op::Seed;
            c.seed = *v;
            return true;
        }
        if (word == "draws") {
            // A bare `draws` is well formed and gives an empty list.
            c.op = Op::Draws;
            for (size_t k = 1; k < t.size(); ++k) {
                auto v = parseDraw(t[k]);
                if (!v) {
                    // parseDraw gives nothing both for bad syntax and for a value of 1 or more;
                    // the syntax check picks the message. 1.5 is "not below 1", while -0.5 is "not
                    // a number".
                    if (isDrawSyntax(t[k]))
                        return fail(reason, "draw " + excerpt(t[k]) + " is not below 1");
                    return fail(reason, "draw '" + excerpt(t[k]) + "' is not a number");
                }
                c.draws.push_back(*v);
            }
            return true;
        }
        // The raw line goes along with the tokens because the name may hold blanks, which
        // splitting loses.
        if (word == "rank") return parseRank(line.text, t, c, reason);
        if (word == "set") return parseSet(t, c, reason);
        if (word == "board") {
            if (args != 0) return fail(reason, "board takes no arguments");
            c.op = Op::Board;
            return parseBoard(line, c, reason);
        }
        if (word == "sound" || word == "timer") {
            if (!oneArg()) return false;
            if (t[1] != "on" && t[1] != "off")
                return fail(reason, std::string(word) + " takes on or off");
            c.op = word == "sound" ? Op::Sound : Op::Timer;
            c.on = t[1] == "on";
            return true;
        }
        if (word == "tick") {
            if (args > 1) return fail(reason, "tick takes at most one argument");
            c.op = Op::Tick;
            // A bare `tick` means one tick.
            c.count = 1;
            if (args == 1) {
                // Any count of at least 0 is well formed: a count past 2^64 - 1 is read as that,
                // which no run reaches (the ticks stop with the timer or the window).
                std::string_view digits = t[1];
                // The sign is taken off by hand so that -0 passes as 0, while -1 is reported as
                // out of range.
                const bool negative = !digits.empty() && digits[0] == '-';
                if (negative) digits.remove_prefix(1);
                bool overflow = false;
                auto v = magnitude(digits, &overflow);
                if (!v || (negative && *v != 0))
                    return numberFail(reason, t[1], "tick count", "0 or more");
                c.count = *v;
            }
            return true;
        }
        if (word == "key") {
            if (!oneArg()) return false;
            auto v = parseSigned(t[1], -32768, 32767);
            if (!v) return numberFail(reason, t[1], "key code", "-32768 to 32767");
            c.op = Op::Key;
            // The cast loses nothing, as the range given to parseSigned is that of int16_t.
            c.keyCode = static_cast<int16_t>(*v);
            return true;
        }
        if (word == "level") {
            if (!oneArg()) return false;
            auto v = parseSigned(t[1], 1, 9);
            if (!v) return numberFail(reason, t[1], "level", "1 to 9");
            c.op = Op::Level;
            c.level = static_cast<int>(*v);
            return true;
        }
        if (word == "during") return parseDuring(line, t, c, reason);
        if (word == "name") {
            c.op = Op::Name;
            // With nothing after the word the name is empty, which is accepted.
            return readName(restAfter(line.text, t[0]), c.name, reason);
        }
        return fail(reason, "unknown command '" + excerpt(word) + "'");
    }

    // A name as written: quoted when it begins with a double quote, exactly as it is otherwise.
    static bool readName(std::string_view written, std::string& name, std::string& reason) {
        // Only a leading quote switches to the quoted form. Otherwise quotes, backslashes and
        // trailing blanks are part of the name, so a name that itself begins with a quote has to
        // be written quoted, with that quote escaped.
        if (written.empty() || written.front() != '"') {
            name = std::string(written);
            return true;
        }
        std::optional<std::string> unquoted = unquote(written, reason);
        if (!unquoted) return false;
        name = std::move(*unquoted);
        return true;
    }

    // The rest of `text` after `token` (a view into it) and the blanks that follow it.
    static std::string_view restAfter(std::string_view text, std::string_view token) {
        // The offset comes from pointers, so `token` must be a view into this same `text`. For
        // "during 3 key 37" and the token "3" it is 8, and what is returned is "key 37".
        std::string_view rest =
            text.substr(static_cast<size_t>(token.data() + token.size() - text.data()));
        size_t start = 0;
        while (start < rest.size() && isBlank(rest[start])) ++start;
        return rest.substr(start);
    }

    bool parseDuring(const Line& line, const std::vector<std::string_view>& t, Command& c,
                     std::string& reason) {
        if (t.size() < 3) return fail(reason, "during takes a Wait number and a command");
        auto n = parseSigned(t[1], 1, std::numeric_limits<int64_t>::max());
        if (!n) return numberFail(reason, t[1], "Wait number", "1 or more");
        // `during` itself is not in the list, so the call back into parseCommand goes one level
        // deep at most.
        static constexpr std::string_view kInside[] = {"key",   "release", "restart", "level",
                                                       "sound", "timer",   "end"};
        bool allowed = false;
        for (std::string_view w : kInside) allowed = allowed || w == t[2];
        if (!allowed) return fail(reason, "during cannot carry '" + excerpt(t[2]) + "'");
        Command inner;
        // The nested parseCommand call bypasses parse(), which is where a command normally gets
        // its line number.
        inner.line = line.number;
        if (t[2] == "end") {
            // `end` is a command only inside a Wait.
            if (t.size() != 3) return fail(reason, "end takes no arguments");
            inner.op = Command::Op::End;
        } else if (!parseCommand({line.number, restAfter(line.text, t[1])}, inner, reason)) {
            return false;
        }
        // Only one-line commands get here, so the inner parse reads no further lines.
        c.op = Command::Op::During;
        c.waitNumber = *n;
        c.inner = std::make_shared<const Command>(std::move(inner));
        return true;
    }

    bool parseRank(std::string_view text, const std::vector<std::string_view>& t, Command& c,
                   std::string& reason) {
        // Four tokens are the word, entry, score and level. The name is not counted: left out, it
        // is stored as empty.
        if (t.size() < 4) return fail(reason, "rank takes an entry, a score, a level and a name");
        auto index = parseSigned(t[1], 0, 4);
        if (!index) return numberFail(reason, t[1], "rank entry", "0 to 4");
        auto score = parseSigned(t[2], std::numeric_limits<int32_t>::min(),
                                 std::numeric_limits<int32_t>::max());
        if (!score) return numberFail(reason, t[2], "score", "-2147483648 to 2147483647");
        auto level = parseSigned(t[3], -32768, 32767);
        if (!level) return numberFail(reason, t[3], "level", "-32768 to 32767");
        // The name is what follows the blanks after LEVEL, exactly as written, or quoted.
        if (!readName(restAfter(text, t[3]), c.rankName, reason)) return false;
        c.op = Command::Op::Rank;
        c.rankIndex = static_cast<int>(*index);
        c.rankScore = static_cast<int32_t>(*score);
        c.rankLevel = static_cast<int16_t>(*level);
        return true;
    }

    bool parseSet(const std::vector<std::string_view>& t, Command& c, std::string& reason) {
        if (t.size() != 3) return fail(reason, "set takes a name and a value");
        for (const VariableInfo& e : variableTable()) {
            // Names match exactly, upper and lower case included.
            if (e.name != t[1]) continue;
            auto v = parseSigned(t[2], e.min, e.max);
            if (!v)
                return numberFail(reason, t[2], std::string(e.name),
                                  std::to_string(e.min) + " to " + std::to_string(e.max));
            c.op = Command::Op::Set;
            c.variable = e.variable;
            // For a truth variable the 0 or 1 written is negated, so 1 is handed on as -1 and 0
            // stays 0.
            c.value = static_cast<int32_t>(e.truth ? -*v : *v);
            return true;
        }
        return fail(reason, "unknown variable '" + excerpt(t[1]) + "'");
    }

    bool parseBoard(const Line& boardLine, Command& c, std::string& reason) {
        auto board = std::make_shared<BoardRows>();
        const int64_t boardNumber = boardLine.number;  // the line's text goes with the next read
        int row = 0;
        // Only real rows advance the count; blank and comment lines may stand between them.
        while (row < 10) {
            const std::optional<Line> next = lines_.next();
            if (!next) {
                // Tells a failed read from a plain end of the input; ScenarioParser::next() then
                // leaves the failure to the reader instead of reporting a short board.
                inputFailed_ = lines_.failure().has_value();
                // Overwrites the number of the last row read, so that a short board is reported at
                // its `board` line.
                errorLine_ = boardNumber;
                return fail(reason, "board ends after " + std::to_string(row) + " of 10 rows");
            }
            const Line& line = *next;
            if (ignored(line.text)) continue;
            // From here on a fault belongs to this row's line, not to the `board` line.
            errorLine_ = line.number;
            if (!validUtf8(line.text)) return fail(reason, "not UTF-8");
            auto t = tokens(line.text);
            if (t.size() != 7)
                return fail(reason, "board row " + std::to_string(row) + " needs 7 cells, not " +
                                        std::to_string(t.size()));
            for (int col = 0; col < 7; ++col) {
                auto cell = parseCell(t[col]);
                if (!cell)
                    return fail(reason, "board row " + std::to_string(row) + ", column " +
                                            std::to_string(col) + ": bad cell '" +
                                            excerpt(t[col]) + "'");
                (*board)[static_cast<size_t>(row)][static_cast<size_t>(col)] = *cell;
            }
            ++row;
        }
        errorLine_ = 0;
        // Handed over only when all ten rows are good, so a command never carries a partly read
        // board.
        c.board = std::move(board);
        return true;
    }

    static std::optional<BoardCell> parseCell(std::string_view token) {
        if (token == ".") return BoardCell{};
        BoardCell cell;
        // The suffix is taken off first and the rest judged as a plain number: 3f is a falling
        // cell of kind 3, and a lone f leaves nothing and is refused below.
        if (!token.empty() && token.back() == 'f') {
            cell.falling = true;
            token.remove_suffix(1);
        }
        // Refusing a leading zero leaves one spelling for each kind: 3 passes, 03 does not. The
        // length limit keeps the arithmetic below to two digits.
        if (token.empty() || token.size() > 2 || token[0] == '0' || !allDigits(token))
            return std::nullopt;
        int kind = token.size() == 1 ? token[0] - '0' : (token[0] - '0') * 10 + (token[1] - '0');
        if (kind < 1 || kind > core::kLastKind) return std::nullopt;
        cell.kind = static_cast<int16_t>(kind);
        return cell;
    }

    static bool fail(std::string& reason, std::string text) {
        reason = std::move(text);
        return false;
    }

    static bool numberFail(std::string& reason, std::string_view token, const std::string& what,
                           const std::string& range) {
        // Runs after a token was refused, only to choose the message. A lone "-" has no digits
        // left and is "not a number"; -40000 as a key code is "out of range".
        bool number = !token.empty() && allDigits(token[0] == '-' ? token.substr(1) : token);
        if (!number) return fail(reason, what + " '" + excerpt(token) + "' is not a number");
        return fail(reason, what + " " + excerpt(token) + " is out of range (" + range + ")");
    }

    LineReader& lines_;
    int64_t errorLine_ = 0;  // set when the error belongs to another line than the command's first
    bool inputFailed_ = false;
};

}  // namespace

// The table is static, so the span stays valid after the return. Bounds are inclusive and apply to
// the value as written; for truth rows that is before parseSet negates it.
std::span<const VariableInfo> variableTable() {
    static constexpr VariableInfo kVariables[] = {
        {"Phase", Variable::Phase, 0, 1, true},
        {"SpawnWait", Variable::SpawnWait, -32768, 32767, false},
        {"Level", Variable::Level, -32768, 32767, false},
        {"Score", Variable::Score, std::numeric_limits<int32_t>::min(),
         std::numeric_limits<int32_t>::max(), false},
        {"Chance", Variable::Chance, -32768, 32767, false},
        {"SaruPos", Variable::SaruPos, 0, 5, false},
        {"SaruPose", Variable::SaruPose, 0, 1, false},
        {"KeyFree", Variable::KeyFree, 0, 1, true},
        {"AnimFrame", Variable::AnimFrame, -32768, 32767, false},
        {"HitCount", Variable::HitCount, -32768, 32767, false},
        {"HitPoints", Variable::HitPoints, -32768, 32767, false},
    };
    return kVariables;
}

const VariableInfo& variableInfo(Variable variable) {
    for (const VariableInfo& v : variableTable())
        if (v.variable == variable) return v;
    return variableTable().front();  // every Variable is in the table
}

// Both limits are inclusive. Only a leading '-' is understood as a sign, so +5 is refused.
std::optional<int64_t> parseSigned(std::string_view token, int64_t min, int64_t max) {
    bool negative = !token.empty() && token[0] == '-';
    if (negative) token.remove_prefix(1);
    bool overflow = false;
    auto m = magnitude(token, &overflow);
    if (!m || overflow) return std::nullopt;
    constexpr uint64_t kMaxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    int64_t value;
    if (negative) {
        // The negative side reaches one further than the positive: 9223372036854775808 is valid
        // only with a minus. It is handled apart because int64_t cannot hold that magnitude for
        // negating.
        if (*m > kMaxPositive + 1) return std::nullopt;
        value = *m == kMaxPositive + 1 ? std::numeric_limits<int64_t>::min()
                                       : -static_cast<int64_t>(*m);
    } else {
        if (*m > kMaxPositive) return std::nullopt;
        value = static_cast<int64_t>(*m);
    }
    if (value < min || value > max) return std::nullopt;
    return value;
}

std::optional<uint64_t> parseUnsigned64(std::string_view token) {
    bool negative = !token.empty() && token[0] == '-';
    if (negative) token.remove_prefix(1);
    bool overflow = false;
    auto m = magnitude(token, &overflow);
    // Overflow is refused here, unlike in `tick`, where the saturated count is used.
    if (!m || overflow) return std::nullopt;
    // -0 is accepted as 0; any other negative number is refused.
    if (negative && *m != 0) return std::nullopt;
    return *m;
}

namespace {
bool isDrawSyntax(std::string_view token) {
    size_t point = token.find('.');
    // Without a point, substr takes the whole token. 5 and 0.25 pass; .5 and 5. fail because each
    // side of a point needs a digit, and signs and exponents fail too.
    if (!allDigits(token.substr(0, point))) return false;
    return point == std::string_view::npos || allDigits(token.substr(point + 1));
}
bool magnitudeIsZero(std::string_view digits) {
    return digits.find_first_not_of('0') == std::string_view::npos;
}
}  // namespace

std::optional<double> parseDraw(std::string_view token) {
    // Needed ahead of from_chars, which by itself would also take a minus sign, "inf" or "nan".
    if (!isDrawSyntax(token)) return std::nullopt;
    double value = 0;
    auto [end, ec] =
        std::from_chars(token.data(), token.data() + token.size(), value, std::chars_format::fixed);
    if (end != token.data() + token.size()) return std::nullopt;
    // Out of range with a zero integer part is an underflow: the nearest double is 0.
    if (ec == std::errc::result_out_of_range && magnitudeIsZero(token.substr(0, token.find('.'))))
        value = 0.0;
    else if (ec != std::errc())
        return std::nullopt;
    // Tested on the rounded double, so 0.99999999999999999999 becomes 1.0 and is refused even
    // though its text is below 1.
    if (!(value < 1.0)) return std::nullopt;
    return value;
}

// ---------------------------------------------------------------- lines

namespace {
constexpr size_t kReadPiece = 64 * 1024;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string limitText() { return "64 MiB (" + std::to_string(kMaxInputBytes) + " bytes)"; }
}  // namespace

// Keeps a view, so the text must outlive the reader and the lines it gives.
LineReader::LineReader(std::string_view text) : text_(text), fromMemory_(true) {}

// Without a total limit the input may be of any length; next() still bounds each single line.
LineReader::LineReader(ReadFunction read, std::optional<uint64_t> totalLimit)
    : read_(std::move(read)), totalLimit_(totalLimit) {}

// Both readers' lines pass through here, so numbering, the byte order mark and CR endings work
// alike for them. The watcher is called for every line, including comments the parser then skips.
void LineReader::emitLine(std::string_view text, Line& line) {
    if (first_ && text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    first_ = false;
    // A CR that ends the last line without a line feed is the same line ending cut short.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    line = {++number_, text};
    if (watcher_) watcher_(line);
}

// False means only that the read failed. The end of the input returns true with ended_ set, since
// a last line may still be waiting in the buffer.
bool LineReader::fill() {
    size_t piece = kReadPiece;
    // One byte past the limit tells that the file holds more than it.
    if (totalLimit_)
        piece = static_cast<size_t>(std::min<uint64_t>(piece, *totalLimit_ - totalRead_ + 1));
    const size_t had = buffer_.size();
    buffer_.resize(had + piece);
    std::string error;
    const int64_t n = read_(buffer_.data() + had, piece, error);
    // Cuts off the part that was not filled; after a failed read the buffer is as it was before.
    buffer_.resize(had + static_cast<size_t>(std::max<int64_t>(n, 0)));
    if (n < 0) {
        failure_ = error;
        return false;
    }
    if (n == 0) {
        ended_ = true;
        return true;
    }
    totalRead_ += static_cast<uint64_t>(n);
    // The request was capped at one byte past the limit, so exactly one byte is surplus. With a
    // limit of 100 and 90 read, 11 are asked for, and getting all 11 proves the input too long.
    if (totalLimit_ && totalRead_ > *totalLimit_) {
        // The lines within the limit are given; what goes past it is not read.
        buffer_.pop_back();
        overLimit_ = true;
    }
    return true;
}

// For callback input the line is a view into the buffer, which the next call may shift or regrow;
// a caller that needs the text longer must copy it.
std::optional<LineReader::Line> LineReader::next() {
    Line line;
    if (fromMemory_) {
        // A line feed at the very end starts no further line: "a\nb\n" gives two lines.
        if (text_.empty()) return std::nullopt;
        const size_t end = text_.find('\n');
        const std::string_view text = text_.substr(0, end);
        text_.remove_prefix(end == std::string_view::npos ? text_.size() : end + 1);
        emitLine(text, line);
        return line;
    }
    if (failure_) return std::nullopt;
    // Bytes already searched are not searched again after a refill, so a long line is scanned once
    // and not once per piece.
    size_t scanned = start_;
    for (;;) {
        const size_t end = buffer_.find('\n', scanned);
        if (end != std::string::npos) {
            const std::string_view all(buffer_);
            emitLine(all.substr(start_, end - start_), line);
            start_ = end + 1;
            return line;
        }
        // Comes after the search for a line feed, so the complete lines within the limit are given
        // first; the piece cut off at the limit is not. It must also precede fill(), which has no
        // bytes left to ask for.
        if (overLimit_) {
            failure_ = "larger than " + limitText() + ", the most a scenario file may hold";
            return std::nullopt;
        }
        // A last line without a line feed is still given, once; start_ at the buffer's end means
        // there is none.
        if (ended_) {
            if (start_ == buffer_.size()) return std::nullopt;
            const std::string_view all(buffer_);
            emitLine(all.substr(start_), line);
            start_ = buffer_.size();
            return line;
        }
        // Only the line being read is kept.
        buffer_.erase(0, start_);
        start_ = 0;
        scanned = buffer_.size();
        // Bounds the memory one line can take, even when there is no total limit.
        if (buffer_.size() > kMaxInputBytes) {
            failure_ = "line " + std::to_string(number_ + 1) + " is longer than " + limitText();
            buffer_.clear();
            buffer_.shrink_to_fit();
            return std::nullopt;
        }
        if (!fill()) return std::nullopt;
    }
}

// ---------------------------------------------------------------- commands

std::optional<Command> ScenarioParser::next() {
    // Once stopped, whether by an error or the end, it stays stopped; the reader is not asked
    // again.
    if (stopped_) return std::nullopt;
    Parser parser(lines_);
    while (const std::optional<Line> line = lines_.next()) {
        if (ignored(line->text)) continue;
        Command command;
        ParseError error;
        if (parser.parse(*line, command, error)) return command;
        // Set before returning because the rows after a bad board line would otherwise be read as
        // commands.
        stopped_ = true;
        // Rows that could not be read are the input's failure, not the board's.
        if (!parser.inputFailed()) error_ = std::move(error);
        return std::nullopt;
    }
    stopped_ = true;
    return std::nullopt;
}

// On an error the commands before the bad line are kept and returned along with it.
Scenario parseScenario(std::string_view text) {
    LineReader lines(text);
    ScenarioParser parser(lines);
    Scenario scenario;
    while (std::optional<Command> command = parser.next())
        scenario.commands.push_back(std::move(*command));
    scenario.error = parser.error();
    return scenario;
}

// ---------------------------------------------------------------- final state

void FinalStateWatcher::see(const LineReader::Line& line) {
    // Each marker starts afresh and forgets any fault in an earlier block, so the last one in the
    // file counts.
    if (line.text == "# final state") {
        state_ = FinalState{};
        state_->line = line.number;
        broken_.reset();
        bytes_ = 0;
        return;
    }
    // Lines before the first marker, empty lines and whatever follows the first fault are passed
    // over.
    if (!state_ || broken_ || line.text.empty()) return;
    bytes_ += line.text.size();
    // The blank after '#' is required: a line holding only "#" breaks the state.
    if (line.text.substr(0, 2) != "# ") {
        broken_ = {line.number, "the final state holds a line that is not a '# ' comment"};
        return;
    }
    if (bytes_ > kMaxInputBytes) {
        broken_ = {line.number, "the final state is longer than " + limitText()};
        // Frees the lines but keeps state_ set, so that result() reports this fault and not a
        // missing marker.
        state_->lines.clear();
        state_->lines.shrink_to_fit();
        return;
    }
    // Copied without its "# " because the reader's text may not last beyond the next line.
    state_->lines.push_back({line.number, std::string(line.text.substr(2))});
}

std::optional<FinalState> FinalStateWatcher::result(int64_t lines, ParseError& error) const {
    if (!state_) {
        error = {0, "no '# final state' line"};
        return std::nullopt;
    }
    if (broken_) {
        error = *broken_;
        return std::nullopt;
    }
    FinalState state = *state_;
    // `lines` is the number of lines read, so the end is one past the last: 13 for a file of 12.
    state.endLine = lines + 1;
    return state;
}

// Reads to the end of the text even after a marker is found, since a later one would replace it.
std::optional<FinalState> findFinalState(std::string_view text, ParseError& error) {
    LineReader lines(text);
    FinalStateWatcher watcher;
    while (const std::optional<LineReader::Line> line = lines.next()) watcher.see(*line);
    return watcher.result(lines.lineNumber(), error);
}

}  // namespace mirelo::scenario
