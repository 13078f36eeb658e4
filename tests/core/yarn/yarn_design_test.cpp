/*
 * Tests for reading, writing and using yarn design files. Samples from the test data folder are
 * read by version (409, 410 and 411), checked field by field, and re-encoded to the same bytes.
 * Damaged or unsupported files must return an error status and leave the target design exactly as
 * it was. Writing is checked for the dyed diameter it sets, for an exact file image, and for
 * rejecting values a reader would refuse without touching the old file. The remaining tests cover
 * thumbnail drawing with clipping, the save-as extension rule, and importing a design into a row
 * of the yarn list.
 */
#include "core/yarn/yarn_design.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/imaging/corvan_bitmap.h"
#include "core/io/file_io.h"
#include "core/yarn/yarn.h"
#include "support/test_paths.h"

using namespace kentra;
namespace fs = std::filesystem;

namespace {

// Every sample lives in the yarn subfolder of the shared test data directory, so only the file
// name varies between tests.
std::string sample(const char* name) {
    return std::string(kentra::test::testDataDir()) + "/yarn/" + name;
}

// A failed read is reported as a test failure that names the file, but the function still returns
// the possibly empty buffer so the caller can go on comparing.
std::vector<uint8_t> sampleBytes(const char* name) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(readWholeFile(sample(name), bytes), ReadStatus::Ok) << name;
    return bytes;
}

fs::path scratchFolder() {
    // The process id in the folder name keeps test runs that happen at the same time from writing
    // into each other's files.
    fs::path p = fs::temp_directory_path() / ("kentra-yarn-design-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
}

// A picture of w x 100 pixels whose pixel (x, y) is blue x, green y, red 7.
std::vector<uint8_t> rampPicture(int w) {
    std::vector<uint8_t> px;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < w; ++x) px.insert(px.end(), {uint8_t(x), uint8_t(y), 7});
    return px;
}

} // namespace

TEST(YarnDesign, RecordDefaultsAndTwist) {
    // A default-constructed component: its tpm is tied to its tpi through tpmFromTpi and not
    // stored as a separate constant, as the check after it shows.
    const TInfor c;
    EXPECT_EQ(c.countUnit, 0);
    EXPECT_EQ(c.type, kYarnNormal);
    EXPECT_EQ(c.count, 5);
    EXPECT_EQ(c.tpi, 5);
    // 5 turns per inch gives -196 per metre: the conversion flips the sign and truncates the
    // magnitude.
    EXPECT_EQ(c.tpm, -196);
    EXPECT_EQ(c.tpm, tpmFromTpi(c.tpi));
    EXPECT_EQ(c.colorCount, 1);
    EXPECT_EQ(c.entryCount, 0);
    for (const auto& col : c.colors) EXPECT_EQ(col, (std::array<uint8_t, 4>{}));
    const TYarnData d;
    EXPECT_EQ(d.resolution, 160);
    EXPECT_EQ(d.colorTotal, 0);
    EXPECT_EQ(d.fancyThickness, 0);
    EXPECT_EQ(d.fancyRepeat, 0);
    EXPECT_TRUE(d.components.empty());

    TInfor t;
    // 196 per metre gives -4 per inch: the sign flips and the fraction is dropped rather than
    // rounded.
    t.setTwistPerMetre(196);
    EXPECT_EQ(t.tpi, -4); // trunc(4.98)
    t.setTwistPerInch(8);
    // 8 per inch gives -314 per metre, the value the version 409 sample derives below for the same
    // twist.
    EXPECT_EQ(t.tpm, -314);
    // Hostile twists clamp instead of overflowing.
    EXPECT_EQ(tpmFromTpi(INT32_MAX), INT32_MIN);
    EXPECT_EQ(tpmFromTpi(INT32_MIN), INT32_MAX);

    // The default base value depends on the yarn type: 33 for a three-colour Melange and 1 for a
    // three-colour Rainbow.
    EXPECT_EQ(defaultBaseDataValue(kYarnMelange, 3), 33);
    EXPECT_EQ(defaultBaseDataValue(kYarnRainbow, 3), 1);
    EXPECT_EQ(kDefaultYarnDesignName, std::string("Noname.yan"));
}

TEST(YarnDesign, ComponentCopyRenumbersEntries) {
    TInfor from;
    from.type = kYarnRainbow;
    from.colorCount = 3;
    from.colors[2] = {1, 2, 3, 4};
    // The first fields (5, 5, -1) are deliberately out of order and repeated, to show that the
    // copy discards them.
    from.setEntries({{5, 10}, {5, 20}, {-1, 30}});
    TInfor to;
    // The copy keeps colours and entry values but renumbers the first entry field to the positions
    // 0, 1, 2.
    copyComponent(to, from);
    EXPECT_EQ(to.colors, from.colors);
    EXPECT_EQ(to.entryCount, 3);
    EXPECT_EQ(to.entries, (std::vector<TInforEntry>{{0, 10}, {1, 20}, {2, 30}}));
}

TEST(YarnDesign, SamplesReadAsTheirVersionSays) {
    TYarnData g;
    ASSERT_EQ(readYarnDesign(g, sample("generated_v411.yan")), ReadStatus::Ok);
    // Only the base name of the path is kept as the design's file name.
    EXPECT_EQ(g.fileName, "generated_v411.yan");
    EXPECT_EQ(g.version, 411);
    // The count unit 0x80 is the same indirect unit that the import test below treats as cotton.
    EXPECT_EQ(g.countUnit, 0x80);
    EXPECT_EQ(g.thickness, 12);
    EXPECT_EQ(g.tpm, 200);
    ASSERT_EQ(g.componentCount, 2);
    EXPECT_EQ(g.colorTotal, 5);
    const TInfor& m = g.components[0];
    EXPECT_EQ(m.type, kYarnMelange);
    EXPECT_EQ(m.tpi, -11);
    EXPECT_EQ(m.tpm, 450);
    EXPECT_EQ(m.colors[1], (std::array<uint8_t, 4>{200, 100, 50, 0}));
    EXPECT_EQ(m.entries, (std::vector<TInforEntry>{{0, 70}, {1, 30}}));
    EXPECT_EQ(g.components[1].entries.back().value, 160);
    EXPECT_EQ(g.fancyRepeat, 120.0);
    EXPECT_EQ(g.hairDensity, 35);
    EXPECT_EQ(g.picture.size(), 30000u);
    // Hair without fancy: the size is stated, the layer is not stored.
    EXPECT_EQ(g.fancySize, 1169 * 300);
    EXPECT_TRUE(g.fancyPicture.empty());

    TYarnData f;
    ASSERT_EQ(readYarnDesign(f, sample("fancy_v411.yan")), ReadStatus::Ok);
    EXPECT_EQ(f.fancyPicture.size(), 600u);
    EXPECT_EQ(f.fancySize, 600);

    // 410 has turns per metre but no fancy repeat.
    TYarnData v410;
    // Preset to a nonzero value so the check below proves that reading a 410 file resets the fancy
    // repeat instead of leaving the old value.
    v410.fancyRepeat = 9;
    ASSERT_EQ(readYarnDesign(v410, sample("version410.yan")), ReadStatus::Ok);
    EXPECT_EQ(v410.tpm, -275);
    EXPECT_EQ(v410.components[0].tpm, 120);
    EXPECT_EQ(v410.fancyRepeat, 0);

    // 409 has no turns per metre: derived from turns per inch. A zero diameter takes the thickness.
    TYarnData v409;
    ASSERT_EQ(readYarnDesign(v409, sample("version409.yan")), ReadStatus::Ok);
    EXPECT_EQ(v409.components[0].tpi, 8);
    EXPECT_EQ(v409.components[0].tpm, -314);
    EXPECT_EQ(v409.tpm, -314);
    EXPECT_EQ(v409.diameterPixels, 14.0);

    // Bytes after the design are ignored.
    TYarnData tail;
    ASSERT_EQ(readYarnDesign(tail, sample("stale_tail.yan")), ReadStatus::Ok);
    std::vector<uint8_t> bytes = sampleBytes("stale_tail.yan");
    // The stale_tail sample carries 40 extra bytes after the design, so re-encoding what was read
    // must match the file with those bytes cut off.
    bytes.resize(bytes.size() - 40);
    EXPECT_EQ(encodeYarnDesign(tail), bytes);
}

TEST(YarnDesign, CurrentVersionSamplesRoundTripByteForByte) {
    // Only version 411 samples round trip exactly; older versions gain fields on reading, so their
    // encoding would differ from the source bytes.
    for (const char* name : {"generated_v411.yan", "fancy_v411.yan", "dyed_v411.yan"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = sampleBytes(name);
        TYarnData d;
        ASSERT_EQ(decodeYarnDesign(bytes.data(), bytes.size(), d), ReadStatus::Ok);
        EXPECT_EQ(encodeYarnDesign(d), bytes);
    }
}

TEST(YarnDesign, DamagedFilesFailAndLeaveTheDesignAlone) {
    // Each case reads into a copy of a fully loaded design and then compares it with the original,
    // so any field written before the error was found would fail the test.
    const struct {
        const char* file;
        ReadStatus result;
    } cases[] = {
        {"version412.yan", ReadStatus::VersionError},
        {"missing.yan", ReadStatus::NotFound},
        {"empty.yan", ReadStatus::Damaged},
        {"truncated.yan", ReadStatus::Damaged},
        {"truncated_header.yan", ReadStatus::Damaged},
        {"truncated_component.yan", ReadStatus::Damaged},
        {"negative_picture_size.yan", ReadStatus::Damaged},
        {"huge_picture_size.yan", ReadStatus::Damaged},
        {"huge_fancy_size.yan", ReadStatus::Damaged},
        {"negative_fancy_size.yan", ReadStatus::Damaged},
        {"negative_entry_count.yan", ReadStatus::Damaged},
        {"huge_entry_count.yan", ReadStatus::Damaged},
        {"nine_entries.yan", ReadStatus::Damaged},
        {"five_components.yan", ReadStatus::Damaged},
        {"component_count_beyond_file.yan", ReadStatus::Damaged},
        {"nine_colors.yan", ReadStatus::Damaged},
        {"zero_colors.yan", ReadStatus::Damaged},
        {"nan_diameter.yan", ReadStatus::Damaged},
        {"negative_width.yan", ReadStatus::Damaged},
    };
    TYarnData before;
    ASSERT_EQ(readYarnDesign(before, sample("dyed_v411.yan")), ReadStatus::Ok);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TYarnData d = before;
        EXPECT_EQ(readYarnDesign(d, sample(c.file)), c.result);
        // Equality of the whole design shows that the reader builds the result separately and only
        // assigns it on success.
        EXPECT_EQ(d, before);
    }
    // These exact numeric codes are what callers get for the two statuses, so they must not
    // change.
    EXPECT_EQ(readStatusErrorCode(ReadStatus::VersionError), 0x40000110u);
    EXPECT_EQ(readStatusErrorCode(ReadStatus::Damaged), 0x40000104u);
}

TEST(YarnDesign, WriteSetsDyedDiameterAndSavesAtomically) {
    TYarnData d;
    d.dyed = 1;
    d.thickness = 12;
    d.length = 3;
    d.pictureWidth = 3;
    d.pictureHeight = 100;
    // Deliberately wrong: the write must replace it for a dyed design.
    d.diameterPixels = 99;
    d.setComponents({TInfor{}});
    d.setPicture(rampPicture(3));
    const fs::path folder = scratchFolder();
    const std::string path = (folder / kDefaultYarnDesignName).string();
    // A longer earlier file leaves nothing behind.
    std::ofstream(path, std::ios::binary) << std::string(5000, 'x');
    ASSERT_EQ(writeYarnDesign(d, path), ReadStatus::Ok);
    // For a dyed design the write takes the diameter from the thickness, 12 pixels. 1.905 mm
    // equals 12 / 160 × 25.4, twelve pixels at the default resolution of 160 per inch.
    EXPECT_EQ(d.diameterPixels, 12.0);
    EXPECT_DOUBLE_EQ(d.diameterMm, 1.905);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(readWholeFile(path, bytes), ReadStatus::Ok);
    // The written bytes are exactly the encoding, with no trailing bytes left from the 5000-byte
    // file, and they begin with 'R' then 'B'.
    EXPECT_EQ(bytes, encodeYarnDesign(d));
    EXPECT_EQ(bytes[0], 'R');
    EXPECT_EQ(bytes[1], 'B');
    TYarnData back;
    ASSERT_EQ(readYarnDesign(back, path), ReadStatus::Ok);
    // The path's folder part is dropped on reading, leaving the default design name.
    EXPECT_EQ(back.fileName, "Noname.yan");
    EXPECT_EQ(encodeYarnDesign(back), bytes);

    // Values no reader accepts are not written, and the old file stays.
    TYarnData bad = d;
    bad.components[0].colorCount = 9;
    EXPECT_EQ(writeYarnDesign(bad, path), ReadStatus::WriteError);
    bad = d;
    bad.setComponents(std::vector<TInfor>(5));
    EXPECT_EQ(writeYarnDesign(bad, path), ReadStatus::WriteError);
    // A missing folder fails too. After all three failed writes the earlier file's bytes are
    // checked to be unchanged.
    EXPECT_EQ(writeYarnDesign(d, (folder / "no-such-folder" / "a.yan").string()), ReadStatus::WriteError);
    std::vector<uint8_t> after;
    ASSERT_EQ(readWholeFile(path, after), ReadStatus::Ok);
    EXPECT_EQ(after, bytes);
    fs::remove_all(folder);
}

TEST(YarnDesign, ThumbnailDrawsStoredColumnsThenWhite) {
    // Each case draws at (5, 3) into a 120 × 100 area on a canvas pre-filled with 0x123456. Pixels
    // outside the area must keep that fill. Inside it, columns come from the picture up to the
    // expected count and the rest is white.
    const struct {
        const char* what;
        uint8_t dyed;
        int pictureWidth;
        int storedWidth; // columns held by the picture
        int rows;        // rows held by the picture
        int fromPicture; // columns expected from the picture
    } cases[] = {
        {"generated, wide yarn", 0, 1169, 100, 100, 100},
        {"generated, narrow yarn", 0, 40, 100, 100, 40},
        {"dyed", 1, 30, 30, 100, 30},
        {"picture shorter than stated", 1, 30, 30, 50, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TYarnData d;
        d.dyed = c.dyed;
        d.pictureWidth = c.pictureWidth;
        std::vector<uint8_t> px = rampPicture(c.storedWidth);
        // Truncating the buffer to fewer rows makes the missing rows below it white.
        px.resize(size_t(c.storedWidth) * 3 * c.rows);
        d.setPicture(px);
        TCorvanBitmap canvas;
        ASSERT_TRUE(canvas.Create(130, 110, nullptr, 24));
        canvas.FillRect(0x123456, 0, 0, 130, 110);
        drawYarnDesignThumbnail(d, canvas, 5, 3, 120);
        for (int y : {0, 2, 60, 102, 104})
            for (int x : {0, 4, 5, 6, 5 + c.fromPicture - 1, 5 + c.fromPicture, 124, 125, 129}) {
                uint32_t want = 0x123456;
                if (x >= 5 && x < 125 && y >= 3 && y < 103) {
                    const int col = x - 5, row = y - 3;
                    want =
                        col < c.fromPicture && row < c.rows ? uint32_t(7 | row << 8 | col << 16) : 0xFFFFFF;
                }
                EXPECT_EQ(canvas.GetPixel(x, y), want) << x << "," << y;
            }
    }
    // Clipped at the canvas edges.
    TYarnData d;
    d.pictureWidth = 100;
    d.setPicture(rampPicture(100));
    TCorvanBitmap small;
    ASSERT_TRUE(small.Create(10, 10, nullptr, 24));
    // The origin is far off the canvas, so canvas pixel (0, 0) shows picture column 50 and row 95.
    // Canvas row 5 is picture row 100, below the 100 drawn rows, and keeps the fresh canvas's
    // value 0.
    drawYarnDesignThumbnail(d, small, -50, -95, 96);
    EXPECT_EQ(small.GetPixel(0, 0), uint32_t(7 | 95 << 8 | 50 << 16));
    EXPECT_EQ(small.GetPixel(0, 5), 0u);
}

TEST(YarnDesign, SaveAsNamesGetTheExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"Red", "Red.yan"}, {"Red.yan", "Red.yan"}, {"Red.YAN", "Red.YAN.yan"}, {".yan", ".yan.yan"}};
    for (const auto& [typed, stored] : cases) EXPECT_EQ(withYarnDesignExtension(typed), stored) << typed;
}

TEST(YarnDesign, ImportIntoTheYarnList) {
    TYarnData plain;
    plain.fileName = "Plain.yan";
    plain.totalCount = 75;
    plain.diameterMm = 0.25;
    plain.setComponents({TInfor{}});
    TYarnData cotton = plain;
    cotton.countUnit = 0x80;
    cotton.hairEffect = 1;
    TYarnData worsted = plain;
    worsted.countUnit = 0x81;
    worsted.totalCount = 40;
    TYarnData dyed = plain;
    dyed.dyed = 1;
    dyed.diameterMm = 1.905;
    // The expected counts are in denier. Tex 75 becomes 75 × 9 = 675. The indirect units divide a
    // constant by the count: 5315 / 75 for 0x80 and 7972 / 40 for 0x81. The dyed count is computed
    // from the 1.905 mm diameter.
    const struct {
        const char* what;
        const TYarnData& design;
        uint8_t material;
        double count;
        uint8_t plainYarn;
    } cases[] = {
        // The yarn list, composition and cost read the count in denier (grams per 9000 m).
        {"one Normal component in Tex", plain, 0, 75 * 9, 1},
        {"indirect unit with hair", cotton, 4, 5315.0 / 75, 0},
        {"worsted", worsted, 4, 7972.0 / 40, 1},
        {"dyed", dyed, 2, 3899879.9999999995 / (3 * std::log(20.0) + 2) * (0.05 * 1.905) * (0.05 * 1.905), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Yarn> yarns(2);
        // Code, cost and optical property are preset so the checks below prove that import resets
        // them.
        yarns[1].code = CodePageText::fromBytes("old");
        yarns[1].costPerKg = 9;
        yarns[1].opticalProperty = 0;
        // White pixels do not count towards the colour: (10, 20, 30) and (20, 40, 60) average out.
        std::vector<uint8_t> image(300, 255);
        image[0] = 10, image[1] = 20, image[2] = 30, image[3] = 20, image[4] = 40, image[5] = 60;
        // Row numbers are one-based, so row 2 writes yarns[1], and the function returns that
        // zero-based index.
        ASSERT_EQ(importYarnDesignIntoRow(yarns, 2, c.design, image), 1);
        const Yarn& y = yarns[1];
        EXPECT_EQ(y.material, c.material);
        EXPECT_DOUBLE_EQ(y.count, c.count);
        EXPECT_EQ(y.plainYarn, c.plainYarn);
        // The stored count unit is always countUnitCode(1), whatever unit the design used, since
        // the count has been converted to denier.
        EXPECT_EQ(y.countUnit, countUnitCode(1));
        EXPECT_EQ(y.thickness, c.design.diameterMm);
        EXPECT_EQ(y.resolution, 160);
        EXPECT_EQ(y.name.bytes(), "Plain.yan");
        EXPECT_EQ(y.code.bytes(), "");
        EXPECT_EQ(y.costPerKg, 0);
        EXPECT_EQ(y.opticalProperty, 6);
        EXPECT_EQ(y.hasImage, 1);
        EXPECT_EQ(y.imageSize, 300);
        // Averaging the two non-white pixels gives (15, 30, 45) as blue, green, red, packed here
        // with blue in the high byte.
        EXPECT_EQ(y.color, 15 << 16 | 30 << 8 | 45); // blue 15, green 30, red 45
    }
    // Row 0 and rows past the table append; an image that is not whole rows changes nothing.
    std::vector<Yarn> yarns(1);
    // Row 0 appends. An all-white image has no pixels to average, and the colour comes out white.
    EXPECT_EQ(importYarnDesignIntoRow(yarns, 0, plain, std::vector<uint8_t>(600, 255)), 1);
    EXPECT_EQ(yarns[1].color, 0xFFFFFF);
    EXPECT_EQ(importYarnDesignIntoRow(yarns, 9, plain, {}), 2);
    // On failure the return is -1 and the table keeps its three yarns.
    EXPECT_EQ(importYarnDesignIntoRow(yarns, 1, plain, std::vector<uint8_t>(299)), -1);
    EXPECT_EQ(yarns.size(), 3u);
    EXPECT_EQ(yarns[0].hasImage, 0);
}
