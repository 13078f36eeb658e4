/*
 * Checks that ChartSettings writes a versioned binary block, reads blocks of every version from 0
 * to 6, and renders itself as JSON. The helper blockOfVersion lays out by hand, in the order read
 * must consume them, the fields each version carries. The helper previous() supplies differing
 * prior settings, so each test can see which fields a read overwrites, resets or leaves alone.
 * Further tests cover out-of-range background and zoom values, truncated or damaged blocks, and
 * the mapping between chart pages and EL slots under both bar namings.
 */
#include "core/document/bar_naming.h"
#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"
#include "core/io/json_writer.h"
#include "core/lapping/chart_settings.h"

#include <gtest/gtest.h>

using namespace kentra;

namespace {

// Every field gets a value unlike the defaults and unlike previous(). Slot 1 holds a CRLF line
// break so the JSON escaping can be checked. The three flag arrays differ from each other so a
// mix-up between them shows.
ChartSettings sample() {
    ChartSettings c;
    c.background = 2;
    c.elMode = 1;
    for (int s = 0; s < 6; ++s)
        c.el[size_t(s)] = ElSlot{"(10 12) * " + std::to_string(s + 1), "10 12", std::to_string(2 * (s + 1))};
    c.el[1].text = "(10 12) * 2\r\n+ (23 21) * 1";
    c.elApplied = {1, 0, 1, 0, 0, 1};
    c.overlap = {1, 1, 0, 1, 0, 1};
    c.repeat = {0, 1, 0, 0, 1, 1};
    c.zoom = 2;
    return c;
}

// A block of version v holding the sample's values, then a sentinel.
std::vector<uint8_t> blockOfVersion(int v) {
    ChartSettings c = sample();
    // Blocks up to version 5 carry five EL slots and five of each flag, and version 6 adds the
    // sixth, so v=5 gives n=5 and v=6 gives n=6.
    const int n = v > 5 ? 6 : 5;
    BinWriter w;
    // Each version adds fields after the previous version's: background from 1, mode and slot
    // texts from 2, applied flags from 3, overlap and repeat from 4, zoom from 5.
    w.i32(v);
    if (v > 0) w.i32(c.background);
    if (v > 1) {
        w.u8(c.elMode);
        for (int s = 0; s < n; ++s) {
            w.terminatedText(c.el[size_t(s)].text);
            w.terminatedText(c.el[size_t(s)].expanded);
            w.terminatedText(c.el[size_t(s)].total);
        }
    }
    if (v > 2) w.bytes(c.elApplied.data(), size_t(n));
    if (v > 3) {
        w.bytes(c.overlap.data(), size_t(n));
        w.bytes(c.repeat.data(), size_t(n));
    }
    if (v > 4) w.i32(c.zoom);
    // A trailing marker after the block lets a test check that read stopped exactly at the block's
    // end.
    w.i32(0x5EA1);
    return w.buffer();
}

// Settings that differ from the sample everywhere, to see what a read leaves alone.
ChartSettings previous() {
    ChartSettings c;
    c.background = 1;
    c.elMode = 1;
    c.el.fill(ElSlot{"old", "old", "9"});
    c.elApplied.fill(1);
    c.overlap.fill(1);
    c.repeat.fill(1);
    c.zoom = 1;
    return c;
}

} // namespace

TEST(ChartSettings, RoundTripAndJson) {
    ChartSettings c = sample();
    BinWriter w;
    // Reading into previous() instead of default settings makes any field the read skipped show
    // its old value.
    c.write(w);
    ChartSettings back = previous();
    BinReader r(w.buffer());
    ASSERT_TRUE(back.read(r));
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(back.background, 2);
    EXPECT_EQ(back.elMode, 1);
    EXPECT_EQ(back.el, c.el);
    EXPECT_EQ(back.elApplied, c.elApplied);
    EXPECT_EQ(back.overlap, c.overlap);
    EXPECT_EQ(back.repeat, c.repeat);
    EXPECT_EQ(back.zoom, 2);
    // write emits a version 6 block, so its bytes must equal the hand-built layout with the
    // four-byte trailing marker removed.
    auto layout = blockOfVersion(6);
    layout.resize(layout.size() - 4);
    EXPECT_EQ(w.buffer(), layout);

    // The fragments below have no spaces between keys and values, so this writer must emit compact
    // output; slot 1's CRLF must appear escaped as \r\n.
    JsonWriter j(false);
    back.toJson(j);
    const std::string& s = j.str();
    for (const char* part : {"\"version\":6,\"background\":2,\"elMode\":1,\"el\":[{\"text\":\"(10 12) * "
                             "1\",\"expanded\":\"10 12\",\"total\":\"2\"}",
                             "\"text\":\"(10 12) * 2\\r\\n+ (23 21) * 1\"", "\"elApplied\":[1,0,1,0,0,1]",
                             "\"overlap\":[1,1,0,1,0,1]", "\"repeat\":[0,1,0,0,1,1],\"zoom\":2}"})
        EXPECT_NE(s.find(part), std::string::npos) << part << " in " << s;
}

TEST(ChartSettings, EachVersionReadsItsItems) {
    const ChartSettings want = sample();
    const ChartSettings old = previous();
    // A version 2 to 5 block leaves slot 5 as three empty strings, while a version 1 read leaves
    // slots at ElSlot{}, so the two are compared separately.
    const ElSlot emptySlot{"", "", ""};
    const ElSlot resetSlot{};
    for (int v = 0; v <= 6; ++v) {
        SCOPED_TRACE(v);
        auto bytes = blockOfVersion(v);
        ChartSettings c = previous();
        BinReader r(bytes);
        ASSERT_TRUE(c.read(r));
        EXPECT_EQ(r.i32(), 0x5EA1);
        EXPECT_EQ(c.background, v > 0 ? want.background : old.background);
        // The EL state is reset once the background is read, then filled from version 2 on.
        EXPECT_EQ(c.elMode, v > 1 ? want.elMode : v > 0 ? 0 : old.elMode);
        for (size_t s = 0; s < 5; ++s) EXPECT_EQ(c.el[s], v > 1 ? want.el[s] : v > 0 ? resetSlot : old.el[s]);
        EXPECT_EQ(c.el[5], v > 5 ? want.el[5] : v > 1 ? emptySlot : v > 0 ? resetSlot : old.el[5]);
        for (size_t s = 0; s < 6; ++s) {
            // Flags for slots 0 to 4 are in every block that has flags, while slot 5's flags
            // appear only from version 6 and read as 0 before that.
            bool inFile = s < 5 || v > 5;
            EXPECT_EQ(c.elApplied[s], v > 2   ? (inFile ? want.elApplied[s] : 0)
                                      : v > 0 ? 0
                                              : old.elApplied[s]);
            // Unlike the applied flags, overlap and repeat are not reset by a version 1 to 3 read;
            // they keep their old values until version 4 supplies them.
            EXPECT_EQ(c.overlap[s], v > 3 ? (inFile ? want.overlap[s] : 0) : old.overlap[s]);
            EXPECT_EQ(c.repeat[s], v > 3 ? (inFile ? want.repeat[s] : 0) : old.repeat[s]);
        }
        EXPECT_EQ(c.zoom, v > 4 ? want.zoom : old.zoom);
    }
}

TEST(ChartSettings, OutOfRangeValuesAreMadeSafe) {
    ChartSettings c = sample();
    // Out-of-range values: a background of 9 is written as 0, and a zoom of 3 comes back as 4
    // after the round trip.
    c.background = 9;
    c.zoom = 3;
    BinWriter w;
    c.write(w);
    // Byte 4 is the first byte of the background i32, which follows the four-byte version number.
    EXPECT_EQ(w.buffer()[4], 0); // background written as 0
    ChartSettings back;
    BinReader r(w.buffer());
    ASSERT_TRUE(back.read(r));
    EXPECT_EQ(back.background, 0);
    EXPECT_EQ(back.zoom, 4);
}

TEST(ChartSettings, DamagedBlocksStopWithWhatWasRead) {
    auto full = blockOfVersion(6);
    full.resize(full.size() - 4);
    // Every proper prefix of a full block, from zero bytes up to one byte short, must make read
    // fail.
    for (size_t n = 0; n < full.size(); ++n) {
        ChartSettings c;
        BinReader r(full.data(), n);
        EXPECT_FALSE(c.read(r)) << n;
    }
    // The four bytes where slot 0's text begins hold a length of -1 or 0x7fffffff, followed by 40
    // zero bytes; both values must make read fail.
    for (int32_t length : {-1, 0x7fffffff}) {
        BinWriter w;
        w.i32(6);
        w.i32(1);
        w.u8(1);
        w.i32(length);
        w.zeros(40);
        ChartSettings c = previous();
        BinReader r(w.buffer());
        EXPECT_FALSE(c.read(r)) << length;
        EXPECT_EQ(c.background, 1);         // read before the damage
        EXPECT_EQ(c.el[0], ElSlot{});       // EL state reset, nothing half-read kept
        EXPECT_EQ(c.zoom, previous().zoom); // never reached
    }
}

TEST(ChartSettings, PagesAndSlots) {
    struct Case {
        int layerMode, barCount, page, written, read;
    } cases[] = {
        {0, 3, 1, 0, 0}, {0, 3, 6, 5, 5}, // Layer naming: page k is slot k-1
        {1, 3, 1, 2, 2}, {1, 3, 3, 0, 0}, {1, 3, 4, 3, -1},  {1, 3, 6, 5, -1}, // GB naming
        {1, 6, 1, 5, 5}, {1, 6, 6, 0, 0}, {0, 3, 7, -1, -1},
    };
    // Layer naming maps page k to slot k-1. GB naming reverses pages 1..barCount: with 3 bars,
    // page 1 is slot 2 and page 3 is slot 0. GB pages beyond the bar count still write to slot
    // page-1 but read -1. Page 7 gives -1 both ways.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.layerMode << " " << c.barCount << " " << c.page);
        EXPECT_EQ(elSlotWrittenFromPage(c.page, barNamingOf(c.layerMode), c.barCount), c.written);
        EXPECT_EQ(elSlotReadIntoPage(c.page, barNamingOf(c.layerMode), c.barCount), c.read);
        // The inverse mapping is checked only where the page writes to a slot.
        if (c.written >= 0) {
            EXPECT_EQ(elPageWrittenToSlot(c.written, barNamingOf(c.layerMode), c.barCount), c.page);
        }
    }
}
