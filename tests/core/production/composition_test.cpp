/*
 * Tests the yarn-use table of a layer. refreshYarnUses rebuilds a layer's yarnUses from each bar's
 * threading: it keeps existing ends, drops invalid or duplicate rows, orders rows by bar, and
 * fills in run-in, length, weight and percent. Other tests cover enterUseEnds for the editable
 * ends columns, compositionCellText for display, fabricNameOf for names taken from file paths, and
 * imported yarn designs whose weight must follow their count unit. refreshYarnUses changes the
 * layer in place, so each test starts from a fresh makeDoc document.
 */
#include "core/document/document.h"
#include "core/production/composition.h"
#include "core/yarn/yarn_design.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kentra;

namespace {

// Two bars of 16 courses at gauge 28, CPC 20, with yarns A, B, C; bar 0 threaded with A.
Document makeDoc() {
    Document doc;
    doc.startUp(MachineDefaults{});
    auto& layer = *doc.velLayer;
    // Three copies of the default yarn make yarn indices 0 to 2 valid; later tests use 7, 9 and -1
    // as out-of-range indices.
    layer.yarns.resize(3, createDefaultYarn());
    // The first WaleState field is the yarn index used for the (yarn, bar) pairs. A third field of
    // 0 marks a run that the tests below treat as unthreaded.
    for (Vel& bar : layer.bars) bar.threading = {WaleState{0, 1, 1, 0}};
    return doc;
}

// Ends default to 0, the same value refreshYarnUses gives a pair it creates.
YarnUse use(int yarn, int bar, int ends = 0) {
    YarnUse u;
    u.yarnIndex = yarn;
    u.barIndex = bar;
    u.totalEnds = ends;
    return u;
}

// Reduces the table to (yarn, bar) pairs so tests can check which rows exist and in what order,
// apart from their figures.
std::vector<std::pair<int, int>> pairs(const Document& doc) {
    std::vector<std::pair<int, int>> out;
    for (const YarnUse& u : doc.velLayer->yarnUses) out.emplace_back(u.yarnIndex, u.barIndex);
    return out;
}

using Pairs = std::vector<std::pair<int, int>>;

} // namespace

TEST(Composition, UsesFollowTheThreading) {
    // B on bar 1, then replaced by C: (C, 1) appears with no ends and (B, 1) goes.
    Document doc = makeDoc();
    auto& layer = *doc.velLayer;
    layer.bars[1].threading = {WaleState{1, 2, 1, 0}};
    // Bar 0 is still threaded with A, so (0, 0) stays first and bar 1 adds (1, 1).
    refreshYarnUses(doc);
    EXPECT_EQ(pairs(doc), (Pairs{{0, 0}, {1, 1}}));
    // These ends sit on the B row only; the next refresh must not hand them to the yarn that
    // replaces B.
    layer.yarnUses[1].totalEnds = 77;
    layer.bars[1].threading = {WaleState{2, 2, 1, 0}};
    refreshYarnUses(doc);
    EXPECT_EQ(pairs(doc), (Pairs{{0, 0}, {2, 1}}));
    // The new C row starts from 0 rather than inheriting the 77 ends of the dropped B row.
    EXPECT_EQ(layer.yarnUses[1].totalEnds, 0);

    // An unthreaded run of B keeps (B, 1) with its ends, but never creates one.
    layer.yarnUses.push_back(use(1, 1, 55));
    // Bar 1 now has a threaded run of C followed by an unthreaded run of B.
    layer.bars[1].threading = {WaleState{2, 2, 1, 0}, WaleState{1, 1, 0, 0}};
    refreshYarnUses(doc);
    EXPECT_EQ(pairs(doc), (Pairs{{0, 0}, {2, 1}, {1, 1}}));
    EXPECT_EQ(layer.yarnUses[2].totalEnds, 55);
    layer.yarnUses.clear();
    // With the table emptied, only threaded runs produce rows, so (1, 1) does not come back.
    refreshYarnUses(doc);
    EXPECT_EQ(pairs(doc), (Pairs{{0, 0}, {2, 1}}));
}

TEST(Composition, PruningKeepsTheFirstOfEachPairAndDropsInvalidUses) {
    Document doc = makeDoc();
    auto& uses = doc.velLayer->yarnUses;
    // The list holds three (0, 0) rows with 10, 20 and 30 ends, yarn indices 7 and -1 outside the
    // three yarns, and bars 5 and -2 outside the two bars.
    uses = {use(0, 0, 10), use(0, 0, 20), use(7, 0, 1),  use(-1, 0, 1),
            use(0, 5, 1),  use(0, -2, 1), use(0, 0, 30), use(0, 1, 40)};
    refreshYarnUses(doc);
    ASSERT_EQ(pairs(doc), (Pairs{{0, 0}, {0, 1}}));
    // The first duplicate wins, so (0, 0) keeps 10 ends, not 20 or 30.
    EXPECT_EQ(uses[0].totalEnds, 10);
    EXPECT_EQ(uses[1].totalEnds, 40);

    // A bar beyond the bar count does not count even when the layer still holds it.
    doc.mainData.barCount = 1;
    refreshYarnUses(doc);
    EXPECT_EQ(pairs(doc), (Pairs{{0, 0}}));
}

TEST(Composition, UsesAreOrderedByBar) {
    Document doc = makeDoc();
    // Bar 1 threads B and C, and bar 0 threads A with an unthreaded B. The (1, 0) row therefore
    // survives only because the input already has it.
    doc.velLayer->bars[1].threading = {WaleState{1, 1, 1, 0}, WaleState{2, 1, 1, 0}};
    doc.velLayer->bars[0].threading = {WaleState{0, 1, 1, 0}, WaleState{1, 1, 0, 0}};
    // Rows are given out of bar order, and the ends 1 to 4 tag each row so the test can see where
    // it lands.
    doc.velLayer->yarnUses = {use(1, 1, 1), use(0, 0, 2), use(2, 1, 3), use(1, 0, 4)};
    refreshYarnUses(doc);
    std::vector<int> bars, ends;
    for (const YarnUse& u : doc.velLayer->yarnUses) {
        bars.push_back(u.barIndex);
        ends.push_back(u.totalEnds);
    }
    EXPECT_EQ(bars, (std::vector<int>{0, 0, 1, 1}));
    // Bar 0 ends up with the rows that had 2 and 4 ends, and bar 1 with those that had 3 and 1. On
    // bar 1 this puts yarn 2 ahead of yarn 1.
    EXPECT_EQ(ends, (std::vector<int>{2, 4, 3, 1}));
}

TEST(Composition, Figures) {
    Document doc = makeDoc();
    auto& layer = *doc.velLayer;
    // With a single bar and a single use, that use carries all the weight, so its percent is
    // either 100 or 0.
    doc.mainData.barCount = 1;
    layer.bars.resize(1);
    layer.yarnUses = {use(0, 0, 100)};
    struct Case {
        const char* what;
        double cpc;
        double contraction;
        int ends;
        double metres, grams;
    } cases[] = {
        // 1700 / 480 × 20 × 91.44 / 1000, and × 100 ends × 40 den / 9000.
        {"default run-in", 20, 0, 100, 6.4770, 2.8787},
        {"contraction 125 %", 20, -0.2, 100, 6.4770, 2.8787 * 0.8},
        {"no ends", 20, 0, 0, 6.4770, 0},
        {"no course density", 0, 0, 100, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.mainData.cpc = c.cpc;
        layer.yarns[0].contraction = c.contraction;
        layer.yarnUses[0].totalEnds = c.ends;
        refreshYarnUses(doc);
        const YarnUse& u = layer.yarnUses[0];
        // Run-in stays 1700 even when cpc is 0, because it comes from the course states. Only the
        // length and weight depend on cpc.
        EXPECT_EQ(u.runInPerRack, 1700);
        EXPECT_NEAR(u.lengthPerYard, c.metres, 1e-4);
        EXPECT_NEAR(u.weightPerYard, c.grams, 1e-4);
        // When there is no weight, percent is 0 rather than the result of dividing by a zero
        // total.
        EXPECT_DOUBLE_EQ(u.percent, c.grams > 0 ? 100.0 : 0.0);
    }

    // The mean run-in of the courses is truncated.
    doc.mainData.cpc = 20;
    // One of the 16 courses is raised by 9, so the mean is 1700.5625. Rounding would give 1701;
    // the expected value is 1700.
    layer.bars[0].courseStates[0].runIn = 1709;
    refreshYarnUses(doc);
    EXPECT_EQ(layer.yarnUses[0].runInPerRack, 1700); // 1700 + 9 / 16
}

TEST(Composition, FormulaRunInWithoutCourseStatesAndZeroMachine) {
    Document doc = makeDoc();
    auto& layer = *doc.velLayer;
    // Without course states, run-in has to come from the formula applied to the bar's laps.
    layer.bars[0].courseStates.clear();
    layer.bars[0].laps = {CourseLap{1, 0, 0}, CourseLap{1, 2, 0}};
    layer.bars[1].threading = {WaleState{1, 1, 1, 0}};
    layer.yarnUses = {use(0, 0, 100), use(1, 1, 300)};
    refreshYarnUses(doc);
    const YarnUse& u = layer.yarnUses[0];
    EXPECT_GT(u.runInPerRack, 0);
    // This is the same conversion as in Figures: run-in / 480 × cpc 20 × 0.09144 metres per yard.
    EXPECT_NEAR(u.lengthPerYard, u.runInPerRack / 480.0 * 20 * 0.09144, 0.01);
    // Percents are shares of total weight, so the two uses together must make exactly 100.
    EXPECT_NEAR(layer.yarnUses[0].percent + layer.yarnUses[1].percent, 100.0, 1e-9);

    // A gauge and course density of 0 make the formula undefined: figures are 0, never NaN.
    for (int gauge : {28, 0}) {
        doc.mainData.gauge = gauge;
        doc.mainData.cpc = 0;
        refreshYarnUses(doc);
        for (const YarnUse& v : layer.yarnUses) {
            EXPECT_TRUE(std::isfinite(v.lengthPerYard) && std::isfinite(v.weightPerYard) &&
                        std::isfinite(v.percent));
            EXPECT_EQ(v.weightPerYard == 0, v.percent == 0);
        }
        // Unlike Figures, where course states supplied 1700, the formula run-in here falls to 0
        // once cpc is 0.
        EXPECT_EQ(layer.yarnUses[0].runInPerRack, 0);
    }
}

TEST(Composition, EnteringEnds) {
    YarnUse u;
    // The return value is the column to move to next: ends per beam leads to beam count, and beam
    // count leads to total ends.
    EXPECT_EQ(enterUseEnds(u, kColEndsPerBeam, 50), kColBeamCount);
    // After entering beam count, total ends is recomputed as 50 × 2 = 100.
    EXPECT_EQ(enterUseEnds(u, kColBeamCount, 2), kColTotalEnds);
    EXPECT_EQ(u.totalEnds, 100);
    // Typing total ends directly overrides the product and leaves ends per beam and beam count as
    // they were.
    EXPECT_EQ(enterUseEnds(u, kColTotalEnds, 90), kColTotalEnds);
    EXPECT_EQ(u.endsPerBeam, 50);
    EXPECT_EQ(u.beamCount, 2);
    EXPECT_EQ(u.totalEnds, 90);
    // Metres is not an editable ends column, so the call returns -1 and changes nothing.
    EXPECT_EQ(enterUseEnds(u, kColMetres, 5), -1);
    EXPECT_EQ(u.totalEnds, 90);
    // The product saturates instead of overflowing.
    enterUseEnds(u, kColEndsPerBeam, 100000);
    // 100000 × 100000 = 10^10, which is larger than INT32_MAX (2147483647), so the total is
    // clamped to that limit.
    enterUseEnds(u, kColBeamCount, 100000);
    EXPECT_EQ(u.totalEnds, INT32_MAX);
}

TEST(Composition, CellTexts) {
    std::vector<Yarn> yarns(2, createDefaultYarn());
    yarns[1].name = CodePageText::fromBytes("Bright");
    // Bar index 2 shows as "L3" and yarn index 0 shows as "A", so both labels count from one or
    // from the letter A.
    YarnUse u = use(0, 2, 100);
    u.endsPerBeam = 50;
    u.beamCount = 2;
    u.lengthPerYard = 6.47699;
    u.weightPerYard = 2.5;
    u.percent = 100;
    u.runInPerRack = 1700;
    // Length 6.47699 is shown to two decimals as "6.48". Weight 2.5 and percent 100 are shown
    // without padding zeros.
    const char* expected[] = {"L3", "A", "P/F 40/20 SD", "50", "2", "100", "6.48", "2.5", "100", "1700"};
    for (int c = 0; c < kCompositionColumns; ++c)
        EXPECT_EQ(compositionCellText(u, yarns, c), expected[c]) << c;
    u.yarnIndex = 1;
    // A yarn with a name shows that name in the spec column in place of the generated description.
    EXPECT_EQ(compositionCellText(u, yarns, kColSpec), "Bright");
    u.yarnIndex = 9;
    // Index 9 is beyond the two yarns, so the spec is empty, yet the yarn letter is still produced
    // (A + 9 gives J).
    EXPECT_EQ(compositionCellText(u, yarns, kColSpec), "");
    EXPECT_EQ(compositionCellText(u, yarns, kColYarn), "J");
    // Column 10 is one past the ten expected columns and yields an empty text.
    EXPECT_EQ(compositionCellText(u, yarns, 10), "");
}

TEST(Composition, FabricName) {
    struct Case {
        std::string file, name;
    } cases[] = {
        {"C:\\designs\\Lace01.trc", "LACE01"},
        {"/home/u/net/power-net.trc", "POWER-NET"},
        {"abc", ""},
        {"", ""},
        {"x.trc", "X"},
        // A CP949 name whose trail byte looks like 'a' keeps its bytes.
        {"\xb0\x61z.trc", "\xb0\x61Z"},
    };
    // The expected name is the base name after either kind of separator, with ".trc" removed and
    // letters upper-cased. A name without that extension gives an empty string.
    for (const Case& c : cases) EXPECT_EQ(fabricNameOf(c.file), c.name) << c.file;
}

// A yarn taken from a Yarn Maker design weighs what its count says in the design's own unit:
// 10 tex is 90 denier, 30 Ne (cotton) 177.17 denier, 40 worsted 199.3 denier.
TEST(Composition, ImportedYarnMakerYarnsWeighInTheirOwnUnit) {
    const struct {
        const char* what;
        uint8_t unit;
        double count, denier;
    } cases[] = {
        {"tex", 0x00, 10, 90},
        {"cotton", 0x80, 30, 5315.0 / 30},
        {"worsted", 0x81, 40, 7972.0 / 40},
        {"denier", 0x01, 70, 70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The reference document types the equivalent denier straight into the yarn's count.
        Document typed = makeDoc();
        typed.velLayer->yarns[0].count = c.denier;
        typed.velLayer->yarnUses = {use(0, 0, 100)};
        refreshYarnUses(typed);

        Document imported = makeDoc();
        TYarnData d;
        d.countUnit = c.unit;
        d.totalCount = c.count;
        d.diameterMm = 0.2;
        d.fileName = "y.yan";
        d.setComponents({TInfor{}});
        // The import must return 0; otherwise comparing weights would test the default yarn
        // instead.
        ASSERT_EQ(importYarnDesignIntoRow(imported.velLayer->yarns, 1, d, std::vector<uint8_t>(300, 128)), 0);
        imported.velLayer->yarnUses = {use(0, 0, 100)};
        refreshYarnUses(imported);
        const double want = typed.velLayer->yarnUses[0].weightPerYard;
        ASSERT_GT(want, 0);
        // The tolerance is relative (1e-9 of the expected weight), so small unit-conversion
        // differences still pass.
        EXPECT_NEAR(imported.velLayer->yarnUses[0].weightPerYard, want, want * 1e-9);
    }
}
