/*
 * Exercises the lapping chart's editing functions on small bars built by the helpers below. Hit
 * testing and status text turn pixels into needle columns and course rows; presses and pointer
 * moves edit laps, threading or the selection; repeat, invert and left shift rework rows. The
 * calls share state through VelLayer: a plain press or move sets cursorMode 1, a Shift press sets
 * 0 with a selection anchor, and the row edits read that mode and refuse in mode 2.
 */
#include "core/lapping/chart_edit.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kentra;

namespace {

// One course per pair with turn 0; UpdateTurnPoints then fills the turns and expandThreading
// builds the threading. barOfCourses below sets no laps and builds no threading.
Vel barWith(std::vector<std::pair<int, int>> laps) {
    Vel v;
    v.resizeCourses(int(laps.size()));
    for (size_t i = 0; i < laps.size(); ++i) v.laps[i] = {laps[i].first, laps[i].second, 0};
    v.UpdateTurnPoints();
    v.expandThreading();
    return v;
}

Vel barOfCourses(int n) {
    Vel v;
    v.resizeCourses(n);
    v.UpdateTurnPoints();
    return v;
}

// Flattens the threading into (needleCount, threaded, yarnIndex) triples so runs compare as one
// vector. WaleState is initialised as yarn, count, threaded: {0, 6, 1, 0} reads back as (6, 1, 0).
std::vector<std::tuple<int, int, int>> runsOf(const Vel& v) {
    std::vector<std::tuple<int, int, int>> r;
    for (const auto& w : v.threading) r.emplace_back(w.needleCount, w.threaded, w.yarnIndex);
    return r;
}

} // namespace

TEST(ChartEdit, HitTestTruncatesAndSnapsHalfACell) {
    struct Case {
        int x, y, cell;
        bool snap;
        int column, row;
    };
    // Grid 300 wide, chart 160 high.
    const Case cases[] = {
        {299, 159, 20, false, 0, 0}, {280, 140, 20, false, 1, 1}, {281, 141, 20, false, 0, 0},
        {0, 0, 20, false, 15, 8},    {291, 150, 20, true, 0, 0},  {289, 150, 20, true, 1, 0},
        {297, 157, 5, false, 0, 0},  {295, 155, 5, false, 1, 1},
    };
    // The table fits column = (300 − x) / cell and row = (160 − y) / cell, truncated: x 280 gives
    // 20 / 20 = 1, x 281 gives 19 / 20 = 0, and x 0 gives 15. With snap, x 291 gives (9 + 10) / 20
    // = 0 and x 289 gives 1, while y 150 stays row 0, so the half-cell shift reaches only columns.
    for (const Case& c : cases) {
        const ChartCell cell = chartHitTest(c.x, c.y, 300, 160, c.cell, c.snap);
        EXPECT_EQ(cell.column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(cell.row, c.row) << c.x << "," << c.y;
    }
}

TEST(ChartEdit, StatusTextShowsNeedlesAndCourse) {
    // Courses are shown counted from 1: row 0 at y 150 shows 1 and row 3 at y 100 shows 4.
    // Unsnapped, x 250 is 50 pixels from the right edge, half way through a cell, and two needles
    // are shown; snapped, only one.
    EXPECT_EQ(chartStatusText(250, 150, 300, 160, 20, false, "Pos"), "X Pos  \"2 3\"     Y Pos  \"1\"");
    EXPECT_EQ(chartStatusText(255, 100, 300, 160, 20, true, "Pos"), "X Pos  \"2\"     Y Pos  \"4\"");
}

TEST(ChartEdit, PlainClickTogglesOverlapDirection) {
    VelLayer layer;
    Vel bar = barOfCourses(4);
    bar.laps[1] = {5, 5, 5};
    const ChartCell cell{7, 1};
    // Row 1 is course index 1, which the y field reports as 2.
    LappingPressResult r = chartLappingPress(layer, bar, cell, {}, 4);
    ASSERT_TRUE(r.changed);
    // A plain press sets the clicked column as first and the next column as second, 7 and 8; each
    // further press on the same cell swaps the two.
    EXPECT_EQ(bar.laps[1].first, 7);
    EXPECT_EQ(bar.laps[1].second, 8);
    EXPECT_EQ(layer.cursorMode, 1);
    EXPECT_EQ(r.fields.xIn, 7);
    EXPECT_EQ(r.fields.xVia, 8);
    EXPECT_EQ(r.fields.y, 2);
    chartLappingPress(layer, bar, cell, {}, 4);
    EXPECT_EQ(bar.laps[1].first, 8);
    EXPECT_EQ(bar.laps[1].second, 7);
    chartLappingPress(layer, bar, cell, {}, 4);
    EXPECT_EQ(bar.laps[1].first, 7);
    EXPECT_EQ(bar.laps[1].second, 8);
    // The turn was recomputed from the next course's first (2): 8 > 7 and 8 > 2, so 7.
    EXPECT_EQ(bar.laps[1].turn, 7);

    // Ctrl sets the first point, Alt the second; the threading start offsets the column.
    bar.threadingStart = 2;
    // With threadingStart 2, clicked column 7 becomes point 5.
    chartLappingPress(layer, bar, cell, {false, true, false}, 4);
    EXPECT_EQ(bar.laps[1].first, 5);
    chartLappingPress(layer, bar, cell, {false, false, true}, 4);
    EXPECT_EQ(bar.laps[1].second, 5);
}

TEST(ChartEdit, PressOnTopCourseShowsZeroAndFieldsEditIt) {
    VelLayer layer;
    Vel bar = barOfCourses(4);
    // Row 3 is the top of four courses, and its y field shows 0, not 4.
    LappingPressResult r = chartLappingPress(layer, bar, {3, 3}, {}, 4);
    EXPECT_EQ(r.fields.y, 0);
    // y 0 edits index 3, the top course, and returns 1, the field of the next course, wrapping
    // from the top to the first. y 2 edits index 1 and returns 3.
    const int32_t next = chartApplyFields(layer, bar, 6, 4, r.fields.y, 4);
    EXPECT_EQ(bar.laps[3].first, 6);
    EXPECT_EQ(bar.laps[3].second, 4);
    EXPECT_EQ(next, 1);
    EXPECT_EQ(layer.hoverCell.column, 4);
    EXPECT_EQ(layer.hoverCell.row, -1);
    EXPECT_EQ(chartApplyFields(layer, bar, 1, 0, 2, 4), 3);
    EXPECT_EQ(bar.laps[1].first, 1);
}

TEST(ChartEdit, ShiftPressStartsSelectionAndHiddenBarIgnoresPress) {
    VelLayer layer;
    Vel bar = barOfCourses(4);
    const std::vector<CourseLap> before = bar.laps;
    // Shift starts a selection: no lap changes, mode 0, and the anchor on the pressed row.
    LappingPressResult r = chartLappingPress(layer, bar, {2, 1}, {true, false, false}, 4);
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(layer.cursorMode, 0);
    EXPECT_EQ(layer.selectionAnchor.row, 1);
    EXPECT_EQ(bar.laps, before);
    // With showLapping 0 the press does nothing, so acted is false and the laps stay.
    bar.showLapping = 0;
    EXPECT_FALSE(chartLappingPress(layer, bar, {2, 1}, {}, 4).acted);
    EXPECT_EQ(bar.laps, before);
}

TEST(ChartEdit, PointerMoveSetsCursorModeAndReportsHoverChanges) {
    VelLayer layer;
    Vel bar = barOfCourses(4);
    // The return says whether the hover changed. A first move onto (3, 2) does; the same cell with
    // the first flag set does not but switches to mode 2; the last flag set gives mode 0 and makes
    // the cell the selection end.
    EXPECT_TRUE(chartPointerMove(layer, bar, false, {3, 2}, false));
    EXPECT_EQ(layer.cursorMode, 1);
    EXPECT_FALSE(chartPointerMove(layer, bar, true, {3, 2}, false));
    EXPECT_EQ(layer.cursorMode, 2);
    EXPECT_TRUE(chartPointerMove(layer, bar, false, {4, 2}, true));
    EXPECT_EQ(layer.cursorMode, 0);
    EXPECT_EQ(layer.selectionEnd.column, 4);
}

TEST(ChartEdit, ThreadingPressSplitsFlipsAndMerges) {
    Vel bar = barOfCourses(4);
    // Every course has lower point 0, so a column maps straight to a needle; the threading starts
    // as one run of six threaded needles.
    for (auto& l : bar.laps) l = {0, 1, 0};
    bar.threading = {WaleState{0, 6, 1, 0}};
    // Pressing needle 2 splits the run into 2 threaded, 1 empty and 3 threaded, still six needles.
    ASSERT_TRUE(chartThreadingPress(bar, {2, 0}, 4));
    EXPECT_EQ(runsOf(bar), (std::vector<std::tuple<int, int, int>>{{2, 1, 0}, {1, 0, 0}, {3, 1, 0}}));
    EXPECT_EQ(bar.cellCount(), 6);
    // The same needle again flips back and the three runs merge into one.
    ASSERT_TRUE(chartThreadingPress(bar, {2, 0}, 4));
    EXPECT_EQ(runsOf(bar), (std::vector<std::tuple<int, int, int>>{{6, 1, 0}}));
    // First and last needle of a run; the column wraps over the threading repeat.
    ASSERT_TRUE(chartThreadingPress(bar, {6, 0}, 4));
    EXPECT_EQ(runsOf(bar), (std::vector<std::tuple<int, int, int>>{{1, 0, 0}, {5, 1, 0}}));
    ASSERT_TRUE(chartThreadingPress(bar, {-1, 0}, 4));
    EXPECT_EQ(runsOf(bar), (std::vector<std::tuple<int, int, int>>{{1, 0, 0}, {4, 1, 0}, {1, 0, 0}}));
    // threadingStart and the course's lower point shift the needle.
    bar.threadingStart = 1;
    bar.laps[2] = {3, 2, 2};
    ASSERT_TRUE(chartThreadingPress(bar, {5, 2}, 4)); // q = 5 - 1 - 2 = 2
    EXPECT_EQ(runsOf(bar), (std::vector<std::tuple<int, int, int>>{
                               {1, 0, 0}, {1, 1, 0}, {1, 0, 0}, {2, 1, 0}, {1, 0, 0}}));

    // With one needle in the threading the press is refused and the needle stays threaded.
    Vel single = barOfCourses(4);
    single.threading = {WaleState{0, 1, 1, 0}};
    EXPECT_FALSE(chartThreadingPress(single, {0, 0}, 4));
    EXPECT_EQ(single.threading[0].threaded, 1);
}

TEST(ChartEdit, RepeatCopiesSelectedRowsForward) {
    VelLayer layer;
    // Mode 0 with anchor row 1 and end row 0 selects courses 0 and 1 as the block to copy.
    layer.cursorMode = 0;
    layer.selectionAnchor = {0, 1};
    layer.selectionEnd = {3, 0};
    struct Case {
        int n;
        int lastFilled;
    };
    // n counts copies of the two-row block: 3 copies fill courses 2 to 7, while 0 and 100 both
    // fill up to course 15, the last of 16.
    for (const Case c : {Case{0, 15}, Case{3, 7}, Case{100, 15}}) {
        Vel bar = barOfCourses(16);
        for (auto& l : bar.laps) l = {9, 9, 9};
        bar.laps[0] = {1, 0, 1};
        bar.laps[1] = {1, 2, 1};
        ASSERT_TRUE(chartRepeat(layer, bar, c.n, 16));
        // Filled courses repeat the block, first 1 and second 0 or 2 by parity; the others keep
        // the 9 they were given.
        for (int k = 2; k < 16; ++k) {
            if (k <= c.lastFilled) {
                EXPECT_EQ(bar.laps[k].first, 1) << "n=" << c.n << " course " << k + 1;
                EXPECT_EQ(bar.laps[k].second, k % 2 == 0 ? 0 : 2) << "n=" << c.n << " course " << k + 1;
            } else {
                EXPECT_EQ(bar.laps[k].first, 9) << "n=" << c.n << " course " << k + 1;
            }
        }
    }
    Vel bar = barOfCourses(16);
    const auto before = bar.laps;
    // Mode 1 is refused, and so is a selection that reaches row 16 of a 16-course bar; neither
    // changes the laps.
    layer.cursorMode = 1;
    EXPECT_FALSE(chartRepeat(layer, bar, 0, 16));
    layer.cursorMode = 0;
    layer.selectionEnd = {0, 16};
    EXPECT_FALSE(chartRepeat(layer, bar, 0, 16));
    EXPECT_EQ(bar.laps, before);
}

TEST(ChartEdit, InvertAndLeftShiftFollowTheCursorMode) {
    VelLayer layer;
    layer.cursorMode = 1;
    // In mode 1 both courses change. The expectations fit v becoming 2 − v under invert (1 stays
    // 1, 0 becomes 2, 2 becomes 0) and v + 3 under a left shift of 3 (1 and 2 become 4 and 5).
    Vel bar = barWith({{1, 0}, {1, 2}});
    ASSERT_TRUE(chartInvert(layer, bar, 2));
    EXPECT_EQ(bar.laps[0].first, 1);
    EXPECT_EQ(bar.laps[0].second, 2);
    EXPECT_EQ(bar.laps[1].first, 1);
    EXPECT_EQ(bar.laps[1].second, 0);

    ASSERT_TRUE(chartLeftShift(layer, bar, 3, 2));
    EXPECT_EQ(bar.laps[0], (CourseLap{4, 5, bar.laps[0].turn}));
    EXPECT_EQ(bar.laps[1].second, 3);

    // Selection mode acts on the selected rows only; values never overflow.
    Vel big = barWith({{1, 0}, {2, 3}, {0, 1}});
    layer.cursorMode = 0;
    layer.selectionAnchor = {0, 1};
    layer.selectionEnd = {0, 1};
    // Inverting at 3 sends INT32_MAX to 0 and INT32_MIN to INT32_MAX, and a shift of 5 leaves
    // INT32_MAX as it is. Rows 0 and 2 are outside the selection and keep their values.
    big.laps[1] = {INT32_MAX, INT32_MIN, 0};
    ASSERT_TRUE(chartInvert(layer, big, 3));
    EXPECT_EQ(big.laps[1].first, 0);
    EXPECT_EQ(big.laps[1].second, INT32_MAX);
    EXPECT_EQ(big.laps[0].first, 1);
    ASSERT_TRUE(chartLeftShift(layer, big, 5, 3));
    EXPECT_EQ(big.laps[1].second, INT32_MAX);
    EXPECT_EQ(big.laps[2].first, 0);

    // Mode 2 refuses both edits and leaves the bar as it was.
    layer.cursorMode = 2;
    const auto before = big.laps;
    EXPECT_FALSE(chartInvert(layer, big, 3));
    EXPECT_FALSE(chartLeftShift(layer, big, 1, 3));
    EXPECT_EQ(big.laps, before);
}

TEST(ChartEdit, EntryFieldTextsAndScroll) {
    int32_t v = -1;
    // A plain non-negative number is Ok; a sign or an inner space is Rejected, while empty text
    // and a number past int32 are ConversionError.
    EXPECT_EQ(chartFieldValue("12", v), FieldText::Ok);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(chartFieldValue("-1", v), FieldText::Rejected);
    EXPECT_EQ(chartFieldValue("1 2", v), FieldText::Rejected);
    EXPECT_EQ(chartFieldValue("", v), FieldText::ConversionError);
    EXPECT_EQ(chartFieldValue("99999999999", v), FieldText::ConversionError);
    EXPECT_EQ(chartClampCourseField(0, 16), 1);
    EXPECT_EQ(chartClampCourseField(17, 16), 16);
    EXPECT_EQ(chartClampCourseField(5, 16), 5);
    // 1600 pixels over 16 courses is 100 each, so course 4 scrolls to 1600 − 4 × 100 = 1200 and
    // course 16 to 0, the top.
    EXPECT_EQ(chartScrollForCourse(1600, 4, 16), 1200);
    EXPECT_EQ(chartScrollForCourse(1600, 16, 16), 0);
}

TEST(ChartEdit, RulerPressOnBottomRowSetsThreadingStart) {
    Vel bar = barOfCourses(4);
    // y 79 is in the bottom cell row of the 80-pixel ruler with 20-pixel cells; the press 55
    // pixels from the right sets threadingStart to 3. y 50 is above that row and changes nothing.
    EXPECT_TRUE(chartRulerPress(bar, 300 - 55, 79, 300, 80, 20));
    EXPECT_EQ(bar.threadingStart, 3);
    EXPECT_FALSE(chartRulerPress(bar, 300 - 15, 50, 300, 80, 20));
    EXPECT_EQ(bar.threadingStart, 3);
}

TEST(ChartEdit, SyncBarFlagsMapsBoxesAndEnables) {
    VelLayer layer;
    // resize(2) leaves exactly two bars, whatever addBar added.
    for (int i = 0; i < 2; ++i) layer.addBar();
    layer.bars.resize(2);
    BarBoxes boxes;
    boxes.overlap = {1, 0, 1, 1, 1, 1};
    boxes.repeat = {0, 1, 1, 1, 0, 0};
    // GB naming: box 1 is bar 1, box 2 is bar 0.
    syncBarFlags(layer, BarNaming::GuideBar, 2, boxes);
    EXPECT_EQ(layer.bars[1].showLapping, 1);
    EXPECT_EQ(layer.bars[1].repeatView, 0);
    EXPECT_EQ(layer.bars[0].showLapping, 0);
    EXPECT_EQ(layer.bars[0].repeatView, 1);
    // Boxes past the two bars end up disabled and cleared, and only the first repeat box stays
    // enabled.
    EXPECT_EQ(boxes.overlapEnabled, (std::array<uint8_t, 6>{1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(boxes.repeatEnabled, (std::array<uint8_t, 6>{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(boxes.overlap, (std::array<uint8_t, 6>{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(boxes.repeat, (std::array<uint8_t, 6>{0, 1, 0, 0, 0, 0}));
    // Under guide-bar naming bar 0 is box 2, whose repeat box is set; bar 1 is box 1, whose box is
    // clear.
    EXPECT_TRUE(currentBarInRepeatView(boxes, 0, BarNaming::GuideBar, 2));
    EXPECT_FALSE(currentBarInRepeatView(boxes, 1, BarNaming::GuideBar, 2));
    // A box number past the bar count gives −1 under either naming.
    EXPECT_EQ(barOfBox(1, BarNaming::Layer, 2), 0);
    EXPECT_EQ(barOfBox(3, BarNaming::Layer, 2), -1);
    EXPECT_EQ(barOfBox(3, BarNaming::GuideBar, 2), -1);
}

TEST(ChartEdit, ScrollLayoutAndVisibleBand) {
    // 300 courses at zoom 4 scroll through the whole 6000-pixel chart.
    const ChartScroll s = chartScrollLayout(6000, 3000, 800, 700);
    // Each maximum is the picture size less the view: 6000 − 700 = 5300 and 3000 − 800 = 2200.
    EXPECT_EQ(s.verticalMax, 5300);
    EXPECT_EQ(s.horizontalMax, 2200);
    EXPECT_EQ(chartRulerStartX(s, 2200), 0);
    EXPECT_EQ(chartRulerStartY(s, 5300, 20), 10);
    // The band is clipped to the chart: 700 rows of a 6000-row chart, but only 320 of a 320-row
    // chart, which also has nothing to scroll.
    const ChartBandRows top = chartVisibleBand(0, 700, 6000);
    EXPECT_EQ(top.top, 0);
    EXPECT_EQ(top.height, 700);
    const ChartBandRows small = chartVisibleBand(0, 700, 320);
    EXPECT_EQ(small.height, 320);
    EXPECT_EQ(chartScrollLayout(320, 3000, 800, 700).verticalMax, 0);
    // A picture smaller than the view goes to its bottom-right corner, 800 − 240 = 560 and 700 −
    // 320 = 380; a picture wider than the view starts at x 0.
    const ChartBlitOffset o = chartBlitOffset(800, 700, 240, 320);
    EXPECT_EQ(o.x, 560);
    EXPECT_EQ(o.y, 380);
    EXPECT_EQ(chartBlitOffset(800, 700, 3000, 700).x, 0);
}
