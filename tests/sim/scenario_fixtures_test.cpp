// Every scenario in tests/scenarios must give exactly its recorded trace, exit status and stderr;
// every recording in tests/scenarios/recordings must verify.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scenario/simulator.h"

namespace {

namespace fs = std::filesystem;

// Turns each .scn file of a folder into one parameterized test case and runs it through the
// simulator's in-memory interface. fixtures() lists the files, and testName() and PrintTo() label
// the cases. The first suite compares a run with the .trace file beside the scenario and with the
// expectations read from its own comments. The second takes the recordings subfolder, runs each
// file once and then verifies it. A new .scn file is picked up without a change to this code.
struct Fixture {
    std::string name;
    fs::path scenario;
};

void PrintTo(const Fixture& f, std::ostream* os) { *os << f.scenario.string(); }

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Does not descend into subfolders, so the recordings below the default folder stay out of the
// first suite. A folder that does not exist makes directory_iterator throw.
std::vector<Fixture> fixtures(const fs::path& folder = MIRELO_SCENARIO_DIR) {
    std::vector<Fixture> list;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".scn")
            list.push_back({entry.path().stem().string(), entry.path()});
    }
    // Directory order is unspecified; sorting keeps the order of the cases the same on every
    // machine.
    std::sort(list.begin(), list.end(),
              [](const Fixture& a, const Fixture& b) { return a.name < b.name; });
    return list;
}

// The expectations a scenario states in its comment lines: "# expect exit N" and
// "# expect stderr TEXT" (exit 0 and an empty stderr when absent).
struct Expectations {
    int exit = 0;
    std::string stderrText;
};

// A tag counts only at the very start of a line. The last exit tag wins, while each stderr tag
// adds one line, so two of them expect "A\nB\n". An exit value that is no number makes stoi throw.
Expectations expectations(const std::string& text) {
    Expectations e;
    std::istringstream lines(text);
    std::string line;
    const std::string exitTag = "# expect exit ", stderrTag = "# expect stderr ";
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (line.rfind(exitTag, 0) == 0) e.exit = std::stoi(line.substr(exitTag.size()));
        if (line.rfind(stderrTag, 0) == 0) e.stderrText += line.substr(stderrTag.size()) + "\n";
    }
    return e;
}

// The first line where two traces part, for a readable failure.
std::string firstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream e(expected), a(actual);
    std::string le, la;
    for (int n = 1;; ++n) {
        const bool he = static_cast<bool>(std::getline(e, le));
        const bool ha = static_cast<bool>(std::getline(a, la));
        // Both ended with no line unequal: getline drops the line feed, so "a\n" and "a" arrive
        // here.
        if (!he && !ha) return "traces differ only in their last line end";
        // The end flags are tested before the text, since a failed getline can leave the previous
        // line in its string.
        if (!he || !ha || le != la)
            return "first difference at trace line " + std::to_string(n) +
                   ":\n  expected: " + (he ? le : "<end>") + "\n  actual:   " + (ha ? la : "<end>");
    }
}

class ScenarioFixture : public testing::TestWithParam<Fixture> {};

TEST_P(ScenarioFixture, GivesItsRecordedTrace) {
    const Fixture& f = GetParam();
    const std::string text = readFile(f.scenario);
    fs::path tracePath = f.scenario;
    tracePath.replace_extension(".trace");
    // Stops here, as readFile would give an empty string for a missing file and the comparison
    // would then blame the trace.
    ASSERT_TRUE(fs::exists(tracePath)) << tracePath << " is missing";
    const std::string expected = readFile(tracePath);
    const Expectations e = expectations(text);

    std::ostringstream out, err;
    const int status = mirelo::scenario::runScenario(text, out, err);
    EXPECT_EQ(status, e.exit);
    EXPECT_EQ(err.str(), e.stderrText);
    // EXPECT_TRUE keeps GoogleTest from printing both traces whole; the message names one line
    // instead.
    EXPECT_TRUE(out.str() == expected) << firstDifference(expected, out.str());
}

// GoogleTest accepts only letters, digits and underscores here, and names must be unique in a
// suite: a-b.scn and a_b.scn would clash, both becoming a_b.
std::string testName(const testing::TestParamInfo<Fixture>& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ScenarioFixture, testing::ValuesIn(fixtures()), testName);

// The recordings in tests/scenarios/recordings replay unchanged as scenarios, and their recorded
// final state is the one the replay ends in.
class RecordingFixture : public testing::TestWithParam<Fixture> {};

TEST_P(RecordingFixture, ReplaysToItsRecordedFinalState) {
    const std::string text = readFile(GetParam().scenario);
    // Both calls write to the same err, so the last check covers the run and the verification
    // together.
    std::ostringstream trace, err, report;
    EXPECT_EQ(mirelo::scenario::runScenario(text, trace, err), 0) << err.str();
    EXPECT_EQ(mirelo::scenario::verifyRecording(text, report, err), 0) << report.str() << err.str();
    EXPECT_EQ(err.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Recordings, RecordingFixture,
                         testing::ValuesIn(fixtures(fs::path(MIRELO_SCENARIO_DIR) / "recordings")),
                         testName);

}  // namespace
