/*
 * Checks TCorvanBitmap and PixelRegion. TCorvanBitmap is a picture of 1, 8 or 24 bits per pixel
 * with padded rows, an optional palette and an optional selection region. The tests cover
 * creation, pixel access, blits with raster operations and depth conversion, canvas resizing, the
 * drawing surface that can be handed out only once at a time, locked row buffers, rectangle
 * transfer, pixel block streams, stretching, flipping and change notification. Most tests build a
 * picture with pattern() and compare GetPixel results against patternAt(), so the two helpers must
 * use the same formula.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/pixel_painter.h"

using namespace kentra;

namespace {

// A 24-bit picture whose every pixel is distinct: red = x, green = y, blue = x ^ y.
TCorvanBitmap pattern(int w, int h) {
    // Colours pack red in the low byte and blue in bits 16 to 23. Pixels stay distinct only while
    // w and h are at most 256, because a larger x would spill into the green byte.
    TCorvanBitmap b;
    EXPECT_TRUE(b.Create(w, h, nullptr, 24));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, uint32_t(x) | uint32_t(y) << 8 | uint32_t((x ^ y) & 0xFF) << 16);
    return b;
}

// Must match the formula in pattern() exactly, since expected values in every test come from here.
uint32_t patternAt(int x, int y) {
    return uint32_t(x) | uint32_t(y) << 8 | uint32_t((x ^ y) & 0xFF) << 16;
}

} // namespace

TEST(CorvanBitmap, CreateComputesPaddedRowsAndRefusesBadSizes) {
    struct Case {
        // bpl is the expected row size, rounded up to a multiple of 4 bytes. For example, 5 pixels
        // at 24 bits is 15 bytes, which pads to 16. Nine pixels at 1 bit is 2 bytes, which pads to
        // 4. Thirty-three pixels at 1 bit is 5 bytes, which pads to 8.
        int w, h, bits, bpl;
    } cases[] = {{1, 1, 24, 4}, {5, 2, 24, 16}, {4, 3, 24, 12}, {5, 1, 8, 8}, {9, 1, 1, 4}, {33, 1, 1, 8}};
    for (const auto& c : cases) {
        TCorvanBitmap b;
        ASSERT_TRUE(b.Create(c.w, c.h, nullptr, c.bits));
        EXPECT_EQ(b.bytesPerLine(), c.bpl) << c.w << "x" << c.bits;
        // No bytes beyond the padded rows are allocated.
        EXPECT_EQ(b.pixelBytes(), size_t(c.bpl) * c.h);
        EXPECT_EQ(b.bits(), c.bits);
    }
    TCorvanBitmap b = pattern(4, 4);
    // Zero width, negative height, depth 16, and a size needing about 3e10 bytes at 24 bits must
    // all be refused.
    for (auto bad : {std::array<int, 3>{0, 4, 24}, {4, -1, 24}, {4, 4, 16}, {100000, 100000, 24}}) {
        EXPECT_FALSE(b.Create(bad[0], bad[1], nullptr, bad[2]));
        // A failed Create leaves the object empty.
        EXPECT_TRUE(b.empty());
        EXPECT_EQ(b.width(), 0);
        EXPECT_EQ(b.bits(), 0);
        // Each bad case starts from a valid picture, so the checks above prove that Create cleared
        // it.
        b = pattern(4, 4);
    }
}

TEST(CorvanBitmap, EnsureSizeKeepsDepthAndContentOfTheSameSize) {
    TCorvanBitmap b = pattern(6, 3);
    // Same size: the call keeps depth 24 and the pixels, ignoring the requested depth 8.
    ASSERT_TRUE(b.EnsureSize(6, 3, nullptr, 8));
    EXPECT_EQ(b.bits(), 24);
    EXPECT_EQ(b.GetPixel(5, 2), patternAt(5, 2));
    // A different size recreates the picture at the requested depth.
    ASSERT_TRUE(b.EnsureSize(7, 3, nullptr, 8));
    EXPECT_EQ(b.bits(), 8);
    EXPECT_EQ(b.width(), 7);
}

TEST(CorvanBitmap, GetPixelByDepth) {
    TCorvanBitmap b;
    ASSERT_TRUE(b.Create(2, 2, nullptr, 24));
    // Pixel (1,1) starts at byte 3 of row 1 at 3 bytes per pixel. GetPixel puts red in the low
    // byte, giving 0x00010203.
    b.scanLine(1)[3] = 1, b.scanLine(1)[4] = 2, b.scanLine(1)[5] = 3; // blue, green, red
    EXPECT_EQ(b.GetPixel(1, 1), 0x00010203u);
    // x = 2 is past the last column of a 2-pixel-wide picture.
    EXPECT_EQ(b.GetPixel(2, 0), kInvalidColor);

    std::vector<uint32_t> pal(256, 0);
    pal[7] = 0x123456;
    ASSERT_TRUE(b.Create(3, 1, pal.data(), 8));
    // At 8 bits, an RGB colour is stored as the index of the matching palette entry (7), and
    // GetPixel returns the index, not the colour.
    b.SetPixel(2, 0, 0x123456);
    EXPECT_EQ(b.GetPixel(2, 0), 7u);
    // PaletteIndex bypasses the palette lookup and writes the index byte directly.
    b.SetPixel(1, 0, PaletteIndex(200));
    EXPECT_EQ(b.scanLine(0)[1], 200);

    ASSERT_TRUE(b.Create(10, 1, nullptr, 1));
    b.SetPixel(9, 0, 0xFFFFFF);
    // Pixel 9 is bit 1 of byte 1, counted from the high end, so it is 0x80 >> 1 = 0x40.
    EXPECT_EQ(b.scanLine(0)[1], 0x40);
    EXPECT_EQ(b.GetPixel(9, 0), 0xFFFFFFu);
    EXPECT_EQ(b.GetPixel(8, 0), 0u);
}

TEST(CorvanBitmap, CopyFromIntoEmptyAndIntoAnotherSize) {
    std::vector<uint32_t> pal(256);
    // Only the green byte varies: index i maps to (255 - i) << 8.
    for (int i = 0; i < 256; ++i) pal[i] = uint32_t(255 - i) << 8;
    TCorvanBitmap src;
    ASSERT_TRUE(src.Create(5, 4, pal.data(), 8));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) src.scanLine(y)[x] = uint8_t(10 * y + x);

    TCorvanBitmap copy;
    // Copying into an empty picture takes the source's size, depth, palette and raw bytes.
    ASSERT_TRUE(copy.CopyFrom(src));
    EXPECT_EQ(copy.bits(), 8);
    EXPECT_EQ(copy.palette(), src.palette());
    EXPECT_EQ(std::vector<uint8_t>(copy.pixels(), copy.pixels() + copy.pixelBytes()),
              std::vector<uint8_t>(src.pixels(), src.pixels() + src.pixelBytes()));

    TCorvanBitmap small = pattern(3, 2);
    small.SetRegion(PixelRegion::rect(0, 0, 1, 1));
    // A destination of another size keeps its own 3x2 24-bit shape and its region. Only the
    // overlapping top-left pixels are converted.
    ASSERT_TRUE(small.CopyFrom(src));
    EXPECT_EQ(small.width(), 3);
    EXPECT_EQ(small.height(), 2);
    EXPECT_EQ(small.GetPixel(2, 1), pal[12]); // converted through the source palette
    ASSERT_TRUE(small.HasRegion());
    EXPECT_EQ(*small.Region(), PixelRegion::rect(0, 0, 1, 1));
}

TEST(CorvanBitmap, OneDrawingSurfaceAtATimeAndBlitsNeedTheSourceSurface) {
    TCorvanBitmap a = pattern(4, 4), b = pattern(4, 4);
    // 0x0000FF is red in this packing.
    b.FillRect(0x0000FF, 0, 0, 4, 4);
    auto dc = a.GetDC();
    ASSERT_TRUE(dc);
    EXPECT_TRUE(a.dcInUse());
    // A second request while the surface is out yields nothing.
    EXPECT_FALSE(a.GetDC());
    // The source's surface is out: no pixel of the destination changes.
    EXPECT_FALSE(b.CopyFrom(a));
    EXPECT_FALSE(b.DrawAt(a, 0, 0));
    EXPECT_EQ(b.GetPixel(1, 1), 0x0000FFu);
    // A destination whose surface is out can still be drawn into.
    EXPECT_TRUE(a.CopyFrom(b));
    a.ReleaseDC(dc);
    // ReleaseDC also clears the caller's handle.
    EXPECT_FALSE(dc);
    EXPECT_FALSE(a.dcInUse());
    auto again = a.GetDC();
    EXPECT_TRUE(again);
    // Destroying the painter without ReleaseDC also frees the surface, which is why the copy below
    // succeeds.
    again.reset();
    EXPECT_TRUE(b.CopyFrom(a));
    TCorvanBitmap empty;
    EXPECT_FALSE(empty.GetDC());
}

TEST(CorvanBitmap, PainterOutlivingItsPictureIsHarmless) {
    std::unique_ptr<PixelPainter> dc;
    {
        TCorvanBitmap a = pattern(2, 2);
        dc = a.GetDC();
        ASSERT_TRUE(dc);
    }
    // Destroying the picture detaches its painter. The test passes if LineTo on the detached
    // painter returns normally.
    EXPECT_EQ(dc->picture(), nullptr);
    dc->LineTo(5, 5);
}

TEST(CorvanBitmap, RasterOperationsOnBytes) {
    // Distinct bit patterns make each operation's result unique. For example, SRCAND gives
    // 0x0C0C0C, SRCPAINT gives 0x3F3F3F and SRCINVERT gives 0x333333. Results are masked to 24
    // bits because GetPixel leaves the top byte zero.
    const uint32_t s = 0x0F0F0F, d = 0x3C3C3C;
    struct Case {
        uint32_t rop;
        uint32_t expect;
    } cases[] = {
        {SRCCOPY, s},
        {SRCAND, s & d},
        {SRCPAINT, s | d},
        {SRCINVERT, s ^ d},
        {NOTSRCCOPY, ~s & 0xFFFFFF},
        {DSTINVERT, ~d & 0xFFFFFF},
        {BLACKNESS, 0},
        {WHITENESS, 0xFFFFFF},
        {SRCERASE, s & ~d & 0xFFFFFF},
        {MERGEPAINT, (~s | d) & 0xFFFFFF},
    };
    for (const auto& c : cases) {
        TCorvanBitmap src, dst;
        ASSERT_TRUE(src.Create(3, 2, nullptr, 24));
        ASSERT_TRUE(dst.Create(3, 2, nullptr, 24));
        src.FillRect(s, 0, 0, 3, 2);
        dst.FillRect(d, 0, 0, 3, 2);
        ASSERT_TRUE(dst.CopyFrom(src, c.rop));
        // Checking the last pixel shows the operation covered the whole area, including the final
        // row and column.
        EXPECT_EQ(dst.GetPixel(2, 1), c.expect) << std::hex << c.rop;
    }
}

TEST(CorvanBitmap, CopyAreaAndDrawAtPlaceTheSourceAndClip) {
    TCorvanBitmap src = pattern(8, 8);
    TCorvanBitmap part;
    ASSERT_TRUE(part.Create(3, 2, nullptr, 24));
    // CopyArea reads a block the size of the destination, starting at source (4,5). So part(2,1)
    // comes from src(6,6).
    ASSERT_TRUE(part.CopyArea(src, 4, 5));
    EXPECT_EQ(part.GetPixel(0, 0), patternAt(4, 5));
    EXPECT_EQ(part.GetPixel(2, 1), patternAt(6, 6));

    TCorvanBitmap dst;
    ASSERT_TRUE(dst.Create(5, 5, nullptr, 24));
    dst.FillRect(0xABCDEF, 0, 0, 5, 5);
    // At (3,-1), part row 0 falls above the top and part row 1 lands on dst row 0. Columns 3 and 4
    // take part columns 0 and 1, and part column 2 is clipped. dst(3,1) would need part row 2,
    // which does not exist, so it keeps the fill.
    ASSERT_TRUE(dst.DrawAt(part, 3, -1));
    EXPECT_EQ(dst.GetPixel(3, 0), patternAt(4, 6));
    EXPECT_EQ(dst.GetPixel(4, 0), patternAt(5, 6));
    EXPECT_EQ(dst.GetPixel(2, 0), 0xABCDEFu);
    EXPECT_EQ(dst.GetPixel(3, 1), 0xABCDEFu);

    TCorvanBitmap empty;
    // An empty destination accepts both calls and stays empty.
    EXPECT_TRUE(empty.CopyArea(src, 0, 0));
    EXPECT_TRUE(empty.DrawAt(src, 0, 0));
    EXPECT_TRUE(empty.empty());
}

TEST(CorvanBitmap, BlitsConvertBetweenDepths) {
    TCorvanBitmap mask;
    ASSERT_TRUE(mask.Create(4, 1, nullptr, 1));
    mask.SetPixel(1, 0, 0xFFFFFF);
    TCorvanBitmap colour;
    ASSERT_TRUE(colour.Create(4, 1, nullptr, 24));
    colour.FillRect(0x00FF00, 0, 0, 4, 1);
    // A set mask bit converts to white and a clear bit to black, so AND keeps green only at column
    // 1.
    ASSERT_TRUE(colour.CopyFrom(mask, SRCAND));
    EXPECT_EQ(colour.GetPixel(0, 0), 0u);
    EXPECT_EQ(colour.GetPixel(1, 0), 0x00FF00u);

    std::vector<uint32_t> pal(256, 0);
    pal[1] = 0x0000FF, pal[2] = 0xFF0000;
    TCorvanBitmap indexed;
    ASSERT_TRUE(indexed.Create(2, 1, pal.data(), 8));
    TCorvanBitmap rgb;
    ASSERT_TRUE(rgb.Create(2, 1, nullptr, 24));
    rgb.SetPixel(0, 0, 0x0000F0);
    rgb.SetPixel(1, 0, 0xF00000);
    // The expected indices 1 and 2 are the entries closest to 0x0000F0 and 0xF00000, since every
    // other entry is black.
    ASSERT_TRUE(indexed.CopyFrom(rgb));
    EXPECT_EQ(indexed.GetPixel(0, 0), 1u);
    EXPECT_EQ(indexed.GetPixel(1, 0), 2u);
}

TEST(CorvanBitmap, ResizeCanvasKeepsTopLeftFillsTheRestAndKeepsTheRegion) {
    TCorvanBitmap b = pattern(4, 3);
    const PixelRegion sel = PixelRegion::rect(1, 1, 3, 3);
    b.SetRegion(sel);
    // Growing keeps the top-left pixels, fills the new area with 0x112233, and leaves the region
    // unchanged.
    ASSERT_TRUE(b.ResizeCanvas(6, 5, 0x112233));
    EXPECT_EQ(b.width(), 6);
    EXPECT_EQ(b.GetPixel(3, 2), patternAt(3, 2));
    EXPECT_EQ(b.GetPixel(4, 0), 0x112233u);
    EXPECT_EQ(b.GetPixel(0, 4), 0x112233u);
    ASSERT_TRUE(b.HasRegion());
    EXPECT_EQ(*b.Region(), sel);

    ASSERT_TRUE(b.ResizeCanvas(2, 2, 0));
    EXPECT_EQ(b.GetPixel(1, 1), patternAt(1, 1));
    // Shrinking clips the region to the new bounds: rect(1,1,3,3) becomes rect(1,1,2,2).
    EXPECT_EQ(*b.Region(), PixelRegion::rect(1, 1, 2, 2));

    // A refused size leaves the picture as it was.
    EXPECT_FALSE(b.ResizeCanvas(0, 3, 0));
    EXPECT_EQ(b.width(), 2);

    TCorvanBitmap mono;
    ASSERT_TRUE(mono.Create(9, 1, nullptr, 1));
    mono.SetPixel(8, 0, 0xFFFFFF);
    // Nine and twelve 1-bit pixels both fit in 2 bytes plus padding. Pixel 8 survives, and new
    // pixels 9 to 11 take the fill colour 0.
    ASSERT_TRUE(mono.ResizeCanvas(12, 1, 0));
    EXPECT_EQ(mono.GetPixel(8, 0), 0xFFFFFFu);
    EXPECT_EQ(mono.GetPixel(11, 0), 0u);

    TCorvanBitmap empty;
    // An empty picture resizes into a 24-bit one.
    ASSERT_TRUE(empty.ResizeCanvas(3, 3, 0));
    EXPECT_EQ(empty.bits(), 24);
}

TEST(CorvanBitmap, FillRectIgnoresAndKeepsTheRegionFillRegionIsConfinedToIt) {
    TCorvanBitmap b = pattern(6, 6);
    const PixelRegion sel = PixelRegion::ellipse(0, 0, 6, 6);
    b.SetRegion(sel);
    // FillRect ignores the region. Corner (0,0) lies outside the ellipse but is still filled.
    b.FillRect(0x00FF00, 0, 0, 3, 3);
    EXPECT_EQ(b.GetPixel(0, 0), 0x00FF00u); // outside the ellipse, filled anyway
    EXPECT_EQ(b.GetPixel(3, 3), patternAt(3, 3));
    EXPECT_EQ(*b.Region(), sel);

    // FillRegion paints only inside the ellipse: (3,3) is inside, while corners (0,0) and (5,5)
    // are outside.
    b.FillRegion(0x0000FF);
    EXPECT_EQ(b.GetPixel(5, 5), patternAt(5, 5));
    EXPECT_EQ(b.GetPixel(3, 3), 0x0000FFu);
    EXPECT_EQ(b.GetPixel(0, 0), 0x00FF00u);
}

TEST(CorvanBitmap, RowAccessNestsAndWritesBackOnlyThroughWriteRow) {
    TCorvanBitmap b = pattern(4, 4);
    // Locks nest. The row buffers live until the count returns to zero.
    ASSERT_TRUE(b.LockRows(2));
    ASSERT_TRUE(b.LockRows());
    uint8_t* r0 = b.ReadRow(1, 0);
    uint8_t* r1 = b.ReadRow(2, 1);
    ASSERT_TRUE(r0 && r1);
    // Slot buffers are contiguous, one padded row apart.
    EXPECT_EQ(r1, r0 + b.bytesPerLine());
    r0[0] = 0xEE;
    // Writing into a slot buffer does not touch the picture.
    EXPECT_EQ(b.GetPixel(0, 1), patternAt(0, 1));
    b.UnlockRows();
    EXPECT_EQ(b.ReadRow(1, 0), r0); // still the same buffers
    r0[0] = 0xEE;
    // WriteRow copies slot 0 into row 3. Byte 0 is the blue of pixel 0, which GetPixel places in
    // bits 16 to 23.
    b.WriteRow(3, 0);
    EXPECT_EQ(b.GetPixel(0, 3) >> 16, 0xEEu);
    b.UnlockRows();
    EXPECT_EQ(b.rowLocks(), 0);
    EXPECT_EQ(b.ReadRow(1, 0), nullptr);
    // An extra unlock does not push the count below zero.
    b.UnlockRows();
    EXPECT_EQ(b.rowLocks(), 0);

    TCorvanBitmap empty;
    // An empty picture cannot be locked.
    EXPECT_FALSE(empty.LockRows());
    EXPECT_EQ(empty.rowLocks(), 0);
}

TEST(CorvanBitmap, PutRectOnOneBitUsesWholeBytesFromLeftDivEight) {
    TCorvanBitmap b;
    ASSERT_TRUE(b.Create(32, 2, nullptr, 1));
    const uint8_t block[] = {0xAA, 0xBB, 0xCC, 0x11, 0x22, 0x33};
    // Columns 10..20: bytes 1 and 2 (11 columns = 2 whole bytes from byte 10 div 8).
    ASSERT_TRUE(b.PutRect(block, 3, 10, 0, 21, 2));
    EXPECT_EQ(b.scanLine(0)[0], 0);
    EXPECT_EQ(b.scanLine(0)[1], 0xAA);
    EXPECT_EQ(b.scanLine(0)[2], 0xBB);
    // Byte 3 holds columns 24 to 31, which are outside the rectangle, so it stays zero.
    EXPECT_EQ(b.scanLine(0)[3], 0);
    EXPECT_EQ(b.scanLine(1)[1], 0x11);

    uint8_t got[4] = {};
    // A stride of 2 packs both rows tightly: got = AA BB 11 22.
    ASSERT_TRUE(b.GetRect(got, 2, 10, 0, 21, 2));
    EXPECT_EQ(got[0], 0xAA);
    EXPECT_EQ(got[3], 0x22);
}

TEST(CorvanBitmap, GetRectAndPutRectMoveRectanglesAndClip) {
    TCorvanBitmap a = pattern(5, 4);
    std::vector<uint8_t> block(3 * 3 * 2);
    // Columns 1 to 3 at 3 bytes each give a 9-byte stride. Rows 2 and 3 fill the 18-byte block.
    ASSERT_TRUE(a.GetRect(block.data(), 9, 1, 2, 4, 4));
    TCorvanBitmap b;
    ASSERT_TRUE(b.Create(5, 4, nullptr, 24));
    // b(2,0) receives a(1,2) and b(4,1) receives a(3,3). Column 1 keeps its zero.
    ASSERT_TRUE(b.PutRect(block.data(), 9, 2, 0, 5, 2));
    EXPECT_EQ(b.GetPixel(2, 0), patternAt(1, 2));
    EXPECT_EQ(b.GetPixel(4, 1), patternAt(3, 3));
    EXPECT_EQ(b.GetPixel(1, 0), 0u);
    // Partly outside: only the part inside is written, nothing past the rows.
    ASSERT_TRUE(b.PutRect(block.data(), 9, 3, 3, 6, 5));
    EXPECT_EQ(b.GetPixel(3, 3), patternAt(1, 2));
    EXPECT_EQ(b.GetPixel(4, 3), patternAt(2, 2));
}

TEST(CorvanBitmap, PixelsRoundTripThroughBlocksAndCompressionOneFails) {
    std::vector<uint32_t> pal(256, 0x00FF00);
    for (int bits : {1, 8, 24}) {
        TCorvanBitmap a;
        ASSERT_TRUE(a.Create(13, 7, pal.data(), bits));
        // Padding bytes are filled too, and the whole buffer is compared, so padding must also
        // survive the round trip.
        for (size_t i = 0; i < a.pixelBytes(); ++i) a.pixels()[i] = uint8_t(i * 31 + 7);
        for (int code : {0, 2}) {
            BinWriter w;
            ASSERT_TRUE(a.WritePixels(w, code));
            TCorvanBitmap b;
            ASSERT_TRUE(b.Create(13, 7, pal.data(), bits));
            BinReader r(w.buffer());
            ASSERT_TRUE(b.ReadPixels(r, code));
            EXPECT_EQ(std::vector<uint8_t>(a.pixels(), a.pixels() + a.pixelBytes()),
                      std::vector<uint8_t>(b.pixels(), b.pixels() + b.pixelBytes()))
                << bits << "/" << code;
        }
        BinWriter w;
        // Code 1 is refused: nothing is written, and reading with it fails.
        EXPECT_FALSE(a.WritePixels(w, 1));
        EXPECT_EQ(w.size(), 0u);
        BinReader r(a.pixels(), a.pixelBytes());
        EXPECT_FALSE(a.ReadPixels(r, 1));
    }
}

TEST(CorvanBitmap, DamagedPixelBlockLeavesThePictureAsItWas) {
    TCorvanBitmap a = pattern(20, 20);
    BinWriter w;
    ASSERT_TRUE(a.WritePixels(w, 2));
    std::vector<uint8_t> bad = w.buffer();
    // Flipping bits in the middle of a code-2 stream must make ReadPixels fail.
    bad[bad.size() / 2] ^= 0x55;
    TCorvanBitmap b = pattern(20, 20);
    b.FillRect(0x123456, 0, 0, 20, 20);
    BinReader r(bad);
    EXPECT_FALSE(b.ReadPixels(r, 2));
    // The failed read must not have changed any pixel.
    EXPECT_EQ(b.GetPixel(10, 10), 0x123456u);
}

TEST(CorvanBitmap, StretchNearestAndSmooth) {
    TCorvanBitmap b;
    ASSERT_TRUE(b.Create(2, 1, nullptr, 24));
    b.SetPixel(0, 0, 0x000000);
    // 0xC8 is 200 per channel.
    b.SetPixel(1, 0, 0xC8C8C8);
    TCorvanBitmap n = b;
    ASSERT_TRUE(n.Stretch(4, 2, false));
    EXPECT_EQ(n.GetPixel(1, 1), 0u);
    // Nearest-pixel stretching doubles each column: columns 0 and 1 come from source 0, and
    // columns 2 and 3 from source 1.
    EXPECT_EQ(n.GetPixel(2, 0), 0xC8C8C8u);

    TCorvanBitmap s = b;
    ASSERT_TRUE(s.Stretch(4, 1, true));
    EXPECT_EQ(s.GetPixel(0, 0), 0u);
    EXPECT_EQ(s.GetPixel(3, 0), 0xC8C8C8u);
    // A quarter of 200 is 50, which is 0x32.
    EXPECT_EQ(s.GetPixel(1, 0), 0x323232u); // a quarter of the way
    // A zero size is refused.
    EXPECT_FALSE(s.Stretch(0, 1, true));

    // The design file preview: 80 x 100, nearest pixel.
    TCorvanBitmap big = pattern(160, 250), preview;
    ASSERT_TRUE(preview.Create(80, 100, nullptr, 24));
    ASSERT_TRUE(StretchPicture(big, preview, false));
    // The expected values match sampling at each destination pixel's centre. For example,
    // floor(0.5 * 2) = 1 and floor(0.5 * 2.5) = 1. At the far corner, floor(79.5 * 2) = 159 and
    // floor(99.5 * 2.5) = 248.
    EXPECT_EQ(preview.GetPixel(0, 0), patternAt(1, 1));
    EXPECT_EQ(preview.GetPixel(79, 99), patternAt(159, 248));
}

TEST(CorvanBitmap, FlipsReverseRowsAndColumns) {
    TCorvanBitmap b = pattern(3, 2);
    ASSERT_TRUE(b.FlipVertical());
    EXPECT_EQ(b.GetPixel(2, 0), patternAt(2, 1));
    ASSERT_TRUE(b.FlipHorizontal());
    // After both flips, (0,0) holds the pixel that started at the opposite corner.
    EXPECT_EQ(b.GetPixel(0, 0), patternAt(2, 1));
    EXPECT_EQ(b.GetPixel(2, 1), patternAt(0, 0));

    TCorvanBitmap m;
    ASSERT_TRUE(m.Create(11, 1, nullptr, 1));
    m.SetPixel(0, 0, 0xFFFFFF);
    ASSERT_TRUE(m.FlipHorizontal());
    // Bit 0 must move to column 10, so the padding bits after column 10 cannot shift into the row.
    EXPECT_EQ(m.GetPixel(10, 0), 0xFFFFFFu);
    EXPECT_EQ(m.GetPixel(0, 0), 0u);
    TCorvanBitmap empty;
    EXPECT_FALSE(empty.FlipVertical());
}

TEST(CorvanBitmap, CopiesAreDeepAndChangeNotificationFollowsSizeChanges) {
    TCorvanBitmap a = pattern(3, 3);
    // Copies own separate pixels, and a move leaves the source empty.
    TCorvanBitmap b = a;
    b.SetPixel(0, 0, 0xFFFFFF);
    EXPECT_EQ(a.GetPixel(0, 0), patternAt(0, 0));
    TCorvanBitmap c = std::move(b);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(c.GetPixel(0, 0), 0xFFFFFFu);

    int calls = 0;
    a.setChangeNotification([&] { ++calls; });
    a.ResizeCanvas(4, 4, 0);
    a.Stretch(8, 8, false);
    a.Create(2, 2, nullptr, 24);
    a.FillRect(0, 0, 0, 1, 1);
    // ResizeCanvas, Stretch and Create notify. FillRect does not, which gives 3 calls.
    EXPECT_EQ(calls, 3);
}

TEST(PixelRegion, ShapesAndCombinations) {
    const PixelRegion r = PixelRegion::rect(2, 3, 5, 4);
    EXPECT_EQ(r.bounds(), (PixelRect{2, 3, 5, 4}));
    EXPECT_TRUE(r.contains(4, 3));
    // Rectangles exclude their right and bottom edges.
    EXPECT_FALSE(r.contains(5, 3));

    PixelRegion e = PixelRegion::ellipse(0, 0, 10, 6);
    EXPECT_EQ(e.bounds(), (PixelRect{0, 0, 10, 6}));
    // A corner of the bounding box lies outside the ellipse.
    EXPECT_FALSE(e.contains(0, 0));
    EXPECT_TRUE(e.contains(5, 3));

    PixelRegion u = r;
    u.combine(PixelRegion::rect(4, 3, 8, 4), RegionCombine::Or);
    // Adjacent rectangles on the same row merge into one.
    EXPECT_EQ(u, PixelRegion::rect(2, 3, 8, 4));
    u.combine(PixelRegion::rect(4, 0, 5, 9), RegionCombine::Diff);
    EXPECT_FALSE(u.contains(4, 3));
    // Removing column 4 splits row 3 into [2,4) and [5,8).
    EXPECT_EQ(u.spanCount(), 2);
    u.combine(PixelRegion::rect(0, 0, 3, 9), RegionCombine::And);
    // Only [2,3) of row 3 falls inside x < 3.
    EXPECT_EQ(u, PixelRegion::rect(2, 3, 3, 4));
    u.combine(PixelRegion::rect(2, 3, 3, 4), RegionCombine::Xor);
    EXPECT_TRUE(u.empty());

    // A pentagram: its centre is inside by winding, outside by alternate filling.
    std::vector<PixelPoint> star = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
    // The centre is enclosed twice. An odd-even count puts it outside, while a winding number of 2
    // puts it inside.
    EXPECT_FALSE(PixelRegion::polygon(star, PolyFillMode::Alternate).contains(10, 10));
    EXPECT_TRUE(PixelRegion::polygon(star, PolyFillMode::Winding).contains(10, 10));
    // (10,3) lies in the top point, which is crossed once, so it is inside even by alternate
    // filling.
    EXPECT_TRUE(PixelRegion::polygon(star, PolyFillMode::Alternate).contains(10, 3));
}
