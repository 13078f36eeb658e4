#include "core/settings/number_format.h"

#include <gtest/gtest.h>

using namespace kentra;

TEST(NumberText, RoundsHalfUpThenPrintsTheShortestForm) {
    struct Case {
        double value;
        int decimals;
        const char* expect;
    } cases[] = {
        {20.0, 2, "20"},
        {20.287, 2, "20.29"},
        {20.284, 2, "20.28"},
        {106.68, 0, "107"},
        {0.5, 0, "1"},
        {0.3, 2, "0.3"},
        {6.4771, 3, "6.477"},
        {2336.5, 1, "2336.5"},
        {0.0004, 3, "0"},
        {0.0005, 3, "0.001"},
        {1.10, 3, "1.1"},
        {12345678.9, 0, "12345679"},
        // Negative values keep the rule as it stands (+ 0.5, then toward zero), which moves every
        // whole negative value one step toward zero.
        {-1.234, 2, "-1.22"},
        {-1.235, 2, "-1.23"},
        {-1.236, 2, "-1.23"},
        {-0.5, 0, "0"},
        {-1.0, 0, "0"},
        {-1.6, 0, "-1"},
        {-0.004, 2, "0"},
        {-2.5, 0, "-2"},
        {-20.0, 1, "-19.9"},
        {-20.06, 1, "-20"},
        // Decimals outside the supported range are brought into it.
        {3.14159, -1, "3"},
        {1e20, 0, "100000000000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberText(c.value, c.decimals), c.expect) << c.value << " " << c.decimals;
}
