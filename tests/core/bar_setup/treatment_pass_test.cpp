/*
 * Checks the simulator's treatment passes on a small two-bar fabric: which bar decides a course,
 * which links the pre-pass cuts, and what the image pass paints. Each test builds a design and
 * links it into a Tricot grid. It may then run treatmentPrePass, and it runs treatmentImagePass
 * over a grey picture that is two repeats wide and two repeats high. Any pixel still at the grey
 * base was left untouched by the pass, so the tests tell painted pixels from untouched ones by
 * that single colour.
 */
#include "core/bar_setup/treatment_pass.h"

#include <gtest/gtest.h>

#include "../simulation/sim_fixture.h"
#include "core/bar_setup/treatment.h"
#include "core/simulation/tricot.h"

using namespace kentra;
using simtest::design;

namespace {

// Background grey with all three bytes at 0x64 (100). The loop-raising bounds below sit around
// this value.
constexpr uint32_t kBase = 0x646464;

struct Scene {
    Document doc;
    // The grid is 4 wales by 2 courses, and each cell is 10 by 8 pixels. One repeat is therefore
    // 40 by 16, and the 80 by 32 picture holds four repeats.
    Tricot grid{4, 2, 10, 8};
};

// Two looping bars on 4 wales and 2 courses; bar 1 may float instead over course 1.
void build(Scene& s, bool frontFloats) {
    s.doc = design(
        2, {{{1, 0}, {1, 2}}, frontFloats ? simtest::Laps{{1, 0}, {1, 1}} : simtest::Laps{{2, 3}, {1, 0}}});
    // The colours of the shearing fibres are checked byte by byte against this colour.
    s.doc.velLayer->yarns[0].color = 0x204080;
    InlayMemory memory;
    ASSERT_TRUE(s.grid.buildLinks(*s.doc.velLayer, BarFlags{}, memory));
}

TreatmentSettings treatment(int method, bool bar0, bool bar1) {
    TreatmentSettings t;
    t.method = TreatmentSettings::Method(method);
    t.fitToCourses(2);
    // Both bars get the same flags in every course.
    for (auto& r : t.records) r[0] = bar0, r[1] = bar1;
    return t;
}

TCorvanBitmap picture() {
    TCorvanBitmap p;
    EXPECT_TRUE(p.Create(80, 32, nullptr, 24));
    p.FillRect(kBase, 0, 0, 80, 32);
    return p;
}

bool unchanged(const TCorvanBitmap& p) {
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            if (p.GetPixel(x, y) != kBase) return false;
    return true;
}

} // namespace

TEST(TreatmentPass, TopTreatedBarDecides) {
    TreatmentSettings t = treatment(1, true, false);
    t.records[1][2] = 1;
    Octopus n;
    n.yarnLinks = {YarnLink{0, nullptr, 0, 1, LinkKind::Step, 0, 100, 0}};
    // The node has a single link, so no top bar passes even though bar 0 is flagged.
    EXPECT_FALSE(topTreatedBarPasses(t, n, 0)); // bar 0 alone never passes
    n.yarnLinks.push_back(YarnLink{2, nullptr, 0, 1, LinkKind::Step, 0, 100, 0});
    n.yarnLinks.push_back(YarnLink{1, nullptr, 0, 1, LinkKind::Step, 0, 100, 0});
    EXPECT_FALSE(topTreatedBarPasses(t, n, 0)); // bar 2 is the top one, flagged in course 1 only
    EXPECT_TRUE(topTreatedBarPasses(t, n, 1));
    // Course 3 wraps onto record 1 of the two, and bar 2 is flagged there.
    EXPECT_TRUE(topTreatedBarPasses(t, n, 3)); // courses wrap over the records
}

TEST(TreatmentPass, PrePassCutsTreatedLinksOnlyWhenShearingTheFront) {
    struct Case {
        const char* what;
        int method;
        bool back, bar0, bar1;
        int disabled;
    } cases[] = {
        {"none", 0, false, true, true, 0},
        {"loop raising", 2, false, true, true, 0},
        {"back view", 1, true, true, true, 0},
        {"nothing flagged", 1, false, false, false, 0},
        {"top bar flagged", 1, false, false, true, 8},
        {"bottom bar alone", 1, false, true, false, 0},
        {"both flagged", 1, false, true, true, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        build(s, false);
        // The return value is the number of links switched off, and the loop below compares it
        // with the links now marked Off. 8 is 4 wales by 2 courses, and flagging both bars doubles
        // it. A flagged bottom bar under an unflagged top bar cuts nothing.
        EXPECT_EQ(treatmentPrePass(treatment(c.method, c.bar0, c.bar1), s.grid, c.back), c.disabled);
        int zero = 0;
        for (const Octopus& n : s.grid.nodes)
            for (const YarnLink& l : n.yarnLinks) zero += l.kind == LinkKind::Off;
        EXPECT_EQ(zero, c.disabled);
    }
    Scene s;
    build(s, false);
    TreatmentSettings empty = treatment(1, true, true);
    empty.records.clear();
    // With no records, nothing is cut.
    EXPECT_EQ(treatmentPrePass(empty, s.grid, false), 0);
}

TEST(TreatmentPass, ImagePassLeavesThePictureAloneWhenItHasNothingToDo) {
    struct Case {
        const char* what;
        int method;
        bool back, bar1;
        int wales, courses;
    } cases[] = {
        {"none", 0, false, true, 4, 2},
        {"back view", 1, true, true, 4, 2},
        {"shearing, nothing flagged", 1, false, false, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc = design(2, {{{1, 0}, {1, 2}}, {{2, 3}, {1, 0}}});
        Tricot grid(c.wales, c.courses, 10, 8);
        InlayMemory memory;
        ASSERT_TRUE(grid.buildLinks(*doc.velLayer, BarFlags{}, memory));
        TCorvanBitmap p = picture();
        SimRandom r;
        // The pass reports success even when it paints nothing.
        EXPECT_TRUE(treatmentImagePass(treatment(c.method, false, c.bar1), grid, c.back, p, 10 * c.wales,
                                       8 * c.courses, r, nullptr));
        EXPECT_TRUE(unchanged(p));
    }
    // A repeat one needle wide or one course high is raised like any other: the pass runs and its
    // shade shows.
    for (const auto& [wales, courses] : {std::pair{1, 2}, std::pair{4, 1}}) {
        Document doc = design(2, {{{1, 0}, {1, 2}}, {{2, 3}, {1, 0}}});
        Tricot grid(wales, courses, 10, 8);
        InlayMemory memory;
        ASSERT_TRUE(grid.buildLinks(*doc.velLayer, BarFlags{}, memory));
        TCorvanBitmap p = picture();
        SimRandom r;
        EXPECT_TRUE(treatmentImagePass(treatment(2, false, true), grid, false, p, 10 * wales, 8 * courses, r, nullptr));
        EXPECT_FALSE(unchanged(p)) << wales << " x " << courses;
    }
}

TEST(TreatmentPass, ShearingSprinklesTheTreatedYarnColours) {
    Scene s;
    build(s, false);
    TreatmentSettings t = treatment(1, false, true);
    treatmentPrePass(t, s.grid, false);
    TCorvanBitmap p = picture();
    // A fixed seed keeps the fibre pattern the same from run to run.
    SimRandom r(2);
    std::vector<int> seen;
    SimProgress progress([&](int v) { seen.push_back(v); });
    ASSERT_TRUE(treatmentImagePass(t, s.grid, false, p, 40, 16, r, &progress));
    // The progress callback finishes at 100.
    EXPECT_EQ(seen.back(), 100);
    int fibres = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 80; ++x) {
            const uint32_t c = p.GetPixel(x, y);
            ASSERT_EQ(c, p.GetPixel(x % 40, y % 16)); // tiled
            if (c == kBase) continue;
            ++fibres;
            // Each fibre pixel is the yarn colour shifted by a single jitter j in [-32, 32) on all
            // three bytes, floored at 0. For example, j = -5 gives blue 0x7B, green 0x3B and red
            // 0x1B.
            const int j = int(c & 0xFF) - 0x80;
            EXPECT_GE(j, -32);
            EXPECT_LT(j, 32);
            EXPECT_EQ(int((c >> 8) & 0xFF), std::max(0, 0x40 + j));
            EXPECT_EQ(int((c >> 16) & 0xFF), std::max(0, 0x20 + j));
        }
    // Every cell is treated: most draws land on a treated cell (k = 0.95 with four of them).
    EXPECT_GT(fibres, 80 * 32 / 2);
}

TEST(TreatmentPass, LoopRaisingLightsTreatedAreasAndSparesFloats) {
    struct Case {
        const char* what;
        bool frontFloats, flagged;
        int low, high;
    } cases[] = {
        {"flat untreated", false, false, 94, 106},
        {"flat treated", false, true, 128, 152},
        {"floats are not raised", true, true, 94, 106},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        build(s, c.frontFloats);
        TreatmentSettings t = treatment(2, c.flagged, c.flagged);
        TCorvanBitmap p = picture();
        SimRandom r(4);
        ASSERT_TRUE(treatmentImagePass(t, s.grid, false, p, 40, 16, r, nullptr));
        // Pixels on the cells' shared edges are shaded by both cells; look inside the cells.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 80; ++x) {
                // Skips the last column and the last row of each 10 by 8 cell.
                if (x % 10 == 9 || y % 8 == 7) continue;
                // Around the base value 100, untreated cells stay within 94 to 106 and treated
                // cells are lighter, at 128 to 152. A floating bar stays in the untreated range
                // even when it is flagged.
                ASSERT_GE(int(p.GetPixel(x, y) & 0xFF), c.low) << x << "," << y;
                ASSERT_LE(int(p.GetPixel(x, y) & 0xFF), c.high) << x << "," << y;
            }
    }
}
