/*
 * Tests the yarn consumption formulas. layInFactor reads a table by gauge and CPC, fills gaps with
 * weighted means and clamps to rows 6 to 32 and columns 3 to 32. formulaDiameter picks a yarn
 * diameter by formula number. courseYarnLength gives one course's yarn length from its lap and the
 * next lap, wrapping the course index over the laps. formulaRunIn, metresPerYard and gramsPerYard
 * build on those lengths.
 */
#include "core/simulation/consumption.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/document/vel.h"

using namespace kentra;

namespace {

// Only the laps are set, so the course states stay at Vel's defaults.
Vel barWith(std::vector<CourseLap> laps) {
    Vel v;
    v.laps = std::move(laps);
    return v;
}

} // namespace

TEST(Consumption, LayInTableLookupFillsAndClamps) {
    struct Case {
        int gauge;
        double cpc;
        double value;
    } cases[] = {
        {28, 20, 3.28},
        {28, 20.5, (5 * 3.28 + 5 * 3.64) / 10}, // CPC 21 is the mean of 20 and 22
        {28, 21, (3.28 + 4.00) / 2},
        {28, 4, (2 * 0.07 + 0.29) / 3},    // column 4 from columns 3 and 6
        {7, 20, (71.74 + 40.32) / 2},      // row 7 from rows 6 and 8
        {10, 20, (2 * 31.81 + 17.89) / 3}, // row 10 from rows 9 and 12
        {24, 20, (2 * 5.34 + 3.28) / 3},
        {26, 20, (2 * 3.28 + 5.34) / 3},
        {11, 20, ((2 * 31.81 + 17.89) / 3 + 17.89) / 2},
        {4, 20, 71.74}, // gauge below 6 reads row 6
        {40, 20, 2.53}, // above 32 reads row 32
        {28, 2, 0.07},  // CPC below 3 reads column 3
        {28, 40, 8.42}, // above 32 reads column 32
    };
    // Worked case: CPC 20.5 lies halfway between columns 20 and 21, and column 21 is itself the
    // mean of 20 and 22, 3.64. That gives (3.28 + 3.64) / 2 = 3.46, which is checked once more
    // below. Gauge 11 likewise averages the filled row 10 with row 12.
    for (const Case& c : cases)
        EXPECT_NEAR(layInFactor(c.gauge, c.cpc), c.value, 1e-12) << c.gauge << " " << c.cpc;
    EXPECT_NEAR(layInFactor(28, 20.5), 3.46, 1e-12);
}

TEST(Consumption, DiameterChoices) {
    // Formulas 0 and 7 both give 0.01371 times the root of the second argument, and formula 1
    // gives a flat 0.019. Formula 2 uses the factor 0.0114.
    EXPECT_DOUBLE_EQ(formulaDiameter(0, 40, 20), 0.01371 * std::sqrt(40.0));
    EXPECT_DOUBLE_EQ(formulaDiameter(7, 40, 20), 0.01371 * std::sqrt(40.0));
    EXPECT_DOUBLE_EQ(formulaDiameter(1, 40, 1), 0.019);
    EXPECT_DOUBLE_EQ(formulaDiameter(2, 40, 20), 0.0114 * std::sqrt(40.0));
}

TEST(Consumption, CourseYarnLength) {
    // P and W are the spacings from CPC 20 and gauge 28, and d is the formula 2 diameter for 40.
    // knitted(N) is the expected length of a knitted course with N in its width term.
    const double P = 10 / 20.0, W = 25.4 / 28, d = 0.0114 * std::sqrt(40.0);
    auto knitted = [&](double N) {
        return std::sqrt(P * P + N * N * W * W) + 2.05 * std::sqrt(P * P + 4 * d * d) + 7.28 * d;
    };
    struct Case {
        const char* what;
        CourseLap lap, next;
        double length;
    } cases[] = {
        {"laid in, middle still", {1, 1, 0}, {1, 1, 0}, P},
        {"laid in, one needle", {1, 1, 0}, {2, 2, 0}, 1.3 * P},
        {"laid in, two needles", {0, 0, 0}, {2, 2, 0}, (std::sqrt(3.28 + 1) + 0.3) * P},
        {"1-0 then 1-2", {1, 0, 0}, {1, 2, 0}, knitted(1)},
        {"1-0 then 2-3", {1, 0, 0}, {2, 3, 0}, knitted(2)},
        {"1-0 then 1-1, odd difference", {1, 0, 0}, {1, 1, 0}, knitted(0)},
    };
    // Each case puts the lap at course 0 and the next lap at course 1, so course 0's length
    // depends on both. Laps whose two positions are equal are the laid-in cases.
    for (const Case& c : cases) {
        Vel bar = barWith({c.lap, c.next});
        EXPECT_NEAR(courseYarnLength(bar, 0, 20, 2, 28, 20, 40), c.length, 1e-12) << c.what;
    }
    // Courses wrap over the laps.
    Vel bar = barWith({{1, 0, 0}, {2, 3, 0}});
    // On a two-lap bar, course 2 wraps to course 0 and course -1 to course 1.
    EXPECT_DOUBLE_EQ(courseYarnLength(bar, 2, 20, 2, 28, 20, 40),
                     courseYarnLength(bar, 0, 20, 2, 28, 20, 40));
    EXPECT_DOUBLE_EQ(courseYarnLength(bar, -1, 20, 2, 28, 20, 40),
                     courseYarnLength(bar, 1, 20, 2, 28, 20, 40));
}

TEST(Consumption, RunInMetresAndGrams) {
    Vel empty;
    empty.laps.clear();
    // A bar with no laps gives zero for both amounts.
    EXPECT_EQ(formulaRunIn(empty, 20, 28, 2, 20, 40), 0.0);
    EXPECT_EQ(metresPerYard(empty, 20, 28, 2, 20, 40), 0.0);

    Vel bar = barWith({{1, 0, 0}, {1, 2, 0}});
    const double mean =
        (courseYarnLength(bar, 0, 20, 2, 28, 20, 40) + courseYarnLength(bar, 1, 20, 2, 28, 20, 40)) / 2;
    // The formula run-in is 480 times the mean course length over all laps.
    EXPECT_NEAR(formulaRunIn(bar, 20, 28, 2, 20, 40), 480 * mean, 1e-9);
    // Without course states the formula run-in stands in for the stored one.
    EXPECT_NEAR(metresPerYard(bar, 20, 28, 2, 20, 40), 480 * mean / 480 * 20 * 91.44 * 0.001, 1e-12);
    bar.courseStates = {CourseState2{1700, 0, 100}, CourseState2{1500, 0, 100}};
    // Once course states exist, their stored run-ins replace the formula: (1700 + 1500) / 2 =
    // 1600, then 1600 / 480 × 20 × 91.44 × 0.001 ≈ 6.096.
    const double m = 1600.0 / 480 * 20 * 91.44 * 0.001;
    EXPECT_NEAR(metresPerYard(bar, 20, 28, 2, 20, 40), m, 1e-12);
    // Grams follow from those metres: 6.096 × 1000 × 40 / 9000 ≈ 27.09.
    EXPECT_NEAR(gramsPerYard(bar, 20, 28, 1000, 2, 20, 40), m * 1000 * 40 / 9000, 1e-12);
}
