/*
 * Formats a double with at most the given decimals, rounding half up and dropping trailing zeros.
 */
#include "core/settings/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kentra {

std::string numberText(double value, int decimals) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (decimals < 0) decimals = 0;
    if (decimals > 9) decimals = 9;
    double scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    // For example, 20.287 with 2 decimals gives 2028.7 + 0.5 = 2029.2, truncated to 2029, which
    // prints as "20.29".
    double n = std::trunc(value * scale + 0.5);
    if (!std::isfinite(n)) { // only values near the top of the double range
        n = std::trunc(value);
        decimals = 0;
    }
    if (n == 0) return "0"; // never "-0"

    std::string digits;
    // Below 9e15 the value fits a long long exactly; larger ones are printed by snprintf.
    if (std::fabs(n) < 9e15) {
        digits = std::to_string(static_cast<long long>(std::fabs(n)));
    } else {
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.0f", std::fabs(n));
        digits = buf;
    }
    if (decimals > 0) {
        // Pads so a digit stays before the point: n = 5 with 2 decimals becomes "005", which then
        // prints as "0.05".
        if (digits.size() <= size_t(decimals)) digits.insert(0, size_t(decimals) + 1 - digits.size(), '0');
        digits.insert(digits.size() - size_t(decimals), 1, '.');
        while (digits.back() == '0') digits.pop_back();
        if (digits.back() == '.') digits.pop_back();
    }
    return n < 0 ? '-' + digits : digits;
}

} // namespace kentra
