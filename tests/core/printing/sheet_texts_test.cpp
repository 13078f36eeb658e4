/*
 * Checks the text helpers behind the sheets. chainText turns a bar's laps into chain notation and
 * collapses repeats. arrangementText and the bar-label functions name threading and bars, and
 * lappingText switches to EL text in EL mode. The figure, run-in, course-line and monospace
 * wrapping helpers format numbers and lines. Each test builds a bare Vel or a started Document and
 * compares exact strings.
 */
#include "core/document/bar_naming.h"
#include "core/document/document.h"
#include "core/printing/page_model.h"
#include "core/printing/sheet_texts.h"

#include <gtest/gtest.h>

using namespace kentra;

namespace {

// Each lap gets a third number of 1, which the three-step chain text writes out.
Vel barOf(std::vector<std::pair<int, int>> laps) {
    Vel v;
    for (auto [a, b] : laps) v.laps.push_back({a, b, 1});
    return v;
}

Document design(int bars = 2, int courses = 16) {
    Document d;
    MachineDefaults m;
    m.bar = bars;
    m.course = courses;
    d.startUp(m);
    return d;
}

} // namespace

TEST(ChainText, PairRuleAndSteps) {
    std::vector<std::pair<int, int>> alternating;
    for (int c = 0; c < 16; ++c) alternating.push_back(c % 2 ? std::pair{1, 2} : std::pair{1, 0});
    const Vel v16 = barOf(alternating);
    // Sixteen alternating courses collapse to their two-course repeat.
    EXPECT_EQ(chainText(v16, ChainSteps::Two), "10  12  ");
    EXPECT_EQ(chainText(v16, ChainSteps::Three), "101  121  ");

    struct Case {
        std::vector<std::pair<int, int>> laps;
        std::string two;
    };
    // A bar collapses to its first pair only when it has an even count of at least four courses
    // repeating that pair throughout; any other bar is written course by course.
    const Case cases[] = {
        {{{1, 0}, {1, 2}, {1, 0}}, "10  12  10  "},                     // odd: course by course
        {{{1, 0}, {1, 0}, {1, 0}}, "10  10  10  "},                     // odd even when all equal
        {{{1, 0}, {1, 2}}, "10  12  "},                                 // below 3
        {{{1, 0}, {1, 2}, {1, 0}, {2, 3}}, "10  12  10  23  "},         // second pair differs
        {{{2, 3}, {1, 0}, {2, 3}, {1, 0}, {2, 3}, {1, 0}}, "23  10  "}, // repeats
    };
    for (const Case& c : cases) EXPECT_EQ(chainText(barOf(c.laps), ChainSteps::Two), c.two);
}

TEST(ChainText, LandscapeStopsAfterSixCourses) {
    const Vel v = barOf({{1, 0}, {1, 2}, {2, 3}, {2, 1}, {1, 0}, {1, 2}, {4, 5}, {5, 4}});
    // Six courses are written, then an ellipsis marks the cut.
    EXPECT_EQ(chainText(v, ChainSteps::Two, 6), "10  12  23  21  10  12  ...");
    // A two-course repeat is not cut.
    const Vel r = barOf({{1, 0}, {1, 2}, {1, 0}, {1, 2}, {1, 0}, {1, 2}, {1, 0}, {1, 2}});
    EXPECT_EQ(chainText(r, ChainSteps::Two, 6), "10  12  ");
}

TEST(ArrangementText, FullRunsAndDescription) {
    Document d = design();
    // A bar with no threading entries prints FULL.
    EXPECT_EQ(arrangementText(d, 0, false), "FULL");
    d.velLayer->bars[1].threading = {{0, 2, 1, 0}, {0, 1, 0, 0}};
    // Each entry prints its count from the second number and a letter from the first (0 → A, 1 →
    // B, 2 → C); an entry whose third number is 0 prints X.
    EXPECT_EQ(arrangementText(d, 1, false), "2A 1X ");
    // The description form prints o and x where the plain form prints A and X.
    EXPECT_EQ(arrangementText(d, 1, true), "2o 1x ");
    d.velLayer->bars[1].threading = {{1, 3, 1, 0}, {2, 1, 1, 0}};
    EXPECT_EQ(arrangementText(d, 1, false), "3B 1C ");
    d.guideBarData.inOutDescription[1] =
        CodePageText::fromBytes("\xB9\xE8\xBF\xAD"); // "배열" in the Korean code page
    // Once a description is stored for the bar, it replaces the generated text.
    EXPECT_EQ(arrangementText(d, 1, false), "배열");
}

TEST(SheetLabels, BothNamings) {
    EXPECT_EQ(sheetBarLabel(0, BarNaming::Layer, 3), "L1");
    // Guide-bar labels count from the far end: index i of n bars is GB(n − i).
    EXPECT_EQ(sheetBarLabel(0, BarNaming::GuideBar, 3), "GB3");
    EXPECT_EQ(sheetBarLabel(2, BarNaming::GuideBar, 3), "GB1");
    // barIndexOfNumber inverts the labels: number k maps to index k − 1 under layer naming and to
    // n − k under guide-bar naming.
    EXPECT_EQ(barIndexOfNumber(1, BarNaming::Layer, 3), 0);
    EXPECT_EQ(barIndexOfNumber(1, BarNaming::GuideBar, 3), 2);
    EXPECT_EQ(barIndexOfNumber(2, BarNaming::GuideBar, 2), 0);
}

TEST(SheetLappingText, ElPageInPlaceOfChain) {
    Document d = design(2, 4);
    d.layerMode = BarNaming::GuideBar;
    d.chartSettings.el[0].text = "(10 12) * 1\r\n+ (23 21) * 1";
    d.chartSettings.el[1].text = "(10 12) * 2";
    // Outside EL mode, the lapping text is the chain text itself.
    EXPECT_EQ(lappingText(d, 0, ChainSteps::Two), chainText(d.velLayer->bars[0], ChainSteps::Two));
    d.chartSettings.elMode = 1;
    // The row labelled GB2 (bar index 0) shows the text of the page captioned "GB 2", which the
    // editor keeps in bar 0's slot.
    EXPECT_EQ(sheetBarLabel(0, BarNaming::GuideBar, 2), "GB2");
    // CR LF in the stored EL text comes out as LF.
    EXPECT_EQ(lappingText(d, 0, ChainSteps::Two), "(10 12) * 1\n+ (23 21) * 1");
    EXPECT_EQ(lappingText(d, 1, ChainSteps::Three), "(10 12) * 2");
}

TEST(RunInLines, RunsOfEqualRunIn) {
    Vel v;
    v.courseStates.resize(16);
    for (int c = 0; c < 16; ++c) v.courseStates[size_t(c)].runIn = c < 8 ? 1700 : 1800;
    // Each run reads start ~ end : run-in, with course numbers right-aligned in five columns.
    EXPECT_EQ(runInLines(v), (std::vector<std::string>{"    1 ~     8 :  1700", "    9 ~    16 :  1800"}));
    for (auto& s : v.courseStates) s.runIn = 1650;
    EXPECT_EQ(runInLines(v), (std::vector<std::string>{"    1 ~    16 :  1650"}));
}

TEST(SheetFigures, DailyProductionAndTestPiece) {
    Document d = design();
    MetaData& md = d.metaData;
    md.rpm = 1770;
    md.hours = 24;
    md.efficiency = 85;
    md.widthCount = 2;
    d.mainData.cpc = 20.28;
    d.simulationData.fabricWidth = 105;
    d.simulationData.fabricCpc = 26;
    md.testWidth = 10;
    md.testHeight = 10;
    md.testWeight = 2.945;
    md.cutYards = 100;
    const SheetFigures f = sheetFigures(d);
    // atMost(…, 2) prints a value with at most two decimals.
    EXPECT_EQ(atMost(f.daily, 2), "2336.58");
    const std::string line = dailyProductionText(d, f);
    EXPECT_EQ(line, "1770 X 24h X 60 X 0.85 / 20.28 / 91.44 X 2 = 2336.58");
    EXPECT_NEAR(f.Wf, 718.2, 0.05);
    EXPECT_NEAR(f.Wg, 560.2, 0.05);
    EXPECT_EQ(grouped(f.Wf, 1), "718.2");
    EXPECT_EQ(grouped(f.Wg, 1), "560.2");
    // The expected contraction agrees with Wg / Wf − 1: 560.2 / 718.2 ≈ 0.780, which is −22.0%.
    EXPECT_EQ(grouped(f.contraction, 1), "-22.0");
    EXPECT_EQ(grouped(f.pieceWeight, 3), "56.019");
}

TEST(SheetFigures, ZeroDivisorsShowADash) {
    Document d = design();
    d.mainData.cpc = 0;
    d.simulationData.fabricCpc = 0;
    d.metaData.testWidth = 0;
    const SheetFigures f = sheetFigures(d);
    // Zero CPC, zero fabric CPC or zero test width make these figures print as a dash.
    EXPECT_EQ(atMost(f.daily, 2), "-");
    EXPECT_EQ(grouped(f.Wf, 1), "-");
    EXPECT_EQ(grouped(f.contraction, 1), "-");
    EXPECT_EQ(grouped(f.Gf, 1), "-");
}

TEST(SheetFigures, YarnSheetContraction) {
    EXPECT_EQ(atMost(yarnSheetContraction(-1.5), 2), "10000");
    // Zero contraction maps to 100 and −0.2 maps to 125.
    EXPECT_EQ(atMost(yarnSheetContraction(-0.2), 2), "125");
    EXPECT_EQ(atMost(yarnSheetContraction(0), 2), "100");
}

TEST(CourseLineRuns, EverySecondGroupMarked) {
    CourseGroupState st;
    auto runs = courseLineRuns("(10 12 23) * 2", false, st);
    std::string text;
    for (const CourseRun& r : runs) text += r.text;
    // A slash mark goes before every second group inside a parenthesis.
    EXPECT_EQ(text, "(10 / 12 23) * 2");
    // Shaded: groups on silver, marks in red; the state is cleared at ")".
    st = {};
    runs = courseLineRuns("(10 12)", true, st);
    // The six runs are the opening bracket, 10, the blank, the mark, 12 and the closing bracket.
    // Each run's column is its starting character, so the mark starts at 4 and 12 at 6.
    ASSERT_EQ(runs.size(), 6u);
    EXPECT_EQ(runs[1].text, "10");
    EXPECT_EQ(runs[1].background, int64_t(kGroupShade));
    // A background of −1 means the run has no shading.
    EXPECT_EQ(runs[2].background, -1);
    EXPECT_EQ(runs[3].text, "/ ");
    EXPECT_EQ(runs[3].color, kGroupMarkRed);
    EXPECT_EQ(runs[3].column, 4);
    EXPECT_EQ(runs[4].column, 6);
    EXPECT_EQ(runs[4].background, int64_t(kGroupShade));
    EXPECT_EQ(st.groups, 0);
    // The alternation carries over to the next line inside an open parenthesis.
    st = {};
    courseLineRuns("(10", false, st);
    runs = courseLineRuns("12)", false, st);
    // The open group count from "(10" carries into the next call, so 12 is the second group and
    // gets the mark.
    EXPECT_EQ(runs[0].text.substr(0, 2), "/ ");
}

TEST(WrapMono, BreaksAtBlanksAndCountsWideCharacters) {
    // "10  12  23" does not fit in width 7, so the break falls at the last blank that fits, and
    // the blanks at the break are dropped.
    EXPECT_EQ(wrapMono("10  12  23", 7), (std::vector<std::string>{"10  12", "23"}));
    EXPECT_EQ(wrapMono("a\r\nb\nc", 10), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(wrapMono("", 10), (std::vector<std::string>{""}));
    // Each Hangul syllable counts as two columns.
    EXPECT_EQ(monoColumns("가나a"), 5);
    EXPECT_EQ(wrapMono("가나다", 4), (std::vector<std::string>{"가나", "다"}));
    // A word longer than the width is cut hard at the width.
    EXPECT_EQ(wrapMono("abcdefgh", 3), (std::vector<std::string>{"abc", "def", "gh"}));
}
