/*
 * Tests the yarn picture maker end to end: geometry from counts and twist, count totals, colour
 * pattern fills, drawing of plain, plied and untwisted yarns, save and read of yarn designs, the
 * fancy layer with its mask, repeat tiling, colour change and yarn table helpers. The helpers at
 * the top read 24-bit pixels and 1-bit mask bits, build components from packed colours and make a
 * per-process scratch folder. Most tests set up a YarnMaker, call Make, then inspect base,
 * fancyLayer and mask. A save needs a made picture first, either through Make or, for dyed yarns,
 * by setting made directly.
 */
#include "core/yarn/yarn_maker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <unistd.h>

#include "core/yarn/fancy_editor.h"
#include "core/yarn/yarn.h"
#include "core/yarn/yarn_colour_change.h"
#include "core/yarn/yarn_render.h"
#include "core/yarn/yarn_table.h"

using namespace kentra;
namespace fs = std::filesystem;

namespace {

// Packs the three bytes at column x so that the first stored byte lands in bits 16-23: bytes 0x11,
// 0x22, 0x33 read as 0x112233, the same packing the editor's penColour and component() use.
uint32_t pixel(const TCorvanBitmap& p, int x, int y) {
    const uint8_t* q = p.scanLine(y) + 3 * x;
    return uint32_t(q[2]) | uint32_t(q[1]) << 8 | uint32_t(q[0]) << 16;
}
// Bits run most significant first: x = 10 reads byte 1 shifted right by 5. In these tests a clear
// bit is a painted fancy pixel and a set bit an unpainted one.
bool maskBit(const TCorvanBitmap& m, int x, int y) {
    return (m.scanLine(y)[x >> 3] >> (7 - (x & 7))) & 1;
}
// Each packed colour is split with its high byte first, matching pixel(); value i becomes the
// entry with index i, so {70, 50} gives entries (0, 70) and (1, 50).
TInfor component(uint8_t type, std::vector<uint32_t> colours, std::vector<int16_t> values = {}) {
    TInfor c;
    c.type = type;
    c.colorCount = int(colours.size());
    for (size_t i = 0; i < colours.size(); ++i)
        c.colors[i] = {uint8_t(colours[i] >> 16), uint8_t(colours[i] >> 8), uint8_t(colours[i]), 0};
    std::vector<TInforEntry> e;
    for (size_t i = 0; i < values.size(); ++i) e.push_back({int16_t(i), values[i]});
    c.setEntries(e);
    return c;
}
fs::path scratch() {
    // The process id keeps parallel test runs apart; create_directories does not fail if the
    // folder exists, so tests in one run share it and overwrite same-named files.
    fs::path p = fs::temp_directory_path() / ("kentra-yarn-maker-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
}

} // namespace

TEST(YarnGeometry, DefaultYarn) {
    YarnMaker m;
    // Geometry is only filled in when setupGeometry succeeds, so the checks below rely on this
    // assert.
    ASSERT_TRUE(m.setupGeometry());
    const YarnGeometry& g = m.geometry;
    EXPECT_NEAR(g.diameterPixels, 0.5306, 1e-3);
    EXPECT_EQ(g.thickness, 10);
    EXPECT_NEAR(g.scale, 18.85, 0.01);
    EXPECT_EQ(g.lengthPixels, 62);
    EXPECT_EQ(g.width, 1169);
    EXPECT_EQ(g.pitch, 603);
    // The zoom stays below 2: the picture is shown magnified by D x 16 / 10.
    EXPECT_EQ(g.zoomIn, 8);
    EXPECT_EQ(g.zoomOut, 10);
}

TEST(YarnGeometry, ZoomRoundingKeepsThePitchScale) {
    // 2000 Denier: D = 3.54, s = 2.83, Z = 5.66 -> 5, s = 3.2; the pitch keeps s = 2.83.
    std::vector<TInfor> c{TInfor{}};
    c[0].countUnit = 1;
    c[0].count = 2000;
    YarnGeometry g;
    // The arguments are total count, unit, components, TPI and length in pixels.
    ASSERT_TRUE(setupYarnGeometry(2000, 1, c, 5, 62, g));
    EXPECT_EQ(g.zoomIn, 5);
    EXPECT_DOUBLE_EQ(g.scale, 3.2);
    // The pitch uses pitchScale, not the rounded scale: 160 × 2.83 / 5 + 0.5 is about 91.
    EXPECT_EQ(g.pitch, int(160 * g.pitchScale / 5 + 0.5));
    // The width uses the rounded scale: round(62 × 3.2) = round(198.4) = 198.
    EXPECT_EQ(g.width, int(std::round(62 * 3.2)));
}

TEST(YarnGeometry, TwistRepeatDoesNotOverflow) {
    // Four 10 denier components at 1, 2, 3 and 5 turns per inch in a 13 TPI yarn: the
    // repeat is far beyond 32 bits and is found at once.
    std::vector<TInfor> c(4);
    const int twists[4] = {1, 2, 3, 5};
    for (int k = 0; k < 4; ++k) {
        c[size_t(k)].countUnit = 1;
        c[size_t(k)].count = 10;
        c[size_t(k)].setTwistPerInch(twists[k]);
    }
    YarnGeometry g;
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(setupYarnGeometry(40, 1, c, 13, 62, g));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    // The repeat must equal the lcm of the yarn pitch and every component pitch, taken in 64 bits.
    int64_t expect = g.pitch;
    for (int p : g.componentPitches) expect = std::lcm(expect, int64_t(p));
    EXPECT_EQ(g.repeat, expect);
    EXPECT_GT(g.repeat, int64_t(INT32_MAX));
    // A zero entry is left out rather than zeroing the lcm: lcm(4, 6) = 12.
    EXPECT_EQ(twistRepeat({0, 4, 6}), 12);
    // Four values near INT32_MAX have an lcm beyond 64 bits, and 0 reports that.
    EXPECT_EQ(twistRepeat({INT32_MAX, INT32_MAX - 1, INT32_MAX - 2, INT32_MAX - 4}), 0); // overflow
}

TEST(YarnGeometry, CountsThatConvertToNothingStayFinite) {
    TInfor c;
    c.countUnit = 0; // 2000 Tex is 0 Linen by the integer conversion
    c.count = 2000;
    EXPECT_EQ(convertCount(2000, 0x00, 0x83), 0);
    // A count that converts to 0 is raised to 1, so later divisions by count stay finite.
    EXPECT_EQ(componentCountIn(c, 0x83), 1);
    YarnGeometry g;
    ASSERT_TRUE(setupYarnGeometry(1, 0x83, {c, c}, 0, 62, g));
    EXPECT_TRUE(std::isfinite(g.diameterPixels));
    EXPECT_GE(g.componentDiameters[0], 1);
}

TEST(YarnGeometry, TooLongYarnIsRefusedBeforeAllocating) {
    YarnMaker m;
    m.setLength(10000);
    // Length 10000 is refused before the picture is allocated: base stays empty and made stays
    // false.
    EXPECT_EQ(m.Make(), ReadStatus::TooLarge);
    EXPECT_TRUE(m.base.empty());
    EXPECT_FALSE(m.made);
}

TEST(YarnMakerCounts, TotalCountRules) {
    YarnMaker m;
    m.setComponentCount(2);
    EXPECT_EQ(m.totalCount, 10); // two 5 Tex components
    m.setTotalCount(5000);       // clamped to 3000, handed to both
    EXPECT_EQ(m.components[1].count, 3000);
    // Different units end "Same"; the total converts into its unit.
    m.components[1].countUnit = 1; // Denier
    m.components[1].count = 90;
    m.componentEdited(1);
    EXPECT_FALSE(m.sameCount);
    EXPECT_EQ(m.totalUnit, 0);
    EXPECT_EQ(m.totalCount, 3000 + 10);
    // Indirect: 1 / sum(1 / count).
    m.setAllUnits(0x80);
    m.components[0].count = 30;
    m.components[1].count = 30;
    m.recomputeTotal();
    EXPECT_EQ(m.totalCount, 15);
    // A twist of 120 is clamped to 99 TPI, and TPM is derived from the clamped value.
    m.setTwist(120);
    EXPECT_EQ(m.tpi, 99);
    EXPECT_EQ(m.tpm, tpmFromTpi(99));
}

TEST(YarnPattern, MelangeTableAndRainbowCycle) {
    uint8_t table[100];
    // Colour 0 fills the first 70 of 100 entries; every entry after that takes colour 1, though
    // its own value is 50.
    melangeTable(component(kYarnMelange, {0x0000FF, 0x00FF00}, {70, 50}), table);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(table[i], i < 70 ? 0 : 1) << i;

    TCorvanBitmap strip;
    strip.Create(9, 1, nullptr, 24);
    // A fixed seed makes the fill repeatable.
    SimRandom r(1);
    // Rainbow lengths 2 and 1 at scale 1 make a three-column cycle, giving colour 0 two columns
    // and colour 1 one, as the expected string spells out.
    fillColourPattern(strip, 0, 1, component(kYarnRainbow, {0x0000FF, 0x00FF00}, {2, 1}), 1.0, r, 2);
    const char* expect = "010010010";
    for (int x = 0; x < 9; ++x) EXPECT_EQ(pixel(strip, x, 0), expect[x] == '0' ? 0x0000FFu : 0x00FF00u) << x;
    // Lengths that are all 0 give the first colour, not a division by zero.
    fillColourPattern(strip, 0, 1, component(kYarnRainbow, {0x0000FF, 0x00FF00}, {0, 0}), 1.0, r, 2);
    EXPECT_EQ(pixel(strip, 5, 0), 0x0000FFu);
    // Reserved colours are nudged off pure white and pure black.
    fillColourPattern(strip, 0, 1, component(kYarnNormal, {0xFFFFFF}), 1.0, r, 1);
    EXPECT_EQ(pixel(strip, 0, 0), 0xFEFEFEu);
}

TEST(YarnRender, StackedStripsShareTheBody) {
    // stackedHeights splits the body rows among the strips in proportion to their weights.
    EXPECT_EQ(stackedHeights(10, {5, 5}), (std::vector<int>{5, 5}));
    // Rounding gives 5 + 5 + 1 = 11; the excess may not take the last strip's only row.
    EXPECT_EQ(stackedHeights(10, {50, 50, 1}), (std::vector<int>{5, 4, 1}));
    // 10 / 3 rounds to 3 for each strip, giving 9; the missing row goes to the first strip.
    EXPECT_EQ(stackedHeights(10, {3, 3, 3}), (std::vector<int>{4, 3, 3}));

    YarnMaker m;
    m.setComponentCount(2);
    m.components[0] = component(kYarnNormal, {0x0000C0});
    m.components[1] = component(kYarnNormal, {0xC00000});
    m.components[0].count = m.components[1].count = 5;
    // With no twist the pitch is 0 and the strips are drawn stacked rather than twisted.
    m.setTwist(0);
    m.recomputeTotal();
    ASSERT_EQ(m.Make(), ReadStatus::Ok);
    EXPECT_EQ(m.geometry.pitch, 0);
    const int top = m.bodyTop();
    // Red rows above blue rows, five each.
    for (int y = 0; y < 10; ++y) {
        const uint32_t p = pixel(m.base, 0, top + y);
        // Rows 0-4 lean to component 1's colour channel and rows 5-9 to component 0's: the later
        // component's strip sits on top.
        if (y < 5)
            EXPECT_GT(p & 0xFF, p >> 16 & 0xFF) << y;
        else
            EXPECT_GT(p >> 16 & 0xFF, p & 0xFF) << y;
    }
    // The rows just outside the ten-row body stay white.
    EXPECT_EQ(pixel(m.base, 0, top - 1), 0xFFFFFFu);
    EXPECT_EQ(pixel(m.base, 0, top + 10), 0xFFFFFFu);
}

TEST(YarnRender, UntwistedYarnsDrawWithoutDividingByZero) {
    // 0 TPI on a single component, and below 40 TPM (0 TPI after conversion).
    for (bool perInch : {true, false}) {
        YarnMaker m;
        m.twistPerInch = perInch;
        // 30 TPM converts to 0 TPI, the same untwisted case as 0 TPI typed per inch.
        m.setTwist(perInch ? 0 : 30);
        EXPECT_EQ(m.tpi, 0);
        ASSERT_EQ(m.Make(), ReadStatus::Ok);
        // Row 50 at mid width must still be drawn; the twist-free path must not divide by a zero
        // pitch.
        EXPECT_NE(pixel(m.base, m.geometry.width / 2, 50), 0xFFFFFFu);
    }
    TInfor c = component(kYarnMelange, {0x102030, 0x806040}, {50, 50});
    c.setTwistPerInch(0);
    c.tpm = 0;
    // With no twist at all, the shading pitch is 0 rather than a division by zero.
    EXPECT_EQ(shadingPitch(1, 0, 0, 2, c), 0);
    // At 30 TPM the pitch is (kYarnPixelsPerMetre - 1) / 30, truncated by integer division.
    EXPECT_EQ(shadingPitch(1, 0, 30, 1, c), int((kYarnPixelsPerMetre - 1) / 30));
}

TEST(YarnRender, PliedYarnsInEveryCombination) {
    // S and Z bands, segment mode: every body pixel comes from a strip or is a white ply end.
    struct Case {
        int tpi;
        uint8_t direction;
        int components;
    };
    for (Case cs : {Case{5, 0, 2}, Case{5, 1, 2}, Case{5, 1, 3}, Case{99, 0, 3}, Case{99, 1, 4}}) {
        // Each case uses seed 7, so melange noise is the same from run to run.
        YarnMaker m(7);
        m.setComponentCount(cs.components);
        for (int k = 0; k < cs.components; ++k) {
            m.components[size_t(k)] = component(k == 1 ? kYarnMelange : kYarnNormal,
                                                {0x2040C0u + 0x300000u * k, 0x20A020}, {60, 40});
            // Only component 1 keeps two colours as a melange; the others are single-colour.
            if (k != 1) m.components[size_t(k)].colorCount = 1;
            m.components[size_t(k)].setTwistPerInch(3 + k);
        }
        m.setTotalCount(40);
        m.twistDirection = cs.direction;
        m.setTwist(cs.tpi);
        ASSERT_EQ(m.Make(), ReadStatus::Ok);
        int coloured = 0;
        // Counts non-white columns on row 50; more than three quarters must be coloured whatever
        // the direction, ply count or twist.
        for (int x = 0; x < m.geometry.width; ++x) coloured += pixel(m.base, x, 50) != 0xFFFFFFu;
        EXPECT_GT(coloured, m.geometry.width * 3 / 4) << cs.tpi << " " << int(cs.direction);
    }
}

TEST(YarnRender, SegmentModeAdvancesWhenEverySegmentRoundsToNothing) {
    YarnRenderInput in;
    in.components.assign(4, component(kYarnNormal, {0x3050A0}));
    YarnGeometry& g = in.geometry;
    g.thickness = 10;
    g.scale = 1;
    g.width = 50;
    g.pitch = 1; // a_k = round(5 / 20) = 0 for every strip
    g.componentDiameters = {5, 5, 5, 5};
    g.componentPitches = {1, 1, 1, 1};
    in.tpi = 99;
    TCorvanBitmap base;
    YarnRenderScratch sc;
    SimRandom r;
    // Even with every strip rounding to nothing, the drawing must move on and finish, and colour
    // the middle of the body.
    ASSERT_TRUE(renderYarn(in, r, base, sc));
    EXPECT_NE(pixel(base, 25, 48), 0xFFFFFFu);
}

TEST(YarnRender, HairAndSeedsAreReproducible) {
    auto make = [](uint64_t seed) {
        YarnMaker m(seed);
        m.components[0] = component(kYarnMelange, {0x2030C0, 0xC03020}, {70, 30});
        m.hairEffect = true;
        EXPECT_EQ(m.Make(), ReadStatus::Ok);
        // An empty bitmap gives an empty vector, so the comparisons below still work.
        return m.base.pixelBytes()
                   ? std::vector<uint8_t>(m.base.pixels(), m.base.pixels() + m.base.pixelBytes())
                   : std::vector<uint8_t>{};
    };
    // Equal seeds must give identical bytes, and different seeds different ones.
    const auto a = make(3), b = make(3), c = make(4);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Hair reaches outside the body.
    YarnMaker m(3);
    m.hairEffect = true;
    ASSERT_EQ(m.Make(), ReadStatus::Ok);
    int outside = 0;
    for (int x = 0; x < m.geometry.width; ++x)
        for (int y : {m.bodyTop() - 3, m.bodyTop() + m.geometry.thickness + 2})
            outside += pixel(m.base, x, y) != 0xFFFFFFu;
    EXPECT_GT(outside, 0);
}

TEST(YarnShade, DarkerShadeStopsAtBlack) {
    // Darkening stops at black instead of wrapping below zero.
    EXPECT_EQ(darkerShade(0x030303), 0u);
    EXPECT_EQ(darkerShade(0x000080), 77u); // lightness 0.25 -> 0.15
}

TEST(YarnMakerFile, ReadAndSaveKeepTheLength) {
    const fs::path dir = scratch();
    YarnMaker m;
    m.setLength(2.5); // 157 pixels, shown as 2.49 cm, which would turn back into 156
    ASSERT_EQ(m.Make(), ReadStatus::Ok);
    const std::string a = (dir / "a.yan").string(), b = (dir / "b.yan").string();
    ASSERT_EQ(m.Save(a), ReadStatus::Ok);
    YarnMaker r;
    ASSERT_EQ(r.Read(a), ReadStatus::Ok);
    // The stored pixel length is read back exactly; only the shown value is rounded.
    EXPECT_EQ(r.lengthPixels(), 157);
    EXPECT_DOUBLE_EQ(r.lengthValue(), 2.49);
    EXPECT_EQ(yarnLengthPixels(2.49, YarnLengthUnit::Cm), 156);
    ASSERT_EQ(r.Save(b), ReadStatus::Ok);
    TYarnData d;
    ASSERT_EQ(readYarnDesign(d, b), ReadStatus::Ok);
    EXPECT_EQ(d.length, 157);
    // An undyed design stores a fixed 30000-byte picture here and in the narrow test, while the
    // dyed test stores 800 × 300.
    EXPECT_EQ(d.pictureSize, 30000);
    EXPECT_EQ(d.bandHeight, 10);
    // A typed length is taken as typed.
    r.setLength(1);
    // setLength(1) gives 62 pixels, the default length checked in DefaultYarn.
    EXPECT_EQ(r.lengthPixels(), 62);
}

TEST(YarnMakerFile, FancyLayerSurvivesSaveAndRead) {
    const fs::path dir = scratch();
    YarnMaker m;
    m.components[0] = component(kYarnNormal, {0x2060A0});
    ASSERT_EQ(m.Make(), ReadStatus::Ok);
    m.fancy = true;
    m.editor.penColour = 0x2060A0;
    m.editor.penWidth = 3;
    // BeginEdit comes before the stroke, as in the undo test.
    m.editor.BeginEdit();
    m.editor.PenLine(100, 20, 400, 20, 1, 1, 0, 0);
    const std::string path = (dir / "fancy.yan").string();
    ASSERT_EQ(m.Save(path), ReadStatus::Ok);
    YarnMaker r;
    ASSERT_EQ(r.Read(path), ReadStatus::Ok);
    EXPECT_TRUE(r.fancy);
    // Row 20 was under the pen and must be painted after the read; row 60 was not and stays
    // unpainted.
    EXPECT_FALSE(maskBit(r.mask, 200, 20));
    EXPECT_EQ(pixel(r.fancyLayer, 200, 20), 0x2060A0u);
    EXPECT_TRUE(maskBit(r.mask, 200, 60));
}

TEST(YarnMakerFile, NarrowPicturesAndWideKeptLayers) {
    // 3000 Tex is drawn at s = 1: 0.1 cm is 6 columns, narrower than the stored 100.
    const fs::path dir = scratch();
    YarnMaker m;
    m.components[0].count = 3000;
    m.recomputeTotal();
    m.setLength(0.1);
    ASSERT_EQ(m.Make(), ReadStatus::Ok);
    // 0.1 cm at scale 1 is 6 columns.
    EXPECT_EQ(m.geometry.width, 6);
    m.fancy = true;
    const std::string path = (dir / "narrow.yan").string();
    ASSERT_EQ(m.Save(path), ReadStatus::Ok);
    TYarnData d;
    ASSERT_EQ(readYarnDesign(d, path), ReadStatus::Ok);
    EXPECT_EQ(d.pictureSize, 30000);
    // The fancy layer is stored at the picture's own width: 6 columns × 300 bytes.
    EXPECT_EQ(d.fancySize, 6 * 300);
    // A stored layer wider than the new picture is read only as far as the picture goes.
    std::vector<uint8_t> wide(size_t(500) * 300, 0x40);
    // Only the first 6 of the 500 stored columns are read; the grey fill counts as painted, so the
    // mask bit is clear.
    rebuildFancy(wide, 500, {0x404040}, m.fancyLayer, m.mask);
    EXPECT_FALSE(maskBit(m.mask, 5, 0));
    // And a kept one put back after a Make with a shorter picture.
    m.keepFancy = true;
    m.setLength(5);
    ASSERT_EQ(m.Make(), ReadStatus::Ok);
    m.setLength(0.1);
    ASSERT_EQ(m.Make(), ReadStatus::Ok);
    EXPECT_EQ(m.fancyLayer.width(), 6);
}

TEST(YarnMakerFancy, KeptLayerFollowsTheNewColours) {
    YarnMaker m;
    m.components[0] = component(kYarnNormal, {0x0000C0});
    ASSERT_EQ(m.Make(), ReadStatus::Ok);
    m.fancy = true;
    m.editor.penWidth = 1;
    m.editor.penColour = 0x0000C0;
    // One dab in the design colour and one in its darker shade, side by side.
    m.editor.Dab(10, 10);
    m.editor.penColour = darkerShade(0x0000C0);
    m.editor.Dab(11, 10);
    m.setKeepFancy(true);
    m.components[0] = component(kYarnNormal, {0xC00000});
    ASSERT_EQ(m.Make(), ReadStatus::Ok);
    // After the colour change each kept pixel follows the new colour: the plain one takes it, the
    // shaded one its darker shade.
    EXPECT_EQ(pixel(m.fancyLayer, 10, 10), 0xC00000u);
    EXPECT_EQ(pixel(m.fancyLayer, 11, 10), darkerShade(0xC00000));
    EXPECT_FALSE(maskBit(m.mask, 10, 10));
    // Column 12 was never painted, so its mask bit stays set.
    EXPECT_TRUE(maskBit(m.mask, 12, 10));
}

TEST(YarnRepeat, StretchAndTiling) {
    YarnMaker m;
    ASSERT_EQ(m.Make(), ReadStatus::Ok);
    // Scale 4 turns yarn columns 10..30 into picture columns 10 × 4 = 40 to 30 × 4 = 120.
    m.geometry.scale = 4;
    EXPECT_EQ(repeatStretch(10, 0, 30, 0, 4), std::make_pair(40, 120));
    // Unit column i of the stretch is marked in blue i.
    for (int x = 40; x < 120; ++x) {
        m.editor.penWidth = 1;
        // Each column gets a unique value, so the tiling below can tell which unit column lands
        // where.
        m.editor.penColour = uint32_t(x - 40 + 1) << 16;
        m.editor.Dab(x, 5);
    }
    ASSERT_TRUE(m.chooseStretch(10, 0, 30, 0));
    EXPECT_EQ(m.stretch, std::make_pair(40, 120));
    // The 80-column unit tiles from column 0: columns 0 and 80 show unit column 0 (value 1), and
    // column 85 shows unit column 5 (value 6).
    EXPECT_EQ(pixel(m.fancyLayer, 0, 5), 1u << 16);
    EXPECT_EQ(pixel(m.fancyLayer, 80, 5), 1u << 16);
    EXPECT_EQ(pixel(m.fancyLayer, 85, 5), 6u << 16);
    // Two clicks at the same place choose nothing.
    EXPECT_FALSE(m.chooseStretch(10, 0, 10, 0));

    // The unit back from the repeat window, turned by half: column 0 then shows unit column 40.
    TCorvanBitmap f, mk, b, rf, rm;
    // Takes the 80-column unit back out, with its mask and a base picture.
    ASSERT_TRUE(m.repeatUnit(0, 80, f, mk, b));
    rotateHalfUnit(f, rf);
    rotateHalfUnit(mk, rm);
    m.applyRepeatUnit(rf, rm);
    // Rotating by half the unit, 40 columns, puts unit column 40 (value 41) at column 0.
    EXPECT_EQ(pixel(m.fancyLayer, 0, 5), 41u << 16);
    TCorvanBitmap back;
    unrotateHalfUnit(rf, back);
    // Unrotating the rotated unit brings unit column 0 back to column 0.
    EXPECT_EQ(pixel(back, 0, 5), 1u << 16);
}

TEST(YarnRepeat, SuperKeepsPixelsOutsideTheBody) {
    YarnMaker m;
    ASSERT_EQ(m.Make(), ReadStatus::Ok);
    m.superTiling = true;
    m.editor.penWidth = 1;
    m.editor.penColour = 0x102030;
    m.editor.Dab(600, 2);  // outside the body
    m.editor.Dab(600, 50); // inside
    // With superTiling, pixels outside the body keep their paint through the tiling.
    ASSERT_TRUE(m.chooseStretch(0, 0, 10, 0));
    EXPECT_EQ(pixel(m.fancyLayer, 600, 2), 0x102030u);
    EXPECT_FALSE(maskBit(m.mask, 600, 2));
    EXPECT_TRUE(maskBit(m.mask, 600, 50));
}

TEST(FancyEditorTools, PenWidthsAndWhitePaint) {
    TCorvanBitmap f, mk;
    f.Create(40, 20, nullptr, 24);
    mk.Create(40, 20, nullptr, 1);
    FancyEditor e(f, mk, 0);
    // ClearLayer paints the layer white and sets every mask bit.
    e.ClearLayer();
    e.penColour = 0x112233;
    e.penWidth = 2;
    // A width-2 dab reaches one column to the left and one row up but not to the right, as the
    // checks show.
    e.Dab(10, 10);
    EXPECT_EQ(pixel(f, 9, 10), 0x112233u);
    EXPECT_EQ(pixel(f, 10, 9), 0x112233u);
    EXPECT_EQ(pixel(f, 11, 10), 0xFFFFFFu);
    EXPECT_FALSE(maskBit(mk, 10, 10));
    e.penColour = 0x445566;
    e.penWidth = 1;
    e.Dab(20, 10);
    EXPECT_EQ(pixel(f, 20, 10), 0x445566u);
    EXPECT_EQ(pixel(f, 19, 10), 0xFFFFFFu);
    e.penColour = 0xFFFFFF;
    e.Dab(10, 10);
    // White paint sets the mask bit again, so the pixel counts as unpainted.
    EXPECT_TRUE(maskBit(mk, 10, 10));
    // A line in view pixels at zoom 4 from (0, 0) to (15, 0) covers picture columns 0..3.
    e.penColour = 0x010203;
    // Per the checks, the last two arguments shift the line, so picture columns 0..3 land on
    // columns 2..5 of row 1.
    e.PenLine(0, 0, 15, 0, 4, 1, 2, 1);
    for (int x = 2; x < 6; ++x) EXPECT_EQ(pixel(f, x, 1), 0x010203u) << x;
    EXPECT_EQ(pixel(f, 6, 1), 0xFFFFFFu);
}

TEST(FancyEditorTools, UndoSwapsLayerAndMask) {
    TCorvanBitmap f, mk;
    f.Create(8, 8, nullptr, 24);
    mk.Create(8, 8, nullptr, 1);
    FancyEditor e(f, mk, 0);
    e.ClearLayer();
    e.BeginEdit();
    e.penWidth = 1;
    e.penColour = 0x0000FF;
    e.Dab(3, 3);
    // Undo swaps the layer and mask with those saved by BeginEdit, so a second Undo puts the dab
    // back.
    e.Undo();
    EXPECT_EQ(pixel(f, 3, 3), 0xFFFFFFu);
    EXPECT_TRUE(maskBit(mk, 3, 3));
    e.Undo(); // redo
    EXPECT_EQ(pixel(f, 3, 3), 0x0000FFu);
    EXPECT_FALSE(maskBit(mk, 3, 3));
}

TEST(FancyEditorTools, MoveCopyMirrorAndChangeColour) {
    TCorvanBitmap f, mk;
    f.Create(30, 20, nullptr, 24);
    mk.Create(30, 20, nullptr, 1);
    FancyEditor e(f, mk, 1);
    e.ClearLayer();
    e.penWidth = 1;
    e.penColour = 0x0A141E; // (10, 20, 30) as red, green, blue
    e.Dab(2, 2);
    e.penColour = 0x1F140A;
    e.Dab(3, 2);
    e.SelectRect(3, 3, 2, 2); // corners in any order, both included
    ASSERT_TRUE(e.selection);
    EXPECT_EQ(*e.selection, (PixelRect{2, 2, 4, 4}));
    ASSERT_TRUE(e.StartFloat(FancyEditor::FloatMode::Copy));
    // The mirror swaps the two floated columns, so 0x1F140A now comes first.
    e.Mirror(MirrorKind::LeftRight);
    // Dropped at the far right: clamped one column short of the edge.
    e.DropFloat(100, 10);
    // The float is two columns wide, so its left edge is clamped to 30 - 2 - 1 = 27.
    EXPECT_EQ(e.FloatRect().left, 30 - 2 - 1);
    EXPECT_EQ(pixel(f, 27, 9), 0x1F140Au);
    EXPECT_EQ(pixel(f, 28, 9), 0x0A141Eu);
    EXPECT_EQ(pixel(f, 2, 2), 0x0A141Eu); // copy keeps the source
    e.EndFloat();
    // Only exact matches change colour.
    e.selection.reset();
    e.ChangeColour(0x0A141E, 0x0000C8);
    EXPECT_EQ(pixel(f, 2, 2), 0x0000C8u);
    EXPECT_EQ(pixel(f, 3, 2), 0x1F140Au);
    // Moving clears the source.
    e.SelectRect(2, 2, 3, 2);
    ASSERT_TRUE(e.StartFloat(FancyEditor::FloatMode::Move));
    e.DropFloat(10, 10);
    // A move clears the source, so its mask bit is set again.
    EXPECT_TRUE(maskBit(mk, 2, 2));
    // Dropping a moved float also ends it.
    EXPECT_EQ(e.floatMode(), FancyEditor::FloatMode::None);
    // Scaling doubles the selection from its corner.
    ASSERT_TRUE(e.StartFloat(FancyEditor::FloatMode::Copy));
    // Dragging the corner 4 columns right of the float's left edge makes the two-column float 4
    // wide.
    e.ScaleTo(e.FloatRect().left + 4, e.FloatRect().top + 2);
    EXPECT_EQ(e.Floating().width(), 4);
    e.Normal();
    EXPECT_EQ(e.Floating().width(), 4);
    e.EndFloat();
}

TEST(FancyEditorTools, PicksForDyedAndGeneratedYarns) {
    TCorvanBitmap f;
    f.Create(5, 5, nullptr, 24);
    f.FillRect(0xFFFFFF, 0, 0, 5, 5);
    f.SetPixel(0, 0, 0x101010);
    f.SetPixel(1, 0, 0x202020);
    // The indices show a 3 × 3 grid around the pick in row-major order, with s[4] at the pick
    // itself.
    const auto s = dyedSamples(f, 0, 0);
    // s[0] lies at (-1, -1), outside the picture, so it takes the picked colour.
    EXPECT_EQ(s[0], 0x101010u); // outside: the picked colour
    EXPECT_EQ(s[4], 0x101010u);
    EXPECT_EQ(s[5], 0x202020u);
    EXPECT_EQ(s[8], 0x101010u); // white: the picked colour
    // A darker shade of a design colour still picks it; a different hue does not.
    EXPECT_EQ(matchDesignColour(darkerShade(0x0000C0), {0xC00000, 0x0000C0}), 0x0000C0u);
    EXPECT_FALSE(matchDesignColour(0x00C000, {0x0000C0}));
}

TEST(YarnColourChangeTest, ShiftsTowardsTheChosenColour) {
    std::vector<uint8_t> img(300 * 2, 255); // 2 x 100
    img[0] = 10, img[1] = 20, img[2] = 250; // blue, green, red
    img[3] = 30, img[4] = 40, img[5] = 210;
    YarnColourChange c;
    ASSERT_TRUE(c.Load(img));
    // The average leaves out the white pixels: red (250 + 210) / 2 = 230, green 30, blue 20, with
    // red in the low byte.
    EXPECT_EQ(c.Average(), uint32_t(230 | 30 << 8 | 20 << 16));
    // The target differs from the average only in red, by +20, so only red shifts.
    c.Choose(uint32_t(250 | 30 << 8 | 20 << 16));
    const auto out = c.Image();
    EXPECT_EQ(out[2], 255); // 250 + 20 clamped
    EXPECT_EQ(out[5], 230);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[6], 255); // white stays white
    EXPECT_EQ(out[8], 255);
    // 299 bytes is refused, though 600 loaded; the loads suggest whole 300-byte rows are needed.
    EXPECT_FALSE(c.Load(std::vector<uint8_t>(299)));
}

TEST(YarnTableRules, GridStatusAndNames) {
    // 5 items in width 420 fit 4 to a row, so 2 rows; width 50 fits only 1 column.
    EXPECT_EQ(yarnTableGrid(420, 5).columns, 4);
    EXPECT_EQ(yarnTableGrid(420, 5).rows, 2);
    EXPECT_EQ(yarnTableGrid(50, 3).columns, 1);
    EXPECT_EQ(yarnTableStatusPanelWidth(850), 100);
    TYarnData d;
    d.fileName = "a.yan";
    d.totalCount = 40;
    d.countUnit = 1;
    d.twistDirection = 1;
    d.setComponents({TInfor{}, TInfor{}});
    // A negative TPI is shown by its size alone, as 7 TPI.
    d.tpi = -7;
    const auto s = yarnTableStatus(d);
    EXPECT_EQ(s[1], "40 Denier");
    EXPECT_EQ(s[2], "Z Twist");
    EXPECT_EQ(s[3], "2 Twist Yarn");
    EXPECT_EQ(s[4], "7 TPI");
    EXPECT_EQ(s[5], "Not Dyed");
    EXPECT_EQ(s[6], "2 Colors");
    EXPECT_EQ(withYarnDesignExtension("Red"), "Red.yan");
    EXPECT_EQ(withYarnDesignExtension("Red.yan"), "Red.yan");
    // The extension check is case-sensitive, so ".YAN" gets ".yan" added.
    EXPECT_EQ(withYarnDesignExtension("Red.YAN"), "Red.YAN.yan");
    // The name is empty when a file by the target name already exists.
    EXPECT_EQ(yarnRenameTarget("Blue", {"Red.yan", "Blue.yan"}), "");
    EXPECT_EQ(yarnRenameTarget("Green", {"Red.yan"}), "Green.yan");
    // An entry equal to the folder's last part keeps the path; any other entry is appended.
    EXPECT_EQ(yarnFolderForEntry("/a/b", "b"), "/a/b");
    EXPECT_EQ(yarnFolderForEntry("/a", "c"), "/a/c");
}

TEST(YarnMakerDyed, PaintedYarnSavesWholePicture) {
    const fs::path dir = scratch();
    YarnMaker m;
    m.setDyed(true);
    // A dyed yarn starts as an 800-column picture to paint on.
    EXPECT_EQ(m.base.width(), 800);
    m.editor.penWidth = 5;
    m.editor.penColour = 0x3366AA;
    m.pickColour(0, 0); // white pick: samples white, pen white
    m.editor.penColour = 0x3366AA;
    // Filling the samples with the pen colour makes the line draw in that one colour.
    m.editor.samples.fill(0x3366AA);
    m.editor.PenLine(0, 50, 799, 50, 1, 1, 0, 0);
    // Rows 47 to 59 give a thickness of 12, and 12 × 0.15875 mm = 1.905 mm.
    m.measureThickness(47, 59);
    // Dyed yarns are painted rather than made, so made is set directly to let Save run.
    m.made = true;
    const std::string path = (dir / "dyed.yan").string();
    ASSERT_EQ(m.Save(path), ReadStatus::Ok);
    TYarnData d;
    ASSERT_EQ(readYarnDesign(d, path), ReadStatus::Ok);
    EXPECT_EQ(d.dyed, 1);
    // A dyed design saves its whole picture: 800 columns × 300 bytes.
    EXPECT_EQ(d.pictureSize, 800 * 300);
    EXPECT_EQ(d.thickness, 12);
    EXPECT_NEAR(d.diameterMm, 1.905, 1e-9);
    YarnMaker r;
    ASSERT_EQ(r.Read(path), ReadStatus::Ok);
    EXPECT_TRUE(r.dyed);
    EXPECT_FALSE(maskBit(r.mask, 400, 50));
    EXPECT_EQ(pixel(r.fancyLayer, 400, 50), 0x3366AAu);
}
