// The zoomable picture controls driven offscreen: mouse positions at a zoom, scrolling, repaint
// after drawing into a layer, a view that follows another one, and the selection outline.
#include "core/imaging/pixel_painter.h"
#include "core/imaging/work_area.h"
#include "ui/imaging/cv_layer_image.h"
#include "ui/imaging/cv_select_image.h"
#include "ui/ui_test_env.h"

#include <QImage>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace kentra;

namespace {

// Colours keep red in the low byte, so kRed shows on screen as Qt::red.
constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0x0000FF;

// A drawing area as the windows set it up: a white background and a "Fancy" layer over it,
// with the background current again.
struct Area {
    TCvLayerImage image;
    Area(int cw, int ch, int pw, int ph) {
        image.resize(cw, ch);
        EXPECT_TRUE(image.Picture().Create(pw, ph, nullptr, 24));
        image.Picture().FillRect(kWhite, 0, 0, pw, ph);
        EXPECT_TRUE(image.AddLayer("Fancy", pw, nullptr, kRed, 24, ph));
        image.SetIndex(0);
    }
    TCvLayer& fancy() { return image.Layers().Layer(1); }
    // Grabs the whole control again on each call, so it reflects the latest repaint.
    QColor shownAt(int x, int y) { return image.grab().toImage().pixelColor(x, y); }
};

TEST(ImagingViewControls, MousePositionsAtAZoomBecomePicturePixels) {
    Area a(200, 150, 300, 300);
    a.image.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&a.image));
    a.image.SetZoom(4, 1, QPoint(0, 0));
    a.image.SetPositionX(10);
    a.image.SetPositionY(20);
    QPoint got(-1, -1);
    int clicks = 0;
    a.image.OnMouseDown = [&](TCvImage* img, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        got = {img->CanvasToBitmapX(x), img->CanvasToBitmapY(y)};
    };
    a.image.OnClick = [&](TCvImage*) { ++clicks; };
    // At zoom 4 from position (10, 20), the click at (45, 13) maps to 10 + 45/4 = 21 and 20 + 13/4
    // = 23.
    QTest::mouseClick(&a.image, Qt::LeftButton, {}, QPoint(45, 13));
    EXPECT_EQ(got, QPoint(21, 23));
    EXPECT_EQ(clicks, 1);

    // Handing picture pixels to the events directly, at a reduced view.
    a.image.SetZoom(1, 2, QPoint(0, 0));
    a.image.SetCoordinationTransfer(true);
    a.image.OnMouseDown = [&](TCvImage*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        got = {x, y};
    };
    QTest::mouseClick(&a.image, Qt::LeftButton, {}, QPoint(45, 13));
    EXPECT_EQ(a.image.PositionX(), 0); // the whole width fits
    EXPECT_EQ(got, QPoint(90, 26));
}

TEST(ImagingViewControls, ScrollingAndZoomingReportPositionChanges) {
    Area a(200, 100, 300, 300);
    int changes = 0;
    a.image.OnPositionChange = [&](TCvImage*) { ++changes; };
    // Setting the same position twice reports a change only once.
    a.image.SetPositionX(50);
    a.image.SetPositionX(50);
    EXPECT_EQ(changes, 1);
    // The position is clamped to the picture width minus the visible width: 300 - 200 = 100 at
    // zoom 1, and 300 - 200/4 = 250 at zoom 4.
    a.image.SetPositionX(10000);
    EXPECT_EQ(a.image.PositionX(), 100);
    EXPECT_EQ(changes, 2);
    a.image.SetZoom(4, 1, QPoint(0, 0));
    EXPECT_EQ(changes, 3);
    a.image.SetPositionX(10000);
    EXPECT_EQ(a.image.PositionX(), 250);
    // Even a SetZoom that repeats the current zoom reports a change.
    a.image.SetZoom(4, 1);
    EXPECT_EQ(changes, 4);
    a.image.SetZoom(1, 2, QPoint(0, 0));
    a.image.SetPositionY(7);
    // At zoom 1/2 a position of 7 comes back as 6, a whole multiple of the 2 picture pixels behind
    // each screen pixel.
    EXPECT_EQ(a.image.PositionY(), 6);
}

TEST(ImagingViewControls, RepaintShowsDrawingOnTheMaskedLayer) {
    Area a(120, 80, 40, 30);
    a.image.SetZoom(4, 1, QPoint(0, 0));
    // This colour fills the area beyond the picture; it shows only once the picture becomes
    // smaller than the control.
    a.image.SetColor(0x808080);
    EXPECT_EQ(a.shownAt(9, 9), QColor(Qt::white)); // the new layer is transparent
    EXPECT_EQ(a.shownAt(119, 79), QColor(Qt::white));
    // Drawn into the "Fancy" mask by the window: shows where the mask is cleared.
    a.fancy().mask.FillRect(PaletteIndex(0), 2, 2, 4, 3);
    a.image.update();
    EXPECT_EQ(a.shownAt(8, 8), QColor(Qt::red));
    EXPECT_EQ(a.shownAt(15, 11), QColor(Qt::red));
    EXPECT_EQ(a.shownAt(16, 8), QColor(Qt::white));
    EXPECT_EQ(a.shownAt(7, 8), QColor(Qt::white));

    // Hidden layer, then a grid from zoom 5 on, then a picture smaller than the control.
    a.fancy().visible = false;
    // Changing visible alone does not repaint; LayersChanged must follow.
    a.image.LayersChanged();
    EXPECT_EQ(a.shownAt(8, 8), QColor(Qt::white));
    a.image.SetGrid(true);
    // No grid is drawn at zoom 4 even with the grid on; at zoom 5 screen column 10 lies on a pixel
    // edge and turns black.
    EXPECT_EQ(a.shownAt(8, 9), QColor(Qt::white));
    a.image.SetZoom(5, 1, QPoint(0, 0));
    EXPECT_EQ(a.shownAt(10, 9), QColor(Qt::black));
    EXPECT_EQ(a.shownAt(11, 9), QColor(Qt::white));
    // The 10 by 10 picture takes 50 screen pixels at zoom 5, so (60, 20) lies outside it and shows
    // the gray set above.
    a.image.ResizeLayer(10, 10, kWhite);
    EXPECT_EQ(a.shownAt(60, 20), QColor(0x80, 0x80, 0x80));
}

TEST(ImagingViewControls, SelectImageFollowsItsParent) {
    Area a(100, 100, 200, 200);
    a.image.SetZoom(4, 1, QPoint(0, 0));
    a.image.SetGrid(true);
    a.image.SetGridGapX(2);
    a.image.SetGridGapY(2);
    TCvSelectImage strip;
    strip.resize(100, 20);
    ASSERT_TRUE(strip.Picture().Create(20, 5, nullptr, 24));
    strip.Picture().FillRect(kRed, 0, 0, 20, 5);
    // While a parent is set, the strip takes the parent's zoom and grid and ignores its own
    // SetZoom and SetGrid.
    strip.SetParentImage(&a.image);
    EXPECT_EQ(strip.GetZoomIn(), 4);
    strip.SetZoom(1, 1);
    strip.SetGrid(false);
    EXPECT_EQ(strip.GetZoomIn(), 4);
    EXPECT_FALSE(strip.Grid());
    strip.SetPositionX(45); // not held to the strip's own picture
    EXPECT_EQ(strip.PositionX(), 45);
    strip.SetPositionX(0);
    strip.SetColorEnable(true);
    strip.SetColor(0x00FF00);
    // The 20-pixel strip picture covers 80 screen pixels at the parent's zoom of 4. Past that, the
    // enabled colour shows; at (0, 0) the parent's grid line shows.
    const QImage shown = strip.grab().toImage();
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::black)); // the parent's grid
    EXPECT_EQ(shown.pixelColor(5, 3), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(90, 10), QColor(Qt::green)); // beyond the 80 pixels of the picture
    strip.SetParentImage(nullptr);
    EXPECT_EQ(strip.GetZoomIn(), 4); // the pair taken over is kept
}

TEST(ImagingViewControls, SelectionOutlineCrawlsAndGoesWithTheSelection) {
    Area a(64, 64, 16, 16);
    a.image.SetZoom(4, 1, QPoint(0, 0));
    TCvWorkArea work(a.image.Layers().PicturePlace());
    // With nothing selected the outline phase does not advance; each call with a selection
    // advances it by one.
    a.image.OutlineBitmapRgn(false);
    EXPECT_EQ(a.image.OutlinePhase(), 0); // nothing selected
    // SelectRect includes its right and bottom edges, so picture columns 2 to 5 are selected,
    // screen x 8 to 23 at zoom 4, and the bounds end at (6, 5).
    ASSERT_TRUE(work.SelectRect(a.image.Picture(), 2, 2, 5, 4));
    a.image.OutlineBitmapRgn(false);
    a.image.OutlineBitmapRgn(false);
    EXPECT_EQ(a.image.OutlinePhase(), 2);
    QImage shown = a.image.grab().toImage();
    for (int x = 8; x < 24; ++x) {
        const QColor expected = outlinePatternBlack(x, 8, 2) ? QColor(Qt::black) : QColor(Qt::white);
        EXPECT_EQ(shown.pixelColor(x, 8), expected) << x;
    }
    std::optional<PixelRegion> old;
    // Dropping hands back the old region and clears the outline; with nothing left selected a
    // second drop returns false.
    ASSERT_TRUE(DropSelection(work, a.image, &old));
    EXPECT_EQ(old->bounds(), (PixelRect{2, 2, 6, 5}));
    shown = a.image.grab().toImage();
    for (int x = 8; x < 24; ++x) EXPECT_EQ(shown.pixelColor(x, 8), QColor(Qt::white)) << x;
    EXPECT_FALSE(DropSelection(work, a.image, nullptr));
}

TEST(ImagingViewShots, LayerImageAtZoom4WithGrid) {
    const char* folder = std::getenv("KENTRA_SHOTS_DIR");
    if (!folder || !*folder) GTEST_SKIP() << "KENTRA_SHOTS_DIR not set";
    Area a(320, 240, 120, 90);
    {
        auto dc = a.image.Picture().GetDC();
        dc->SetPen(0x804000, 1);
        dc->SetBrush(0xF0E0C0);
        dc->Ellipse(4, 4, 60, 50);
        dc->SetBrush(0x40C0FF);
        dc->Rectangle(40, 30, 75, 58);
    }
    // Clears a two-pixel band every 6 pixels of the mask, so the red layer shows as vertical
    // stripes over the drawing.
    for (int x = 0; x < 120; x += 6) a.fancy().mask.FillRect(PaletteIndex(0), x, 0, x + 2, 90);
    a.image.LayersChanged();
    a.image.SetZoom(4, 1, QPoint(0, 0));
    a.image.SetGridGapX(2);
    a.image.SetGridGapY(2);
    a.image.SetGridColor(0xA0A0A0);
    a.image.SetGridMark(4);
    a.image.SetGridMarkColor(0x404040);
    a.image.SetGrid(true);
    TCvWorkArea work(a.image.Layers().PicturePlace());
    // The outline is drawn once after selecting, so the saved picture includes it.
    work.SelectRect(a.image.Picture(), 10, 8, 30, 20);
    a.image.OutlineBitmapRgn(false);
    EXPECT_TRUE(
        kentra::test::shoot(&a.image, QString::fromLocal8Bit(folder), "imaging_layer_image_zoom4_grid.png"));
}

} // namespace
