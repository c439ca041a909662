// Scenario input read as it comes: the same lines however the bytes arrive, the limits on a file
// and on a line, a stream that never ends, a read that fails, and a recording verified from a
// stream with its final state at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "scenario/scenario.h"
#include "scenario/simulator.h"

namespace {

using mirelo::scenario::kMaxInputBytes;
using mirelo::scenario::LineReader;

// Reads `text` in pieces of the sizes `pieces` gives (1 and up), then ends.
LineReader::ReadFunction piecesOf(std::string text, std::function<size_t()> pieces) {
    auto at = std::make_shared<size_t>(0);
    return [text = std::move(text), pieces = std::move(pieces), at](char* buffer, size_t size,
                                                                    std::string&) -> int64_t {
        const size_t n = std::min({size, text.size() - *at, pieces()});
        std::memcpy(buffer, text.data() + *at, n);
        *at += n;
        return static_cast<int64_t>(n);
    };
}

// `first`, then `line` again and again, without end.
LineReader::ReadFunction endless(std::string line, std::string first = "") {
    auto at = std::make_shared<size_t>(0);
    return [line = first + line, first = first.size(), at](char* buffer, size_t size,
                                                           std::string&) -> int64_t {
        for (size_t k = 0; k < size; ++k) {
            buffer[k] = line[*at];
            if (++*at == line.size()) *at = first;
        }
        return static_cast<int64_t>(size);
    };
}

struct ReadLine {
    int64_t number;
    std::string text;
    bool operator==(const ReadLine&) const = default;
};

std::vector<ReadLine> allLines(LineReader& reader) {
    std::vector<ReadLine> lines;
    while (const auto line = reader.next())
        lines.push_back({line->number, std::string(line->text)});
    return lines;
}

TEST(ScenarioInput, TheLinesAreTheSameHoweverTheBytesArrive) {
    const std::string kTexts[] = {
        "\xEF\xBB\xBFnew\r\ntick 3\r\n\r\n# c\rx\ndump\r",
        "\xEF\xBB\xBF",
        "\n\n",
        "a",
        "rank 0 1 1 \"  Taro\"\r\n\xEF\xBB\xBFnew\n",
        "",
    };
    std::mt19937 random(7);
    for (const std::string& text : kTexts) {
        LineReader inMemory(text);
        const std::vector<ReadLine> want = allLines(inMemory);
        for (const size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{0}}) {
            LineReader read(piecesOf(text, [&] {
                return piece ? piece : std::uniform_int_distribution<size_t>(1, 5)(random);
            }));
            EXPECT_EQ(allLines(read), want) << testing::PrintToString(text) << " by " << piece;
            EXPECT_FALSE(read.failure().has_value());
        }
    }
}

// A file stops at the limit, also when it grows while it is read; the lines before are given.
TEST(ScenarioInput, AFileIsReadToItsLimitAndNoFurther) {
    constexpr uint64_t kLimit = 7000;
    LineReader reader(endless("tick 1\n"), kLimit);
    int64_t lines = 0;
    while (const auto line = reader.next()) {
        EXPECT_EQ(line->text, "tick 1");
        ++lines;
    }
    ASSERT_TRUE(reader.failure().has_value());
    EXPECT_NE(reader.failure()->find("larger than 64 MiB"), std::string::npos) << *reader.failure();
    EXPECT_EQ(lines, static_cast<int64_t>(kLimit / 7));
}

// A stream has no end of its own: its lines come for as long as it sends them.
TEST(ScenarioInput, AStreamIsReadForAsLongAsItGoesOn) {
    LineReader reader(endless("tick 1\nkey 37\n"));
    for (int64_t n = 1; n <= 3'000'000; ++n) {
        const auto line = reader.next();
        ASSERT_TRUE(line.has_value()) << n;
        ASSERT_EQ(line->number, n);
        ASSERT_EQ(line->text, n % 2 ? "tick 1" : "key 37");
    }
}

TEST(ScenarioInput, ALineLongerThanTheLimitStopsTheInput) {
    LineReader reader(endless("x", "tick 1\n"));
    // The first line only has its line feed; the next never ends within the limit.
    const auto first = reader.next();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->text, "tick 1");
    EXPECT_FALSE(reader.next().has_value());
    ASSERT_TRUE(reader.failure().has_value());
    EXPECT_EQ(*reader.failure(),
              "line 2 is longer than 64 MiB (" + std::to_string(kMaxInputBytes) + " bytes)");
    EXPECT_FALSE(reader.next().has_value());
}

// A read that fails ends the input where it failed; the play reports it after the trace so far.
TEST(ScenarioInput, AFailedReadEndsThePlayWithItsReason) {
    auto calls = std::make_shared<int>(0);
    LineReader reader([calls](char* buffer, size_t, std::string& error) -> int64_t {
        if ((*calls)++ == 0) {
            const std::string text = "new\nboard\n. . . . . . .\n";
            std::memcpy(buffer, text.data(), text.size());
            return static_cast<int64_t>(text.size());
        }
        error = "cannot be read on: Input/output error";
        return -1;
    });
    std::ostringstream out, err;
    EXPECT_EQ(mirelo::scenario::runScenario(reader, "game.scn", out, err),
              mirelo::scenario::kExitMalformed);
    EXPECT_EQ(out.str(), "score 0 0 0\nlevel 1\nchance 2\n");
    // Not "board ends after 1 of 10 rows": the rows were never read.
    EXPECT_EQ(err.str(), "mirelo-sim: game.scn: cannot be read on: Input/output error\n");
}

// A recording that comes as a stream is verified as it comes: only the last final state
// block read is kept, and the one at the end is the one compared.
TEST(ScenarioInput, ARecordingIsVerifiedFromAStream) {
    std::ostringstream trace, err;
    const std::string head = "seed 3\nnew\n";
    ASSERT_EQ(mirelo::scenario::runScenario(head + "tick 2000\ndump\n", trace, err), 0);
    const std::string dump = trace.str().substr(trace.str().rfind("state phase="));
    std::string block = "# final state\n";
    std::istringstream lines(dump);
    for (std::string l; std::getline(lines, l);) block += "# " + l + '\n';
    std::string text = head;
    for (int k = 0; k < 2000; ++k)
        text += (k % 500 == 0 ? "# final state\n# old\n" : "") + std::string("tick 1\n");
    text += block;
    const auto verify = [](const std::string& t, size_t piece) {
        LineReader reader(piecesOf(t, [piece] { return piece; }));
        std::ostringstream out, err;
        return mirelo::scenario::verifyRecording(reader, "-", out, err);
    };
    EXPECT_EQ(verify(text, 4096), 0);
    EXPECT_EQ(verify(text, 3), 0);
    EXPECT_EQ(verify(text + "tick 1\n", 4096), 2);  // a command after the block
    EXPECT_EQ(verify(text.substr(0, text.size() - block.size()) + "tick 1\n" + block, 4096), 1);
}

}  // namespace
