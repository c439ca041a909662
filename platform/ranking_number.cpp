// The numeric value of a ranking file's number line, and the number line the game writes.
#include "platform/ranking_number.h"

#include <limits>

namespace mirelo::platform {

namespace {

// Every magnitude from here on is an overflow for every field; below it int64 holds the value
// with room to spare while digits are added.
constexpr int64_t kTooLarge = 1'000'000'000'000;
// Exponents are counted up to here and no further: the value is then far outside every field
// (or far below one half) whatever the digits, and the sums below cannot overflow.
constexpr int64_t kExponentCap = 1'000'000'000'000'000;

bool ignored(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool isExponentLetter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

int digitValue(char c, int base) {
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    return d < base ? d : -1;
}

// The line as the value sees it: without blanks, tabs and line feeds.
std::string packed(std::string_view line) {
    std::string s;
    s.reserve(line.size());
    for (char c : line)
        if (!ignored(c)) s.push_back(c);
    return s;
}

// "&H1F", "&O17": the digits' plain value.
LineValue radixValue(std::string_view s, int base) {
    LineValue v;
    bool anyDigit = false;
    for (char c : s) {
        const int d = digitValue(c, base);
        if (d < 0) break;
        anyDigit = true;
        if (!v.tooLarge) {
            v.value = v.value * base + d;
            if (v.value >= kTooLarge) v.tooLarge = true;
        }
    }
    if (!anyDigit) return {};
    if (v.tooLarge) v.value = 0;
    return v;
}

// A decimal number, rounded exactly: its significant digits and the power of ten they are
// scaled by decide the integer part and which way the fraction rounds.
LineValue decimalValue(std::string_view s) {
    size_t p = 0;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
        negative = s[p] == '-';
        ++p;
    }
    std::string digits;  // integer and fraction digits, leading zeros dropped
    int64_t fractionDigits = 0;
    bool anyDigit = false;
    for (; p < s.size() && isDecimalDigit(s[p]); ++p) {
        anyDigit = true;
        if (!digits.empty() || s[p] != '0') digits.push_back(s[p]);
    }
    if (p < s.size() && s[p] == '.') {
        ++p;
        for (; p < s.size() && isDecimalDigit(s[p]); ++p) {
            anyDigit = true;
            ++fractionDigits;
            if (!digits.empty() || s[p] != '0') digits.push_back(s[p]);
        }
    }
    if (!anyDigit) return {};

    int64_t exponent = 0;
    if (p < s.size() && isExponentLetter(s[p])) {
        size_t q = p + 1;
        bool negativeExponent = false;
        if (q < s.size() && (s[q] == '+' || s[q] == '-')) {
            negativeExponent = s[q] == '-';
            ++q;
        }
        // Without a digit the letter is not part of the number and the mantissa stands alone.
        for (; q < s.size() && isDecimalDigit(s[q]); ++q)
            if (exponent < kExponentCap) exponent = exponent * 10 + (s[q] - '0');
        if (negativeExponent) exponent = -exponent;
    }
    if (digits.empty()) return {};  // zero, whatever its exponent

    // value = 0.d1d2d3... x 10^integerDigits
    const int64_t count = static_cast<int64_t>(digits.size());
    const int64_t integerDigits = count + exponent - fractionDigits;
    if (integerDigits > 12) return {0, true};

    int64_t integerPart = 0;
    for (int64_t k = 0; k < integerDigits; ++k)
        integerPart = integerPart * 10 + (k < count ? digits[static_cast<size_t>(k)] - '0' : 0);

    // Below 0.1 nothing rounds up; from 0.1 on the first fraction digit and the rest decide.
    if (integerDigits >= 0 && integerDigits < count) {
        const size_t first = static_cast<size_t>(integerDigits);
        const char half = digits[first];
        bool beyondHalf = false;
        for (size_t k = first + 1; k < digits.size() && !beyondHalf; ++k)
            beyondHalf = digits[k] != '0';
        if (half > '5' || (half == '5' && (beyondHalf || integerPart % 2 != 0))) ++integerPart;
    }
    if (integerPart >= kTooLarge) return {0, true};
    return {negative ? -integerPart : integerPart, false};
}

template <typename Field>
std::optional<Field> fieldValue(std::string_view line) {
    const LineValue v = lineValue(line);
    if (v.tooLarge || v.value < std::numeric_limits<Field>::min() ||
        v.value > std::numeric_limits<Field>::max())
        return std::nullopt;
    return static_cast<Field>(v.value);
}

}  // namespace

LineValue lineValue(std::string_view line) {
    const std::string s = packed(line);
    if (s.size() >= 2 && s[0] == '&') {
        if (s[1] == 'H' || s[1] == 'h') return radixValue(std::string_view(s).substr(2), 16);
        if (s[1] == 'O' || s[1] == 'o') return radixValue(std::string_view(s).substr(2), 8);
    }
    return decimalValue(s);
}

std::optional<int32_t> scoreValue(std::string_view line) { return fieldValue<int32_t>(line); }
std::optional<int16_t> levelValue(std::string_view line) { return fieldValue<int16_t>(line); }

std::string numberLine(int64_t n) {
    std::string digits;
    // Through the unsigned magnitude, so that the smallest int64 has digits too.
    uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    return (n < 0 ? "-" : " ") + digits + " ";
}

}  // namespace mirelo::platform
