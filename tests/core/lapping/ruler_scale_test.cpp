/*
 * Checks the ruler arithmetic. rulerScale picks a tick step and its pixel spacing for a unit, DPI
 * and zoom. reducedFraction and rulerLabel turn tick values into text. The band and single-ruler
 * tick builders place labelled and unlabelled ticks from a pixel start offset. The labelled helper
 * filters a tick list so that labels can be checked by index.
 */
#include "core/lapping/ruler_scale.h"

#include <gtest/gtest.h>

using namespace kentra;

namespace {

// Keeps only the labelled ticks, in the order the builder emitted them, so l[0] is the first label
// on the band.
std::vector<RulerTick> labelled(const std::vector<RulerTick>& ticks) {
    std::vector<RulerTick> out;
    for (const auto& t : ticks)
        if (t.labelled) out.push_back(t);
    return out;
}

} // namespace

TEST(RulerScale, ScaleRefinesUntilLabelsStayApart) {
    struct Case {
        RulerUnit unit;
        int dpi;
        double zoom;
        double spacing, step;
    };
    // In the inch and centimetre rows, spacing equals dpi × zoom × step, times 0.3937007874 for
    // centimetres. For example 20 × 1/8 = 2.5 and 200 × 1/64 = 3.125, so the higher DPI gets the
    // finer step. The two dot rows give 100 × zoom pixels per unit at DPI 160.
    const Case cases[] = {
        {RulerUnit::Inch, 20, 1, 2.5, 1.0 / 8},
        {RulerUnit::Inch, 200, 1, 3.125, 1.0 / 64},
        {RulerUnit::Cm, 160, 1, 160 * 0.3937007874 / 10, 0.1},
        {RulerUnit::Cm, 160, 16, 160 * 16 * 0.3937007874 / 100, 0.01},
        {RulerUnit::Dot, 160, 1, 10, 0.1},
        {RulerUnit::Dot, 160, 0.5, 50, 1},
    };
    for (const Case& c : cases) {
        const RulerScale s = rulerScale(c.unit, c.dpi, c.zoom);
        EXPECT_NEAR(s.spacing, c.spacing, 1e-9) << c.dpi << " " << c.zoom;
        EXPECT_NEAR(s.step, c.step, 1e-12) << c.dpi << " " << c.zoom;
    }
}

TEST(RulerScale, ReducedFractions) {
    struct Case {
        double v;
        int n, d;
    };
    // A value with no short exact fraction, such as 2/3, comes back as its nine-decimal rounding
    // over 10^9; zero gives 0/1.
    for (const Case c : {Case{0.125, 1, 8}, Case{2, 2, 1}, Case{0.5, 1, 2}, Case{0, 0, 1}, Case{3.375, 27, 8},
                         Case{0.1, 1, 10}, Case{2.0 / 3, 666666667, 1000000000}})
        EXPECT_EQ(reducedFraction(c.v), std::make_pair(c.n, c.d)) << c.v;
    EXPECT_EQ(rulerLabel(RulerUnit::Inch, 0.375), "3/8");
    EXPECT_EQ(rulerLabel(RulerUnit::Inch, 3), "3");
    // Centimetre labels are decimals with two places, not fractions.
    EXPECT_EQ(rulerLabel(RulerUnit::Cm, 0.1), "0.10");
}

TEST(RulerScale, ChartRulerLabelsCountCellsFromTheRight) {
    // DPI 20, inch, start 0, band 228 long: labels 0, 1, 2, ... every 20 pixels leftwards.
    const auto l = labelled(rulerBottomTicks(RulerUnit::Inch, 20, 1, 0, 256, 28));
    // The band length is 256 − 28 = 228, so labels fall at 228, 208, …, 8. The next one, at −12,
    // is dropped, which leaves twelve.
    ASSERT_EQ(l.size(), 12u);
    for (size_t i = 0; i < l.size(); ++i) {
        EXPECT_EQ(l[i].pos, 228 - 20 * int(i));
        EXPECT_EQ(l[i].label, std::to_string(i));
    }
    // Start 30: the first tick (index 12) sits at the band end unlabelled; "2" is 10 pixels left.
    const auto t = rulerBottomTicks(RulerUnit::Inch, 20, 1, 30, 256, 28);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0].index, 12);
    EXPECT_EQ(t[0].pos, 228);
    EXPECT_FALSE(t[0].labelled);
    const auto l2 = labelled(t);
    EXPECT_EQ(l2[0].label, "2");
    EXPECT_EQ(l2[0].pos, 218);
    // DPI 200 inch: labels every 25 pixels read in eighths.
    const auto l3 = labelled(rulerBottomTicks(RulerUnit::Inch, 200, 1, 0, 228, 28));
    ASSERT_GE(l3.size(), 5u);
    EXPECT_EQ(l3[1].pos, 175);
    EXPECT_EQ(l3[1].label, "1/8");
    EXPECT_EQ(l3[2].label, "1/4");
    EXPECT_EQ(l3[4].label, "1/2");
    // The right band counts from one pixel above its end; an empty band has no ticks.
    const auto r = labelled(rulerRightTicks(RulerUnit::Inch, 20, 1, 10, 128, 28));
    // The band end is 128 − 28 = 100, minus one gives 99. The inch-1 label is 20 pixels out, 10
    // past the start of 10, giving 89, and label 0 falls outside the band.
    EXPECT_EQ(r[0].pos, 89);
    EXPECT_EQ(r[0].label, "1");
    EXPECT_TRUE(rulerBottomTicks(RulerUnit::Inch, 20, 1, 0, 28, 28).empty());
    // A zero DPI also yields no ticks.
    EXPECT_TRUE(rulerBottomTicks(RulerUnit::Inch, 0, 1, 0, 100, 28).empty());
}

TEST(RulerScale, SingleRulerInCentimetres) {
    const auto t = singleRulerTicks(RulerUnit::Cm, RulerOrientation::RHori, 160, 1, 0, 800, 24);
    const auto l = labelled(t);
    ASSERT_GE(l.size(), 3u);
    EXPECT_EQ(l[0].pos, 0);
    // One centimetre at DPI 160 is 62.99 pixels, and the expected 62 shows positions are
    // truncated; likewise 100.79 becomes 100 at zoom 16 below.
    EXPECT_EQ(l[1].pos, 62);
    EXPECT_EQ(l[1].label, "1.00");
    EXPECT_EQ(l[2].label, "2.00");
    EXPECT_EQ(t[0].level, 0);
    // Level 0 is a labelled tick, level 2 the half-centimetre tick five steps in, and level 3 a
    // plain step tick.
    EXPECT_EQ(t[5].level, 2);
    EXPECT_EQ(t[1].level, 3);
    const auto z = labelled(singleRulerTicks(RulerUnit::Cm, RulerOrientation::RHori, 160, 16, 0, 800, 24));
    ASSERT_GE(z.size(), 2u);
    EXPECT_EQ(z[1].label, "0.10");
    EXPECT_EQ(z[1].pos, 100);
    const auto b = singleRulerTicks(RulerUnit::Cm, RulerOrientation::BVert, 160, 1, 0, 24, 100);
    // A vertical ruler 100 pixels tall counts from its bottom, one pixel above the end.
    EXPECT_EQ(b[0].pos, 99);
    EXPECT_EQ(singleRulerTickEnd(24, 4, 2), 12);
    EXPECT_EQ(bandTickEnd(100, 28, 3, 1), 91);
}
