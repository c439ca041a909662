// Fuzzes the ranking file's number rules: blanks anywhere leave a line's value as it is, and a
// value written as the game writes it reads back as itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "platform/ranking_number.h"

using mirelo::fuzz::check;

namespace {

bool same(const mirelo::platform::LineValue& a, const mirelo::platform::LineValue& b) {
    return a.tooLarge == b.tooLarge && (a.tooLarge || a.value == b.value);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace mirelo::platform;
    if (size < 1) return 0;
    // The first byte chooses where blanks go; the rest is the line.
    const unsigned pattern = data[0];
    const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);
    const LineValue value = lineValue(line);

    std::string bare, padded;
    for (size_t i = 0; i < line.size(); ++i) {
        if (!isBlank(line[i])) bare.push_back(line[i]);
        static constexpr char kBlanks[] = {' ', '\t', '\n'};
        if ((pattern >> (i % 8)) & 1) padded.push_back(kBlanks[(i + pattern) % 3]);
        padded.push_back(line[i]);
    }
    if (pattern & 1) padded.push_back(' ');
    check(same(lineValue(bare), value), "dropping the blanks changed the value", line);
    check(same(lineValue(padded), value), "adding blanks changed the value", line);

    if (!value.tooLarge) {
        const std::string written = numberLine(value.value);
        check(same(lineValue(written), value), "a value's own line read back as another", written);
        const std::optional<int32_t> score = scoreValue(line);
        if (score)
            check(scoreValue(numberLine(*score)) == score, "a score read back as another", line);
        const std::optional<int16_t> level = levelValue(line);
        if (level)
            check(levelValue(numberLine(*level)) == level, "a level read back as another", line);
        const bool fitsScore = value.value >= std::numeric_limits<int32_t>::min() &&
                               value.value <= std::numeric_limits<int32_t>::max();
        check(score.has_value() == fitsScore,
              "a score field took a value it cannot hold, or refused one", line);
    }
    // Every 64-bit value the input spells out in its bytes is written and read back whole.
    if (size >= 9) {
        int64_t n = 0;
        for (int i = 1; i <= 8; ++i)
            n = static_cast<int64_t>((static_cast<uint64_t>(n) << 8) | data[i]);
        n %= 1000000000000;  // the values below 10^12 that lines carry
        const LineValue back = lineValue(numberLine(n));
        check(!back.tooLarge && back.value == n, "a number line read back as another",
              numberLine(n));
    }
    return 0;
}
