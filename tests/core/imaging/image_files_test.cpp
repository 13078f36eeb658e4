/*
 * Checks the picture codecs and file saving by encoding small generated pictures in each listed
 * format code, decoding them back and comparing colours byte by byte within a tolerance. Helpers
 * build fixed 24-bit, 8-bit palette and 1-bit pictures, hand-assembled BMP streams, and temp paths
 * tagged with the process id. Further tests check three things. Refused or damaged input must
 * leave the target bitmap or the old file as it was. PNG output must not depend on the thread
 * count. Streamed saves must match the in-memory encoders byte for byte.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/image_files.h"
#include "core/imaging/png_writer.h"
#include "core/io/bin_writer.h"
#include "core/io/atomic_file_writer.h"
#include "core/io/file_io.h"
#include "support/test_paths.h"

using namespace kentra;
namespace fs = std::filesystem;

namespace {

// The low colour byte rises with x and the next byte with y, over a fixed 0x40 in the third byte;
// with w = 19, x = 18 gives 18 * 255 / 19 = 241. It uses EXPECT rather than ASSERT because gtest's
// fatal assertions only compile in functions returning void.
TCorvanBitmap gradient(int w, int h) {
    TCorvanBitmap b;
    EXPECT_TRUE(b.Create(w, h, nullptr, 24));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, uint32_t(x * 255 / w) | uint32_t(y * 255 / h) << 8 | 0x400000);
    return b;
}

TCorvanBitmap palettePicture() {
    std::vector<uint32_t> pal(256);
    // Entry i carries i in the third byte and 255 - i in the low byte.
    for (int i = 0; i < 256; ++i) pal[i] = uint32_t(i) << 16 | uint32_t(255 - i);
    TCorvanBitmap b;
    EXPECT_TRUE(b.Create(7, 5, pal.data(), 8));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) b.scanLine(y)[x] = uint8_t(y * 40 + x * 3);
    return b;
}

TCorvanBitmap monoPicture() {
    TCorvanBitmap b;
    // 13 columns do not fill whole bytes, so the last byte of each row is only partly used.
    EXPECT_TRUE(b.Create(13, 3, nullptr, 1));
    // Lights columns 0, 3, 6, 9 and 12 of the middle row.
    for (int x = 0; x < 13; x += 3) b.SetPixel(x, 1, 0xFFFFFF);
    return b;
}

// ASSERT here returns only from this helper, so a size mismatch stops the comparison but the
// calling test goes on.
void expectSameColours(const TCorvanBitmap& a, const TCorvanBitmap& b, int tolerance = 0) {
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // Only 8-bit pictures are read as palette indices here; every other depth is compared
            // through GetPixel's value directly.
            uint32_t ca = a.bits() == 8 ? a.palette()[a.GetPixel(x, y)] : a.GetPixel(x, y);
            uint32_t cb = b.bits() == 8 ? b.palette()[b.GetPixel(x, y)] : b.GetPixel(x, y);
            // k = 0, 8, 16 picks the three colour bytes; the top byte plays no part.
            for (int k = 0; k < 24; k += 8)
                worst = std::max(worst, std::abs(int(ca >> k & 0xFF) - int(cb >> k & 0xFF)));
        }
    EXPECT_LE(worst, tolerance);
}

std::string tempPath(const std::string& name) {
    // The process id keeps test binaries running at the same time from writing the same file.
    return (fs::temp_directory_path() / ("kentra_imaging_" + std::to_string(getpid()) + "_" + name)).string();
}

// A hand-made BMP: header fields given, pixel rows appended as they are.
std::vector<uint8_t> bmp(int32_t w, int32_t h, int bits, const std::vector<uint32_t>& quads,
                         const std::vector<uint8_t>& rows, uint32_t colorsUsed = 0,
                         uint32_t compression = 0) {
    BinWriter o;
    // Pixel data starts after the 14-byte file header, the 40-byte info header and the palette: 54
    // bytes with no palette, 70 with four entries.
    const uint32_t off = 14 + 40 + 4 * uint32_t(quads.size());
    // Signature, total file size, the two reserved words as zero, then the pixel offset.
    o.u16(0x4D42), o.u32(off + uint32_t(rows.size())), o.u32(0), o.u32(off);
    // Info header: its own size, width, height (negative means rows run top-down), one plane,
    // depth, compression, then image size and resolutions left zero; colours-used comes from the
    // caller.
    o.u32(40), o.i32(w), o.i32(h), o.u16(1), o.u16(uint16_t(bits)), o.u32(compression), o.u32(0), o.i32(0),
        o.i32(0), o.u32(colorsUsed), o.u32(0);
    for (uint32_t q : quads) o.u32(q);
    o.bytes(rows.data(), rows.size());
    return o.buffer();
}

} // namespace

// Each depth round-trips through both lossless formats with identical colours, and all three
// depths decode to a 24-bit bitmap.
TEST(ImageFiles, BmpPngRoundTripEveryDepthExactly) {
    const TCorvanBitmap pics[] = {gradient(19, 11), palettePicture(), monoPicture()};
    for (const auto& pic : pics) {
        for (int code : {kFormatBmp, kFormatPng}) {
            std::vector<uint8_t> bytes;
            // The format code and depth go into the failure message so a failing pair can be told
            // apart.
            ASSERT_TRUE(encodePicture(pic, code, 0, bytes)) << code << "/" << pic.bits();
            TCorvanBitmap back;
            ASSERT_TRUE(back.LoadFromMemory(bytes.data(), bytes.size())) << code << "/" << pic.bits();
            EXPECT_EQ(back.bits(), 24);
            expectSameColours(pic, back);
        }
    }
}

// Quality argument 2 must give a larger file than 0 and decode within 4 per channel of the source.
TEST(ImageFiles, JpegBestQualityIsCloseAndDefaultIsSmaller) {
    const TCorvanBitmap pic = gradient(64, 48);
    std::vector<uint8_t> best, normal;
    ASSERT_TRUE(encodePicture(pic, kFormatJpeg, 2, best));
    ASSERT_TRUE(encodePicture(pic, kFormatJpeg, 0, normal));
    EXPECT_LT(normal.size(), best.size());
    TCorvanBitmap back;
    ASSERT_TRUE(back.LoadFromMemory(best.data(), best.size()));
    expectSameColours(pic, back, 4);
    // Palette pictures are written in colour.
    std::vector<uint8_t> pal;
    ASSERT_TRUE(encodePicture(palettePicture(), kFormatJpeg, 2, pal));
    ASSERT_TRUE(back.LoadFromMemory(pal.data(), pal.size()));
    // Only the width is checked; the lossy colours of the palette picture are not compared.
    EXPECT_EQ(back.width(), 7);
}

TEST(ImageFiles, EveryFormatCodeWritesAFileOthersCanRead) {
    struct Case {
        int code;
        const char* ext;
        const char* identified;
    } cases[] = {
        {kFormatBmp, "bmp", "BMP"},       {kFormatJpeg, "jpg", "JPEG"}, {kFormatPict, "pct", "PICT"},
        {kFormatPcx, "pcx", "PCX"},       {kFormatPng, "png", "PNG"},   {kFormatPsd, "psd", "PSD"},
        {kFormatSunRaster, "ras", "SUN"}, {kFormatTarga, "tga", "TGA"}, {kFormatTiff, "tif", "TIFF"}};
    // The external identify command is optional; without it the files are still written and
    // removed, and the test ends as skipped.
    const bool haveIdentify = fs::exists("/usr/bin/identify");
    const TCorvanBitmap pics[] = {gradient(37, 21), palettePicture(), monoPicture()};
    for (const auto& pic : pics)
        for (const auto& c : cases) {
            const std::string path = tempPath(std::string("out.") + c.ext);
            // JPEG is saved with quality argument 2 and every other code with 0.
            ASSERT_TRUE(pic.SaveToFile(path, c.code, c.code == kFormatJpeg ? 2 : 0))
                << c.ext << "/" << pic.bits();
            if (haveIdentify) {
                // First frame only: some formats carry the picture twice.
                const std::string cmd =
                    "/usr/bin/identify -format '%m %w %h\\n' '" + path + "' 2>&1 | head -n 1";
                FILE* p = popen(cmd.c_str(), "r");
                ASSERT_TRUE(p);
                char buf[256] = {};
                // The buffer was zeroed and at most 255 bytes are read; only the first n bytes are
                // used.
                size_t n = fread(buf, 1, sizeof buf - 1, p);
                pclose(p);
                const std::string expect = std::string(c.identified) + " " + std::to_string(pic.width()) +
                                           " " + std::to_string(pic.height());
                std::string got(buf, n);
                // A "BMP3" report becomes "BMP" by erasing the character at index 3, so both BMP
                // variants match one expectation.
                if (got.rfind("BMP3", 0) == 0) got.erase(3, 1);
                EXPECT_EQ(got, expect + "\n") << c.ext << "/" << pic.bits();
            }
            fs::remove(path);
        }
    // Skipping only after the loop keeps the SaveToFile checks above in force.
    if (!haveIdentify) GTEST_SKIP() << "no identify command to check the files";
}

// Each refused save must leave the three-byte file written below untouched. The refused saves are
// an empty bitmap, codes 99 and 2, and a 30001-pixel-wide picture saved as PSD.
TEST(ImageFiles, RefusedSavesLeaveTheOldFile) {
    const std::string path = tempPath("keep.bmp");
    {
        std::ofstream f(path, std::ios::binary);
        f << "old";
    }
    TCorvanBitmap empty;
    EXPECT_FALSE(empty.SaveToFile(path, kFormatBmp));
    EXPECT_FALSE(gradient(4, 4).SaveToFile(path, 99));
    EXPECT_FALSE(gradient(4, 4).SaveToFile(path, 2));
    TCorvanBitmap tooWide;
    // Creating the 1-bit picture must succeed, so the PSD refusal comes from the save and not from
    // Create.
    ASSERT_TRUE(tooWide.Create(30001, 1, nullptr, 1));
    EXPECT_FALSE(tooWide.SaveToFile(path, kFormatPsd));
    EXPECT_EQ(fs::file_size(path), 3u);
    fs::remove(path);
}

TEST(ImageFiles, PictureLibraryTakesWidePicturesWithTheProgramsPolicy) {
    // The threadsafe style re-executes the test binary for the statement below instead of forking
    // the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process, so the library starts with the program's configuration.
    EXPECT_EXIT(
        {
            initImageLibrary(kentra::test::dataDir());
            TCorvanBitmap wide;
            std::vector<uint8_t> out;
            bool ok = wide.Create(16001, 2, nullptr, 24) && encodePicture(wide, kFormatTarga, 0, out);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Each 24-bit row holds 6 pixel bytes plus 2 padding bytes to reach a multiple of four. Pixels are
// stored blue, green, red, so bytes FF 0 0 read back as blue. Bottom-up files list the bottom row
// first; the top-down case marks itself with height -2.
TEST(ImageFiles, BmpReaderTakesEveryLayout) {
    // 2 x 2 pictures, top row red-green, bottom row blue-white.
    const uint32_t red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000, whiteC = 0xFFFFFF;
    // In the 32-bit case each pixel's fourth byte, 9, must be ignored. Palette quads are written
    // as little-endian words, so 0xFF0000 lands as blue 0, green 0, red FF, and index 0 is red.
    // The 8-bit bottom row {2, 3} is therefore blue, white. In the 4-bit case, 0x23 holds index 2
    // in its high nibble for the first pixel and 3 in the low nibble.
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"24 bottom-up",
         bmp(2, 2, 24, {}, {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0})},
        {"24 top-down",
         bmp(2, -2, 24, {}, {0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0})},
        {"32", bmp(2, 2, 32, {}, {0xFF, 0, 0, 9, 0xFF, 0xFF, 0xFF, 9, 0, 0, 0xFF, 9, 0, 0xFF, 0, 9})},
        {"8 with 4 colours",
         bmp(2, 2, 8, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, {2, 3, 0, 0, 0, 1, 0, 0}, 4)},
        {"4", bmp(2, 2, 4, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, {0x23, 0, 0, 0, 0x01, 0, 0, 0}, 4)},
    };
    for (const auto& c : cases) {
        TCorvanBitmap b;
        ASSERT_TRUE(decodeBmp(c.file.data(), c.file.size(), b)) << c.what;
        EXPECT_EQ(b.GetPixel(0, 0), red) << c.what;
        EXPECT_EQ(b.GetPixel(1, 0), green) << c.what;
        EXPECT_EQ(b.GetPixel(0, 1), blue) << c.what;
        EXPECT_EQ(b.GetPixel(1, 1), whiteC) << c.what;
    }
    // 1 bit, 9 wide: bit 8 sits in the second byte.
    auto mono = bmp(9, 1, 1, {0x000000, 0xFFFFFF}, {0x80, 0x80, 0, 0});
    // The 9-pixel row is 2 data bytes padded to 4; the high bit of each byte is its leftmost
    // pixel, and index 1 is white.
    TCorvanBitmap m;
    ASSERT_TRUE(decodeBmp(mono.data(), mono.size(), m));
    EXPECT_EQ(m.GetPixel(0, 0), whiteC);
    EXPECT_EQ(m.GetPixel(7, 0), 0u);
    EXPECT_EQ(m.GetPixel(8, 0), whiteC);
}

// Every case must be rejected through decodePicture, the format-detecting entry point, while the
// target bitmap keeps its earlier content.
TEST(ImageFiles, BmpReaderRefusesDamagedAndLyingHeaders) {
    const std::vector<uint8_t> rows(16, 0);
    auto good = bmp(2, 2, 24, {}, rows);
    // Rewrites bytes 10 to 13, the header's pixel-offset field, in little-endian order.
    auto withOffset = [&](uint32_t off) {
        auto f = good;
        f[10] = uint8_t(off), f[11] = uint8_t(off >> 8), f[12] = uint8_t(off >> 16),
        f[13] = uint8_t(off >> 24);
        return f;
    };
    // The header cut at 30 bytes ends inside the 54 bytes of headers. The 2^20 square and the
    // 5000-row height both claim far more than the 16 row bytes present. colorsUsed 3 exceeds the
    // two colours a 1-bit depth can index. The palette case claims 200 entries with two present
    // and no rows.
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"truncated rows", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"not a bitmap", std::vector<uint8_t>(good.size(), 0)},
        {"huge size", bmp(1 << 20, 1 << 20, 24, {}, rows)},
        {"height lies", bmp(2, 5000, 24, {}, rows)},
        {"negative width", bmp(-2, 2, 24, {}, rows)},
        {"most negative height", bmp(2, INT32_MIN, 24, {}, rows)},
        {"zero height", bmp(2, 0, 24, {}, rows)},
        {"more colours than the depth has", bmp(2, 2, 1, {0, 0xFFFFFF, 0}, rows, 3)},
        {"palette past the end", bmp(2, 2, 8, {0, 1}, {}, 200)},
        {"run-length compressed", bmp(2, 2, 8, {0, 1}, rows, 2, 1)},
        {"16 bits", bmp(2, 2, 16, {}, rows)},
        {"offset past the end", withOffset(0xFFFFFFF0u)},
    };
    for (const auto& c : cases) {
        // Prefilled with a 3 x 3 picture so the test can show that a failed decode did not replace
        // it.
        TCorvanBitmap b = gradient(3, 3);
        EXPECT_FALSE(decodePicture(c.file.data(), c.file.size(), b)) << c.what;
        EXPECT_EQ(b.width(), 3) << c.what; // left as it was
    }
}

// Keeps only the first 40 bytes of each encoded file; decoding must fail and the fresh bitmap must
// stay empty.
TEST(ImageFiles, PngAndJpegReadersRefuseDamage) {
    std::vector<uint8_t> png, jpg;
    ASSERT_TRUE(encodePng(gradient(30, 30), png));
    ASSERT_TRUE(encodeJpeg(gradient(30, 30), 2, jpg));
    for (auto* f : {&png, &jpg}) {
        std::vector<uint8_t> cut(f->begin(), f->begin() + 40);
        TCorvanBitmap b;
        EXPECT_FALSE(b.LoadFromMemory(cut.data(), cut.size()));
        EXPECT_TRUE(b.empty());
    }
    // A path that was never written must fail to load.
    EXPECT_FALSE(TCorvanBitmap().LoadFromFile(tempPath("missing.png")));
}

// The sample files hold a 3 x 2 picture stored bottom-up, top-down and indexed. All three must
// read as red, green, blue along the top row, with white at (0, 1) and grey at (2, 1).
TEST(ImageFiles, SampleFilesLoadFromDisk) {
    const std::string dir = std::string(kentra::test::testDataDir()) + "/imaging/";
    const uint32_t grey = 0x808080;
    for (const char* name : {"rgb_3x2_bottom_up.bmp", "rgb_3x2_top_down.bmp", "indexed_3x2.bmp"}) {
        TCorvanBitmap b;
        ASSERT_TRUE(b.LoadFromFile(dir + name)) << name;
        EXPECT_EQ(b.GetPixel(0, 0), 0x0000FFu) << name;
        EXPECT_EQ(b.GetPixel(1, 0), 0x00FF00u) << name;
        EXPECT_EQ(b.GetPixel(2, 0), 0xFF0000u) << name;
        EXPECT_EQ(b.GetPixel(0, 1), 0xFFFFFFu) << name;
        EXPECT_EQ(b.GetPixel(2, 1), grey) << name;
    }
    TCorvanBitmap m;
    ASSERT_TRUE(m.LoadFromFile(dir + "mono_9x1.bmp"));
    EXPECT_EQ(m.GetPixel(8, 0), 0xFFFFFFu);
    // The failed load must leave the 9 x 1 picture from the previous load in place.
    EXPECT_FALSE(m.LoadFromFile(dir + "truncated.bmp"));
    EXPECT_EQ(m.width(), 9);
}

namespace {

// Tall enough for several compression bands, with noise so that every row filter gets chosen.
TCorvanBitmap bandedPicture(int bits) {
    std::vector<uint32_t> pal(256);
    for (int i = 0; i < 256; ++i) pal[size_t(i)] = uint32_t(i * 0x010203);
    TCorvanBitmap b;
    EXPECT_TRUE(b.Create(1001, 2100, pal.data(), bits));
    // A fixed linear congruential step seeded with 7 makes the picture the same on every run.
    uint32_t seed = 7;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t smooth = uint32_t(x / 4 + y / 3) & 0xFF;
            // Rows alternate in 300-row bands. Bands 0, 2, 4 and 6 are a smooth ramp of x / 4 + y
            // / 3 plus 0 to 7 from the top three seed bits. Bands 1, 3 and 5 are noise from the
            // upper seed bits. 2100 rows give seven bands.
            const uint32_t v = (y / 300) % 2 ? seed >> 8 : smooth * 0x010101 + (seed >> 29);
            // The value is cut to the depth: a colour at 24 bits, an index below 256 at 8, one bit
            // at 1.
            b.SetPixel(x, y, bits == 24 ? v & 0xFFFFFF : bits == 8 ? v & 0xFF : v & 1);
        }
    return b;
}

} // namespace

// Encoding with one thread and with two must give identical bytes, which must decode to the same
// colours at 24, 8 and 1 bits.
TEST(ImageFiles, BandedPngDecodesToTheSamePixelsOnAnyThreadCount) {
    for (int bits : {24, 8, 1}) {
        const TCorvanBitmap pic = bandedPicture(bits);
        std::vector<uint8_t> one, two;
        // Returns a sink that appends each chunk to the given vector and returns true, which lets
        // the writer go on.
        auto into = [](std::vector<uint8_t>& v) {
            return [&v](const uint8_t* d, size_t n) {
                v.insert(v.end(), d, d + n);
                return true;
            };
        };
        ASSERT_TRUE(writePng(pic, into(one), 1)) << bits;
        ASSERT_TRUE(writePng(pic, into(two), 2)) << bits;
        EXPECT_EQ(one, two) << bits;
        TCorvanBitmap back;
        ASSERT_TRUE(decodePng(one.data(), one.size(), back)) << bits;
        // For 8 and 1 bits the reference is first expanded to 24 bits through colorOfNative, so
        // colours and not indices are compared.
        expectSameColours(pic.bits() == 24 ? pic : [&] {
            TCorvanBitmap c;
            EXPECT_TRUE(c.Create(pic.width(), pic.height(), nullptr, 24));
            for (int y = 0; y < pic.height(); ++y)
                for (int x = 0; x < pic.width(); ++x) c.SetPixel(x, y, pic.colorOfNative(pic.GetPixel(x, y)));
            return c;
        }(), back);
    }
}

// Writing to disk and encoding in memory must produce the same bytes for BMP and PNG.
TEST(ImageFiles, StreamedSavesMatchTheEncodersAndAFailedSaveKeepsTheOldFile) {
    const TCorvanBitmap pic = bandedPicture(24);
    for (int code : {kFormatBmp, kFormatPng}) {
        const std::string path = tempPath(code == kFormatBmp ? "streamed.bmp" : "streamed.png");
        ASSERT_TRUE(savePictureFile(pic, path, code, 0));
        std::vector<uint8_t> file, encoded;
        ASSERT_EQ(readWholeFile(path, file), ReadStatus::Ok);
        ASSERT_TRUE(encodePicture(pic, code, 0, encoded));
        EXPECT_TRUE(file == encoded) << code;
        fs::remove(path);
    }
    // A sink that gives up half-way stops the writer; nothing reaches the old file.
    size_t taken = 0;
    // The sink returns false once 100000 bytes have been offered, and writePng must report that as
    // a failure.
    EXPECT_FALSE(writePng(pic, [&](const uint8_t*, size_t n) { return (taken += n) < 100000; }));
    const std::string folder = tempPath("abandoned");
    fs::create_directories(folder);
    const std::string old = folder + "/old.bmp";
    ASSERT_EQ(saveFileAtomic(old, std::vector<uint8_t>{'o', 'l', 'd'}), ReadStatus::Ok);
    {
        // The writer is destroyed after write without a commit call. The old file must keep its
        // three bytes, and the folder must hold only old.bmp, with no leftover working file.
        AtomicFileWriter half(old);
        EXPECT_TRUE(half.write("new", 3));
    } // never committed
    EXPECT_EQ(fs::file_size(old), 3u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    // Saves into a folder that does not exist fail for both formats.
    EXPECT_FALSE(savePictureFile(pic, folder + "/missing/new.bmp", kFormatBmp, 0));
    EXPECT_FALSE(savePictureFile(pic, folder + "/missing/new.png", kFormatPng, 0));
    fs::remove_all(folder);
}
