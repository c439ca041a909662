// Verifying recordings against their final state block, and the dump printer the window shares.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/game.h"
#include "scenario/dump.h"
#include "scenario/simulator.h"

namespace {

using mirelo::scenario::runScenario;
using mirelo::scenario::verifyRecording;

// The block that `dump` prints at the end of `scenario`, as a recording holds it.
std::string finalStateOf(const std::string& scenario) {
    std::ostringstream out, err;
    // The added dump is the last command, so its block is the last one in the trace.
    runScenario(scenario + "dump\n", out, err);
    std::istringstream lines(out.str());
    std::string block, line;
    while (std::getline(lines, line)) {
        // A dump opens with one of these two lines. Clearing there drops earlier dumps and the
        // trace before them, so the final dump alone remains.
        if (line.rfind("state phase=", 0) == 0 || line == "unloaded") block.clear();
        block += "# " + line + "\n";
    }
    return "# final state\n" + block;
}

// Changes just the first occurrence. A text that is missing fails the check and comes back
// unchanged, so a case cannot silently test an unmodified recording.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

int lineCount(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// A short game with a pause: a blast fires with keys inside its Wait, then a swap.
const std::string kGame =
    "# Mirelo 1.0 recording\nseed 99\nrank 0 300 1 Taro \nrank 1 200 2 山田\nnew\n"
    "set Phase 1\nboard\n. . . . . . .\n. . . . . . .\n. . . . . . .\n. . . . . . .\n"
    ". . . . . . .\n. . . . . . .\n. . . . . . .\n. . . . . . .\n. . . . . . .\n"
    "5 9 . 15 . . .\nduring 1 key 39\nduring 1 key 40\ntick 1\nkey 40\ntick 3\n";
// Worked out at startup by running the game. These constants depend on each other and are
// initialised in the order they stand in, so kGame must stay above them and kCases below.
const std::string kBlock = finalStateOf(kGame);
const int kBlockLine = lineCount(kGame) + 2;  // the state line
// The marker line takes 14 characters with its newline and the following `# ` two more, so the
// state text starts at 16. The second argument is a length, hence the - 16.
const std::string kStateLine = kBlock.substr(16, kBlock.find('\n', 16) - 16);
std::string fileText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// name becomes part of the test's name, so it must be unique and hold no blanks or punctuation.
struct Case {
    const char* name;
    std::string text;
    int status;
    std::string out;  // the report on standard output
    std::string err;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Expected line numbers are computed from the texts, so they follow changes to kGame. The ranking
// fills the block's last five lines, which puts rank 0 at lineCount(kBlock) - 6 lines after the
// state line. Statuses 3 and 4 are for a replay that ends in an error, and 2 is for malformed
// input, even when the final state is missing as well.
const Case kCases[] = {
    {"Equal", kGame + kBlock, 0, "", ""},
    {"DumpsInsideDoNotCount", replaced(kGame, "tick 3\n", "dump\ntick 3\ndump\n") + kBlock, 0, "",
     ""},
    {"LastMarkerCounts", kGame + "# final state\n# unloaded\ndump\n" + kBlock, 0, "", ""},
    {"StateDiffers", kGame + replaced(kBlock, "score=100", "score=110"), 1,
     "line " + std::to_string(kBlockLine) + ": final state differs\nexpected: " +
         replaced(kStateLine, "score=100", "score=110") + "\ngot:      " + kStateLine + "\n",
     ""},
    {"TrailingBlankOfANameMatters", kGame + replaced(kBlock, "Taro \n", "Taro\n"), 1,
     "line " + std::to_string(kBlockLine + lineCount(kBlock) - 6) +
         ": final state differs\nexpected: rank 0 300 1 Taro\ngot:      rank 0 300 1 Taro \n",
     ""},
    {"BlockCutShort", kGame + replaced(kBlock, "# rank 4 0 0\n", ""), 1,
     "line " + std::to_string(lineCount(kGame) + lineCount(kBlock)) +
         ": final state differs\nexpected: (the end of the final state)\ngot:      rank 4 0 0\n",
     ""},
    {"BlockTooLong", kGame + kBlock + "# rank 5 0 0\n", 1,
     "line " + std::to_string(lineCount(kGame) + lineCount(kBlock) + 1) +
         ": final state differs\nexpected: rank 5 0 0\ngot:      (the end of the dump)\n",
     ""},
    {"NoBlock", kGame, 6, "",
     "mirelo-sim: -: no final state: the recording ends after line " +
         std::to_string(lineCount(kGame)) +
         " without one (it was cut short), so there is nothing to compare\n"},
    {"NoBlockAndMalformed", kGame + "fly\n", 2, "",
     "line " + std::to_string(lineCount(kGame) + 1) + ": unknown command 'fly'\n"},
    {"CommandAfterBlock", kGame + kBlock + "tick\n", 2, "",
     "line " + std::to_string(lineCount(kGame) + lineCount(kBlock) + 1) +
         ": the final state holds a line that is not a '# ' comment\n"},
    {"MalformedCommand", "new\nfly\n" + kBlock, 2, "", "line 2: unknown command 'fly'\n"},
    {"DuringTooLate", replaced(kGame, "key 40\ntick 3", "during 1 release\ntick 3") + kBlock, 2, "",
     "line " + std::to_string(lineCount(kGame) - 1) +
         ": Wait 1 has already passed (1 since the last new)\n"},
    {"DrawsExhausted", "draws 0.5\nnew\ntick 12\n# final state\n# unloaded\n", 3, "",
     "mirelo-sim: the replay ended with error draws exhausted\n"},
    {"NoFreeSprite",
     fileText(MIRELO_SCENARIO_DIR "/error_no_free_sprite_spawn.scn") + "# final state\n", 4, "",
     "mirelo-sim: the replay ended with error no free sprite\n"},
};

class Verify : public testing::TestWithParam<Case> {};

TEST_P(Verify, ComparesTheFinalStateLineByLine) {
    const Case& c = GetParam();
    std::ostringstream out, err;
    // Both streams are compared whole, so a report on the wrong stream fails even if the status is
    // right.
    EXPECT_EQ(verifyRecording(c.text, out, err), c.status);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
}

INSTANTIATE_TEST_SUITE_P(Recordings, Verify, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

TEST(Verify, ReadsCrlfRecordingsWithAByteOrderMark) {
    std::string crlf;
    for (char ch : kGame + kBlock) {
        // Puts a CR before each newline, in the commands and in the final state alike, so neither
        // may keep it as part of a line or a name.
        if (ch == '\n') crlf += '\r';
        crlf += ch;
    }
    std::ostringstream out, err;
    EXPECT_EQ(verifyRecording("\xEF\xBB\xBF" + crlf, out, err), 0) << out.str() << err.str();
}

// A host that does nothing: enough to load a game window for the printer.
class QuietHost final : public mirelo::core::Host {
public:
    double random() override { return 0.5; }
    void playSound(int) override {}
    void unloadGameWindow() override {}
    void openNameEntry(int) override {}
};

TEST(WriteDump, PrintsWhatTheSimulatorsDumpPrints) {
    mirelo::core::Game game;
    // Set before the window is loaded, in the same order as the scenario below, where the rank
    // line comes before `new`. The fields here are name, score, level; the command takes index,
    // score, level, name.
    game.ranking[0] = {"Taro", 300, 1};
    QuietHost host;
    game.loadWindow(host);
    std::ostringstream printed;
    mirelo::scenario::writeDump(game, printed);

    std::ostringstream trace, err;
    runScenario("rank 0 300 1 Taro\nnew\ndump\n", trace, err);
    const std::string t = trace.str();
    // `new` prints score, level and chance lines of its own first, so the trace is compared from
    // the state line on.
    EXPECT_EQ(t.substr(t.find("state phase=")), printed.str());
}

TEST(WriteDump, TurnsNamesWithTheGivenDecoder) {
    mirelo::core::Game game;  // no window: the unloaded form
    game.ranking[0] = {"\x83\x7e", 500, 3};
    game.ranking[1] = {"gone", 400, 2};
    // Returns an empty string for a name it does not know. The rank line then ends after the level
    // with no trailing blank, as `rank 1 400 2` shows.
    const auto decode = [](const std::string& name) {
        return name == "\x83\x7e" ? std::string("ミ") : std::string();
    };
    std::ostringstream out;
    mirelo::scenario::writeDump(game, out, decode);
    EXPECT_EQ(out.str(),
              "unloaded\nrank 0 500 3 ミ\nrank 1 400 2\nrank 2 0 0\nrank 3 0 0\nrank 4 0 0\n");
}

}  // namespace
