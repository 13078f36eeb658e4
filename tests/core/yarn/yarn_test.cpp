/*
 * Tests the binary yarn block and its helpers: writeYarn output read back by readYarn across block
 * versions and damaged input, the yarn use block and its legacy form, count unit codes and
 * conversions, and the texts built from a yarn. Each round trip goes from BinWriter to bytes to
 * BinReader, and the tests check both field values and that the reader consumed exactly the bytes
 * written.
 */
#include "core/yarn/yarn.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kentra;

namespace {

// Serialises one yarn into a fresh writer and returns its bytes, so tests can compare whole blocks
// byte for byte.
std::vector<uint8_t> yarnBytes(const Yarn& y) {
    BinWriter w;
    writeYarn(w, y);
    return w.buffer();
}

} // namespace

TEST(YarnBlock, DefaultYarnRoundTripsIn92Bytes) {
    std::vector<uint8_t> bytes = yarnBytes(createDefaultYarn());
    ASSERT_EQ(bytes.size(), 92u);
    BinReader r(bytes);
    Yarn y;
    // The target starts with a name and count that the block must replace, which shows readYarn
    // overwrites these fields for this version instead of keeping them.
    y.name = CodePageText::fromBytes("old");
    y.count = 1;
    ASSERT_TRUE(readYarn(r, y));
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(y.name.bytes(), "");
    EXPECT_EQ(y.count, 40.0);
    EXPECT_EQ(y.filaments, 20);
    EXPECT_EQ(y.reflectance, 0.3);
    EXPECT_EQ(y.transmittance, 0.3);
    EXPECT_EQ(y.color, 0xFFFFFF);
    EXPECT_EQ(y.hasImage, 0);
    EXPECT_TRUE(y.image.empty());
    EXPECT_EQ(y.customMaterial.bytes(), "");
}

TEST(YarnBlock, FullYarnWithImageRoundTrips) {
    Yarn y = createDefaultYarn();
    y.name = CodePageText::fromBytes("NAME");
    y.code = CodePageText::fromBytes("C1");
    y.reservedText = CodePageText::fromBytes("R");
    y.maker = CodePageText::fromBytes("M");
    y.date = CodePageText::fromBytes("2024");
    y.reservedInt = 7;
    y.costPerKg = 12.5;
    y.count = 75;
    y.filaments = 36;
    y.material = 5;
    y.opticalProperty = 9;
    y.customMaterial = CodePageText::fromBytes("WOOL");
    y.customOpticalProperty = CodePageText::fromBytes("MATT");
    y.contraction = -0.2;
    y.color = 0x123456;
    y.plainYarn = 1;
    y.hasImage = 1;
    y.thickness = 0.25;
    y.resolution = 160;
    y.countUnit = 0x81;
    std::vector<uint8_t> img(600);
    for (size_t i = 0; i < img.size(); ++i) img[i] = uint8_t(i * 7);
    y.setImage(img);
    std::vector<uint8_t> bytes = yarnBytes(y);
    BinReader r(bytes);
    Yarn back;
    ASSERT_TRUE(readYarn(r, back));
    EXPECT_EQ(r.remaining(), 0u);
    // Writing the read-back yarn again must reproduce the same bytes, which checks every field,
    // the 600-byte image included, without naming each one.
    EXPECT_EQ(yarnBytes(back), bytes);
    // 600 image bytes give a width of 2 here, and the 300 bytes of the version 3 case below give
    // 1.
    EXPECT_EQ(back.imageWidth(), 2);
    EXPECT_EQ(back.countUnit, 0x81);
    EXPECT_EQ(back.customOpticalProperty.bytes(), "MATT");
}

TEST(YarnBlock, OlderVersionsFollowTheirLayout) {
    // Version 1: three texts into reservedText, maker, date; no name, code or cost.
    BinWriter w;
    w.i32(1);
    for (const char* t : {"A", "B", "C"}) w.countedText(t);
    w.i32(0);  // reservedInt
    w.f64(50); // count
    w.i32(10); // filaments
    w.u8(1);   // material
    w.u8(2);   // optical
    w.f64(0);
    w.f64(0.5);
    w.f64(0.4);
    w.i32(0xFF);
    w.u8(0);
    w.u8(0);
    w.i32(0);
    Yarn y;
    // Fields that version 1 lacks are preset so the test can show the reader leaves them
    // untouched.
    y.name = CodePageText::fromBytes("keep");
    y.code = CodePageText::fromBytes("keep2");
    y.costPerKg = 3.0;
    BinReader r(w.buffer());
    ASSERT_TRUE(readYarn(r, y));
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(y.name.bytes(), "keep");
    EXPECT_EQ(y.code.bytes(), "keep2");
    EXPECT_EQ(y.costPerKg, 3.0);
    EXPECT_EQ(y.reservedText.bytes(), "A");
    EXPECT_EQ(y.maker.bytes(), "B");
    EXPECT_EQ(y.date.bytes(), "C");
    EXPECT_EQ(y.count, 50);

    // Version 3 with an image: thickness but no resolution and unit; custom texts follow.
    BinWriter w3;
    w3.i32(3);
    for (int i = 0; i < 5; ++i) w3.countedText("");
    w3.i32(0);
    w3.f64(0);
    w3.f64(40);
    w3.i32(20);
    w3.u8(0);
    w3.u8(0);
    w3.f64(0);
    w3.f64(0.3);
    w3.f64(0.3);
    w3.i32(0);
    w3.u8(0);
    w3.u8(1);
    w3.i32(300);
    w3.zeros(300);
    w3.f64(0.7);
    w3.countedText("X");
    w3.countedText("Y");
    Yarn y3;
    // Version 3 carries no resolution, so the preset 99 must survive the read.
    y3.resolution = 99;
    BinReader r3(w3.buffer());
    ASSERT_TRUE(readYarn(r3, y3));
    EXPECT_EQ(r3.remaining(), 0u);
    EXPECT_EQ(y3.thickness, 0.7);
    EXPECT_EQ(y3.resolution, 99);
    EXPECT_EQ(y3.imageWidth(), 1);
    EXPECT_EQ(y3.customMaterial.bytes(), "X");
    EXPECT_EQ(y3.customOpticalProperty.bytes(), "Y");

    // Version 0 is the version word alone.
    BinWriter w0;
    w0.i32(0);
    w0.i32(99);
    BinReader r0(w0.buffer());
    Yarn y0;
    ASSERT_TRUE(readYarn(r0, y0));
    // Only the version word is consumed, leaving the trailing 4-byte value unread.
    EXPECT_EQ(r0.remaining(), 4u);
}

TEST(YarnBlock, DamagedBlocksFailWithoutAllocatingOrOverreading) {
    std::vector<uint8_t> good = yarnBytes(createDefaultYarn());
    // Image size field sits 8 bytes before the end (custom text lengths follow).
    struct Case {
        const char* what;
        int32_t imageSize;
    } cases[] = {{"negative image size", -5}, {"huge image size", 0x7FFFFFFF}, {"size past the end", 9}};
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        // Overwrites the 4-byte image size, whose last byte sits 8 bytes before the end, ahead of
        // the two empty custom texts' length words; a size of 9 asks for more than those 8
        // remaining bytes, and the other two values are out of range, so each must fail with no
        // image filled.
        std::memcpy(b.data() + b.size() - 12, &c.imageSize, 4);
        BinReader r(b);
        Yarn y;
        EXPECT_FALSE(readYarn(r, y)) << c.what;
        EXPECT_TRUE(y.image.empty()) << c.what;
    }
    // Every truncation fails and leaves later fields as they were.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        BinReader r(good.data(), cut);
        Yarn y;
        y.customMaterial = CodePageText::fromBytes("kept");
        EXPECT_FALSE(readYarn(r, y)) << cut;
        // A cut at size minus 8 or later can fail after customMaterial was already read, so the
        // kept value is checked only for earlier cuts.
        if (cut < good.size() - 8) {
            EXPECT_EQ(y.customMaterial.bytes(), "kept") << cut;
        }
    }
    // Texts longer than 255 bytes are cut to 255 in the fixed fields.
    Yarn longName;
    // A 300-byte name must read back as 255 bytes, so the writer truncates rather than failing.
    longName.name = CodePageText::fromBytes(std::string(300, 'n'));
    std::vector<uint8_t> b = yarnBytes(longName);
    BinReader r(b);
    Yarn y;
    ASSERT_TRUE(readYarn(r, y));
    EXPECT_EQ(y.name.size(), 255u);
}

TEST(YarnUseBlock, RoundTripAndLegacyEntry) {
    YarnUse u{3, 2, 100, 4, 400, 1.5, 2.5, 33.3, 1700};
    BinWriter w;
    writeYarnUse(w, u);
    // The nine values make a 52-byte block.
    EXPECT_EQ(w.size(), 52u);
    BinReader r(w.buffer());
    YarnUse back;
    ASSERT_TRUE(readYarnUse(r, back));
    EXPECT_EQ(back.totalEnds, 400);
    EXPECT_EQ(back.percent, 33.3);
    EXPECT_EQ(back.runInPerRack, 1700);

    BinWriter e;
    e.i32(1);      // bar index
    e.i32(0x0103); // material, low byte used
    e.f64(70.0);
    e.i32(24);
    e.i32(0x0204); // optical, low byte used
    e.i32(0x00FF00);
    e.i32(1650);
    e.f64(3.5);
    e.i32(512);
    e.i32(-1); // ignored
    e.f64(8.25);
    e.f64(60.0);
    ASSERT_EQ(e.size(), kLegacyYarnEntrySize);
    BinReader er(e.buffer());
    Yarn y;
    YarnUse lu;
    // The index 4 passed in becomes the use's yarnIndex; the entry holds no reflectance, and the
    // yarn still reads 0.3 afterwards.
    ASSERT_TRUE(readLegacyYarnEntry(er, 4, y, lu));
    EXPECT_EQ(y.material, 3);
    EXPECT_EQ(y.opticalProperty, 4);
    EXPECT_EQ(y.count, 70.0);
    EXPECT_EQ(y.filaments, 24);
    EXPECT_EQ(y.color, 0x00FF00);
    EXPECT_EQ(y.reflectance, 0.3);
    EXPECT_EQ(lu.yarnIndex, 4);
    EXPECT_EQ(lu.barIndex, 1);
    EXPECT_EQ(lu.runInPerRack, 1650);
    EXPECT_EQ(lu.totalEnds, 512);
    EXPECT_EQ(lu.weightPerYard, 8.25);
    EXPECT_EQ(lu.percent, 60.0);
}

TEST(CountUnits, CodesIndexesAndConversion) {
    // Every index survives a trip through its code; 0x05 and 0x84 are also accepted and map to
    // indexes 1 and 5.
    for (int i = 0; i < kCountUnitCount; ++i) EXPECT_EQ(countUnitIndex(countUnitCode(i)), i);
    EXPECT_EQ(countUnitIndex(0x05), 1);
    EXPECT_EQ(countUnitIndex(0x84), 5);
    EXPECT_STREQ(countUnitName(4), "Y.S.W");
    EXPECT_STREQ(countUnitListText(3), "Worsted, Silk [Worsted]");

    struct Case {
        double x;
        int from, to;
        int32_t expected;
    } cases[] = {
        {150, 1, 2, 35}, // Denier to Cotton
        {20, 0, 2, 29},  // Tex to Cotton through the integer step
        {30, 2, 3, 45},  // Cotton to Worsted
        {40, 1, 0, 4},   // Denier to Tex
        {4, 0, 1, 36},   // Tex to Denier
        {20, 2, 0, 29},  // Cotton to Tex: round(5315 / 20) / 9
        {10, 3, 1, 797}, // Worsted to Denier: round(7972 / 10)
        {2, 5, 4, 2},    // Linen to Y.S.W: round(2 * 1.171)
    };
    // Results are int32; for Cotton 20 to Tex, 5315 / 20 = 265.75 rounds to 266, and 266 / 9 =
    // 29.6 ends as 29, so that last step truncates.
    for (const Case& c : cases)
        EXPECT_EQ(convertCount(c.x, countUnitCode(c.from), countUnitCode(c.to)), c.expected)
            << c.x << " " << c.from << "->" << c.to;
    // A zero count cannot be divided into; the result stays defined.
    EXPECT_EQ(convertCount(0, 0x01, 0x80), 2147483647);
    EXPECT_EQ(convertCount(std::nan(""), 0x80, 0x81), 0);
}

TEST(CountUnits, DiameterAndResultant) {
    // For 0x01 the diameter grows with the square root of the count, and for 0x80 it shrinks with
    // it; count 1 at 0x80 gives 160 / 26.95, about 5.937, and zero or negative counts give 0.
    EXPECT_NEAR(yarnDiameter(160, 40, 0x01), std::sqrt(40.0) * 160 / 2023.0, 1e-12);
    EXPECT_NEAR(yarnDiameter(160, 30, 0x80), 160 / (std::sqrt(30.0) * 26.95), 1e-12);
    EXPECT_NEAR(yarnDiameter(160, 1, 0x80), 5.937, 1e-3);
    EXPECT_EQ(yarnDiameter(160, 0, 0x80), 0.0);
    EXPECT_EQ(yarnDiameter(160, -4, 0x01), 0.0);
    // For 0x01 the resultant adds the parts, 20 + 30 = 50; for 0x80 it adds reciprocals, 1 / (1/20
    // + 1/30) = 12.
    EXPECT_EQ(resultantCount({20, 30}, 0x01), 50);
    EXPECT_NEAR(resultantCount({20, 30}, 0x80), 12.0, 1e-12);
}

TEST(YarnTexts, SpecTextAndContraction) {
    Yarn y = createDefaultYarn();
    EXPECT_EQ(specText(y), "P/F 40/20 SD");
    y.material = 2;
    y.opticalProperty = 6;
    y.count = 75.9;
    // Material 2 and optical 6 add no words, leaving a trailing space, and count 75.9 prints as
    // 75.
    EXPECT_EQ(specText(y), "75/20 ");
    y.material = 5;
    y.customMaterial = CodePageText::fromBytes("SILK");
    y.opticalProperty = 9;
    y.customOpticalProperty = CodePageText::fromBytes("X");
    // Material 5 and optical 9 take their words from the custom texts.
    EXPECT_EQ(specText(y), "SILK 75/20 X");
    EXPECT_EQ(materialText(y), "SILK");
    y.opticalProperty = 6;
    // Optical 6 is blank inside the spec text but reads as - on its own.
    EXPECT_EQ(opticalPropertyText(y), "-");

    struct Case {
        double entered, stored, shown;
    } cases[] = {{125, -0.2, 125}, {80, 0, 100}, {20000, -0.995, 10000}};
    for (const Case& c : cases) {
        double stored = contractionFromPercent(c.entered);
        EXPECT_NEAR(stored, c.stored, 1e-12) << c.entered;
        EXPECT_NEAR(contractionPercent(stored), c.shown, 1e-9) << c.entered;
    }
}
