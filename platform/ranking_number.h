// The numeric value of a ranking file's number line, and the number line the game writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirelo::platform {

// A number line's value rounded to an integer, halves to the even neighbour.
//
// How a line is read:
// - Blanks, tabs and line feeds are dropped wherever they stand (also inside digits, between a
//   sign and its digits, inside "&H"); every other byte counts, so "1,000" is 1.
// - Then the longest leading part that is a number gives the value; a line with none is 0.
//   A number is either
//   - decimal: an optional sign, digits, an optional point with fraction digits, and an
//     optional exponent; at least one digit before or after the point ("5." and ".5" are
//     numbers, "." is not); the exponent is E or D in either case, an optional sign and at
//     least one digit, and a letter without digits after it is not part of the number ("1E"
//     and "1E+" are 1);
//   - hexadecimal or octal: "&H" or "&O" (either case) and at least one digit of its base,
//     without sign, point or exponent. "&H" with no digit after it is not a number (0), nor is
//     "-&H10" (no number starts with a sign followed by "&"). The digits give their plain value,
//     so "&HFFFFFFFF" is 4294967295, not -1.
// - The value is exact, whatever the number of digits: 2.5000000000000000001 rounds to 3.
struct LineValue {
    int64_t value = 0;      // the rounded value while !tooLarge
    bool tooLarge = false;  // the magnitude is at least 10^12, beyond every field
};
LineValue lineValue(std::string_view line);

// The value as it goes into a ranking field; nothing when it does not fit (an overflow).
std::optional<int32_t> scoreValue(std::string_view line);
std::optional<int16_t> levelValue(std::string_view line);

// A number line as the game writes it, without the line end: a blank (a minus sign for a
// negative number), the decimal digits and a blank. 12345 gives " 12345 ", -7 gives "-7 ".
std::string numberLine(int64_t n);

}  // namespace mirelo::platform
