// Every reader allocates only what the bytes it is given can fill: small hostile inputs of each
// kind (a header promising a huge picture, counts that multiply, thousands of records that each
// expand) must fail or read cleanly while holding far less than 64 MB.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <zlib.h>

#include "core/colour/colour_library.h"
#include "core/colour/dtp_color_book.h"
#include "core/colour/palette.h"
#include "core/colour/user_color_library.h"
#include "core/design_text/design_text.h"
#include "core/document/design_file.h"
#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/image_files.h"
#include "core/io/bin_writer.h"
#include "core/io/file_io.h"
#include "core/lapping/el_data.h"
#include "core/lapping/lapping_text.h"
#include "core/settings/ini_file.h"
#include "core/settings/string_table.h"
#include "core/yarn/yarn_design.h"
#include "core/yarn/yarn_file.h"
#include "support/allocation_watch.h"
#include "support/test_paths.h"

using namespace kentra;

namespace {

constexpr size_t kBudget = size_t(64) << 20;

// A design file of the current layout whose layer holds `bars` bars, each threaded with one run
// of a million needles: a few dozen bytes that a reader keeping every bar expands to 8 MB each.
std::vector<uint8_t> designWithManyBars(int bars) {
    Document d;
    d.startUp(MachineDefaults{});
    BinWriter w;
    w.i32(kDesignFileVersion);
    w.padTo(kDesignBlocksOffset);
    d.mainData.write(w);
    d.metaData.write(w);
    w.i32(2);       // layer block version
    w.i32(1000000); // repeat needles
    w.i32(0);       // yarns
    w.i32(0);       // yarn uses
    w.i32(bars);
    for (int i = 0; i < bars; ++i) {
        w.i32(4); // bar block version
        w.i32(0);
        w.i32(0);
        w.i32(0);
        w.u8(1);
        w.i32(0); // laps
        w.i32(1); // one threading run
        w.i32(1);
        w.i32(0);       // yarn
        w.i32(1000000); // needles
        w.u8(1);
        w.u8(0);
        w.i32(0); // course states
        w.i32(0); // raise flags
        w.i32(0); // force flags
    }
    return std::move(w.buffer());
}

// The same in the old layout (version 4): header, bar and yarn entry counts, bars of runs of 30 bytes.
std::vector<uint8_t> oldDesignWithManyBars(int bars) {
    BinWriter w;
    w.i32(4);
    w.i32(2);  // bars of the header
    w.i32(10); // courses
    w.i32(30);
    w.f64(20);
    w.i32(1);
    w.i32(1);
    w.u8(0);
    w.i32(0);
    w.i32(28);
    w.f64(20);
    w.f64(100);
    w.i32(0);
    w.i32(1);
    w.i32(bars);
    w.i32(0); // legacy yarn entries
    for (int i = 0; i < bars; ++i) {
        w.i32(0);
        w.i32(10);
        w.i32(0);
        w.u8(1);
        w.i32(0); // laps
        w.i32(1); // one run of 30 bytes
        w.i32(1000000);
        w.i32(0x00FF00);
        w.f64(75);
        w.i32(0);
        w.i32(36);
        w.u8(1);
        w.u32(0);
        w.u8(0);
        w.i32(0); // course states
    }
    return std::move(w.buffer());
}

// A simulation picture block promising 9000 x 9000 pixels from 300,000 bytes that are no zlib
// stream: within the ratio bound, so only inflating first tells it apart.
std::vector<uint8_t> pictureBlockOfNoise() {
    BinWriter w;
    w.u8(1);
    w.i32(9000);
    w.i32(9000);
    w.u8(2);
    const int n = 300000;
    w.i32(n);
    uint32_t x = 12345;
    for (int i = 0; i < n; ++i) w.u8(uint8_t((x = x * 1103515245u + 12345u) >> 24));
    return std::move(w.buffer());
}

void be32(std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}
void pngChunk(std::vector<uint8_t>& v, const char* type, const std::vector<uint8_t>& body) {
    be32(v, uint32_t(body.size()));
    const size_t at = v.size();
    v.insert(v.end(), type, type + 4);
    v.insert(v.end(), body.begin(), body.end());
    be32(v, uint32_t(crc32(0, v.data() + at, uInt(v.size() - at))));
}

// A well-formed PNG header of 30000 x 2000 colour pixels (180 MB decoded) over a tiny stream.
std::vector<uint8_t> pngPromisingMuch() {
    std::vector<uint8_t> v = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> ihdr;
    be32(ihdr, 30000);
    be32(ihdr, 2000);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    pngChunk(v, "IHDR", ihdr);
    std::vector<uint8_t> packed(64);
    uLongf n = packed.size();
    const uint8_t row[4] = {0, 0, 0, 0};
    compress(packed.data(), &n, row, sizeof row);
    packed.resize(n);
    pngChunk(v, "IDAT", packed);
    pngChunk(v, "IEND", {});
    return v;
}

// A small JPEG whose frame header is changed to claim 30000 x 2000 pixels.
std::vector<uint8_t> jpegPromisingMuch() {
    TCorvanBitmap pic;
    pic.Create(8, 8, nullptr, 24);
    std::vector<uint8_t> v;
    if (!encodeJpeg(pic, 0, v)) return {};
    for (size_t i = 0; i + 9 < v.size(); ++i)
        if (v[i] == 0xFF && (v[i + 1] == 0xC0 || v[i + 1] == 0xC1 || v[i + 1] == 0xC2)) {
            v[i + 5] = uint8_t(2000 >> 8), v[i + 6] = uint8_t(2000 & 0xFF);
            v[i + 7] = uint8_t(30000 >> 8), v[i + 8] = uint8_t(30000 & 0xFF);
            return v;
        }
    return {};
}

// A BMP header of 30000 x 2000 colour pixels with no pixel bytes.
std::vector<uint8_t> bmpPromisingMuch() {
    BinWriter w;
    w.u8('B');
    w.u8('M');
    w.i32(54);
    w.i32(0);
    w.i32(54);
    w.i32(40);
    w.i32(30000);
    w.i32(2000);
    w.u16(1);
    w.u16(24);
    w.zeros(24);
    return std::move(w.buffer());
}

std::vector<uint8_t> hugeCount(std::initializer_list<int32_t> head) {
    BinWriter w;
    for (int32_t v : head) w.i32(v);
    w.zeros(64);
    return std::move(w.buffer());
}

std::vector<uint8_t> testFile(const std::string& name) {
    std::vector<uint8_t> bytes;
    readWholeFile(test::testDataDir() + "/" + name, bytes);
    return bytes;
}

struct Case {
    const char* what;
    std::vector<uint8_t> input;
    // Reads the input; true when the reader came back as it should (refused, or read within bounds).
    std::function<bool(const std::vector<uint8_t>&)> read;
};

} // namespace

TEST(ReaderMemory, NoSmallInputCostsMoreThanItsBytesCanFill) {
    if (!test::allocationWatchAvailable()) GTEST_SKIP() << "the allocation watch needs the plain allocator";
    const MachineDefaults defaults;
    auto design = [&](const std::vector<uint8_t>& b) {
        Document d;
        d.startUp(defaults);
        openDesignFromMemory(b.data(), b.size(), d, defaults);
        return d.velLayer->bars.size() <= size_t(kMaxBars);
    };
    auto picture = [](const std::vector<uint8_t>& b) {
        TCorvanBitmap pic;
        return !b.empty() && !decodePicture(b.data(), b.size(), pic);
    };
    auto yarnDesign = [](const std::vector<uint8_t>& b) {
        TYarnData d;
        return !b.empty() && decodeYarnDesign(b.data(), b.size(), d) != ReadStatus::Ok;
    };
    const std::vector<Case> cases = {
        {"design: thousands of bars, each a million needles", designWithManyBars(4000), design},
        {"old design: thousands of bars, each a million needles", oldDesignWithManyBars(4000), design},
        {"design: simulation picture of noise within the ratio bound", pictureBlockOfNoise(),
         [](const std::vector<uint8_t>& b) {
             BinReader r(b);
             TCorvanBitmap image;
             return readSimulationImage(r, image) && image.empty() && r.remaining() == 0;
         }},
        {"PNG header over a tiny stream", pngPromisingMuch(), picture},
        {"JPEG header over a tiny scan", jpegPromisingMuch(), picture},
        {"BMP header without pixels", bmpPromisingMuch(), picture},
        {"yarn file: huge image size", testFile("yarn/huge_image.yn"),
         [](const std::vector<uint8_t>& b) {
             Yarn y;
             return !b.empty() && decodeYarnFile(b.data(), b.size(), y) != ReadStatus::Ok;
         }},
        {"yarn design: huge picture size", testFile("yarn/huge_picture_size.yan"), yarnDesign},
        {"yarn design: huge fancy size", testFile("yarn/huge_fancy_size.yan"), yarnDesign},
        {"yarn design: huge entry count", testFile("yarn/huge_entry_count.yan"), yarnDesign},
        {"user colour library: huge count", hugeCount({0x7FFFFFFF}),
         [](const std::vector<uint8_t>& b) {
             std::vector<TUserColorRecord> out;
             return readUserColorLibrary(b.data(), b.size(), out) != ReadStatus::Ok;
         }},
        {"colour book: huge count", hugeCount({500, 0x7FFFFFFF}),
         [](const std::vector<uint8_t>& b) {
             TDTPColorBook book;
             return readColorBook(b.data(), b.size(), book) != ReadStatus::Ok;
         }},
        {"colour library: every page full", std::vector<uint8_t>(64, 0xFF),
         [](const std::vector<uint8_t>& b) {
             TStandardColor lib;
             lib.LoadFromBytes(b.data(), b.size());
             return true;
         }},
        {"palette: short", std::vector<uint8_t>{'C', 'P', 200, 0, 1, 2, 3},
         [](const std::vector<uint8_t>& b) {
             TPalette p;
             p.LoadFromBytes(b.data(), b.size());
             return true;
         }},
        {"layer file: 64 KB of line ends", std::vector<uint8_t>(64 << 10, '\n'),
         [](const std::vector<uint8_t>& b) { return parseLayerFile(b.data(), b.size()).size() <= b.size(); }},
        {"EL text: nested repeats",
         {},
         [](const std::vector<uint8_t>&) {
             return expandElText("C(((10 12) * 9999 + (1 0)) * 9999) * 9999").expanded.size() < kBudget;
         }},
        {"language file: one text at the highest index", {},
         [](const std::vector<uint8_t>&) {
             IniFile file;
             file.setAutoSave(false);
             file.parse("[Message]\nLength=2147483647\n2147483000=far\n3=near\n");
             TStringTable table;
             return table.load(file, IniFile{}, "Message") && table.text(2147483000) == "far" &&
                    table.text(3) == "near" && table.text(4).empty();
         }},
        {"design text: every course of the longest design",
         {},
         [&](const std::vector<uint8_t>&) {
             Document d;
             d.startUp(defaults);
             const std::string text = R"({"machine": {"courses": 5000, "bars": 6}})";
             importDesignText(text, d, defaults, {});
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.input.size(), size_t(1) << 20);
        test::AllocationWatch watch;
        EXPECT_TRUE(c.read(c.input));
        EXPECT_LT(watch.largest(), kBudget);
        EXPECT_LT(watch.peak(), kBudget);
    }
}
