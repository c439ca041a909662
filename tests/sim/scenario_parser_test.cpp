// The scenario parser: what it accepts, and the line and reason it gives for malformed input.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tools/mirelo_sim/scenario.h"

namespace {

using mirelo::sim::Command;
using mirelo::sim::parseScenario;

const std::string kEmptyRows =
    ". . . . . . .\n. . . . . . .\n. . . . . . .\n. . . . . . .\n"
    ". . . . . . .\n. . . . . . .\n. . . . . . .\n. . . . . . .\n"
    ". . . . . . .\n";

struct Malformed {
    const char* name;
    std::string text;
    int line;               // the line the error names
    size_t commandsBefore;  // well-formed commands ahead of it
    const char* reason;     // a part of the reason
};

void PrintTo(const Malformed& m, std::ostream* os) { *os << m.name; }

class MalformedInput : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedInput, NamesTheLineAndKeepsWhatCameBefore) {
    const Malformed& m = GetParam();
    const auto s = parseScenario(m.text);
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
    const auto s = parseScenario(
        "seed 18446744073709551615\nseed -0\ndraws\ndraws 0 0.5 000.25 0.9999999999999999\n"
        "rank 4 -2147483648 -32768\nrank 0 2147483647 32767 \t Taro  Jiro \t \n"
        "set Score -2147483648\nset Phase 1\nset KeyFree 0\nset SaruPos 5\nset Level -32768\n"
        "tick 0\ntick 9223372036854775807\ntick\nkey -32768\nkey 007\nlevel 9\n"
        "tick 18446744073709551616\ntick -0\n");
    ASSERT_FALSE(s.error.has_value()) << s.error->reason;
    ASSERT_EQ(s.commands.size(), 19u);
    EXPECT_EQ(s.commands[0].seed, std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(s.commands[1].seed, 0u);
    EXPECT_TRUE(s.commands[2].draws.empty());
    EXPECT_EQ(s.commands[3].draws, (std::vector<double>{0, 0.5, 0.25, 0.9999999999999999}));
    EXPECT_EQ(s.commands[4].rankScore, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(s.commands[4].rankLevel, -32768);
    EXPECT_EQ(s.commands[4].rankName, "");
    EXPECT_EQ(s.commands[5].rankName, "Taro  Jiro \t ");
    EXPECT_EQ(s.commands[6].value, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(s.commands[7].value, -1);  // truth values are stored as -1
    EXPECT_EQ(s.commands[8].value, 0);
    EXPECT_EQ(s.commands[11].count, 0u);
    EXPECT_EQ(s.commands[12].count, 9223372036854775807u);
    EXPECT_EQ(s.commands[13].count, 1u);
    EXPECT_EQ(s.commands[14].keyCode, -32768);
    EXPECT_EQ(s.commands[15].keyCode, 7);
    EXPECT_EQ(s.commands[16].level, 9);
    // No upper bound on a tick count: past 2^64 - 1 it is read as 2^64 - 1.
    EXPECT_EQ(s.commands[17].count, std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(s.commands[18].count, 0u);
}

TEST(ScenarioParser, ReadsBoardCellsAndSkipsNotesBetweenRows) {
    std::string rows;
    for (int r = 0; r < 10; ++r)
        rows += (r == 3 ? "1 5f 18 10f . 9 . \n# between\n\n" : ". . . . . . .\n");
    const auto s = parseScenario("board\n" + rows + "dump\n");
    ASSERT_FALSE(s.error.has_value()) << s.error->reason;
    ASSERT_EQ(s.commands.size(), 2u);
    const auto& row = s.commands[0].board[3];
    EXPECT_EQ(row[0].kind, 1);
    EXPECT_FALSE(row[0].falling);
    EXPECT_EQ(row[1].kind, 5);
    EXPECT_TRUE(row[1].falling);
    EXPECT_EQ(row[2].kind, 18);
    EXPECT_EQ(row[3].kind, 10);
    EXPECT_TRUE(row[3].falling);
    EXPECT_EQ(row[4].kind, 0);
    EXPECT_EQ(row[5].kind, 9);
    EXPECT_EQ(s.commands[1].line, 14);
}

TEST(ScenarioParser, DrawsAreTheNearestDouble) {
    EXPECT_EQ(mirelo::sim::parseDraw("0.1"), 0.1);
    EXPECT_EQ(mirelo::sim::parseDraw("0.38"), 0.38);
    // Far below the smallest double: the nearest is 0.
    EXPECT_EQ(mirelo::sim::parseDraw("0." + std::string(400, '0') + "1"), 0.0);
    EXPECT_FALSE(mirelo::sim::parseDraw(std::string(400, '9')).has_value());
}

}  // namespace
