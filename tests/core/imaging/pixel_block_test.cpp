/*
 * Checks writePixelBlock and readPixelBlock. Code 2 writes a four-byte little-endian length, then
 * a compressed stream, or the raw bytes when compression does not shrink them. Code 0 copies bytes
 * with no header, and other codes write and read nothing. Damaged code-2 blocks must fail, with
 * the reader's failed flag matching each case, and a block stored in the test data must decode.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/imaging/pixel_block.h"
#include "core/io/file_io.h"
#include "support/test_paths.h"

using namespace kentra;

namespace {

// mt19937 seeded by the caller gives the same bytes every run, and such bytes do not compress.
std::vector<uint8_t> randomBytes(size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(g());
    return v;
}

// Reads the little-endian length at the front of a code-2 block.
int32_t storedLength(const std::vector<uint8_t>& buf) {
    return int32_t(uint32_t(buf[0]) | uint32_t(buf[1]) << 8 | uint32_t(buf[2]) << 16 |
                   uint32_t(buf[3]) << 24);
}

} // namespace

TEST(PixelBlock, OneColourBlockShrinksToAQuarterAndReadsBack) {
    std::vector<uint8_t> px(24000, 0x5A);
    BinWriter w;
    ASSERT_TRUE(writePixelBlock(w, px.data(), px.size(), 2));
    const int32_t n = storedLength(w.buffer());
    // 24000 equal bytes must store in under 6000, a quarter, and the block is the 4-byte length
    // plus n.
    EXPECT_LT(n, 6000);
    EXPECT_EQ(w.size(), 4u + size_t(n));

    BinReader r(w.buffer());
    std::vector<uint8_t> back(px.size());
    ASSERT_TRUE(readPixelBlock(r, back.data(), back.size(), 2));
    EXPECT_EQ(back, px);
    // The reader must consume exactly the block.
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(PixelBlock, IncompressibleBytesAreStoredRaw) {
    auto px = randomBytes(5000, 7);
    BinWriter w;
    ASSERT_TRUE(writePixelBlock(w, px.data(), px.size(), 2));
    // Random data gains nothing, so the length equals the byte count and the bytes follow
    // unchanged.
    ASSERT_EQ(w.size(), 4u + px.size());
    EXPECT_EQ(storedLength(w.buffer()), int32_t(px.size()));
    EXPECT_TRUE(std::equal(px.begin(), px.end(), w.buffer().begin() + 4));

    BinReader r(w.buffer());
    std::vector<uint8_t> back(px.size());
    ASSERT_TRUE(readPixelBlock(r, back.data(), back.size(), 2));
    EXPECT_EQ(back, px);
}

TEST(PixelBlock, RawCodeMovesBytesUnchangedAndTheCodeMustTravelWithTheBlock) {
    std::vector<uint8_t> px(64, 9);
    BinWriter w;
    ASSERT_TRUE(writePixelBlock(w, px.data(), px.size(), 0));
    EXPECT_EQ(w.buffer(), px);

    // A compressed block read as raw yields the length and the stream as pixel bytes.
    BinWriter z;
    ASSERT_TRUE(writePixelBlock(z, px.data(), px.size(), 2));
    ASSERT_LT(z.size(), px.size());
    // Padding with zeros gives exactly px.size() bytes, so a raw read takes the length field and
    // the stream as pixels.
    z.zeros(px.size() - z.size());
    BinReader r(z.buffer());
    std::vector<uint8_t> back(px.size());
    ASSERT_TRUE(readPixelBlock(r, back.data(), back.size(), 0));
    EXPECT_EQ(back, z.buffer());
}

TEST(PixelBlock, UnknownCodesWriteAndReadNothing) {
    std::vector<uint8_t> px(16, 1), out(16, 0);
    for (int code : {1, 3, -1, 255}) {
        BinWriter w;
        EXPECT_FALSE(writePixelBlock(w, px.data(), px.size(), code)) << code;
        EXPECT_EQ(w.size(), 0u);
        BinReader r(px);
        EXPECT_FALSE(readPixelBlock(r, out.data(), out.size(), code)) << code;
        // A refused code must leave the reader at position 0 with no error.
        EXPECT_EQ(r.pos(), 0u);
        EXPECT_TRUE(r.ok());
    }
}

TEST(PixelBlock, EmptyBlockRoundTrips) {
    BinWriter w;
    ASSERT_TRUE(writePixelBlock(w, nullptr, 0, 2));
    // Only the zero length is written.
    EXPECT_EQ(w.size(), 4u);
    BinReader r(w.buffer());
    EXPECT_TRUE(readPixelBlock(r, nullptr, 0, 2));
}

TEST(PixelBlock, DamagedBlocksFailWithoutAllocatingFromTheStoredLength) {
    std::vector<uint8_t> px(4000, 3);
    BinWriter good;
    ASSERT_TRUE(writePixelBlock(good, px.data(), px.size(), 2));
    const auto& g = good.buffer();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t expect;
        bool readerError;
    };
    std::vector<uint8_t> flipped = g;
    // Byte 8 lies inside the stream, four bytes past the length field.
    flipped[8] ^= 0xFF;
    // Expected sizes off by one either way must fail without a reader error. 0x0FA0 is 4000, the
    // expected size, so the short case is a raw block with only three bytes behind it.
    std::vector<Case> cases = {
        {"truncated stream", std::vector<uint8_t>(g.begin(), g.end() - 3), px.size(), true},
        {"stream longer than the block", g, px.size() - 1, false},
        {"stream shorter than the block", g, px.size() + 1, false},
        {"corrupt stream", flipped, px.size(), false},
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}, px.size(), true},
        {"huge length", {0x00, 0x00, 0x00, 0x7F, 1, 2, 3}, size_t(0x7F000001), true},
        {"short raw block", {0xA0, 0x0F, 0, 0, 1, 2, 3}, px.size(), true},
    };
    for (const auto& c : cases) {
        BinReader r(c.bytes);
        // The huge case must fail on the length check, before anything is written.
        std::vector<uint8_t> dst(std::min(c.expect, size_t(8192)));
        EXPECT_FALSE(readPixelBlock(r, dst.data(), c.expect, 2)) << c.what;
        EXPECT_EQ(r.failed(), c.readerError) << c.what;
    }
}

// A block stored by another zlib build: the first four bytes give the block size and the code.
TEST(PixelBlock, StoredSampleReads) {
    std::vector<uint8_t> file;
    ASSERT_EQ(readWholeFile(std::string(kentra::test::testDataDir()) + "/imaging/pixel_block_24000_code2.bin",
                            file),
              ReadStatus::Ok);
    ASSERT_GE(file.size(), 4u);
    // The size comes from three little-endian bytes and the code from the fourth.
    const size_t size = size_t(file[0]) | size_t(file[1]) << 8 | size_t(file[2]) << 16;
    BinReader r(file.data() + 4, file.size() - 4);
    std::vector<uint8_t> px(size);
    ASSERT_TRUE(readPixelBlock(r, px.data(), px.size(), file[3]));
    EXPECT_EQ(px, std::vector<uint8_t>(24000, 0x5A));
}
