/*
 * Tests how SimulationData reads and writes its binary block and its JSON, and how
 * applySimulationSettings turns the dialog's edit texts into settings. blockOfVersion lays out the
 * block as each older version wrote it, so read can be checked against every layout, and write is
 * checked against the version-6 layout. Truncated blocks check that read fails partway and keeps
 * what it had read. The settings cases feed edit texts and a SimulationGeometry, then compare the
 * corrected texts and the derived pitches and tile counts.
 */
#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"
#include "core/io/json_writer.h"
#include "core/simulation/simulation_data.h"

#include <gtest/gtest.h>

using namespace kentra;

namespace {

// Every field differs from the value a reset gives (fabricCpc 18.25 against 20, intensity 9
// against 4, optimize 0 against 1, background against 0x808080), so a field read from the wrong
// place or left unread shows up.
SimulationData sample() {
    SimulationData s;
    s.fabricCpc = 18.25;
    s.fabricWpi = 31.5;
    s.fabricWidth = 60;
    s.walePixels = 13.2;
    s.coursePixels = 8.5;
    s.tilesDown = 3;
    s.tilesAcross = 5;
    s.backView = 1;
    s.colorOnColor = 1;
    s.fuzz = 12;
    s.background = 0x123456;
    s.zoomWhole = 2;
    s.zoomTenths = 5;
    s.effect = 2;
    s.intensity = 9;
    s.invertShade = 1;
    s.optimize = 0;
    s.randomness = 1;
    return s;
}

// The block of version v holding the sample's values, then a sentinel.
std::vector<uint8_t> blockOfVersion(int v) {
    SimulationData s = sample();
    BinWriter w;
    // The version leads the block; at -1 and 0 no item follows, so those blocks hold only the
    // version and the sentinel.
    w.i32(v);
    if (v >= 1) {
        for (double d : {s.fabricCpc, s.fabricWpi, s.fabricWidth, s.walePixels, s.coursePixels}) w.f64(d);
        w.i32(s.tilesDown);
        w.i32(s.tilesAcross);
        w.u8(s.backView);
        // colorOnColor arrived at version 5 yet sits right after backView, so the order of items
        // in the block is not the order in which versions added them.
        if (v >= 5) w.u8(s.colorOnColor);
        w.i32(s.fuzz);
        w.i32(s.background);
        w.i32(s.zoomWhole);
        // zoomTenths only from version 2, effect and intensity from 3, invertShade and optimize
        // from 4, randomness from 6.
        if (v >= 2) w.i32(s.zoomTenths);
        if (v >= 3) {
            w.i32(s.effect);
            w.i32(s.intensity);
        }
        if (v >= 4) {
            w.u8(s.invertShade);
            w.u8(s.optimize);
        }
        if (v >= 6) w.u8(s.randomness);
    }
    // Reading this value back after read proves that read stopped exactly at the end of the block,
    // neither short nor past it.
    w.i32(0x5EA1);
    return w.buffer();
}

} // namespace

TEST(SimulationData, RoundTripAndJson) {
    SimulationData s = sample();
    BinWriter w;
    s.write(w);
    // write always emits the current layout: the version-6 block minus its 4-byte sentinel.
    EXPECT_EQ(w.size(), blockOfVersion(6).size() - 4);
    SimulationData back;
    BinReader r(w.buffer());
    ASSERT_TRUE(back.read(r));
    EXPECT_EQ(r.remaining(), 0u);
    BinWriter again;
    back.write(again);
    // A second write of the read-back object must give the same bytes, so no field is lost or
    // reordered on the way through.
    EXPECT_EQ(again.buffer(), w.buffer());

    JsonWriter j(false);
    back.toJson(j);
    // The background 0x123456 appears as its decimal 1193046, and the JSON carries the version
    // too.
    for (const char* part : {"\"fabricCpc\":18.25", "\"background\":1193046", "\"zoomTenths\":5",
                             "\"optimize\":0", "\"randomness\":1", "\"version\":6"})
        EXPECT_NE(j.str().find(part), std::string::npos) << part << " in " << j.str();
}

TEST(SimulationData, EachVersionReadsItsItems) {
    const SimulationData want = sample();
    for (int v = -1; v <= 6; ++v) {
        SCOPED_TRACE(v);
        auto bytes = blockOfVersion(v);
        SimulationData s = sample();
        // These presets show which fields a read resets: walePixels, coursePixels and randomness
        // keep them when the block lacks them, while colorOnColor and zoomTenths fall back to 0.
        s.walePixels = 99; // pitches and randomness survive the reading defaults
        s.coursePixels = 98;
        s.randomness = 1;
        s.colorOnColor = 1;
        s.zoomTenths = 7;
        BinReader r(bytes);
        ASSERT_TRUE(s.read(r));
        EXPECT_EQ(r.i32(), 0x5EA1);
        // Any positive version reads as the current 6, so a later write uses the full layout; -1
        // and 0 leave the default version.
        EXPECT_EQ(s.version, v > 0 ? 6 : SimulationData{}.version);
        // Below version 1 nothing is read: fabricCpc takes the reset value 20, while walePixels
        // keeps the preset 99.
        EXPECT_EQ(s.fabricCpc, v >= 1 ? want.fabricCpc : 20.0);
        EXPECT_EQ(s.walePixels, v >= 1 ? want.walePixels : 99);
        EXPECT_EQ(s.background, v >= 1 ? want.background : 0x808080);
        EXPECT_EQ(s.colorOnColor, v >= 5 ? want.colorOnColor : 0);
        EXPECT_EQ(s.zoomTenths, v >= 2 ? want.zoomTenths : 0);
        EXPECT_EQ(s.intensity, v >= 3 ? want.intensity : 4);
        EXPECT_EQ(s.optimize, v >= 4 ? want.optimize : 1);
        EXPECT_EQ(s.randomness, 1); // from the file at 6, kept below
    }
}

TEST(SimulationData, ShortBlocksFail) {
    const auto withSentinel = blockOfVersion(6);
    const std::vector<uint8_t> full(withSentinel.begin(), withSentinel.end() - 4);
    // Every prefix shorter than the block fails, down to n = 0, where even the version is missing.
    for (size_t n = 0; n < full.size(); ++n) {
        SimulationData s;
        BinReader r(full.data(), n);
        EXPECT_FALSE(s.read(r)) << n;
    }
    // Items before the cut keep what was read.
    SimulationData s;
    // 4 + 16 bytes hold the version and the first two doubles and cut the block before
    // fabricWidth, which keeps its default of 54 rather than the sample's 60.
    BinReader r(full.data(), 4 + 16);
    EXPECT_FALSE(s.read(r));
    EXPECT_EQ(s.fabricCpc, 18.25);
    EXPECT_EQ(s.fabricWpi, 31.5);
    EXPECT_EQ(s.fabricWidth, 54.0);
}

TEST(SimulationSettings, EditTextsAreCheckedAndCorrected) {
    struct Case {
        const char *zoom, *width, *cpc, *fuzz;
        bool valid;
        const char *zoomAfter, *widthAfter, *cpcAfter, *fuzzAfter;
        int zoomWhole, zoomTenths;
        double fabricWidth, fabricCpc;
    } cases[] = {
        {"0.5", "42", "20", "0", true, "1.0", "42", "20", "0", 1, 0, 42, 20},
        {"250", "42", "20", "0", true, "100", "42", "20", "0", 100, 0, 42, 20},
        {"4.25", "42", "20", "0", true, "4.25", "42", "20", "0", 4, 2, 42, 20},
        {"2.3", "42", "20", "0", true, "2.3", "42", "20", "0", 2, 3, 42, 20},
        // Fuzz is kept as typed: its own edit clamps it on Enter, the yarn map when drawing.
        {"", "0", "150", "150", true, "4.0", "1", "100", "150", 4, 0, 1, 100},
        {"4", "", "0.5", "7", true, "4", "1", "1", "7", 4, 0, 1, 1},
        {"1.2.3", "42", "20", "0", false, "", "", "", "", 0, 0, 0, 0},
        {"4", "-5", "20", "0", false, "", "", "", "", 0, 0, 0, 0},
        {"4", "42", "1e3", "0", false, "", "", "", "", 0, 0, 0, 0},
        {"4", "42", "20", "", false, "", "", "", "", 0, 0, 0, 0},
        {"4", "42", "20", "1x", false, "", "", "", "", 0, 0, 0, 0},
        {".", "42", "20", "0", false, "", "", "", "", 0, 0, 0, 0},
    };
    // Zoom below 1 is raised to 1.0 and above 100 is capped at 100; "4.25" keeps its text but only
    // the first tenth counts (4 and 2); an empty zoom becomes 4.0; an empty or zero width becomes
    // 1; cpc is held to 1..100. Any malformed text ("1.2.3", "-5", "1e3", an empty fuzz, "1x",
    // ".") rejects the whole set.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zoom) + " " + c.width + " " + c.cpc + " " + c.fuzz);
        SimulationData d;
        // The last two values are the back view flag and the background colour, which a valid
        // apply copies into backView and background.
        SimulationSettingTexts t{c.zoom, c.width, c.cpc, c.fuzz, true, 0x00FF00};
        SimulationGeometry g{28, 42, 4, 16, 400, 300};
        ASSERT_EQ(applySimulationSettings(d, t, g), c.valid);
        // A rejected set leaves d as it was built: neither width nor backView is written, so
        // checking runs before anything is stored.
        if (!c.valid) {
            EXPECT_EQ(d.fabricWidth, SimulationData{}.fabricWidth);
            EXPECT_EQ(d.backView, 0);
            continue;
        }
        EXPECT_EQ(t.zoom, c.zoomAfter);
        EXPECT_EQ(t.width, c.widthAfter);
        EXPECT_EQ(t.cpc, c.cpcAfter);
        EXPECT_EQ(t.fuzz, c.fuzzAfter);
        EXPECT_EQ(d.zoomWhole, c.zoomWhole);
        EXPECT_EQ(d.zoomTenths, c.zoomTenths);
        EXPECT_FLOAT_EQ(d.fabricWidth, c.fabricWidth);
        EXPECT_FLOAT_EQ(d.fabricCpc, c.fabricCpc);
        EXPECT_EQ(d.backView, 1);
        EXPECT_EQ(d.background, 0x00FF00);
    }
}

// Courses: 16 × 8.2 px = 131.2 px per repeat, so 300 px hold 2 whole repeats, and one more makes 3
// tiles down; fabricWpi is the first geometry value, 28.
TEST(SimulationSettings, DerivedPitchesAndTiles) {
    SimulationData d;
    SimulationSettingTexts t{"4.0", "42", "20", "0", false, 0x808080};
    // 4 wales of 14.877 px = 59.5 px: 400 px hold 6 whole repeats, so 7 tiles; 16 courses of 8.2 px.
    ASSERT_TRUE(applySimulationSettings(d, t, SimulationGeometry{28, 42, 4, 16, 400, 300}));
    EXPECT_DOUBLE_EQ(d.fabricWpi, 28);
    EXPECT_DOUBLE_EQ(d.walePixels, 4 * 104.14 / 28);
    EXPECT_DOUBLE_EQ(d.coursePixels, 8.2);
    EXPECT_EQ(d.tilesAcross, 7);
    EXPECT_EQ(d.tilesDown, 3);
    // No machine width: nothing to derive a wale density from.
    EXPECT_FALSE(applySimulationSettings(d, t, SimulationGeometry{28, 0, 4, 16, 400, 300}));
}
