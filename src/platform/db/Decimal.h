#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

namespace db {

// 10 to the power of n, exact for 0..18, the decimals a column may have.
inline double powerOf10(int n)
{
    static constexpr double table[] = {1,    1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                       1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    return n >= 0 && n <= 18 ? table[n] : std::pow(10.0, n);
}

// A number rounded to a fixed count of decimals, as a whole count of units of the last decimal
// (1234.5 with two decimals: 123450). It is rounded half away from zero on the number's shortest
// decimal form, the form it was typed or read in: 1.005 gives 101 although the nearest double lies
// just below 1.005. Empty for a number that is not finite or whose units do not fit 64 bits.
inline std::optional<int64_t> roundDecimal(double value, int decimals)
{
    if (!std::isfinite(value) || decimals < 0 || decimals > 18)
        return std::nullopt;
    if (std::fabs(value) * powerOf10(decimals) >= 9.2e18)
        return std::nullopt;
    // The shortest form in fixed notation; the tiniest doubles need a little over 320 characters.
    char text[400];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (ec != std::errc())
        return std::nullopt;
    const char* p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    int64_t units = 0;
    for (; p < end && *p != '.'; ++p)
        units = units * 10 + (*p - '0');
    if (p < end)
        ++p; // the decimal point
    for (int i = 0; i < decimals; ++i) {
        units = units * 10 + (p < end ? *p - '0' : 0);
        if (p < end)
            ++p;
    }
    if (p < end && *p >= '5')
        ++units;
    return negative ? -units : units;
}

} // namespace db
