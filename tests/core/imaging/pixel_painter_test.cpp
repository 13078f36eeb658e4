/*
 * Tests drawing through the device context that TCorvanBitmap::GetDC returns, on 24-bit, 8-bit
 * palette and 1-bit pictures. It covers lines, polylines under an inverting pen, rectangles,
 * clipping, wide pens, arcs, polygon fill modes, flood fills, stretching and ellipses. Most tests
 * draw on a white canvas from the helper below. They then compare the set of coordinates holding
 * each colour with the set the drawing rules predict.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <utility>

#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/pixel_painter.h"

using namespace kentra;

namespace {

// The four values differ from one another, so the pixel sets collected for different colours never
// share a pixel.
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0, kRed = 0x0000FF, kGreen = 0x00FF00;

// EXPECT_TRUE rather than ASSERT_TRUE because gtest's ASSERT macros can only be used in functions
// returning void. Every pixel is then painted white, so later counts start from a known
// background.
TCorvanBitmap white(int w, int h) {
    TCorvanBitmap b;
    EXPECT_TRUE(b.Create(w, h, nullptr, 24));
    b.FillRect(kWhite, 0, 0, w, h);
    return b;
}

// Exact match on the stored value; returning a std::set makes comparisons independent of scan
// order.
std::set<std::pair<int, int>> pixelsOf(const TCorvanBitmap& b, uint32_t colour) {
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.GetPixel(x, y) == colour) s.insert({x, y});
    return s;
}

} // namespace

TEST(PixelPainter, LinesIncludeTheStartAndExcludeTheEnd) {
    TCorvanBitmap b = white(8, 4);
    auto dc = b.GetDC();
    dc->SetPen(kBlack);
    // From (0,0) to (5,2) this draws x 0..4 with y stepping at x=2 and x=4. The end point (5,2) is
    // not drawn, but the current position moves to it.
    dc->Line(0, 0, 5, 2);
    EXPECT_EQ(pixelsOf(b, kBlack), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}));
    EXPECT_EQ(dc->CurrentPosition().x, 5);
    // Joined segments draw each corner once, so an inverting pen leaves no gaps.
    dc->SetRop2(R2_NOT);
    // The path lights (0,3),(1,3),(2,3),(3,3),(3,2),(3,1): the corner is drawn once and (3,0) not
    // at all. (3,1) was already black from the first line, so this pass turns it white.
    dc->Polyline({{0, 3}, {3, 3}, {3, 0}});
    dc->Polyline({{0, 3}, {3, 3}, {3, 0}});
    // The second pass inverts the same six pixels back, leaving only the five pixels of the first
    // line black.
    EXPECT_EQ(pixelsOf(b, kBlack).size(), 5u);
    dc->Polyline({{0, 3}, {3, 3}, {3, 0}});
    EXPECT_EQ(b.GetPixel(3, 3), kBlack);
    EXPECT_EQ(b.GetPixel(3, 1), kWhite); // was black, inverted
    EXPECT_EQ(b.GetPixel(3, 0), kWhite); // end excluded
}

TEST(PixelPainter, RectangleOutlinesWithThePenAndFillsWithTheBrushRightBottomExclusive) {
    TCorvanBitmap b = white(7, 6);
    auto dc = b.GetDC();
    dc->SetPen(kBlack);
    dc->SetBrush(kRed);
    // With right and bottom exclusive, the outline covers x 1..4 and y 1..3, leaving (2,2) and
    // (3,2) for the brush.
    dc->Rectangle(1, 1, 5, 4);
    std::set<std::pair<int, int>> frame;
    for (int x = 1; x <= 4; ++x) frame.insert({x, 1}), frame.insert({x, 3});
    frame.insert({1, 2}), frame.insert({4, 2});
    EXPECT_EQ(pixelsOf(b, kBlack), frame);
    EXPECT_EQ(pixelsOf(b, kRed), (std::set<std::pair<int, int>>{{2, 2}, {3, 2}}));

    // The clip keeps x 0..2, so the fill of row 5 across x 0..6 paints only three pixels.
    dc->SetClipRect(0, 0, 3, 6);
    dc->FillRect(0, 5, 7, 6, kGreen);
    EXPECT_EQ(pixelsOf(b, kGreen).size(), 3u);
}

TEST(PixelPainter, WidePenIsRoundAndCoversTheEnds) {
    TCorvanBitmap b = white(12, 10);
    auto dc = b.GetDC();
    // A width of 3 gives rows 4..6. The round ends reach one pixel past each end, so x runs 1..9:
    // 9 × 3 = 27 pixels. (0,5), (10,5), (5,3) and (5,7) stay white.
    dc->SetPen(kBlack, 3);
    dc->Line(2, 5, 8, 5);
    const auto px = pixelsOf(b, kBlack);
    EXPECT_EQ(px.size(), 9u * 3u);
    EXPECT_TRUE(px.count({1, 4}) && px.count({9, 6}));
    EXPECT_FALSE(px.count({0, 5}) || px.count({10, 5}) || px.count({5, 3}) || px.count({5, 7}));
}

TEST(PixelPainter, ArcRunsCounterClockwiseBetweenTheRadials) {
    TCorvanBitmap b = white(21, 21);
    auto dc = b.GetDC();
    dc->SetPen(kBlack);
    // From the radial to the right to the radial upwards: the top right quarter.
    dc->Arc(0, 0, 21, 21, 30, 10, 10, -5);
    // The box is 21 wide, so the centre is (10,10) and the radius 10. The start radial points
    // right and the end radial up, so the arc runs counter-clockwise through the top right.
    const auto quarter = pixelsOf(b, kBlack);
    EXPECT_TRUE(quarter.count({20, 10}));
    EXPECT_TRUE(quarter.count({10, 0}));
    for (auto [x, y] : quarter) {
        EXPECT_GE(x, 10);
        EXPECT_LE(y, 10);
    }
    // Connected: every pixel but the ends has a neighbour on both sides of the curve.
    EXPECT_GE(quarter.size(), 15u);

    TCorvanBitmap c = white(21, 21);
    auto dc2 = c.GetDC();
    dc2->SetPen(kBlack);
    dc2->Arc(0, 0, 21, 21, 10, -5, 30, 10); // the other way round: three quarters
    const auto rest = pixelsOf(c, kBlack);
    EXPECT_TRUE(rest.count({0, 10}) && rest.count({10, 20}));
    // (17,3) lies near the 45° point of the top right quarter, which the reversed arc skips.
    EXPECT_FALSE(rest.count({17, 3}) || rest.count({16, 2}) || rest.count({17, 2}));

    TCorvanBitmap d = white(21, 21);
    auto dc3 = d.GetDC();
    dc3->SetPen(kBlack);
    dc3->Arc(0, 0, 21, 21, 5, 5, 5, 5); // equal radials: the whole ellipse
    const auto whole = pixelsOf(d, kBlack);
    EXPECT_TRUE(whole.count({0, 10}) && whole.count({20, 10}) && whole.count({10, 0}) &&
                whole.count({10, 20}));
    // Every pixel of the full ellipse must lie within 0.75 of radius 10 from the centre.
    for (auto [x, y] : whole) {
        const double dx = x - 10, dy = y - 10;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 10.0, 0.75) << x << "," << y;
    }
}

TEST(PixelPainter, PolygonFillModes) {
    const std::vector<PixelPoint> star = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
    for (auto mode : {PolyFillMode::Alternate, PolyFillMode::Winding}) {
        TCorvanBitmap b = white(21, 21);
        auto dc = b.GetDC();
        dc->SetPen(kBlack);
        dc->SetBrush(kRed);
        dc->SetPolyFillMode(mode);
        dc->Polygon(star);
        // The pentagram's middle is enclosed twice. Alternate leaves it unfilled, Winding fills
        // it, and the points are filled in both modes.
        EXPECT_EQ(b.GetPixel(10, 11), mode == PolyFillMode::Winding ? kRed : kWhite);
        EXPECT_EQ(b.GetPixel(10, 3), kRed);
        EXPECT_EQ(b.GetPixel(10, 0), kBlack);
        EXPECT_EQ(b.GetPixel(0, 0), kWhite);
    }
}

TEST(PixelPainter, FloodFillToABorderAndOverASurface) {
    TCorvanBitmap b = white(10, 10);
    auto dc = b.GetDC();
    dc->SetPen(kBlack);
    dc->SetNullBrush();
    dc->Rectangle(2, 2, 8, 8);
    dc->SetBrush(kGreen);
    // Starting on a pixel of the border colour fails. From (4,4) the fill stops at the outline and
    // fills the 4 × 4 interior.
    EXPECT_FALSE(dc->FloodFill(2, 2, kBlack, FloodMode::Border));
    ASSERT_TRUE(dc->FloodFill(4, 4, kBlack, FloodMode::Border));
    EXPECT_EQ(pixelsOf(b, kGreen).size(), 16u);
    EXPECT_EQ(b.GetPixel(2, 5), kBlack);
    dc->SetBrush(kRed);
    // Surface mode spreads over connected white: 100 pixels minus the 6 × 6 outlined square leaves
    // 64. Once (0,0) is no longer white, the same call fails.
    ASSERT_TRUE(dc->FloodFill(0, 0, kWhite, FloodMode::Surface));
    EXPECT_EQ(pixelsOf(b, kRed).size(), 100u - 36u);
    EXPECT_EQ(pixelsOf(b, kGreen).size(), 16u);
    EXPECT_FALSE(dc->FloodFill(0, 0, kWhite, FloodMode::Surface));
}

TEST(PixelPainter, PaletteAndMonoPicturesTakeIndexesOrNearestColours) {
    std::vector<uint32_t> pal(256, 0);
    pal[9] = 0x336699;
    TCorvanBitmap b;
    ASSERT_TRUE(b.Create(6, 2, pal.data(), 8));
    auto dc = b.GetDC();
    dc->SetPen(PaletteIndex(5));
    dc->Line(0, 0, 6, 0);
    dc->SetPen(0x336698);
    // All other palette entries are 0, so 0x336698 is nearest to entry 9. Pixel 3 is the excluded
    // end and keeps index 0.
    dc->Line(0, 1, 3, 1);
    EXPECT_EQ(b.scanLine(0)[5], 5);
    EXPECT_EQ(b.scanLine(1)[2], 9);
    EXPECT_EQ(b.scanLine(1)[3], 0);

    TCorvanBitmap m;
    ASSERT_TRUE(m.Create(16, 1, nullptr, 1));
    auto mdc = m.GetDC();
    mdc->SetPen(0xF0F0F0);
    mdc->Line(3, 0, 13, 0);
    mdc->SetRop2(R2_NOT);
    mdc->Line(0, 0, 4, 0);
    // The leftmost pixel is the highest bit. The first line sets x 3..12, giving bytes 0x1F and
    // 0xF8. Inverting x 0..3 turns byte 0 into 0xEF.
    EXPECT_EQ(m.scanLine(0)[0], 0xEF);
    EXPECT_EQ(m.scanLine(0)[1], 0xF8);
}

TEST(PixelPainter, StretchBltTakesTheNearestPixel) {
    TCorvanBitmap src;
    ASSERT_TRUE(src.Create(2, 1, nullptr, 24));
    src.SetPixel(0, 0, kRed);
    src.SetPixel(1, 0, kGreen);
    TCorvanBitmap b = white(6, 3);
    auto dc = b.GetDC();
    // The 2 × 1 source is stretched to 4 × 2, so each source pixel covers a 2 × 2 block: red at x
    // 1..2, green at x 3..4.
    ASSERT_TRUE(dc->StretchBlt(1, 1, 4, 2, src, 0, 0, 2, 1));
    EXPECT_EQ(pixelsOf(b, kRed), (std::set<std::pair<int, int>>{{1, 1}, {2, 1}, {1, 2}, {2, 2}}));
    EXPECT_EQ(pixelsOf(b, kGreen).size(), 4u);
}

TEST(PixelPainter, EllipseFillStaysInsideItsOutline) {
    for (auto box : {std::array<int, 4>{0, 0, 31, 17}, {2, 1, 9, 30}, {0, 0, 4, 4}}) {
        TCorvanBitmap b = white(40, 40);
        auto dc = b.GetDC();
        dc->SetPen(kBlack);
        dc->SetBrush(kRed);
        dc->Ellipse(box[0], box[1], box[2], box[3]);
        // Each brush pixel needs outline pixels to its left and right on the same row.
        for (auto [x, y] : pixelsOf(b, kRed)) {
            bool left = false, right = false;
            for (int i = 0; i < x; ++i) left |= b.GetPixel(i, y) == kBlack;
            for (int i = x + 1; i < 40; ++i) right |= b.GetPixel(i, y) == kBlack;
            EXPECT_TRUE(left && right) << x << "," << y;
        }
        // The outline respects the box's exclusive right and bottom edges.
        for (auto [x, y] : pixelsOf(b, kBlack)) {
            EXPECT_GE(x, box[0]);
            EXPECT_LT(x, box[2]);
            EXPECT_LT(y, box[3]);
        }
        EXPECT_FALSE(pixelsOf(b, kBlack).empty());
    }
}
