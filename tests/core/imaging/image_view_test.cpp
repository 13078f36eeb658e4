// Geometry of the zoomable views: conversions, the shown part, scrolling limits, zooming about an
// anchor, the grid lines and the selection outline.
#include "core/imaging/image_view.h"

#include <gtest/gtest.h>

using namespace kentra;

namespace {

// Builds a geometry with control size, picture size, zoom ratio zoomIn / zoomOut and a scroll
// position counted in picture pixels.
ViewGeometry view(int cw, int ch, int pw, int ph, int zin, int zout, int x = 0, int y = 0) {
    ViewGeometry g;
    g.controlWidth = cw, g.controlHeight = ch, g.pictureWidth = pw, g.pictureHeight = ph;
    g.zoomIn = zin, g.zoomOut = zout, g.x = x, g.y = y;
    return g;
}

// At whole and fractional zooms, each control column maps to a picture column whose canvas start
// is at or before it. X and Y agree because position and control are square.
TEST(ImageViewGeometry, EveryControlPixelLiesInsideThePicturePixelItShows) {
    struct Case {
        int zin, zout, x;
    } cases[] = {{1, 1, 0}, {2, 1, 7}, {4, 1, 10}, {8, 1, 3}, {5, 1, 0}, {1, 2, 4}, {16, 10, 20}, {3, 4, 8}};
    for (const Case& c : cases) {
        const ViewGeometry g = view(200, 200, 1000, 1000, c.zin, c.zout, c.x, c.x);
        for (int cx = 0; cx < 200; ++cx) {
            const int p = g.canvasToBitmapX(cx);
            EXPECT_LE(g.bitmapToCanvasX(p), cx) << c.zin << "/" << c.zout << " at " << cx;
            // Non-integer ratios truncate both ways, so only whole zooms tile exactly.
            if (c.zout == 1) {
                EXPECT_GT(g.bitmapToCanvasX(p + 1), cx) << c.zin << "/" << c.zout << " at " << cx;
            }
            EXPECT_EQ(g.canvasToBitmapY(cx), p);
        }
        if (c.zout == 1) {
            // At whole zooms, mapping a picture column to the canvas and back gives the same
            // column.
            for (int p = c.x; p < c.x + 50; ++p) EXPECT_EQ(g.canvasToBitmapX(g.bitmapToCanvasX(p)), p);
        }
    }
    // At 4:1 from x = 10, control 13 is picture 10 + 13 / 4 = 13, and picture 13 starts at control
    // (13 - 10) * 4 = 12.
    const ViewGeometry g = view(100, 100, 500, 500, 4, 1, 10, 0);
    EXPECT_EQ(g.canvasToBitmapX(13), 13);
    EXPECT_EQ(g.bitmapToCanvasX(13), 12);
    // At 1:2 from x = 4, control 5 is picture 4 + 5 * 2 = 14.
    EXPECT_EQ(view(100, 100, 500, 500, 1, 2, 4, 0).canvasToBitmapX(5), 14);
}

// In the first case, 800 control columns at 8:1 show 100 picture columns, so the last position is
// 300 - 100 = 200. With a 50-wide picture everything fits, the target is 400 wide and the position
// stays 0.
TEST(ImageViewGeometry, ShownPartAndScrollLimits) {
    struct Case {
        int cw, pw, zin, zout, x;
        PixelRect source, target; // columns only: top/bottom mirror left/right below
        int maxX;
    } cases[] = {
        {800, 300, 8, 1, 0, {0, 0, 100, 0}, {0, 0, 800, 0}, 200},
        {800, 300, 8, 1, 200, {200, 0, 300, 0}, {0, 0, 800, 0}, 200},
        {800, 50, 8, 1, 0, {0, 0, 50, 0}, {0, 0, 400, 0}, 0},
        {100, 101, 1, 2, 0, {0, 0, 100, 0}, {0, 0, 50, 0}, 0},
        {30, 101, 1, 2, 70, {70, 0, 100, 0}, {0, 0, 15, 0}, 40},
        {105, 300, 16, 10, 0, {0, 0, 60, 0}, {0, 0, 96, 0}, 230},
    };
    for (const Case& c : cases) {
        // Control and picture are square and x equals y, which lets rows be checked against the
        // column expectations.
        const ViewGeometry g = view(c.cw, c.cw, c.pw, c.pw, c.zin, c.zout, c.x, c.x);
        const ShownArea a = g.shown();
        EXPECT_EQ(a.source.left, c.source.left) << c.cw << " " << c.zin << "/" << c.zout;
        EXPECT_EQ(a.source.right, c.source.right) << c.cw << " " << c.zin << "/" << c.zout;
        EXPECT_EQ(a.target.right, c.target.right) << c.cw << " " << c.zin << "/" << c.zout;
        EXPECT_EQ(a.source.bottom, c.source.right);
        // A huge position is cut to the scroll limit and a negative one to 0.
        EXPECT_EQ(g.clampPositionX(1 << 20), c.maxX) << c.cw << " " << c.zin << "/" << c.zout;
        EXPECT_EQ(g.clampPositionY(-5), 0);
    }
    // Zooming out by 2 keeps positions and the shown width even.
    const ViewGeometry half = view(33, 33, 101, 101, 1, 2);
    EXPECT_EQ(half.clampPositionX(21), 20);
    EXPECT_EQ(half.clampPositionX(1000), 34);
    EXPECT_EQ(half.shown().source.width() % 2, 0);
    // A view that follows another one is not clamped, and shows only what lies on the picture.
    ViewGeometry free = view(40, 40, 20, 20, 2, 1, -5, 15);
    EXPECT_EQ(free.clampPositionX(-5, true), -5);
    const ShownArea a = free.shown();
    EXPECT_EQ(a.source, (PixelRect{0, 15, 15, 20}));
    EXPECT_EQ(a.target, (PixelRect{10, 0, 40, 10}));
    free.x = 30;
    // Position 30 lies past the 20-wide picture, so nothing is shown.
    EXPECT_TRUE(free.shown().source.empty());
}

// At 1:1 from (40, 60), anchor (100, 50) shows picture pixel (140, 110). At 2:1 it stays there
// with x = 140 - 100 / 2 = 90 and y = 110 - 50 / 2 = 85.
TEST(ImageViewGeometry, ZoomKeepsThePixelUnderTheAnchor) {
    ViewGeometry g = view(400, 300, 2000, 2000, 1, 1, 40, 60);
    EXPECT_TRUE(g.setZoom(2, 1, PixelPoint{100, 50}));
    EXPECT_EQ(g.x, 90);
    EXPECT_EQ(g.y, 85);
    EXPECT_EQ(g.canvasToBitmapX(100), 140);
    EXPECT_EQ(g.canvasToBitmapY(50), 110);
    // Setting the zoom already in use returns false, and so do pairs with a zero factor.
    EXPECT_FALSE(g.setZoom(2, 1));
    EXPECT_FALSE(g.setZoom(0, 10)); // a pair from a tiny scale factor
    EXPECT_FALSE(g.setZoom(4, 0));

    // About the centre, back out to 1:1: pixel 190 would need position -10.
    EXPECT_TRUE(g.setZoom(1, 1));
    EXPECT_EQ(g.x, 0);
    // Vertically the centre pixel is 85 + 75 = 160, giving 160 - 150 = 10, which is inside the
    // limits.
    EXPECT_EQ(g.y, 85 + 75 - 150);

    // Clamped at the far edge, and to multiples of the zoom-out factor.
    ViewGeometry edge = view(400, 300, 500, 500, 1, 1, 100, 200);
    // Anchor (399, 299) shows pixel (499, 499). Keeping it there at 2:1 gives 499 - 199 = 300 and
    // 499 - 149 = 350, exactly the far limits 500 - 200 and 500 - 150.
    EXPECT_TRUE(edge.setZoom(2, 1, PixelPoint{399, 299}));
    EXPECT_EQ(edge.x, 300);
    EXPECT_EQ(edge.y, 350);
    // At 1:3 the control shows 1200 by 900 picture pixels, more than the picture, so both
    // positions fall to 0.
    EXPECT_TRUE(edge.setZoom(1, 3, PixelPoint{0, 0}));
    EXPECT_EQ(edge.x, 0);
    EXPECT_EQ(edge.y, 0);
    ViewGeometry out = view(100, 100, 1000, 1000, 1, 1, 301, 0);
    // 301 is rounded down to 300, a multiple of the zoom-out factor 2.
    EXPECT_TRUE(out.setZoom(1, 2, PixelPoint{0, 0}));
    EXPECT_EQ(out.x, 300);
}

TEST(ImageViewGrid, LinePositions) {
    struct Case {
        int pos;
        double gap;
        int zin, zout, extent;
        std::vector<int> lines;
    } cases[] = {
        {0, 1.0, 4, 1, 40, {}},
        {0, 1.0, 5, 1, 21, {0, 5, 10, 15, 20}},
        {3, 2.0, 4, 1, 30, {4, 12, 20, 28}},
        {4, 2.0, 4, 1, 17, {0, 8, 16}},
        {0, 1.5, 4, 1, 20, {0, 6, 12, 18}},
        {1, 1.5, 4, 1, 20, {2, 8, 14}},
        {10, 20.0, 1, 2, 40, {5, 15, 25, 35}},
        {-3, 2.0, 4, 1, 10, {4}},
        {0, 0.0, 8, 1, 40, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gridLinePositions(c.pos, c.gap, c.zin, c.zout, c.extent), c.lines)
            << c.pos << " gap " << c.gap << " zoom " << c.zin << "/" << c.zout;
}

// The 3 x 3 picture at 5:1 covers control pixels 0 to 14. (7, 12) is picture (1, 2), value 0x10 *
// 8 = 0x80, and past column or row 14 the background colour fills the control.
TEST(ImageViewGrid, StretchedPictureWithGridAndMarks) {
    TCorvanBitmap pic;
    ASSERT_TRUE(pic.Create(3, 3, nullptr, 24));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) pic.SetPixel(x, y, uint32_t(0x10 * (y * 3 + x + 1)));
    ViewGeometry g = view(20, 18, 3, 3, 5, 1);
    TCorvanBitmap surface;
    stretchShown(pic, 0, 0, g, surface, 0xC0C0C0);
    ASSERT_EQ(surface.width(), 20);
    EXPECT_EQ(surface.GetPixel(7, 12), 0x80u);
    EXPECT_EQ(surface.GetPixel(14, 14), 0x90u);
    EXPECT_EQ(surface.GetPixel(15, 3), 0xC0C0C0u);
    EXPECT_EQ(surface.GetPixel(3, 15), 0xC0C0C0u);

    GridSettings grid;
    grid.on = true, grid.color = 0x0000FF, grid.mark = 2, grid.markColor = 0x00FF00;
    drawGrid(surface, g, grid);
    // With mark 2, every second line (control 0 and 10 here) takes the mark colour. The plain line
    // at column 5 is checked only where no horizontal mark line crosses it.
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(surface.GetPixel(0, i), 0x00FF00u); // a mark line covers the grid line
        if (i % 10) {
            EXPECT_EQ(surface.GetPixel(5, i), 0x0000FFu);
        }
        EXPECT_EQ(surface.GetPixel(i, 10), 0x00FF00u);
    }
    // (7, 7) is picture (1, 1), off every line, so it keeps 0x50.
    EXPECT_EQ(surface.GetPixel(7, 7), 0x50u);
    EXPECT_EQ(surface.GetPixel(15, 5), 0xC0C0C0u); // not beyond the shown part
    // Below five control pixels a line apart there is no grid.
    g.zoomIn = 4;
    stretchShown(pic, 0, 0, g, surface, 0xC0C0C0);
    drawGrid(surface, g, grid);
    EXPECT_EQ(surface.GetPixel(0, 0), 0x10u);
    EXPECT_EQ(surface.GetPixel(4, 0), 0x20u);
}

// Picture rectangle (1, 1)-(2, 3) at 4:1 is control x 4 to 7 and y 4 to 11. Its border has 2 * 4 +
// 2 * 6 = 20 pixels, each black or white as outlinePatternBlack gives for phase 3, and nothing
// else changes.
TEST(ImageViewOutline, FramesTheRegionWithACrawlingPattern) {
    TCorvanBitmap surface;
    ASSERT_TRUE(surface.Create(16, 16, nullptr, 24));
    surface.FillRect(0x123456, 0, 0, 16, 16);
    const ViewGeometry g = view(16, 16, 10, 10, 4, 1, 0, 0);
    drawRegionOutline(surface, g, PixelRegion::rect(1, 1, 2, 3), 3);
    int framed = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint32_t c = surface.GetPixel(x, y);
            const bool frame = x >= 4 && x < 8 && y >= 4 && y < 12 && (x == 4 || x == 7 || y == 4 || y == 11);
            if (frame) {
                ++framed;
                EXPECT_EQ(c, outlinePatternBlack(x, y, 3) ? 0u : 0xFFFFFFu) << x << "," << y;
            } else {
                EXPECT_EQ(c, 0x123456u) << x << "," << y;
            }
        }
    EXPECT_EQ(framed, 20);
    EXPECT_TRUE(outlinePatternBlack(0, 0, 0));
    EXPECT_FALSE(outlinePatternBlack(0, 0, 4));
    EXPECT_TRUE(outlinePatternBlack(1, 2, 5 + 8));
    // A selection running off the control gets no frame at the control's edge.
    surface.FillRect(0x123456, 0, 0, 16, 16);
    // The whole 10 x 10 picture maps to 40 x 40 control pixels, past the 16 x 16 control. The left
    // edge falls inside and is framed, while the interior and the cut-off corner stay untouched.
    drawRegionOutline(surface, g, PixelRegion::rect(0, 0, 10, 10), 0);
    EXPECT_EQ(surface.GetPixel(8, 8), 0x123456u);
    EXPECT_EQ(surface.GetPixel(15, 15), 0x123456u);
    EXPECT_NE(surface.GetPixel(0, 8), 0x123456u);
}

} // namespace
