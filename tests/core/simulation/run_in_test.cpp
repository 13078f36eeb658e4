/*
 * Tests how a guide bar's default run-ins are set. formulaYarnOf averages yarn count and filaments
 * over the threaded runs. setDefaultRunInWithFormula stores 480 times each course's formula yarn
 * length. optimizedDefaultRunIns keeps formula values on laid-in courses and the courses before
 * them, and solves the others from relaxed paths. Both refuse a bar index that does not exist, and
 * the optimisation also refuses a zero gauge.
 */
#include "core/bar_setup/run_in.h"

#include <gtest/gtest.h>

#include "core/simulation/consumption.h"
#include "sim_fixture.h"

using namespace kentra;
using simtest::design;

TEST(RunIn, FormulaYarnIsTheMeanOverThreadedRuns) {
    std::vector<Yarn> yarns(3, createDefaultYarn());
    yarns[1].count = 30, yarns[1].filaments = 10;
    yarns[2].count = 50, yarns[2].filaments = 15;
    Vel bar;
    // Only runs with third field 1 count, using yarns 1 (count 30) and 2 (count 50). The run with
    // 0 there is left out, so count = (30 + 50) / 2 = 40.
    bar.threading = {WaleState{1, 1, 1, 0}, WaleState{2, 5, 1, 0}, WaleState{0, 3, 0, 0}};
    const FormulaYarn f = formulaYarnOf(bar, yarns);
    EXPECT_DOUBLE_EQ(f.count, 40); // each run once, whatever its needle count
    EXPECT_EQ(f.filaments, 12);    // 12.5 truncated
    bar.threading = {WaleState{1, 1, 0, 0}};
    const FormulaYarn none = formulaYarnOf(bar, yarns);
    // With no threaded run the result is 40 and 20, not the 30 and 10 of yarn 1, which the run
    // names.
    EXPECT_DOUBLE_EQ(none.count, 40);
    EXPECT_EQ(none.filaments, 20);
}

TEST(RunIn, SetDefaultWithFormula) {
    Document doc = design(2, {{{1, 0}, {1, 2}}});
    // Formula 1 for bar 0 matches the 1 passed as the formula argument to courseYarnLength below.
    doc.guideBarData.formula[0] = 1;
    ASSERT_TRUE(setDefaultRunInWithFormula(doc, 0));
    const Vel& bar = doc.velLayer->bars[0];
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(bar.courseStates[size_t(c)].defaultRunIn,
                  int(courseYarnLength(bar, c, 20, 1, doc.mainData.gauge, doc.mainData.cpc, 40) * 480));
    // Bar index 3 is refused and nothing is stored.
    EXPECT_FALSE(setDefaultRunInWithFormula(doc, 3));
}

TEST(RunIn, SetDefaultWithOptimizationUsesFormulaOnLaidInCourses) {
    Document doc = design(3, {{{1, 0}, {1, 2}, {1, 1}}});
    // A negative default on course 0 lets the check below show that the optimisation overwrites
    // it.
    doc.velLayer->bars[0].courseStates[0].defaultRunIn = -5;
    InlayMemory memory;
    std::vector<int> values;
    ASSERT_TRUE(optimizedDefaultRunIns(doc, 0, memory, values));
    const std::vector<int> formula = formulaDefaultRunIns(doc, 0);
    ASSERT_EQ(values.size(), 3u);
    // Course 1 is followed by a laid-in course and course 2 is one.
    EXPECT_EQ(values[1], formula[1]);
    EXPECT_EQ(values[2], formula[2]);
    // Course 0 comes from the relaxed paths: of the formula's order of magnitude.
    EXPECT_GT(values[0], formula[0] / 2);
    EXPECT_LT(values[0], formula[0] * 2);
    // The values stored are the ones optimizedDefaultRunIns computed with the same memory.
    ASSERT_TRUE(setDefaultRunInWithOptimization(doc, 0, memory));
    EXPECT_EQ(doc.velLayer->bars[0].courseStates[0].defaultRunIn, values[0]);

    EXPECT_FALSE(optimizedDefaultRunIns(doc, 6, memory, values));
    doc.mainData.gauge = 0;
    // A zero gauge makes the optimisation refuse to run.
    EXPECT_FALSE(optimizedDefaultRunIns(doc, 0, memory, values));
}
