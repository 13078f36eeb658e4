/*
 * Exercises the design view's geometry: the needle width of the picture, how many repeats it gets,
 * and how view, rulers, canvas and scroll ranges are laid out in a client area. It also covers
 * arrow-key moves, drag panning, the visible band, and whether the rendered canvas matches the
 * chart renderer's rows. layerOf builds a one-bar layer and runs prepareChartBars before any
 * layout or rendering. The blit, ruler, key, pan and band helpers each take a layout that
 * designViewLayout computed first.
 */
#include "core/lapping/design_view.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kentra;

namespace {

// One bar, 12 needles of threading, lapping spread 0..3 unless told otherwise.
VelLayer layerOf(int courses, int threadNeedles, int spread) {
    // Clearing the bars and adding one gives a known bar 0, whatever the layer held by default.
    VelLayer l;
    l.bars.clear();
    l.addBar();
    Vel& b = l.bars[0];
    b.resizeCourses(courses);
    for (int c = 0; c < courses; ++c)
        b.laps[size_t(c)] = c % 2 ? CourseLap{spread, spread - 1, 0} : CourseLap{0, 1, 0};
    b.threading = {WaleState{0, threadNeedles, 1, 0}};
    // Runs last, after the laps and threading are set.
    prepareChartBars(l);
    return l;
}

} // namespace

TEST(DesignView, PictureSizeAndRepeats) {
    const VelLayer l = layerOf(16, 9, 3);
    // 9 threaded needles plus a lapping spread of 3 make a picture 12 needles wide.
    EXPECT_EQ(designViewPictureNeedles(l), 9 + 3);
    struct Case {
        int64_t w, h;
        int hr, vr;
    };
    // Horizontal repeats by width: below 128 gives 8, below 512 gives 3, below 800 gives 2, and
    // 800 gives 1. Vertical repeats by height: below 512 gives 3, and 512 or more gives 2.
    for (const Case c : {Case{12 * 20, 16 * 20, 3, 3}, Case{12 * 5, 32 * 20, 8, 2}, Case{127, 511, 8, 3},
                         Case{128, 512, 3, 2}, Case{511, 0, 3, 3}, Case{512, 0, 2, 3}, Case{799, 0, 2, 3},
                         Case{800, 0, 1, 3}}) {
        const DesignViewRepeats r = designViewRepeats(c.w, c.h);
        EXPECT_EQ(r.horizontal, c.hr) << c.w;
        EXPECT_EQ(r.vertical, c.vr) << c.h;
    }
    // With repeatByOptimization off, repeatNeedles replaces the threaded width: 20 plus the spread
    // of 3 gives 23.
    VelLayer fixed = l;
    fixed.repeatByOptimization = 0;
    fixed.repeatNeedles = 20;
    EXPECT_EQ(designViewPictureNeedles(fixed), 23);
}

TEST(DesignView, LayoutThatFitsDisablesScrollingAndPanning) {
    const VelLayer l = layerOf(16, 9, 3);
    DesignViewLayout lay;
    // With 20-pixel cells the picture is 240 by 320, and three repeats each way give 720 by 960.
    // That fits the 1240 by 960 view, so both scroll maxima are 0 and the canvas takes the view's
    // size.
    ASSERT_TRUE(designViewLayout(l, 20, 20, 1280, 1024, lay));
    EXPECT_EQ(lay.viewWidth, 1240);
    EXPECT_EQ(lay.viewHeight, 960);
    EXPECT_EQ(lay.repeats.horizontal, 3);
    EXPECT_EQ(lay.repeats.vertical, 3);
    EXPECT_EQ(lay.rulerX.top, 960 - 28);
    EXPECT_EQ(lay.rulerY.left, 1240 - 28);
    EXPECT_EQ(lay.clientWidth, 1256);
    EXPECT_EQ(lay.virtualHeight, 960);
    EXPECT_EQ(lay.canvasWidth, 1240);
    EXPECT_EQ(lay.canvasHeight, 960);
    EXPECT_EQ(lay.horizontalMax, 0);
    EXPECT_EQ(lay.verticalMax, 0);
    EXPECT_FALSE(lay.horizontalEnabled);
    EXPECT_FALSE(lay.verticalEnabled);
    DesignViewPan pan;
    // When nothing scrolls, neither a drag nor an arrow key can move the view.
    EXPECT_FALSE(designViewPanStart(lay, 10, 10, 0, 0, pan));
    int h = 0, v = 0;
    EXPECT_FALSE(designViewArrowKey(lay, 37, h, v));
    EXPECT_FALSE(designViewArrowKey(lay, 40, h, v));
    const DesignViewBlit b = designViewBlit(lay, 0);
    // The blit is offset by the same 28 pixels that place the rulers.
    EXPECT_EQ(b.destX, -28);
    EXPECT_EQ(b.destY, -28);
}

TEST(DesignView, LargePictureScrollsPansAndMovesByKeys) {
    const VelLayer l = layerOf(100, 60, 3); // 63 needles: 1260 pixels, 2000 high, 1 x 2 repeats
    DesignViewLayout lay;
    ASSERT_TRUE(designViewLayout(l, 20, 20, 1024, 768, lay));
    EXPECT_EQ(lay.repeats.horizontal, 1);
    EXPECT_EQ(lay.repeats.vertical, 2);
    EXPECT_EQ(lay.viewWidth, 980);
    EXPECT_EQ(lay.viewHeight, 700);
    EXPECT_EQ(lay.virtualHeight, 4000);
    EXPECT_EQ(lay.canvasWidth, 1260);
    EXPECT_EQ(lay.canvasHeight, 700);
    EXPECT_EQ(lay.horizontalMax, 280);
    // Maxima are content minus view: 1260 - 980 = 280 across and 4000 - 700 = 3300 down.
    EXPECT_EQ(lay.verticalMax, 3300);
    EXPECT_TRUE(lay.horizontalEnabled);
    EXPECT_TRUE(lay.verticalEnabled);

    int h = lay.horizontalMax, v = lay.verticalMax;
    // The expression evaluates to 280, the same as h at the right edge.
    EXPECT_EQ(designViewBlit(lay, h).sourceX, 1260 + 280 - 996 - 280 + 16);
    EXPECT_EQ(designViewRulerStartX(lay, h), 0);
    EXPECT_EQ(designViewRulerStartY(lay, v), 10);
    // Key 37 lowers h by one pixel, key 38 lowers v by one, and key 40 fails because v is already
    // at its maximum.
    EXPECT_TRUE(designViewArrowKey(lay, 37, h, v));
    EXPECT_EQ(h, 279);
    EXPECT_FALSE(designViewArrowKey(lay, 40, h, v)); // already at the bottom
    EXPECT_TRUE(designViewArrowKey(lay, 38, h, v));
    EXPECT_EQ(v, 3299);

    DesignViewPan pan;
    ASSERT_TRUE(designViewPanStart(lay, 500, 300, 140, 1000, pan));
    EXPECT_EQ(pan.offset, 140);
    // Dragging 50 pixels left raises h by 50 (140 to 190), and dragging 50 down lowers v by 50
    // (1000 to 950). The far-off point at 288 clamps both to their maxima.
    designViewPanMove(lay, pan, 450, 350, h, v);
    EXPECT_EQ(h, 190);
    EXPECT_EQ(v, 950);
    designViewPanMove(lay, pan, -5000, -9000, h, v);
    EXPECT_EQ(h, 280);
    EXPECT_EQ(v, 3300);

    // Scrolled up by 250 pixels: the canvas shows rows up to 250 above the bottom.
    const DesignViewBand band = designViewBand(lay, 3300 - 250);
    // Here bandTop is 4000 - 700 - 250 = 3050, which equals the scroll value passed in.
    EXPECT_EQ(band.bandTop, 4000 - 700 - 250);
    EXPECT_EQ(band.firstRow, 11);
}

TEST(DesignView, CanvasBottomMatchesTheChart) {
    VelLayer l = layerOf(16, 2, 3);
    l.bars[0].threading = {WaleState{0, 1, 1, 0}, WaleState{0, 1, 0, 0}};
    l.bars[0].repeatView = 1;
    prepareChartBars(l);
    TCorvanBitmap grid;
    ASSERT_TRUE(buildChartGrid(makeCellTile(0), 10, 30, 16, grid));
    DesignViewLayout lay;
    ASSERT_TRUE(designViewLayout(l, 10, 10, 800, 600, lay));
    TCorvanBitmap canvas;
    LappingPass pass;
    // Rendering at the vertical maximum shows the bottom of the picture, which is compared with
    // the chart's first 160 rows.
    ASSERT_TRUE(renderDesignView(l, grid, lay, lay.verticalMax, canvas, pass));
    ASSERT_EQ(canvas.width(), lay.canvasWidth);

    ChartRenderer chart;
    ASSERT_TRUE(chart.updateGrid(10, 30, 16));
    l.cursorMode = 2;
    ASSERT_TRUE(chart.render(l, 0, 160));
    const TCorvanBitmap& c = chart.slice();
    // Every course but the top one (whose path the chart ends) is the same, right-aligned.
    const int w = std::min(c.width(), canvas.width());
    // 16 courses of 10 pixels give 160 rows. Row 0 to 9 is the top course and is skipped. Pixels
    // are 3 bytes each, compared from the right edge over the narrower width against the canvas's
    // last 160 rows.
    for (int y = 10; y < 160; ++y)
        ASSERT_EQ(std::memcmp(c.scanLine(y) + size_t(c.width() - w) * 3,
                              canvas.scanLine(canvas.height() - 160 + y) + size_t(canvas.width() - w) * 3,
                              size_t(w) * 3),
                  0)
            << "row " << y;
}
