/*
 * Checks the design checker against a two-bar, two-course design that is sound as built. Each rule
 * must fire exactly once on a change made for it and stay quiet on the nearest correct change.
 * Neighbouring courses with the same fault must merge into one finding, and every finding must
 * have a message. Every sample design must pass without errors. check() builds the sound design,
 * fits run-in to the formula and applies the change. Unless told not to, it then fits run-in
 * again, so a lapping change does not also set off the run-in rule.
 */
#include "core/design_check/design_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/bar_setup/run_in.h"
#include "core/document/design_file.h"
#include "core/document/document.h"
#include "core/settings/string_table.h"
#include "support/test_paths.h"

using namespace kentra;

namespace {

// Two bars knitting 1-0/1-2 (back) and 1-0/2-3 (front), yarn A on one guide each, run-in as the
// formula gives it, ends entered: nothing to report.
Document sound() {
    Document d;
    MachineDefaults md;
    md.bar = 2;
    md.course = 2;
    d.startUp(md);
    VelLayer& l = *d.velLayer;
    l.bars[0].laps = {{1, 0, 0}, {1, 2, 0}};
    l.bars[1].laps = {{1, 0, 0}, {2, 3, 0}};
    // Turn points are derived again from the new laps.
    for (Vel& b : l.bars) b.UpdateTurnPoints();
    l.yarnUses = {{0, 0, 10, 2, 20, 0, 0, 0, 0}, {0, 1, 10, 2, 20, 0, 0, 0, 0}};
    return d;
}

// Run-in follows the lapping, as "Set Default With Formula" and "Default" would leave it.
void runInFromFormula(Document& d) {
    for (int b = 0; b < d.mainData.barCount; ++b) {
        std::vector<int> f = formulaDefaultRunIns(d, b);
        // Each bar's courseStates are indexed by course and receive the formula's run-in for that
        // course.
        for (size_t c = 0; c < f.size(); ++c) d.velLayer->bars[size_t(b)].courseStates[c].runIn = f[c];
    }
}

std::vector<CheckFinding> check(std::function<void(Document&)> change, bool fitRunIn = true) {
    Document d = sound();
    runInFromFormula(d);
    change(d);
    if (fitRunIn) runInFromFormula(d);
    return checkDesign(d);
}

} // namespace

TEST(DesignCheckTest, SoundDesignHasNoFindings) {
    EXPECT_TRUE(check([](Document&) {}).empty());
}

TEST(DesignCheckTest, EachRuleFiresOnADesignMadeForIt) {
    struct Case {
        const char* name;
        std::function<void(Document&)> change;
        CheckRule rule;
        CheckSeverity severity;
        int bar, course, needle;
        bool fitRunIn = true;
    };
    const Case cases[] = {
        {"position beyond the shog range", [](Document& d) { d.velLayer->bars[0].laps[1].second = 17; },
         CheckRule::ShogRange, CheckSeverity::Error, 0, 1, -1},
        {"negative position", [](Document& d) { d.velLayer->bars[1].laps[0].first = -1; },
         CheckRule::ShogRange, CheckSeverity::Error, 1, 0, -1},
        {"front bar without overlap",
         [](Document& d) {
             // Bar 1 is the front bar, and a lap that stays at 2 makes no loop.
             d.velLayer->bars[1].laps[0] = {2, 2, 2};
         },
         CheckRule::FrontBarLayIn, CheckSeverity::Error, 1, 0, -1},
        {"threaded bar that never moves",
         [](Document& d) {
             d.velLayer->bars[0].laps = {{1, 1, 1}, {1, 1, 1}};
             // Threading runs read as yarn, count, threaded flag and one more flag. Two empty
             // needles come before one threaded needle, so the finding names needle 2.
             d.velLayer->bars[0].threading = {{0, 2, 0, 0}, {0, 1, 1, 0}};
         },
         CheckRule::ThreadedWithoutLapping, CheckSeverity::Warning, 0, -1, 2},
        {"moving bar without yarn",
         [](Document& d) {
             // A single empty needle leaves the moving bar 0 with no yarn.
             d.velLayer->bars[0].threading = {{0, 1, 0, 0}};
         },
         CheckRule::LappingWithoutThreading, CheckSeverity::Warning, 0, -1, -1},
        {"yarn outside the table",
         [](Document& d) {
             // Yarn index 4 lies outside the one-yarn table and follows three threaded needles, so
             // it sits at needle 3.
             d.velLayer->bars[1].threading = {{0, 3, 1, 0}, {4, 1, 1, 0}};
         },
         CheckRule::YarnOutsideTable, CheckSeverity::Error, 1, -1, 3},
        {"yarn too coarse for the gauge",
         [](Document& d) {
             d.velLayer->yarns.push_back(createDefaultYarn());
             // A second yarn with count 2000 is threaded at needle 0 of bar 0.
             d.velLayer->yarns[1].count = 2000;
             d.velLayer->bars[0].threading = {{1, 1, 1, 0}};
         },
         CheckRule::YarnTooCoarse, CheckSeverity::Error, 0, -1, 0},
        {"EL total differs", [](Document& d) { d.chartSettings.el[1].text = "(10 12) * 3"; },
         CheckRule::ElTotal, CheckSeverity::Warning, 1, -1, -1},
        {"run-in far from the formula", [](Document& d) { d.velLayer->bars[0].courseStates[1].runIn *= 2; },
         CheckRule::RunInDeviation, CheckSeverity::Warning, 0, 1, -1, false},
        {"yarn use without ends",
         [](Document& d) {
             // Bar 1's yarn use gets no ends while that bar's needle 1 is threaded.
             d.velLayer->yarnUses[1].totalEnds = 0;
             d.velLayer->bars[1].threading = {{0, 1, 0, 0}, {0, 1, 1, 0}};
         },
         CheckRule::YarnUseWithoutEnds, CheckSeverity::Warning, 1, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CheckFinding> f = check(c.change, c.fitRunIn);
        // Exactly one finding is expected; if a different one appears, its rule id shows in the
        // failure.
        ASSERT_EQ(f.size(), 1u) << (f.empty() ? "" : checkRuleId(f[0].rule));
        EXPECT_EQ(f[0].rule, c.rule);
        EXPECT_EQ(f[0].severity, c.severity);
        EXPECT_EQ(f[0].bar, c.bar);
        EXPECT_EQ(f[0].course, c.course);
        EXPECT_EQ(f[0].needle, c.needle);
        TStringTable none;
        EXPECT_FALSE(findingMessage(f[0], none).empty());
    }
}

TEST(DesignCheckTest, RulesStayQuietOnTheirCorrectCounterparts) {
    // Position 16 passes while 17 fails, so 16 is the last position within the shog range. A total
    // of 2 from "(10 23) * 1" matches the two courses.
    const std::function<void(Document&)> quiet[] = {
        [](Document& d) { d.velLayer->bars[0].laps[1].second = 16; }, // at the edge of the range
        [](Document& d) {
            d.velLayer->bars[0].laps[0] = {2, 2, 2};
        },                                                               // a back bar may lay in
        [](Document& d) { d.chartSettings.el[1].text = "(10 23) * 1"; }, // total 2 = courses
        [](Document& d) { d.velLayer->yarns[0].count = 400; },           // 0.25 mm at gauge 28
        [](Document& d) {                                                // an empty bar that stays put
            // Bar 0 with no yarn and no movement, its yarn use removed, raises nothing.
            d.velLayer->bars[0].threading = {{0, 1, 0, 0}};
            d.velLayer->bars[0].laps = {{0, 0, 0}, {0, 0, 0}};
            d.velLayer->yarnUses.erase(d.velLayer->yarnUses.begin());
        },
    };
    for (const auto& change : quiet) {
        std::vector<CheckFinding> f = check(change);
        EXPECT_TRUE(f.empty()) << checkRuleId(f[0].rule);
    }
    // Run-in within the tolerance.
    Document d = sound();
    runInFromFormula(d);
    // Raising course 0's run-in by 15% stays within the default tolerance but not within a 10%
    // one.
    d.velLayer->bars[0].courseStates[0].runIn = d.velLayer->bars[0].courseStates[0].runIn * 115 / 100;
    EXPECT_TRUE(checkDesign(d).empty());
    DesignCheckSettings strict;
    strict.runInTolerancePercent = 10;
    EXPECT_EQ(checkDesign(d, strict).size(), 1u);
}

TEST(DesignCheckTest, NeighbouringCoursesMakeOneFindingAndMessagesNameTheBar) {
    Document d = sound();
    d.mainData.courseCount = 6;
    d.velLayer->resizeCourses(6);
    // Courses 1 and 2 of bar 1 both read 1-1 and make one finding for courses 1-2, shown 1-based
    // as "2-3". Course 4 stands alone and is shown as "5".
    d.velLayer->bars[1].laps = {{1, 0, 0}, {1, 1, 0}, {1, 1, 0}, {1, 2, 0}, {1, 1, 0}, {1, 0, 0}};
    runInFromFormula(d);
    // Guide bar naming counts from the front, so bar index 1 of two is "GB 1".
    d.layerMode = BarNaming::GuideBar;
    std::vector<CheckFinding> f = checkDesign(d);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].course, 1);
    EXPECT_EQ(f[0].lastCourse, 2);
    EXPECT_EQ(findingCourseText(f[0]), "2-3");
    TStringTable none;
    EXPECT_EQ(findingMessage(f[0], none),
              "GB 1 is the front bar and makes no loop in course 2-3 (1-1): no bar in "
              "front of it can hold a laid-in yarn.");
    EXPECT_EQ(findingCourseText(f[1]), "5");
}

TEST(DesignCheckTest, EverySampleDesignPassesWithoutErrors) {
    int samples = 0;
    // Only .trc files count, and at least 9 must be found.
    for (const auto& e : std::filesystem::directory_iterator(test::examplesDir())) {
        if (e.path().extension() != ".trc") continue;
        ++samples;
        Document d;
        d.startUp(MachineDefaults{});
        ASSERT_TRUE(openDesign(e.path().string(), d, MachineDefaults{}).ok()) << e.path();
        std::vector<CheckFinding> f = checkDesign(d);
        TStringTable none;
        for (const CheckFinding& x : f)
            EXPECT_NE(x.severity, CheckSeverity::Error)
                << e.path().filename() << ": " << findingMessage(x, none);
    }
    EXPECT_GE(samples, 9);
}

TEST(DesignCheckTest, SummaryCountsInSingularAndPlural) {
    TStringTable none;
    // Counts of 1 take the singular and every other count, 0 included, the plural.
    EXPECT_EQ(findingSummary(none, 1, 1), "1 error, 1 warning");
    EXPECT_EQ(findingSummary(none, 0, 2), "0 errors, 2 warnings");
    EXPECT_EQ(findingSummary(none, 12, 0), "12 errors, 0 warnings");
}
