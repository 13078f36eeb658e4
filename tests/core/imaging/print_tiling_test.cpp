#include <gtest/gtest.h>

#include "core/imaging/print_tiling.h"

using namespace kentra;

// A 600 dpi printer with a printable area of 4800 x 6600 dots: at 160 picture pixels per inch a page
// takes a tile of 1280 x 1760 pixels.
TEST(PrintTiling, OnePageWhenThePictureFitsTwoAcrossWhenOnePixelWider) {
    PrintLayout l;
    ASSERT_TRUE(computePrintLayout(1280, 1760, 160.0, 600, 600, 4800, 6600, l));
    EXPECT_EQ(l.tileWidth, 1280);
    EXPECT_EQ(l.tileHeight, 1760);
    ASSERT_EQ(l.tiles.size(), 1u);
    EXPECT_EQ(l.tiles[0].printedWidth, 4800);
    EXPECT_EQ(l.tiles[0].printedHeight, 6600);

    ASSERT_TRUE(computePrintLayout(1281, 100, 160.0, 600, 600, 4800, 6600, l));
    EXPECT_EQ(l.across, 2);
    EXPECT_EQ(l.down, 1);
    ASSERT_EQ(l.tiles.size(), 2u);
    EXPECT_EQ(l.tiles[1].x, 1280);
    EXPECT_EQ(l.tiles[1].width, 1);
    EXPECT_EQ(l.tiles[1].printedWidth, 3); // trunc(1 * 600 / 160)
    EXPECT_EQ(l.tiles[1].printedHeight, 375);
}

TEST(PrintTiling, TilesRunRowByRowWithTruncatedSizes) {
    PrintLayout l;
    // 300 x 200 dpi, printable 1000 x 700 dots, 96 ppi: tiles of trunc(320) x trunc(336).
    ASSERT_TRUE(computePrintLayout(700, 400, 96.0, 300, 200, 1000, 700, l));
    EXPECT_EQ(l.tileWidth, 320);
    EXPECT_EQ(l.tileHeight, 336);
    EXPECT_EQ(l.across, 3);
    EXPECT_EQ(l.down, 2);
    ASSERT_EQ(l.tiles.size(), 6u);
    const PrintTile& last = l.tiles[5];
    EXPECT_EQ(last.column, 2);
    EXPECT_EQ(last.row, 1);
    EXPECT_EQ(last.x, 640);
    EXPECT_EQ(last.y, 336);
    EXPECT_EQ(last.width, 60);
    EXPECT_EQ(last.height, 64);
    EXPECT_EQ(last.printedWidth, 187);  // trunc(60 * 300 / 96)
    EXPECT_EQ(last.printedHeight, 133); // trunc(64 * 200 / 96)
    EXPECT_EQ(l.tiles[1].column, 1);
    EXPECT_EQ(l.tiles[1].row, 0);
}

TEST(PrintTiling, RefusesLayoutsThatCannotFinish) {
    PrintLayout l;
    EXPECT_FALSE(computePrintLayout(0, 10, 160, 600, 600, 4800, 6600, l));
    EXPECT_FALSE(computePrintLayout(10, 10, 0, 600, 600, 4800, 6600, l));
    EXPECT_FALSE(computePrintLayout(10, 10, 160, 0, 600, 4800, 6600, l));
    EXPECT_FALSE(computePrintLayout(10, 10, 160, 600, 600, 3, 6600, l)); // page narrower than a pixel
}
