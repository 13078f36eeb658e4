// Layers composed bottom to top through their masks, from every current layer.
#include "core/imaging/layer_stack.h"

#include <gtest/gtest.h>

using namespace kentra;

namespace {

// Colours are given as GetPixel returns them, red in the low byte and blue in the third.
constexpr uint32_t kGrey = 0x101010, kRed = 0x0000FF, kBlue = 0xFF0000;

// Index 0 in a mask makes the layer show at that pixel; a new layer's mask starts with every pixel
// hidden.
void clearMask(TCvLayer& l, int x, int y) {
    l.mask.SetPixel(x, y, PaletteIndex(0));
}

// Bottom grey; "Fancy" red, shown on the diagonal; "Top" blue, shown at (1,1) and (2,1).
void build(LayerStack& s) {
    // Picture() is the current layer's picture, here still the background, since each AddLayer
    // makes the new layer current.
    ASSERT_TRUE(s.Picture().Create(3, 3, nullptr, 24));
    s.Picture().FillRect(kGrey, 0, 0, 3, 3);
    ASSERT_TRUE(s.AddLayer("Fancy", 3, nullptr, kRed, 24, 3));
    for (int i = 0; i < 3; ++i) clearMask(s.Layer(1), i, i);
    ASSERT_TRUE(s.AddLayer("Top", 3, nullptr, kBlue, 24, 3));
    clearMask(s.Layer(2), 1, 1);
    clearMask(s.Layer(2), 2, 1);
}

// Flattens the composed rectangle row by row, so entry y * width + x is pixel (x, y).
std::vector<uint32_t> composed(const LayerStack& s, PixelRect r = {0, 0, 3, 3}) {
    TCorvanBitmap out;
    s.Compose(r, out);
    std::vector<uint32_t> v;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) v.push_back(out.GetPixel(x, y));
    return v;
}

TEST(LayerStack, StartsWithAnEmptyBackground) {
    LayerStack s;
    EXPECT_EQ(s.LayerCount(), 1);
    EXPECT_EQ(s.Index(), 0);
    EXPECT_EQ(s.Layer(0).name, "Background");
    EXPECT_FALSE(s.Layer(0).hasMask);
    EXPECT_TRUE(s.Picture().empty());
    EXPECT_EQ(*s.PicturePlace(), &s.Picture());
}

// Row-major expectations for the build: the diagonal is red from "Fancy", (1, 1) and (2, 1) are
// blue from "Top" over it, and the rest is grey. Each must hold whichever layer is current.
TEST(LayerStack, SameCompositionFromEveryCurrentLayer) {
    struct Case {
        const char* name;
        bool visible[3];
        std::vector<uint32_t> expected;
    } cases[] = {
        {"all shown", {true, true, true}, {kRed, kGrey, kGrey, kGrey, kBlue, kBlue, kGrey, kGrey, kRed}},
        {"fancy hidden",
         {true, false, true},
         {kGrey, kGrey, kGrey, kGrey, kBlue, kBlue, kGrey, kGrey, kGrey}},
        {"top hidden", {true, true, false}, {kRed, kGrey, kGrey, kGrey, kRed, kGrey, kGrey, kGrey, kRed}},
    };
    for (const Case& c : cases) {
        LayerStack s;
        build(s);
        for (int i = 0; i < 3; ++i) s.Layer(i).visible = c.visible[i];
        // Layer 0 comes again last, to check that moving back rebuilds the same composite.
        for (int current : {0, 1, 2, 0}) {
            ASSERT_TRUE(s.SetIndex(current));
            ASSERT_TRUE(s.RebuildComposites());
            EXPECT_EQ(composed(s), c.expected) << c.name << ", current " << current;
        }
    }
    // Pre-composed layers: a reference when one layer lies below or above, else a picture of its own.
    LayerStack s;
    build(s);
    // With the background current nothing lies below, and the two layers above need a picture of
    // their own.
    s.SetIndex(0);
    EXPECT_EQ(s.Lower(), nullptr);
    EXPECT_NE(s.Upper(), &s.Layer(2).picture);
    // With layer 1 current each side has exactly one layer, so the composites are those layers'
    // own bitmaps.
    s.SetIndex(1);
    EXPECT_EQ(s.Lower(), &s.Layer(0).picture);
    EXPECT_EQ(s.Upper(), &s.Layer(2).picture);
    EXPECT_EQ(s.UpperMask(), &s.Layer(2).mask);
}

// Hiding the current background leaves white wherever no upper layer shows.
TEST(LayerStack, HiddenCurrentBackgroundShowsWhiteUnderTheLayersAbove) {
    LayerStack s;
    build(s);
    s.SetIndex(0);
    s.Layer(0).visible = false;
    s.RebuildComposites();
    const uint32_t W = 0xFFFFFF;
    EXPECT_EQ(composed(s), (std::vector<uint32_t>{kRed, W, W, W, kBlue, kBlue, W, W, kRed}));
    // A part of the rectangle beyond the picture is white too.
    EXPECT_EQ(composed(s, {2, 2, 4, 3}), (std::vector<uint32_t>{kRed, W}));
}

TEST(LayerStack, NewLayerIsTransparentUntilItsMaskIsCleared) {
    LayerStack s;
    ASSERT_TRUE(s.Picture().Create(3, 3, nullptr, 24));
    s.Picture().FillRect(0xFFFFFF, 0, 0, 3, 3);
    ASSERT_TRUE(s.AddLayer("Fancy", 3, nullptr, kRed, 24, 3));
    EXPECT_EQ(s.Index(), 1);
    EXPECT_TRUE(s.Layer(1).hasMask);
    EXPECT_EQ(s.Layer(1).mask.bits(), 1);
    EXPECT_EQ(composed(s), std::vector<uint32_t>(9, 0xFFFFFF));
    // Drawing into the mask shows at once, whichever layer is current.
    clearMask(s.Layer(1), 1, 2);
    EXPECT_EQ(composed(s)[7], kRed);
    s.SetIndex(0);
    clearMask(s.Layer(1), 0, 0);
    const auto v = composed(s);
    EXPECT_EQ(v[0], kRed);
    EXPECT_EQ(v[7], kRed);
    EXPECT_EQ(v[4], 0xFFFFFFu);
}

TEST(LayerStack, AtMost99Layers) {
    LayerStack s;
    // The background plus kMaxLayers - 1 added layers reach the count of 99.
    for (int i = 1; i < kMaxLayers; ++i) ASSERT_TRUE(s.AddLayer("L", 2, nullptr, 0, 24, 2));
    EXPECT_EQ(s.LayerCount(), 99);
    s.SetIndex(40);
    // A refused add leaves both the count and the current index alone; index 99 lies past the last
    // layer, 98.
    EXPECT_FALSE(s.AddLayer("one too many", 2, nullptr, 0, 24, 2));
    EXPECT_EQ(s.LayerCount(), 99);
    EXPECT_EQ(s.Index(), 40);
    EXPECT_FALSE(s.SetIndex(99));
    EXPECT_EQ(s.Index(), 40);
}

// The region set on the background while it is current moves to layer 1 on SetIndex, replacing the
// region set directly on layer 1.
TEST(LayerStack, SelectionFollowsTheCurrentLayer) {
    LayerStack s;
    build(s);
    s.SetIndex(0);
    s.Layer(1).picture.SetRegion(PixelRegion::rect(2, 2, 3, 3));
    s.Picture().SetRegion(PixelRegion::rect(0, 0, 2, 1));
    s.SetIndex(1);
    ASSERT_TRUE(s.Picture().HasRegion());
    EXPECT_EQ(*s.Picture().Region(), PixelRegion::rect(0, 0, 2, 1));
    EXPECT_EQ(*s.PicturePlace(), &s.Layer(1).picture);
}

// ResizeLayer grows all layers to 5 x 4, filling new picture area green and new mask area with
// 0xFFFFFF, so added parts of upper layers stay hidden. The current layer's preview is left empty.
TEST(LayerStack, ResizeGrowsEveryLayerAndKeepsTheContent) {
    LayerStack s;
    build(s);
    s.SetIndex(1);
    ASSERT_TRUE(s.ResizeLayer(5, 4, 0x00FF00));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.Layer(i).picture.width(), 5);
        EXPECT_EQ(s.Layer(i).picture.height(), 4);
        EXPECT_EQ(s.Layer(i).picture.GetPixel(4, 3), 0x00FF00u);
        if (i > 0) {
            EXPECT_EQ(s.Layer(i).mask.GetPixel(4, 3), 0xFFFFFFu) << i;
        }
        EXPECT_EQ(s.Layer(i).preview.width(), i == 1 ? 0 : kLayerPreviewSize);
    }
    EXPECT_EQ(s.Layer(0).preview.GetPixel(499, 499), 0x00FF00u);
    const auto v = composed(s, {0, 0, 5, 4});
    EXPECT_EQ(v[0], kRed);
    // Index 6 is (1, 1), blue from "Top"; index 19 is (4, 3), new area shown from the background.
    EXPECT_EQ(v[5 + 1], kBlue);
    EXPECT_EQ(v[5 * 3 + 4], 0x00FF00u);
    EXPECT_EQ(v[1], kGrey);
    // A zero width is refused.
    EXPECT_FALSE(s.ResizeLayer(0, 4, 0));
}

// The callback fires for changes to whichever picture is current at that moment, not for other
// layers.
TEST(LayerStack, ChangeNotificationReachesOnlyTheCurrentPicture) {
    LayerStack s;
    build(s);
    int calls = 0;
    s.setPictureChanged([&] { ++calls; });
    s.Picture().ResizeCanvas(4, 4, 0);
    EXPECT_EQ(calls, 1);
    s.SetIndex(0);
    s.Layer(2).picture.ResizeCanvas(5, 5, 0);
    EXPECT_EQ(calls, 1);
    s.Picture().Create(2, 2, nullptr, 24);
    EXPECT_EQ(calls, 2);
}

// Adding an 8-bit layer makes the current picture and its mask 8-bit. Mask value 255 hides a pixel
// and 0 shows it, here palette entry 5, 5 << 8 = 0x500.
TEST(LayerStack, EightBitLayerWithAPalette) {
    std::array<uint32_t, 256> pal{};
    for (int i = 0; i < 256; ++i) pal[size_t(i)] = uint32_t(i) << 8;
    LayerStack s;
    ASSERT_TRUE(s.Picture().Create(3, 3, nullptr, 24));
    s.Picture().FillRect(kGrey, 0, 0, 3, 3);
    ASSERT_TRUE(s.AddLayer("P", 3, pal.data(), PaletteIndex(5), 8, 3));
    EXPECT_EQ(s.Picture().bits(), 8);
    EXPECT_EQ(s.Layer(1).mask.bits(), 8);
    EXPECT_EQ(s.Layer(1).mask.GetPixel(0, 0), 255u);
    EXPECT_EQ(s.Palette()[5], 0x500u);
    s.Layer(1).mask.SetPixel(2, 0, PaletteIndex(0));
    const auto v = composed(s);
    EXPECT_EQ(v[2], 0x500u);
    EXPECT_EQ(v[1], kGrey);
}

} // namespace
