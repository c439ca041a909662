// The numeric value of ranking file lines, and the number lines the game writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/ranking_number.h"

namespace mirelo::platform {
namespace {

// Gives the empty optional a readable name in the tables and comparisons. It is distinct from 0,
// which is the expected result for a line without a number.
constexpr std::nullopt_t kOverflow = std::nullopt;

struct ValueCase {
    std::string line;
    std::optional<int32_t> score;  // kOverflow: does not fit a score
    std::optional<int16_t> level;  // kOverflow: does not fit a level
};

// Builds a string that may hold NUL bytes.
template <size_t N>
std::string bytes(const char (&s)[N]) {
    // N counts the literal's closing NUL, hence N - 1. Passing the length keeps an embedded NUL,
    // where construction from a plain pointer would stop at it. The caller splits its literal
    // after \0 because "\012" would be read as a single octal escape, a line feed.
    return std::string(s, N - 1);
}

// Digits and exponent have to be judged together: 123456789012345678901234567890E-28 is 12.3...,
// so 12, although its digits alone overflow, and a zero stays 0 under a huge exponent. In
// hexadecimal, E is a digit, so &H1E3 is 483 and not 1000. &HFFFF stays 65535 and does not wrap to
// -1.
const ValueCase kValueCases[] = {
    // The lines the game writes.
    {" 0 ", 0, 0},
    {" 12345 ", 12345, 12345},
    {" 3 ", 3, 3},
    {"-7 ", -7, -7},
    {" 100000 ", 100000, kOverflow},
    // No number at all.
    {"", 0, 0},
    {"   ", 0, 0},
    {"abc", 0, 0},
    {"Youre Name", 0, 0},
    {".", 0, 0},
    {"-", 0, 0},
    {"+", 0, 0},
    {"--12", 0, 0},
    {"+-1", 0, 0},
    {"E5", 0, 0},
    {".E5", 0, 0},
    {"Infinity", 0, 0},
    {"\x82\x50\x82\x51", 0, 0},  // full-width digits in CP932
    {"\v12", 0, 0},              // only blanks, tabs and line feeds are skipped
    {bytes("\0"
           "12"),
     0, 0},
    // The longest leading number.
    {"12abc", 12, 12},
    {"1.2.3", 1, 1},
    {"1,000", 1, 1},
    {"0x1F", 0, 0},
    {"12-3", 12, 12},
    // Blanks, tabs and line feeds anywhere.
    {"- 12", -12, -12},
    {"+12", 12, 12},
    {"1 2 3", 123, 123},
    {"1\t2\n3", 123, 123},
    {"\t\t42\t", 42, 42},
    {"\n\n-\n5", -5, -5},
    {"1 E 3", 1000, 1000},
    {"1 . 5", 2, 2},
    {"& H 1 F", 31, 31},
    // Halves to the even neighbour, exactly.
    {"12.5", 12, 12},
    {"13.5", 14, 14},
    {"2.5", 2, 2},
    {"3.5", 4, 4},
    {"-2.5", -2, -2},
    {"-3.5", -4, -4},
    {"0.5", 0, 0},
    {".5", 0, 0},
    {"-.5", 0, 0},
    {".51", 1, 1},
    {"1.5", 2, 2},
    {"0.49999999999999999999", 0, 0},
    {"2.50000000000000000001", 3, 3},
    {"2.4999999999999999999999", 2, 2},
    {"5.", 5, 5},
    {"6E-1", 1, 1},
    {"1E-1", 0, 0},
    {"0.09", 0, 0},
    {"00000000000000000000000000012", 12, 12},
    {"12.000000000000000000000000000", 12, 12},
    // Exponents.
    {"1E3", 1000, 1000},
    {"1e3", 1000, 1000},
    {"1D3", 1000, 1000},
    {"1E+2", 100, 100},
    {"15E-1", 2, 2},
    {"25E-1", 2, 2},
    {"1.5E1", 15, 15},
    {"1.25E1", 12, 12},
    {"1.E2", 100, 100},
    {".5E1", 5, 5},
    {"1E", 1, 1},
    {"1E+", 1, 1},
    {"1E-", 1, 1},
    {"1Ex", 1, 1},
    {"1E2E3", 100, 100},
    {"1E400", kOverflow, kOverflow},
    {"-1E400", kOverflow, kOverflow},
    {"1E-400", 0, 0},
    {"1E999999999999999999999999999", kOverflow, kOverflow},
    {"1E-999999999999999999999999999", 0, 0},
    {"0E999999999999999999999999999", 0, 0},
    {"0.000000000000000000000000000000000000001E39", 1, 1},
    {"123456789012345678901234567890E-28", 12, 12},
    // Hexadecimal and octal.
    {"&H1F", 31, 31},
    {"&h1f", 31, 31},
    {"&O17", 15, 15},
    {"&o17", 15, 15},
    {"&H", 0, 0},
    {"&O", 0, 0},
    {"&", 0, 0},
    {"&17", 0, 0},
    {"&O8", 0, 0},
    {"&O78", 7, 7},
    {"&H1G", 1, 1},
    {"&H-1", 0, 0},
    {"-&H10", 0, 0},
    {"&H1.5", 1, 1},
    {"&H1E3", 0x1E3, 0x1E3},
    {"&H7FFF", 32767, 32767},
    {"&H8000", 32768, kOverflow},
    {"&HFFFF", 65535, kOverflow},
    {"&H7FFFFFFF", 2147483647, kOverflow},
    {"&H80000000", kOverflow, kOverflow},
    {"&HFFFFFFFF", kOverflow, kOverflow},
    {"&O17777777777", 2147483647, kOverflow},
    {"&O20000000000", kOverflow, kOverflow},
    {"&H0000000000000000000000001", 1, 1},
    {"&HFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", kOverflow, kOverflow},
    // The edges of the fields.
    {"40000", 40000, kOverflow},
    {"32767", 32767, 32767},
    {"-32768", -32768, -32768},
    {"-32769", -32769, kOverflow},
    {"32766.5", 32766, 32766},
    {"32767.4999", 32767, 32767},
    {"32767.5", 32768, kOverflow},
    {"-32768.5", -32768, -32768},
    {"2147483647", 2147483647, kOverflow},
    {"2147483648", kOverflow, kOverflow},
    {"-2147483648", std::numeric_limits<int32_t>::min(), kOverflow},
    {"-2147483649", kOverflow, kOverflow},
    {"2147483646.5", 2147483646, kOverflow},
    {"2147483647.49999999999", 2147483647, kOverflow},
    {"2147483647.5", kOverflow, kOverflow},
    {"-2147483648.5", std::numeric_limits<int32_t>::min(), kOverflow},
    {"2.147483647E9", 2147483647, kOverflow},
    {"99999999999999999999", kOverflow, kOverflow},
    {"999999999999.5", kOverflow, kOverflow},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ValueCase. Without it, a failing case would be shown as the raw bytes of the struct.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << testing::PrintToString(c.line); }

class NumberValue : public testing::TestWithParam<ValueCase> {};

TEST_P(NumberValue, GivesTheFieldsTheirValueOrAnOverflow) {
    const ValueCase& c = GetParam();
    EXPECT_EQ(scoreValue(c.line), c.score);
    EXPECT_EQ(levelValue(c.line), c.level);
}

// Each row becomes its own test, numbered by its position, so inserting a row shifts the names of
// those after it. The Lines prefix keeps these apart from the plain NumberValue test below.
INSTANTIATE_TEST_SUITE_P(Lines, NumberValue, testing::ValuesIn(kValueCases));

TEST(NumberValue, LongLinesOfDigitsStayExact) {
    // A million fraction digits after a half still decide the rounding.
    std::string line = "2.5" + std::string(1'000'000, '0');
    // 2.5 followed only by zeros is an exact tie and goes to the even 2.
    EXPECT_EQ(scoreValue(line), 2);
    // The very last digit now lifts the value above the half, so the result is 3. Reading only a
    // limited number of digits would miss it.
    line.back() = '1';
    EXPECT_EQ(scoreValue(line), 3);
    EXPECT_EQ(scoreValue(std::string(1'000'000, '9')), kOverflow);
    // An accumulator that wrapped at 32 bits would end with all bits set and could pass for -1.
    EXPECT_EQ(scoreValue("&H" + std::string(1'000'000, 'F')), kOverflow);
    EXPECT_EQ(scoreValue(std::string(1'000'000, ' ') + "7"), 7);
}

// n is 64 bits wide so that the table can hold the smallest int64_t.
struct LineCase {
    int64_t n;
    std::string line;
};

// The smallest int64_t has no positive counterpart in its type, so negating it before taking the
// digits would overflow.
const LineCase kLineCases[] = {
    {0, " 0 "},
    {3, " 3 "},
    {12345, " 12345 "},
    {-7, "-7 "},
    {2147483647, " 2147483647 "},
    {std::numeric_limits<int32_t>::min(), "-2147483648 "},
    {-32768, "-32768 "},
    {std::numeric_limits<int64_t>::min(), "-9223372036854775808 "},
};

TEST(NumberLine, IsABlankOrMinusTheDigitsAndABlank) {
    // The loop runs inside one test, so the streamed number tells which row failed.
    for (const LineCase& c : kLineCases) EXPECT_EQ(numberLine(c.n), c.line) << c.n;
}

TEST(NumberLine, ReadsBackAsItsValue) {
    // The minimum is written as a subtraction because 2147483648 does not fit an int, and the list
    // needs a single element type.
    for (int32_t n : {0, 1, -1, 9, 10, 99, 100000, -32768, 32767, 2147483647, -2147483647 - 1})
        EXPECT_EQ(scoreValue(numberLine(n)), n);
    // The braces reject at compile time a constant that does not fit 16 bits.
    for (int16_t n : {int16_t{0}, int16_t{9}, int16_t{-32768}, int16_t{32767}})
        EXPECT_EQ(levelValue(numberLine(n)), n);
}

}  // namespace
}  // namespace mirelo::platform
