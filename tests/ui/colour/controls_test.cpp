// The colour picker controls: palette grid, CMY sliders, HLS fields, colour grid and the shape
// control.
#include "core/colour/palette.h"
#include "ui/colour/dib256_palette.h"
#include "ui/imaging/cv_cmy.h"
#include "ui/imaging/cv_color_grid.h"
#include "ui/imaging/cv_hls.h"
#include "ui/imaging/cv_shape.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace kentra;

namespace {

// A grid of 8 x 6 cells 20 x 20 pixels (the scroll bar takes 16 of the width).
struct Grid {
    TPalette palette;
    TDIB256Palette grid;
    int choiceEvents = 0, cursorEvents = 0, useEvents = 0;
    Grid() {
        grid.resize(8 * 20 + 16, 6 * 20);
        grid.SetPalette(&palette);
        // Each callback only counts, so the tests can check how often each event was raised.
        grid.OnChoiceIndexChange = [this] { ++choiceEvents; };
        grid.OnCursorIndexChange = [this] { ++cursorEvents; };
        grid.OnUseColorChange = [this] { ++useEvents; };
    }
};

TEST(PaletteGrid, ScrollRangeAndWindowFollowTheColumns) {
    Grid g;
    // 250 / 8 - 6 + 1 = 31 - 6 + 1 = 26 steps, matching the scroll bar maximum. The top entry is
    // eight per step plus 2, so position 3 shows from entry 26, and 99 is cut to 26 (from entry
    // 210).
    EXPECT_EQ(g.grid.ScrollMax(), 250 / 8 - 6 + 1);
    EXPECT_EQ(g.grid.ScrollBar()->maximum(), 26);
    g.grid.SetScrollPosition(3);
    EXPECT_EQ(g.grid.TopIndex(), 3 * 8 + 2);
    g.grid.SetScrollPosition(99);
    EXPECT_EQ(g.grid.ScrollPosition(), 26);
    EXPECT_EQ(g.grid.TopIndex(), 26 * 8 + 2);

    // The palette window's grid: 7 x 4.
    g.grid.SetColumns(7);
    g.grid.SetRows(4);
    // With seven columns and four rows the range is 250 / 7 - 4 + 1 = 35 - 4 + 1 = 32.
    EXPECT_EQ(g.grid.ScrollMax(), 250 / 7 - 4 + 1);
    // Properties keep their limits.
    g.grid.SetColumns(40);
    g.grid.SetRows(0);
    g.grid.SetInset(9);
    EXPECT_EQ(g.grid.Columns(), 16);
    EXPECT_EQ(g.grid.Rows(), 1);
    EXPECT_EQ(g.grid.Inset(), 6);
}

TEST(PaletteGrid, ChoosingOutsideTheWindowCentresItsRow) {
    Grid g;
    // Entry 200 lies in row (200 - 2) / 8 = 24. Centring it in six rows puts the scroll at 24 - 3
    // = 21, so the window shows 170 to 217. The choice also raises useColor to 200, fires one
    // choice and one use event, and keeps the earlier choice 2 as the previous one.
    g.grid.SetChoiceIndex(200);
    EXPECT_EQ(g.grid.ScrollPosition(), 21);
    EXPECT_EQ(g.grid.TopIndex(), 170);
    EXPECT_EQ(g.grid.ChoiceIndex(), 200);
    EXPECT_EQ(g.grid.PreviousChoiceIndex(), 2);
    EXPECT_EQ(g.palette.useColor, 200);
    EXPECT_EQ(g.choiceEvents, 1);
    EXPECT_EQ(g.useEvents, 1);

    // A visible entry does not scroll; choosing it again changes nothing; useColor never falls.
    g.grid.SetChoiceIndex(175);
    EXPECT_EQ(g.grid.TopIndex(), 170);
    EXPECT_EQ(g.palette.useColor, 200);
    g.grid.SetChoiceIndex(175);
    EXPECT_EQ(g.choiceEvents, 2);

    // Near the ends the window stops at the scroll range.
    g.grid.SetChoiceIndex(251);
    EXPECT_EQ(g.grid.ScrollPosition(), 26);
    g.grid.SetChoiceIndex(3);
    EXPECT_EQ(g.grid.ScrollPosition(), 0);

    // Without a palette nothing is chosen.
    TDIB256Palette bare;
    // With no palette set, the choice stays at its starting value 2.
    bare.SetChoiceIndex(40);
    EXPECT_EQ(bare.ChoiceIndex(), 2);
}

TEST(PaletteGrid, MouseChoosesAndPointsWithClamping) {
    Grid g;
    // Cell (column 3, row 2) shows entry 2 + 2 * 8 + 3.
    QTest::mouseClick(&g.grid, Qt::LeftButton, {}, QPoint(3 * 20 + 10, 2 * 20 + 10));
    EXPECT_EQ(g.grid.ChoiceIndex(), 21);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&g.grid, &move);
    EXPECT_EQ(g.grid.CursorIndex(), 2);
    EXPECT_GE(g.cursorEvents, 1);

    struct Case {
        QPoint at;
        int entry;
    };
    g.grid.SetScrollPosition(26); // entries 210 .. 257
    // Points outside the cells are pulled to the nearest cell: (-40, -40) to the first (210), x =
    // 500 to column 7 (217) and y = 500 to row 5 (250). Column 7 of row 5 would be entry 257, past
    // the last one, so it gives 251.
    for (const Case& c : {Case{{10, 10}, 210}, Case{{-40, -40}, 210}, Case{{500, 10}, 217},
                          Case{{10, 500}, 250}, Case{{150, 119}, 251}, Case{{10, 5 * 20 + 3}, 250}}) {
        EXPECT_EQ(g.grid.entryAt(c.at), c.entry) << c.at.x() << "," << c.at.y();
    }
    // A click below the last row of the scrolled grid chooses 251 at most.
    QTest::mouseClick(&g.grid, Qt::LeftButton, {}, QPoint(7 * 20 + 5, 6 * 20 - 1));
    EXPECT_EQ(g.grid.ChoiceIndex(), 251);
}

TEST(PaletteGrid, UseCountIsKeptOnlyWhileThePaletteHasOne) {
    Grid g;
    // While the palette's useColor is non-zero, the grid sets it. Once it is zero, setting 60
    // leaves it at 0, yet each call still raises the use event.
    g.grid.SetUseColor(40);
    EXPECT_EQ(g.grid.GetUseColor(), 40);
    g.palette.useColor = 0;
    g.grid.SetUseColor(60);
    EXPECT_EQ(g.grid.GetUseColor(), 0);
    EXPECT_EQ(g.useEvents, 2);
}

TEST(CmyControl, PressDragAndPercent) {
    TCvCMY cmy;
    cmy.resize(266, 80);
    int colourEvents = 0, cyanEvents = 0;
    cmy.OnColorChange = [&] { ++colourEvents; };
    cmy.OnCyanChange = [&] { ++cyanEvents; };
    EXPECT_EQ(cmy.barLength(), 256);
    // A press at x = 133 gives cyan 127, shown as 49%. 127 is above 49.5% of both 255 and 256, so
    // the percentage is cut down, not rounded.
    QTest::mousePress(&cmy, Qt::LeftButton, {}, QPoint(133, 5));
    EXPECT_EQ(cmy.Cyan(), 127);
    EXPECT_EQ(cmy.PercentText(0), QStringLiteral("49%"));
    EXPECT_EQ(cyanEvents, 1);
    EXPECT_EQ(colourEvents, 1);
    // Dragging past either end keeps the value at 0 or 255.
    QTest::mouseMove(&cmy, QPoint(400, 5));
    EXPECT_EQ(cmy.Cyan(), 255);
    QTest::mouseRelease(&cmy, Qt::LeftButton, {}, QPoint(400, 5));
    // The third bar starts at 6u = 60.
    QTest::mouseClick(&cmy, Qt::LeftButton, {}, QPoint(5, 65));
    EXPECT_EQ(cmy.Yellow(), 0);
    EXPECT_EQ(cmy.Color(), TColor(0 + 255 * 256 + 255 * 65536));

    // Vertical: the value grows upwards from the bottom.
    TCvCMY vertical;
    vertical.SetKind(TKindCMY::Vertical);
    vertical.resize(80, 266);
    // The click is a quarter of the 256-pixel bar below its top, so three quarters lie beneath it:
    // 192 scaled to 0..255 is 192 * 255 / 256 = 191.
    QTest::mouseClick(&vertical, Qt::LeftButton, {}, QPoint(35, 5 + 256 / 4));
    EXPECT_EQ(vertical.Magenta(), 192 * 255 / 256);
}

TEST(CmyControl, SettingTheColourRaisesEveryEvent) {
    TCvCMY cmy;
    int events = 0;
    cmy.OnCyanChange = cmy.OnMagentaChange = cmy.OnYellowChange = cmy.OnColorChange = [&] { ++events; };
    // Red 255, green 0, blue 0 give cyan 255 - 255 = 0, and magenta and yellow 255 - 0 = 255; the
    // one shared counter sees each of the four events once.
    cmy.SetColor(RGB2TColor(255, 0, 0));
    EXPECT_EQ(cmy.Cyan(), 0);
    EXPECT_EQ(cmy.Magenta(), 255);
    EXPECT_EQ(cmy.Yellow(), 255);
    EXPECT_EQ(events, 4);
    EXPECT_EQ(cmy.Color(), RGB2TColor(255, 0, 0));
}

TEST(HlsControl, ValuesAreClampedAndGivenByColour) {
    TCvHLS hls;
    hls.resize(210, 100);
    hls.SetHue(200);
    struct Case {
        int hue, lig, sat;
        int keptHue, keptLig, keptSat;
    };
    for (const Case& c :
         {Case{-5, -1, 101, 0, 0, 100}, Case{400, 150, 50, 359, 100, 50}, Case{120, 50, 100, 120, 50, 100}}) {
        hls.SetHue(c.hue);
        hls.SetLig(c.lig);
        hls.SetSat(c.sat);
        EXPECT_EQ(hls.Hue(), c.keptHue);
        EXPECT_EQ(hls.Lig(), c.keptLig);
        EXPECT_EQ(hls.Sat(), c.keptSat);
    }
    EXPECT_EQ(hls.Color(), RGB2TColor(0, 255, 0));

    int events = 0;
    hls.OnHueChange = hls.OnLigChange = hls.OnSatChange = hls.OnColorChange = [&] { ++events; };
    // White sets lightness 100 and saturation 0 but leaves the hue at the earlier 120, and black
    // also leaves the hue alone.
    hls.SetColor(kWhite);
    EXPECT_EQ(hls.Lig(), 100);
    EXPECT_EQ(hls.Sat(), 0);
    EXPECT_EQ(hls.Hue(), 120);
    EXPECT_EQ(events, 4);
    hls.SetColor(kBlack);
    EXPECT_EQ(hls.Lig(), 0);
    EXPECT_EQ(hls.Hue(), 120);
    hls.SetColor(RGB2TColor(0, 0, 255));
    EXPECT_EQ(hls.Hue(), 240);
    EXPECT_EQ(hls.Lig(), 50);
    EXPECT_EQ(hls.Sat(), 100);
}

TEST(HlsControl, PressesSetHueSaturationAndLightness) {
    TCvHLS hls;
    hls.resize(210, 100); // squares of 90, radius 44, the second from x = 120
    ASSERT_EQ(hls.radius(), 44);
    ASSERT_EQ(hls.secondSquare().x(), 120);
    // Saturation is the distance from the disc centre over the radius: 0 at the centre, 44/44 at
    // the top edge (100) and 22/44 half-way right (50). Straight up gives hue 90 and straight
    // right gives hue 0.
    QTest::mouseClick(&hls, Qt::LeftButton, {}, QPoint(44, 44));
    EXPECT_EQ(hls.Hue(), 180);
    EXPECT_EQ(hls.Sat(), 0);
    QTest::mouseClick(&hls, Qt::LeftButton, {}, QPoint(44, 0));
    EXPECT_EQ(hls.Hue(), 90);
    EXPECT_EQ(hls.Sat(), 100);
    QTest::mouseClick(&hls, Qt::LeftButton, {}, QPoint(44 + 22, 44));
    EXPECT_EQ(hls.Hue(), 0);
    EXPECT_EQ(hls.Sat(), 50);
    // x = 150 is inside the second square, which sets lightness: higher points give more, and the
    // bottom row y = 99 gives 0.
    QTest::mouseClick(&hls, Qt::LeftButton, {}, QPoint(150, 22));
    EXPECT_EQ(hls.Lig(), 75);
    QTest::mouseClick(&hls, Qt::LeftButton, {}, QPoint(150, 99));
    EXPECT_EQ(hls.Lig(), 0);

    TCvHLS ring;
    ring.SetKind(TKindHLS::Union);
    ring.resize(104, 104); // square 100, R = 50 about (52, 52)
    QTest::mouseClick(&ring, Qt::LeftButton, {}, QPoint(52, 52 - 45));
    EXPECT_EQ(ring.Hue(), 90);
    QTest::mouseClick(&ring, Qt::LeftButton, {}, QPoint(52 - 20 + 1, 52));
    EXPECT_EQ(ring.Lig(), 50);
    EXPECT_EQ(ring.Sat(), 1);
}

TEST(ColourGrid, LayoutFitsOrScrolls) {
    TCvColorGrid grid;
    ASSERT_EQ(grid.size(), QSize(200, 100));
    grid.SetColorCount(1);
    // A single colour fills the control less 2 pixels on each side. (199, 99) lies in that border
    // and hits no cell, which gives -1.
    EXPECT_EQ(grid.cellRect(0), QRect(2, 2, 196, 96));
    EXPECT_EQ(grid.GetColorIndex(100, 50), 0);
    EXPECT_EQ(grid.GetColorIndex(199, 99), -1);

    grid.SetColorCount(6);
    EXPECT_FALSE(grid.scrolls());
    EXPECT_EQ(grid.columns() * grid.rows() >= 6, true);
    EXPECT_EQ(grid.cellRect(1).width(), 200 / grid.columns() - 4);

    // 11 x 5 cells of 18 pixels hold 55: a hundred scroll by columns of 14-pixel cells.
    grid.ReDrawCell(2, 0x123456);
    grid.SetColorCount(100);
    EXPECT_TRUE(grid.scrolls());
    EXPECT_EQ(grid.CellColor(2), TColor(0x123456));
    EXPECT_EQ(grid.CellColor(99), grid.BackColor());
    // 100 cells in 5 rows make 20 columns, 11 of them visible, so the scroll runs 0..9. Cells fill
    // each column downward first, so cell 6 is column 1, row 1, at 2 + 18 = 20 on both axes.
    EXPECT_EQ(grid.MaxPos(), 20 - 11);
    EXPECT_EQ(grid.cellRect(6), QRect(20, 20, 14, 14));
    // 50 is cut to 9. Column 1 is then scrolled off, so its rect is null, and the top-left cell is
    // column 9, row 0: 9 * 5 = 45.
    grid.SetPos(50);
    EXPECT_EQ(grid.Pos(), 9);
    EXPECT_TRUE(grid.cellRect(6).isNull());
    EXPECT_EQ(grid.GetColorIndex(3, 3), 45);
    grid.DrawNullSquare();
    EXPECT_EQ(grid.CellColor(2), grid.BackColor());
}

TEST(ShapeControl, ToothSizeAndScissorsOutline) {
    TCvShape shape;
    ASSERT_EQ(shape.size(), QSize(65, 65));
    struct Case {
        int given, kept;
    };
    // A size outside the accepted range is refused and the old size stays: 15 after 3 keeps 3, and
    // 0 after 14 keeps 14.
    for (const Case& c : {Case{3, 3}, Case{15, 3}, Case{4, 4}, Case{14, 14}, Case{0, 14}}) {
        shape.SetSciSize(c.given);
        EXPECT_EQ(shape.SciSize(), c.kept) << c.given;
    }
    shape.SetSciSize(3); // refused: stays 14
    shape.SetShape(cvstScissors);
    // With size 14 over 50 pixels, each direction gives 50 / 14 = 3, so the outline has 2 * (3 +
    // 3) = 12 points.
    EXPECT_EQ(shape.outline().size(), 2 * (50 / 14 + 50 / 14));
    TCvShape fresh;
    fresh.SetShape(cvstScissors);
    EXPECT_EQ(fresh.outline().size(), 80);
}

} // namespace
