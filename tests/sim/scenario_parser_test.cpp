// The scenario parser: what it accepts, and the line and reason it gives for malformed input.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>

#include "scenario/scenario.h"
#include "scenario/simulator.h"
#include "scenario/writer.h"

namespace {

using mirelo::scenario::Command;
using mirelo::scenario::parseScenario;

// Feeds scenario text held in string literals to the parser and checks the commands, line numbers
// and reasons that come back. Malformed input runs as one parameterized case per table row;
// accepted input, names, final state blocks and draws have tests of their own, several of which
// loop over a local table. Names are also written with quoteName and parsed again, so writer and
// parser are held to the same rules. The last test goes through runScenario too, to see the
// parser's reason reach standard error.
const std::string kEmptyRows =
    ". . . . . . .\n. . . . . . .\n. . . . . . .\n. . . . . . .\n"
    ". . . . . . .\n. . . . . . .\n. . . . . . .\n. . . . . . .\n"
    ". . . . . . .\n";

// One malformed text and the error it must give. The text is a std::string so that it can hold a
// NUL, as NulInWord does by giving its length of 6 explicitly.
struct Malformed {
    // Also becomes the GoogleTest case name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::string text;
    int line;               // the line the error names
    size_t commandsBefore;  // well-formed commands ahead of it
    const char* reason;     // a part of the reason
};

// Shows a failing case by its name; without this GoogleTest would print the raw bytes of the
// struct.
void PrintTo(const Malformed& m, std::ostream* os) { *os << m.name; }

class MalformedInput : public testing::TestWithParam<Malformed> {};

// An error does not empty the result: the commands parsed ahead of the bad line stay in it, next
// to the error. Only a part of the reason is compared, so its wording can change around that part
// without touching the table.
TEST_P(MalformedInput, NamesTheLineAndKeepsWhatCameBefore) {
    const Malformed& m = GetParam();
    const auto s = parseScenario(m.text);
    // Must be an ASSERT, since the checks below read through the optional.
    ASSERT_TRUE(s.error.has_value());
    EXPECT_EQ(s.error->line, m.line);
    EXPECT_EQ(s.commands.size(), m.commandsBefore);
    EXPECT_NE(s.error->reason.find(m.reason), std::string::npos) << s.error->reason;
}

const Malformed kMalformed[] = {
    {"UnknownCommand", "new\nfly\n", 2, 1, "unknown command"},
    {"CommandsAreCaseSensitive", "New\n", 1, 0, "unknown command"},
    {"TrailingWord", "dump now\n", 1, 0, "no arguments"},
    {"TrailingComment", "tick 3 # three\n", 1, 0, "at most one"},
    {"NewWithArgument", "new 1\n", 1, 0, "no arguments"},
    {"SeedMissing", "seed\n", 1, 0, "one argument"},
    {"SeedNegative", "seed -1\n", 1, 0, "out of range"},
    {"SeedTooBig", "seed 18446744073709551616\n", 1, 0, "out of range"},
    {"SeedHex", "seed 0x10\n", 1, 0, "not a number"},
    {"SeedPlusSign", "seed +5\n", 1, 0, "not a number"},
    {"DrawOne", "draws 0.5 1\n", 1, 0, "not below 1"},
    {"DrawRoundsToOne", "draws 0.99999999999999999999\n", 1, 0, "not below 1"},
    {"DrawNegative", "draws -0.5\n", 1, 0, "not a number"},
    {"DrawExponent", "draws 1e-3\n", 1, 0, "not a number"},
    {"DrawBarePoint", "draws .5\n", 1, 0, "not a number"},
    {"DrawTrailingPoint", "draws 0.\n", 1, 0, "not a number"},
    {"DrawTwoPoints", "draws 0.1.2\n", 1, 0, "not a number"},
    {"RankEntryFive", "rank 5 100 1 A\n", 1, 0, "out of range"},
    {"RankShort", "rank 0 100\n", 1, 0, "rank takes"},
    {"RankScoreTooBig", "rank 0 2147483648 1 A\n", 1, 0, "out of range"},
    {"RankLevelTooBig", "rank 0 1 32768\n", 1, 0, "out of range"},
    {"SetUnknown", "set Foo 1\n", 1, 0, "unknown variable"},
    {"SetLowerCase", "set phase 1\n", 1, 0, "unknown variable"},
    {"SetPhaseTwo", "set Phase 2\n", 1, 0, "out of range"},
    {"SetPhaseMinusOne", "set Phase -1\n", 1, 0, "out of range"},
    {"SetKeyFreeTwo", "set KeyFree 2\n", 1, 0, "out of range"},
    {"SetSaruPosSix", "set SaruPos 6\n", 1, 0, "out of range"},
    {"SetSaruPosNegative", "set SaruPos -1\n", 1, 0, "out of range"},
    {"SetSaruPoseTwo", "set SaruPose 2\n", 1, 0, "out of range"},
    {"SetLevel16Bit", "set Level 32768\n", 1, 0, "out of range"},
    {"SetSpawnWaitLow", "set SpawnWait -32769\n", 1, 0, "out of range"},
    {"SetScore32Bit", "set Score -2147483649\n", 1, 0, "out of range"},
    {"SetNoValue", "set Score\n", 1, 0, "name and a value"},
    {"SoundMaybe", "sound maybe\n", 1, 0, "on or off"},
    {"TimerMissing", "timer\n", 1, 0, "one argument"},
    {"TickNegative", "tick -1\n", 1, 0, "out of range"},
    {"TickWord", "tick many\n", 1, 0, "not a number"},
    {"KeyTooBig", "key 32768\n", 1, 0, "out of range"},
    {"KeyTooSmall", "key -32769\n", 1, 0, "out of range"},
    {"KeyMissing", "key\n", 1, 0, "one argument"},
    {"LevelZero", "level 0\n", 1, 0, "out of range"},
    {"LevelTen", "level 10\n", 1, 0, "out of range"},
    {"BoardArgument", "board 1\n" + kEmptyRows + ". . . . . . .\n", 1, 0, "no arguments"},
    {"BoardCutShort", "new\nboard\n. . . . . . .\n# note\n. . . . . . .\n", 2, 1, "2 of 10"},
    {"BoardEmptyAtEnd", "board\n", 1, 0, "0 of 10"},
    {"BoardRowShort", "board\n. . . . . .\n", 2, 0, "needs 7 cells"},
    {"BoardRowLong", "board\n. . . . . . . .\n", 2, 0, "needs 7 cells"},
    {"BoardKindZero", "board\n0 . . . . . .\n", 2, 0, "column 0"},
    {"BoardKind19", "board\n. . . . . . 19\n", 2, 0, "column 6"},
    {"BoardLeadingZero", "board\n. 05 . . . . .\n", 2, 0, "column 1"},
    {"BoardFallingDot", "board\n. .f . . . . .\n", 2, 0, "column 1"},
    {"BoardDoubleF", "board\n. 5ff . . . . .\n", 2, 0, "column 1"},
    {"BoardUpperF", "board\n. 5F . . . . .\n", 2, 0, "column 1"},
    {"BoardCommandAsRow", "board\n" + kEmptyRows.substr(0, 14 * 5) + "tick\n", 7, 0, "needs 7"},
    {"BoardLastRowBad", "board\n" + kEmptyRows + ". . . 4x . . .\n", 11, 0, "row 9, column 3"},
    {"NotUtf8", "rank 0 1 1 \xFF\xFE\n", 1, 0, "not UTF-8"},
    {"OverlongUtf8", "rank 0 1 1 \xC0\xAF\n", 1, 0, "not UTF-8"},
    {"SurrogateUtf8", "rank 0 1 1 \xED\xA0\x80\n", 1, 0, "not UTF-8"},
    {"CutUtf8", "rank 0 1 1 \xE3\x81\n", 1, 0, "not UTF-8"},
    {"LoneCarriageReturn", "tick\r3\n", 1, 0, "unknown command"},
    {"BomNotAtStart", "new\n\xEF\xBB\xBFnew\n", 2, 1, "unknown command"},
    {"NulInWord", std::string("dump\0\n", 6), 1, 0, "unknown command"},
    {"ErrorAfterBlankAndComments", "\n# c\n  \t\nnew\n\n  # c\nbad\n", 7, 1, "unknown"},
    {"DuringAlone", "during\n", 1, 0, "a Wait number and a command"},
    {"DuringNoCommand", "during 1\n", 1, 0, "a Wait number and a command"},
    {"DuringWaitZero", "during 0 key 37\n", 1, 0, "out of range"},
    {"DuringWaitNegative", "during -1 release\n", 1, 0, "out of range"},
    {"DuringWaitTooBig", "during 9223372036854775808 release\n", 1, 0, "out of range"},
    {"DuringWaitWord", "during one release\n", 1, 0, "not a number"},
    {"DuringTick", "during 1 tick\n", 1, 0, "cannot carry 'tick'"},
    {"DuringDump", "during 1 dump\n", 1, 0, "cannot carry 'dump'"},
    {"DuringNew", "during 1 new\n", 1, 0, "cannot carry 'new'"},
    {"DuringBoard", "during 1 board\n" + kEmptyRows + ". . . . . . .\n", 1, 0, "cannot carry"},
    {"DuringNested", "during 1 during 2 release\n", 1, 0, "cannot carry 'during'"},
    {"DuringName", "during 1 name Taro\n", 1, 0, "cannot carry 'name'"},
    {"DuringSet", "during 1 set Phase 1\n", 1, 0, "cannot carry 'set'"},
    {"DuringBadKey", "during 1 key\n", 1, 0, "key takes one argument"},
    {"DuringBadLevel", "during 2 level 10\n", 1, 0, "level 10 is out of range"},
    {"DuringBadSound", "during 2 sound loud\n", 1, 0, "on or off"},
    {"DuringReleaseArgument", "during 2 release 40\n", 1, 0, "no arguments"},
    {"DuringUpperCase", "During 1 release\n", 1, 0, "unknown command"},
    {"NameNotUtf8", "name \xFF\n", 1, 0, "not UTF-8"},
    {"QuotedNameUnclosed", "name \"Taro\n", 1, 0, "without its closing quote"},
    {"QuotedNameLoneQuote", "name \"\n", 1, 0, "without its closing quote"},
    {"QuotedNameEscapedClose", "name \"Taro\\\"\n", 1, 0, "without its closing quote"},
    {"QuotedNameBlankAfter", "name \" Taro\" \n", 1, 0, "a double quote inside"},
    {"QuotedNameTextAfter", "name \"Ta\"ro\"\n", 1, 0, "a double quote inside"},
    {"QuotedNameBadEscape", "name \"T\\aro\"\n", 1, 0, "a backslash"},
    {"QuotedNameBackslashLast", "name \"Taro\\\n", 1, 0, "a backslash"},
    {"QuotedRankUnclosed", "new\nrank 0 1 1 \"  Taro\n", 2, 1, "without its closing quote"},
    {"QuotedRankBareQuote", "rank 0 1 1 \"a\"b\"\n", 1, 0, "a double quote inside"},
    {"QuotedRankBadEscape", "rank 0 1 1 \"\\n\"\n", 1, 0, "a backslash"},
};

INSTANTIATE_TEST_SUITE_P(Parser, MalformedInput, testing::ValuesIn(kMalformed),
                         [](const testing::TestParamInfo<Malformed>& info) {
                             return std::string(info.param.name);
                         });

TEST(ScenarioParser, IgnoresBomCarriageReturnsBlanksAndComments) {
    const auto s = parseScenario("\xEF\xBB\xBF  new\r\n\r\n# x\r\n\t#y\n\ttick\t 4 \r\ndump\r");
    ASSERT_FALSE(s.error.has_value()) << s.error->reason;
    ASSERT_EQ(s.commands.size(), 3u);
    EXPECT_EQ(s.commands[0].op, Command::Op::New);
    EXPECT_EQ(s.commands[1].op, Command::Op::Tick);
    EXPECT_EQ(s.commands[1].count, 4u);
    EXPECT_EQ(s.commands[1].line, 5);
    EXPECT_EQ(s.commands[2].op, Command::Op::Dump);
}

TEST(ScenarioParser, ReadsEveryArgumentAtItsLimits) {
    // The accepted side of the limits that the malformed table oversteps. The checks below go by
    // position in this text, so a command added in the middle shifts each index after it.
    const auto s = parseScenario(
        "seed 18446744073709551615\nseed -0\ndraws\ndraws 0 0.5 000.25 0.9999999999999999\n"
        "rank 4 -2147483648 -32768\nrank 0 2147483647 32767 \t Taro  Jiro \t \n"
        "set Score -2147483648\nset Phase 1\nset KeyFree 0\nset SaruPos 5\nset Level -32768\n"
        "tick 0\ntick 9223372036854775807\ntick\nkey -32768\nkey 007\nlevel 9\n"
        "tick 18446744073709551616\ntick -0\n");
    ASSERT_FALSE(s.error.has_value()) << s.error->reason;
    // Guards the indexing below: a missing command would otherwise be read past the end of the
    // vector.
    ASSERT_EQ(s.commands.size(), 19u);
    EXPECT_EQ(s.commands[0].seed, std::numeric_limits<uint64_t>::max());
    // Minus zero is accepted as 0, although seed -1 is out of range.
    EXPECT_EQ(s.commands[1].seed, 0u);
    // draws with no numbers is valid and gives an empty list.
    EXPECT_TRUE(s.commands[2].draws.empty());
    // Leading zeros are allowed, so 000.25 is 0.25. The last draw has sixteen nines and rounds to
    // the largest double below 1; the twenty nines of DrawRoundsToOne reach 1 and are refused.
    EXPECT_EQ(s.commands[3].draws, (std::vector<double>{0, 0.5, 0.25, 0.9999999999999999}));
    EXPECT_EQ(s.commands[4].rankScore, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(s.commands[4].rankLevel, -32768);
    // The name of a rank is optional; left out, it is empty and no error.
    EXPECT_EQ(s.commands[4].rankName, "");
    // Blanks between the level and the name only separate them and are dropped; those inside and
    // after the name belong to it.
    EXPECT_EQ(s.commands[5].rankName, "Taro  Jiro \t ");
    EXPECT_EQ(s.commands[6].value, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(s.commands[7].value, -1);  // truth values are stored as -1
    EXPECT_EQ(s.commands[8].value, 0);
    EXPECT_EQ(s.commands[11].count, 0u);
    EXPECT_EQ(s.commands[12].count, 9223372036854775807u);
    // A tick without a count means one.
    EXPECT_EQ(s.commands[13].count, 1u);
    EXPECT_EQ(s.commands[14].keyCode, -32768);
    // Numbers may have leading zeros, unlike board cells, where 05 is refused.
    EXPECT_EQ(s.commands[15].keyCode, 7);
    EXPECT_EQ(s.commands[16].level, 9);
    // No upper bound on a tick count: past 2^64 - 1 it is read as 2^64 - 1.
    EXPECT_EQ(s.commands[17].count, std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(s.commands[18].count, 0u);
}

TEST(ScenarioParser, ReadsBoardCellsAndSkipsNotesBetweenRows) {
    std::string rows;
    // Row 3 brings a comment and a blank line with it. Neither counts as a row, so the board still
    // has ten.
    for (int r = 0; r < 10; ++r)
        rows += (r == 3 ? "1 5f 18 10f . 9 . \n# between\n\n" : ". . . . . . .\n");
    const auto s = parseScenario("board\n" + rows + "dump\n");
    ASSERT_FALSE(s.error.has_value()) << s.error->reason;
    ASSERT_EQ(s.commands.size(), 2u);
    // The next lines read through this pointer, so a null one has to stop the test.
    ASSERT_NE(s.commands[0].board, nullptr);
    EXPECT_EQ(s.commands[1].board, nullptr);  // only a board command carries a board
    // Rows are counted from 0 at the top of the text, so index 3 is the row with the pieces.
    const auto& row = (*s.commands[0].board)[3];
    EXPECT_EQ(row[0].kind, 1);
    EXPECT_FALSE(row[0].falling);
    EXPECT_EQ(row[1].kind, 5);
    EXPECT_TRUE(row[1].falling);
    EXPECT_EQ(row[2].kind, 18);
    EXPECT_EQ(row[3].kind, 10);
    EXPECT_TRUE(row[3].falling);
    // A dot is stored as kind 0, which is why a written 0 can be refused as a cell.
    EXPECT_EQ(row[4].kind, 0);
    EXPECT_EQ(row[5].kind, 9);
    EXPECT_EQ(s.commands[1].line, 14);
}

TEST(ScenarioParser, DuringCarriesItsWaitAndTheCommandInside) {
    // The third wait is the largest 64-bit signed value; one more is refused in the malformed
    // table. Tabs separate words as spaces do, and 02 is read as 2.
    const auto s = parseScenario(
        "during 1 key 37\nduring\t3\t release\nduring 9223372036854775807 restart\n"
        "during 02 level 9\nduring 4 sound off\nduring 4 timer on\n");
    ASSERT_FALSE(s.error.has_value()) << s.error->reason;
    struct Want {
        int64_t wait;
        Command::Op op;
    };
    // One entry per line of the text above, in the same order, as the loop pairs them by index.
    const Want want[] = {{1, Command::Op::Key},
                         {3, Command::Op::Release},
                         {9223372036854775807, Command::Op::Restart},
                         {2, Command::Op::Level},
                         {4, Command::Op::Sound},
                         {4, Command::Op::Timer}};
    ASSERT_EQ(s.commands.size(), std::size(want));
    for (size_t k = 0; k < std::size(want); ++k) {
        const Command& c = s.commands[k];
        EXPECT_EQ(c.op, Command::Op::During) << k;
        EXPECT_EQ(c.line, static_cast<int>(k) + 1);
        EXPECT_EQ(c.waitNumber, want[k].wait) << k;
        // The inner command is held by pointer, and the checks after this one, also those after
        // the loop, read through it.
        ASSERT_NE(c.inner, nullptr);
        EXPECT_EQ(c.inner->op, want[k].op) << k;
        // The inner command carries the line of the during around it, so either of the two gives
        // the same place in the text.
        EXPECT_EQ(c.inner->line, c.line);
    }
    EXPECT_EQ(s.commands[0].inner->keyCode, 37);
    EXPECT_EQ(s.commands[3].inner->level, 9);
    EXPECT_FALSE(s.commands[4].inner->on);
    EXPECT_TRUE(s.commands[5].inner->on);
}

TEST(ScenarioParser, NameIsTheRestOfTheLineExactly) {
    // Spaces and tabs before the name are separators, so a line with nothing else gives an empty
    // name. Trailing blanks are kept, and a # after the command starts no comment. The ideographic
    // space is an ordinary character of the name.
    const struct {
        std::string line;
        std::string name;
    } kCases[] = {
        {"name Taro", "Taro"},
        {"name", ""},
        {"name   ", ""},
        {"  name \t ＡＢＣ　山田 ", "ＡＢＣ　山田 "},
        {"name #1  and  two", "#1  and  two"},
        {"name 山田\r", "山田"},
    };
    for (const auto& c : kCases) {
        // The added line feed turns the case that ends in a carriage return into a CR LF line end,
        // which is why that carriage return is not part of the name.
        const auto s = parseScenario(c.line + "\n");
        ASSERT_FALSE(s.error.has_value()) << c.line << ": " << s.error->reason;
        ASSERT_EQ(s.commands.size(), 1u) << c.line;
        EXPECT_EQ(s.commands[0].op, Command::Op::Name) << c.line;
        EXPECT_EQ(s.commands[0].name, c.name) << c.line;
    }
}

// A name that begins with a double quote is quoted; any other is taken as it stands.
TEST(ScenarioParser, QuotedNamesStandForWhatIsBetweenTheQuotes) {
    const struct {
        std::string written;
        std::string name;
    } kCases[] = {
        {"\"  Taro\"", "  Taro"},
        {"\"\t\"", "\t"},
        {"\"\"", ""},
        {"\"\\\"Mi\\\"\"", "\"Mi\""},
        {"\"a\\\\b\\\\\"", "a\\b\\"},
        {"\" ミレロ 　\"", " ミレロ 　"},
        {"\"Taro\"\r", "Taro"},    // the CR of the line's end is not the name's
        {"\"Ta\rro\"", "Ta\rro"},  // one inside is
        {"Ta\"ro\"", "Ta\"ro\""},  // not quoted: as it stands
        {"Taro \"", "Taro \""},
        {"\\\"x", "\\\"x"},
    };
    for (const auto& c : kCases) {
        // The same written form goes through both commands that take a name, once after a space
        // and once after a tab, so the two cannot drift apart in how they read it.
        const auto s = parseScenario("rank 2 10 3 " + c.written + "\nname\t" + c.written + "\n");
        ASSERT_FALSE(s.error.has_value()) << c.written << ": " << s.error->reason;
        ASSERT_EQ(s.commands.size(), 2u) << c.written;
        EXPECT_EQ(s.commands[0].rankName, c.name) << c.written;
        EXPECT_EQ(s.commands[0].rankIndex, 2);
        EXPECT_EQ(s.commands[1].name, c.name) << c.written;
    }
}

// What a recorder writes reads back as the same name, quoted only where it has to be.
TEST(ScenarioParser, QuoteNameWritesWhatReadsBackTheSame) {
    // Quotes are needed where plain text would lose or change something: a leading space or tab
    // would be dropped as a separator, a leading quote would open a quoted name, and a trailing
    // carriage return would be taken for part of the line end. Quotes further in and trailing
    // blanks survive unquoted. Inside quotes, each quote and backslash gets a backslash in front.
    const struct {
        std::string name;
        std::string written;
    } kCases[] = {
        {"Taro", "Taro"},
        {"", ""},
        {"Ta ro  ", "Ta ro  "},
        {"Ta\"ro", "Ta\"ro"},
        {" Taro", "\" Taro\""},
        {"\tTaro", "\"\tTaro\""},
        {"\"Taro\"", "\"\\\"Taro\\\"\""},
        {" a\\b", "\" a\\\\b\""},
        {"Taro\r", "\"Taro\r\""},
        {"\xE3\x80\x80Taro", "\xE3\x80\x80Taro"},  // an ideographic space is no blank
    };
    for (const auto& c : kCases) {
        // Comparing the written form as well catches quotes added where none are needed, which
        // reading back alone would let pass.
        EXPECT_EQ(mirelo::scenario::quoteName(c.name), c.written) << c.name;
        // The name line ends in CR LF and the rank line at the end of the text with no line end,
        // so a name has to survive both.
        const auto s = parseScenario("name " + mirelo::scenario::quoteName(c.name) + "\r\n" +
                                     "rank 0 1 1 " + mirelo::scenario::quoteName(c.name));
        ASSERT_FALSE(s.error.has_value()) << c.name << ": " << s.error->reason;
        ASSERT_EQ(s.commands.size(), 2u);
        EXPECT_EQ(s.commands[0].name, c.name);
        EXPECT_EQ(s.commands[1].rankName, c.name);
    }
}

TEST(FinalStateBlock, IsTheCommentsAfterTheLastMarker) {
    mirelo::scenario::ParseError error;
    const auto block = mirelo::scenario::findFinalState(
        "new\n# final state\n# old\ntick\n# final state\r\n# rank 0 0 0 \r\n\n#  x\n", error);
    ASSERT_TRUE(block.has_value()) << error.reason;
    EXPECT_EQ(block->line, 5);
    ASSERT_EQ(block->lines.size(), 2u);
    EXPECT_EQ(block->lines[0].line, 6);
    EXPECT_EQ(block->lines[0].text, "rank 0 0 0 ");  // trailing blanks kept
    EXPECT_EQ(block->lines[1].line, 8);
    // Just the # and one blank after it are taken off, so the second blank stays in the text.
    EXPECT_EQ(block->lines[1].text, " x");
    EXPECT_EQ(block->endLine, 9);
}

TEST(FinalStateBlock, MissingOrBrokenBlocksAreRefused) {
    const struct {
        std::string text;
        int line;
    } kCases[] = {
        {"new\ndump\n", 0},
        {"new\n#final state\n", 0},
        {"new\n# final state \n", 0},
        {"# final state\n# ok\ntick\n", 3},
        {"# final state\n#no blank\n", 2},
    };
    for (const auto& c : kCases) {
        mirelo::scenario::ParseError error;
        EXPECT_FALSE(mirelo::scenario::findFinalState(c.text, error).has_value()) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
    }
}

// Equality is exact on purpose: the parser must round to the same double as the compiler does for
// the same literal, and a result one bit off would fail.
TEST(ScenarioParser, DrawsAreTheNearestDouble) {
    EXPECT_EQ(mirelo::scenario::parseDraw("0.1"), 0.1);
    EXPECT_EQ(mirelo::scenario::parseDraw("0.38"), 0.38);
    // Far below the smallest double: the nearest is 0.
    EXPECT_EQ(mirelo::scenario::parseDraw("0." + std::string(400, '0') + "1"), 0.0);
    // 400 digits are far beyond the largest double, about 1.8e308; the result is no value rather
    // than infinity.
    EXPECT_FALSE(mirelo::scenario::parseDraw(std::string(400, '9')).has_value());
}

// A bad line is quoted in at most 80 of its characters, whatever its length: the reason, and so
// mirelo-sim's message and the window's box, stays short (a long line once took seconds and
// gigabytes to show in the box, and went whole to standard error).
TEST(ScenarioParser, AReasonQuotesAtMost80CharactersOfTheLine) {
    // What has to be left of a longer run once it is cut; the dots that mark a cut are added in
    // the table.
    const std::string z80(80, 'z'), long9(80, '9');
    std::string nul80;
    // The limit counts characters of the input, not of the message: 80 NUL bytes are shown as 80
    // escapes of four characters each, 320 in all.
    for (int k = 0; k < 80; ++k) nul80 += "\\x00";
    std::string kana80;
    // Each kana is three bytes in UTF-8, so a limit counted in bytes would stop long before 80 of
    // them and could split one.
    for (int k = 0; k < 80; ++k) kana80 += "あ";
    // The cut applies to the quoted word wherever it stands, be it a command, a number, a variable
    // or a board cell. In the control character case the literal is split before the a, which
    // would otherwise be read as one more hex digit of the escape.
    const struct {
        std::string line;
        std::string reason;
    } kCases[] = {
        {std::string(1 << 20, 'z'), "unknown command '" + z80 + "...'"},
        {z80, "unknown command '" + z80 + "'"},  // exactly 80: nothing left out
        {std::string(200, '\0'), "unknown command '" + nul80 + "...'"},
        {"\x01\x1F\x7F" "a", "unknown command '\\x01\\x1F\\x7Fa'"},
        {[&] { std::string k; for (int i = 0; i < 300; ++i) k += "あ"; return k; }(),
         "unknown command '" + kana80 + "...'"},
        {"key " + std::string(100, 'z'), "key code '" + z80 + "...' is not a number"},
        {"seed " + std::string(100, '9'),
         "seed " + long9 + "... is out of range (0 to 18446744073709551615)"},
        {"draws " + std::string(100, '9'), "draw " + long9 + "... is not below 1"},
        {"draws 0.5 " + std::string(100, 'z'), "draw '" + z80 + "...' is not a number"},
        {"set " + std::string(100, 'z') + " 1", "unknown variable '" + z80 + "...'"},
        {"during 1 " + std::string(100, 'z'), "during cannot carry '" + z80 + "...'"},
        {"board\n" + kEmptyRows + std::string(100, 'z') + " . . . . . .",
         "board row 9, column 0: bad cell '" + z80 + "...'"},
    };
    for (const auto& c : kCases) {
        const auto s = parseScenario(c.line);
        ASSERT_TRUE(s.error.has_value()) << c.reason;
        // The whole reason is compared here, not a part as in the malformed table, because both
        // its length and the place of the dots matter.
        EXPECT_EQ(s.error->reason, c.reason);
    }
    // mirelo-sim says it so: a 1 MB line gives a message of one short line.
    std::ostringstream out, err;
    EXPECT_EQ(mirelo::scenario::runScenario("new\n" + std::string(1 << 20, 'z') + "\n", out, err),
              2);
    EXPECT_EQ(err.str(), "line 2: unknown command '" + z80 + "...'\n");
}

}  // namespace
