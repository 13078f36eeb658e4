/*
 * Tests scaleToFit and designThumbnail. scaleToFit resizes a 24-bit TCorvanBitmap so that its
 * longer side equals the requested size; it averages by covered area when shrinking and repeats
 * pixels when enlarging. designThumbnail picks its source in a fixed order. It uses the document's
 * simulation image first. Failing that, it uses the stored preview, but only if some pixel in it
 * is non-zero. Otherwise it draws the chart with the given cell tile.
 */
#include "core/files/design_thumbnail.h"

#include "core/document/document.h"
#include "core/lapping/chart_render.h"

#include <gtest/gtest.h>

#include <set>

using namespace kentra;

namespace {

// Creates a blank 24-bit picture; the EXPECT reports a failed Create without stopping the test.
TCorvanBitmap picture(int w, int h) {
    TCorvanBitmap p;
    EXPECT_TRUE(p.Create(w, h, nullptr, 24));
    return p;
}

} // namespace

TEST(DesignThumbnail, ShrinkingAveragesFineLinesInsteadOfDroppingThem) {
    // One-pixel black and white columns: a thumbnail must turn them grey, not pick one of them.
    TCorvanBitmap stripes = picture(400, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x) stripes.SetPixel(x, y, x % 2 ? 0xFFFFFF : 0);
    TCorvanBitmap out;
    // 400 by 200 shrinks by four to 100 by 50, so each target pixel averages two black and two
    // white columns: 255 / 2 rounds to 128.
    ASSERT_TRUE(scaleToFit(stripes, 100, out));
    EXPECT_EQ(out.width(), 100);
    EXPECT_EQ(out.height(), 50);
    for (int x = 0; x < 100; ++x) {
        const uint32_t c = out.GetPixel(x, 10);
        EXPECT_NEAR(int(c & 0xFF), 128, 1) << x;
    }
    // At a ratio that is no whole number each target pixel still weighs exactly what it covers.
    ASSERT_TRUE(scaleToFit(stripes, 128, out));
    // 255 * 1.125 / 3.125 = 91.8, which rounds to 92.
    EXPECT_EQ(out.GetPixel(0, 0) & 0xFF, 92u); // 1.125 white of 3.125 pixels
}

TEST(DesignThumbnail, EnlargingRepeatsPixels) {
    TCorvanBitmap small = picture(2, 3);
    small.SetPixel(0, 0, 0x0000FF);
    small.SetPixel(1, 2, 0x00FF00);
    TCorvanBitmap out;
    // The taller side 3 reaches 12 at a factor of 4, so the width 2 becomes 8.
    ASSERT_TRUE(scaleToFit(small, 12, out));
    EXPECT_EQ(out.width(), 8);
    EXPECT_EQ(out.height(), 12);
    std::set<uint32_t> colours;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) colours.insert(out.GetPixel(x, y));
    // 0 comes from the pixels never set, so the untouched pixels of a new picture are black.
    EXPECT_EQ(colours, (std::set<uint32_t>{0, 0x0000FF, 0x00FF00})); // no blended colours
    // An empty source and a zero target size are both refused.
    EXPECT_FALSE(scaleToFit(TCorvanBitmap(), 12, out));
    EXPECT_FALSE(scaleToFit(small, 0, out));
}

TEST(DesignThumbnail, SimulationThenStoredPreviewThenChart) {
    Document doc;
    doc.startUp(MachineDefaults());
    const TCorvanBitmap tile = makeCellTile(0);
    TCorvanBitmap preview = picture(80, 100), out;
    ThumbnailSource source{};

    // The new document has no simulation image and the preview is all zero, so the thumbnail falls
    // through to the chart.
    ASSERT_TRUE(designThumbnail(doc, preview, tile, 96, out, &source));
    EXPECT_EQ(source, ThumbnailSource::Chart); // an all-zero preview shows nothing
    EXPECT_EQ(std::max(out.width(), out.height()), 96);
    EXPECT_TRUE(pictureHasContent(out));

    preview.SetPixel(5, 5, 0x123456);
    ASSERT_TRUE(designThumbnail(doc, preview, tile, 96, out, &source));
    EXPECT_EQ(source, ThumbnailSource::StoredPreview);
    // The 80 by 100 preview is taller than wide, so its height takes the 96.
    EXPECT_EQ(out.height(), 96);

    doc.simulationImage = picture(300, 150);
    ASSERT_TRUE(designThumbnail(doc, preview, tile, 96, out, &source));
    EXPECT_EQ(source, ThumbnailSource::Simulation);
    EXPECT_EQ(out.width(), 96);
    // The simulation image wins even though the preview now has content; 300 by 150 scales to 96
    // by 48.
    EXPECT_EQ(out.height(), 48);
}
