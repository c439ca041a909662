// Fuzzes mirelo-sim: any text parses without fault, what it parses to is written back as
// commands that read the same, and a short scenario runs to the same trace and status twice (once
// from memory, once read in small pieces as a stream comes), with a malformed line reported as
// such.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string_view>

#include "fuzz/check.h"
#include "scenario/scenario.h"
#include "scenario/simulator.h"
#include "scenario/writer.h"

using mirelo::fuzz::check;

namespace {
// Enough to reach spawns, landings, blasts and the end of a game; more only slows the search.
constexpr uint64_t kMaxTicks = 3000;
constexpr size_t kMaxCommands = 400;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const mirelo::scenario::Scenario scenario = mirelo::scenario::parseScenario(text);
    if (scenario.error) check(scenario.error->line >= 1, "an error without its line");
    // The writer's text reads back without error, and to commands that are written the same.
    const std::string written = mirelo::scenario::writeScenario(scenario.commands);
    const mirelo::scenario::Scenario reread = mirelo::scenario::parseScenario(written);
    check(!reread.error && reread.commands.size() == scenario.commands.size() &&
              mirelo::scenario::writeScenario(reread.commands) == written,
          "written commands did not read back to the same");
    if (scenario.commands.size() > kMaxCommands) return 0;
    uint64_t ticks = 0;
    for (const mirelo::scenario::Command& command : scenario.commands) {
        if (command.op == mirelo::scenario::Command::Op::Tick) ticks += command.count;
        if (ticks > kMaxTicks) return 0;
    }
    std::ostringstream out1, err1, out2, err2;
    const int first = mirelo::scenario::runScenario(text, out1, err1);
    // The same bytes as a stream brings them: pieces of 1 to 7 bytes, the sizes from the text.
    size_t at = 0;
    mirelo::scenario::LineReader pieces([&](char* buffer, size_t room, std::string&) -> int64_t {
        const size_t n = std::min({room, text.size() - at, size_t{1} + (at * 7919 + size) % 7});
        std::memcpy(buffer, text.data() + at, n);
        at += n;
        return static_cast<int64_t>(n);
    });
    const int second = mirelo::scenario::runScenario(pieces, "-", out2, err2);
    check(first == second && out1.str() == out2.str() && err1.str() == err2.str(),
          "the same scenario gave two different runs");
    check(first >= mirelo::scenario::kExitOk && first <= mirelo::scenario::kExitTickCountFull,
          "an unknown status");
    if (scenario.error && first == mirelo::scenario::kExitOk)
        check(false, "a malformed line went unreported");
    return 0;
}
