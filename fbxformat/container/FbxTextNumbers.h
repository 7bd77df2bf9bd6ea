// Locale-free number text for the ASCII form: numbers are written in the
// shortest form that reads back to the same value, and read without regard
// to the process locale.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace fbxtext {

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

struct DigitsParse {
    bool negative = false;
    uint64_t magnitude = 0;
    bool overflow = false;
};

// Leading blanks, an optional sign, then decimal digits up to the first other
// character.
inline DigitsParse ParseDigits(std::string_view pText) {
    DigitsParse result;
    size_t i = 0;
    while (i < pText.size() && IsBlank(pText[i])) ++i;
    if (i < pText.size() && (pText[i] == '-' || pText[i] == '+')) result.negative = pText[i++] == '-';
    for (; i < pText.size() && pText[i] >= '0' && pText[i] <= '9'; ++i) {
        const uint64_t digit = static_cast<uint64_t>(pText[i] - '0');
        if (result.magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
            result.overflow = true;
            result.magnitude = std::numeric_limits<uint64_t>::max();
        } else if (!result.overflow) {
            result.magnitude = result.magnitude * 10 + digit;
        }
    }
    return result;
}

// A signed integer, saturated at the limits of 64 bits.
inline int64_t ParseSigned64(std::string_view pText) {
    const DigitsParse d = ParseDigits(pText);
    constexpr uint64_t kMaxPositive = uint64_t(std::numeric_limits<int64_t>::max());
    if (d.negative) return d.magnitude > kMaxPositive + 1 ? std::numeric_limits<int64_t>::min() : int64_t(0 - d.magnitude);
    return d.magnitude > kMaxPositive ? std::numeric_limits<int64_t>::max() : int64_t(d.magnitude);
}

// An unsigned integer of the given width: a minus sign negates it within the
// width, a value beyond the width reads as the width's largest value.
inline uint64_t ParseUnsigned(std::string_view pText, int pBits) {
    const DigitsParse d = ParseDigits(pText);
    const uint64_t largest = pBits >= 64 ? std::numeric_limits<uint64_t>::max() : (uint64_t(1) << pBits) - 1;
    const uint64_t magnitude = d.overflow || d.magnitude > largest ? largest : d.magnitude;
    return d.negative ? (0 - magnitude) & largest : magnitude;
}

// Whether the text starts with the word, in any case.
inline bool StartsWithNoCase(std::string_view pText, std::string_view pWord) {
    if (pText.size() < pWord.size()) return false;
    for (size_t i = 0; i < pWord.size(); ++i)
        if ((pText[i] | 0x20) != pWord[i]) return false;
    return true;
}

inline double ParseDouble(std::string_view pText) {
    size_t i = 0;
    while (i < pText.size() && IsBlank(pText[i])) ++i;
    if (i < pText.size() && pText[i] == '+') ++i;
    double value = 0;
    const char* first = pText.data() + i;
    const char* last = pText.data() + pText.size();
    const auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc()) {
        // Infinity and not-a-number as some runtimes print them: "1.#INF",
        // "-1.#IND", "1.#QNAN", "1.#SNAN".
        if (result.ptr < last && *result.ptr == '#') {
            const std::string_view word(result.ptr + 1, size_t(last - result.ptr - 1));
            const bool negative = std::signbit(value);
            if (StartsWithNoCase(word, "inf"))
                return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
            if (StartsWithNoCase(word, "ind") || StartsWithNoCase(word, "qnan") || StartsWithNoCase(word, "snan") ||
                StartsWithNoCase(word, "nan"))
                return negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();
        }
        return value;
    }
    if (result.ec != std::errc::result_out_of_range) return 0.0;
    // Beyond the range of a double: infinity, or 0 below its smallest value.
    const std::string_view number(first, size_t(result.ptr - first));
    const size_t exponent = number.find_first_of("eE");
    const bool tiny = exponent != std::string_view::npos && exponent + 1 < number.size() && number[exponent + 1] == '-';
    const bool negative = !number.empty() && number[0] == '-';
    const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    return negative ? -magnitude : magnitude;
}

template <class T>
inline void AppendNumber(std::string& pOut, T pValue) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, pValue);
    pOut.append(buffer, static_cast<size_t>(result.ptr - buffer));
}

}  // namespace fbxtext
