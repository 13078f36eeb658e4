// The selection of a layer picture and its mask.
#include "core/imaging/layer_stack.h"
#include "core/imaging/work_area.h"

#include <gtest/gtest.h>

using namespace kentra;

namespace {

TEST(WorkArea, SelectRectIncludesBothCorners) {
    TCorvanBitmap pic;
    ASSERT_TRUE(pic.Create(20, 20, nullptr, 24));
    // The work area is given the address of a picture pointer and reads its target through it.
    TCorvanBitmap* place = &pic;
    TCvWorkArea area(&place);
    // Corners may come in either order and both are included: x 2..5 and y 3..7, stored with
    // exclusive right and bottom. The mask is 1-bit and sized to those bounds.
    ASSERT_TRUE(area.SelectRect(pic, 5, 7, 2, 3));
    EXPECT_EQ(pic.Region()->bounds(), (PixelRect{2, 3, 6, 8}));
    EXPECT_EQ(area.Bounds(), (PixelRect{2, 3, 6, 8}));
    EXPECT_FALSE(area.Complex());
    ASSERT_EQ(area.Mask().bits(), 1);
    ASSERT_EQ(area.Mask().width(), 4);
    ASSERT_EQ(area.Mask().height(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(area.Mask().GetPixel(x, y), 0xFFFFFFu);

    // Clipped to the picture; wholly outside it, nothing stays selected.
    ASSERT_TRUE(area.SelectRect(pic, 18, 18, 30, 25));
    EXPECT_EQ(area.Bounds(), (PixelRect{18, 18, 20, 20}));
    // A rectangle wholly off the picture still returns true, but it removes the picture's region
    // and empties the mask.
    ASSERT_TRUE(area.SelectRect(pic, 30, 30, 40, 40));
    EXPECT_FALSE(pic.HasRegion());
    EXPECT_TRUE(area.Mask().empty());
}

TEST(WorkArea, MaskIsWhiteInsideTheRegionOnly) {
    for (int bits : {24, 8}) {
        TCorvanBitmap pic;
        ASSERT_TRUE(pic.Create(10, 10, nullptr, bits));
        TCorvanBitmap* place = &pic;
        TCvWorkArea area(&place);
        // An L shape: the column x=2 for y 2..5, plus the row y=5 for x 2..5. In mask coordinates
        // relative to (2,2), that is column 0 and row 3.
        PixelRegion l = PixelRegion::rect(2, 2, 3, 6);
        l.combine(PixelRegion::rect(2, 5, 6, 6), RegionCombine::Or);
        pic.SetRegion(l);
        ASSERT_TRUE(area.SetRegion(pic.Region()));
        EXPECT_EQ(area.Bounds(), (PixelRect{2, 2, 6, 6}));
        ASSERT_EQ(area.Mask().bits(), bits == 8 ? 8 : 1);
        const uint32_t white = bits == 8 ? 255 : 0xFFFFFF;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(area.Mask().GetPixel(x, y), x == 0 || y == 3 ? white : 0u)
                    << bits << ": " << x << "," << y;
        // Against an 8-bit picture the mask is 8-bit, with 255 as white and a grey palette.
        if (bits == 8) {
            EXPECT_EQ(area.Mask().palette()[128], 0x808080u);
        }
        // Passing null drops only the mask; the region stays on the picture.
        ASSERT_TRUE(area.SetRegion(nullptr));
        EXPECT_TRUE(area.Mask().empty());
        EXPECT_TRUE(pic.HasRegion()); // the region itself belongs to the picture
    }
}

TEST(WorkArea, ManyRunsMakeAComplexRegion) {
    std::vector<uint8_t> checker(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) checker[size_t(y * 64 + x)] = (x + y) & 1;
    const PixelRegion r = PixelRegion::fromMask(checker.data(), 64, 64, 64);
    TCorvanBitmap pic;
    ASSERT_TRUE(pic.Create(64, 64, nullptr, 24));
    TCorvanBitmap* place = &pic;
    TCvWorkArea area(&place);
    ASSERT_TRUE(area.SetRegion(&r));
    EXPECT_TRUE(area.Complex());
    // The inclusive corners 0..63 cover the whole picture as one rectangle, which is not complex.
    ASSERT_TRUE(area.SelectRect(pic, 0, 0, 63, 63));
    EXPECT_FALSE(area.Complex());
}

TEST(WorkArea, ClearAndDropFollowTheCurrentLayer) {
    LayerStack s;
    ASSERT_TRUE(s.Picture().Create(8, 8, nullptr, 24));
    ASSERT_TRUE(s.AddLayer("Fancy", 8, nullptr, 0, 24, 8));
    TCvWorkArea area(s.PicturePlace());
    // Target follows the stack's current layer, since the work area holds the stack's picture
    // place.
    EXPECT_EQ(area.Target(), &s.Layer(1).picture);
    s.SetIndex(0);
    EXPECT_EQ(area.Target(), &s.Layer(0).picture);

    EXPECT_FALSE(area.DropSelection(nullptr).has_value());
    area.SelectRect(s.Picture(), 1, 1, 3, 2);
    std::optional<PixelRegion> old;
    // DropSelection returns the bounds to repaint and moves the old region into `old`. Without a
    // selection it returns nothing.
    const auto repaint = area.DropSelection(&old);
    ASSERT_TRUE(repaint.has_value());
    EXPECT_EQ(*repaint, (PixelRect{1, 1, 4, 3}));
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(*old, PixelRegion::rect(1, 1, 4, 3));
    EXPECT_FALSE(s.Picture().HasRegion());
    EXPECT_TRUE(area.Mask().empty());

    area.SelectRect(s.Picture(), 0, 0, 1, 1);
    area.SavedRegions().push_back(PixelRegion::rect(0, 0, 1, 1));
    // false keeps the saved regions; true clears them too.
    area.ClearSelection(false);
    EXPECT_FALSE(s.Picture().HasRegion());
    EXPECT_TRUE(area.Mask().empty());
    EXPECT_EQ(area.SavedRegions().size(), 1u);
    area.ClearSelection(true);
    EXPECT_TRUE(area.SavedRegions().empty());
}

} // namespace
