/*
 * Tests MetaData's versioned block. write emits version 6. read resets the object, reads only the
 * items that version 0 to 6 blocks contain, and skips older padding. It fails on truncation,
 * impossible remark counts or a malformed logo bitmap. Also tested are parseBmpHeader,
 * logoStoredSize, computeDailyYards and the JSON output. blockOfVersion builds each older layout
 * item by item, and a trailing sentinel checks that read consumed exactly the block.
 */
#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"
#include "core/io/json_writer.h"
#include "core/production/meta_data.h"

#include <gtest/gtest.h>

using namespace kentra;

namespace {

// A 24-bit picture with the usual 40-byte info header; height < 0 means rows stored top first.
std::vector<uint8_t> makeBmp(int width, int height) {
    BinWriter w;
    int rows = height < 0 ? -height : height;
    // Rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes, and (15 + 3) & ~3 gives
    // 16.
    uint32_t stride = uint32_t(width * 3 + 3) & ~3u;
    // 54 bytes is the 14-byte file header plus the 40-byte info header.
    uint32_t size = 54 + stride * uint32_t(rows);
    w.u8('B');
    w.u8('M');
    w.u32(size);
    w.u32(0);
    w.u32(54);
    w.u32(40);
    w.i32(width);
    w.i32(height);
    w.u16(1);
    w.u16(24);
    // The 40-byte info header has 16 bytes up to the bit count; these 24 zeros fill the rest.
    w.zeros(24);
    // The pixel bytes follow a pattern, so any shifted or lost byte changes the compared buffers.
    for (uint32_t i = 0; i < stride * uint32_t(rows); ++i) w.u8(uint8_t(i * 7));
    return w.buffer();
}

MetaData sample() {
    MetaData m;
    m.machineName = CodePageText::fromBytes("KM-4");
    m.weavingDate = CodePageText::fromBytes("2024.05.01");
    m.department = CodePageText::fromBytes("\xbf\xf8\xb4\xdc"); // CP949 bytes
    // The first remark keeps CR LF, and the second is an empty remark that must still be counted.
    m.remarks = {CodePageText::fromBytes("first line\r\nsecond line"), CodePageText()};
    m.rpm = 1770;
    m.greigeCpc = 20.28;
    m.hours = 22.5;
    m.efficiency = 80;
    m.widthCount = 3;
    m.dailyYards = 2337;
    m.testWidth = 12.5;
    m.testHeight = 8;
    m.testWeight = 3.125;
    m.cutYards = 55;
    m.logo = makeBmp(5, 3);
    return m;
}

// A block of an older version written item by item, followed by a sentinel.
std::vector<uint8_t> blockOfVersion(int v) {
    BinWriter w;
    w.i32(v);
    if (v > 0) {
        w.terminatedText("machine");
        w.terminatedText("date");
    }
    if (v > 4) w.terminatedText("dept");
    if (v > 0) {
        w.i32(900);
        w.f64(18.5);
        w.f64(20);
        w.i32(70);
        w.i32(1);
        w.i32(1234);
    }
    if (v > 1) {
        w.f64(11);
        w.f64(12);
        w.f64(13);
        w.i32(77);
    }
    // Blocks before version 3 carry 16 extra bytes that read has to skip.
    if (v < 3) w.zeros(16);
    if (v > 3) {
        w.i32(2);
        w.terminatedText("r1");
        w.terminatedText("r2");
    }
    if (v > 5) {
        auto bmp = makeBmp(4, -2);
        w.u8(1);
        w.bytes(bmp.data(), bmp.size());
    }
    w.i32(0x5EA1);
    return w.buffer();
}

} // namespace

TEST(MetaData, RoundTripIsByteExact) {
    MetaData m = sample();
    BinWriter w;
    m.write(w);
    MetaData back;
    // A stale value must be overwritten, not left in place.
    back.department = CodePageText::fromBytes("stale");
    BinReader r(w.buffer());
    ASSERT_TRUE(back.read(r));
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(back.machineName, m.machineName);
    EXPECT_EQ(back.department, m.department);
    EXPECT_EQ(back.remarks, m.remarks);
    EXPECT_EQ(back.rpm, 1770);
    EXPECT_EQ(back.hours, 22.5);
    EXPECT_EQ(back.testWeight, 3.125);
    EXPECT_EQ(back.cutYards, 55);
    EXPECT_EQ(back.logo, m.logo);
    EXPECT_EQ(back.logoWidth(), 5);
    EXPECT_EQ(back.logoHeight(), 3);
    BinWriter again;
    back.write(again);
    EXPECT_EQ(again.buffer(), w.buffer());
}

TEST(MetaData, OlderVersionsReadTheirItemsAndKeepDefaultsForTheRest) {
    for (int v = 0; v <= 6; ++v) {
        SCOPED_TRACE(v);
        auto bytes = blockOfVersion(v);
        // The sample's values make any field that read did not reset easy to spot.
        MetaData m = sample(); // reading must reset it first
        BinReader r(bytes);
        ASSERT_TRUE(m.read(r));
        EXPECT_EQ(r.i32(), 0x5EA1); // the whole block, skipped bytes included, was consumed
        // After reading any older block, the version in memory is 6.
        EXPECT_EQ(m.version, 6);
        EXPECT_EQ(m.machineName.bytes(), v > 0 ? "machine" : "");
        EXPECT_EQ(m.department.bytes(), v > 4 ? "dept" : "");
        EXPECT_EQ(m.rpm, v > 0 ? 900 : 0);
        // For version 0 only defaults remain; the default greigeCpc happens to equal the sample's
        // 20.28.
        EXPECT_EQ(m.greigeCpc, v > 0 ? 18.5 : 20.28);
        EXPECT_EQ(m.dailyYards, v > 0 ? 1234 : 0);
        EXPECT_EQ(m.testWidth, v > 1 ? 11 : 10);
        EXPECT_EQ(m.cutYards, v > 1 ? 77 : 100);
        EXPECT_EQ(m.remarks.size(), v > 3 ? 2u : 0u);
        EXPECT_EQ(m.hasLogo(), v > 5);
        if (v > 5) {
            EXPECT_EQ(m.logoWidth(), 4);
            EXPECT_EQ(m.logoHeight(), 2); // stored top first
        }
    }
}

TEST(MetaData, DamagedBlocksFailCleanly) {
    auto full = blockOfVersion(6);
    // Dropping the 4-byte sentinel leaves the full block, which is then cut at every shorter
    // length.
    full.resize(full.size() - 4);
    for (size_t n = 0; n < full.size(); ++n) {
        MetaData m;
        BinReader r(full.data(), n);
        EXPECT_FALSE(m.read(r)) << n;
    }

    auto withRemarkCount = [](int32_t count) {
        BinWriter w;
        w.i32(4);
        w.terminatedText("m");
        w.terminatedText("d");
        // The zeros stand in for the numeric items of a version-4 block, up to the remark count.
        w.zeros(4 + 8 + 8 + 4 + 4 + 4 + 8 * 3 + 4);
        w.i32(count);
        w.terminatedText("only one");
        return w.buffer();
    };
    // A negative count, a huge count and a count of 2 with only one text must all fail.
    for (int32_t count : {-1, 0x7fffffff, 2}) {
        auto bytes = withRemarkCount(count);
        MetaData m;
        BinReader r(bytes);
        EXPECT_FALSE(m.read(r)) << count;
        // Remarks stay empty rather than holding the one text that was read.
        EXPECT_TRUE(m.remarks.empty());
        EXPECT_EQ(m.machineName.bytes(), "m"); // read before the damage
    }

    // Logo size fields that cannot be right.
    struct Case {
        const char* what;
        uint32_t sizeField;
        bool magic;
    };
    const Case cases[] = {{"smaller than the headers", 20, true},
                          {"beyond the input", 100000, true},
                          {"not a bitmap", 0, false}};
    for (const auto& c : cases) {
        auto bmp = makeBmp(2, 2);
        if (c.sizeField) {
            // Writes the size field at bytes 2 to 5 in little-endian order.
            for (int i = 0; i < 4; ++i) bmp[2 + size_t(i)] = uint8_t(c.sizeField >> (8 * i));
        }
        if (!c.magic) bmp[0] = 'X';
        BinWriter w;
        // A version-6 block with empty texts, zero remarks and the logo flag set, followed by the
        // altered bitmap.
        w.i32(6);
        w.terminatedText("");
        w.terminatedText("");
        w.terminatedText("");
        w.zeros(4 + 8 + 8 + 4 + 4 + 4 + 8 * 3 + 4);
        w.i32(0);
        w.u8(1);
        w.bytes(bmp.data(), bmp.size());
        MetaData m;
        BinReader r(w.buffer());
        EXPECT_FALSE(m.read(r)) << c.what;
        EXPECT_FALSE(m.hasLogo()) << c.what;
    }
}

TEST(MetaData, MalformedLogoIsNotWritten) {
    MetaData m = sample();
    // The extra byte no longer matches the bitmap's size field, so logoWidth reports 0 and write
    // leaves the logo out.
    m.logo.push_back(0); // size field no longer covers the bytes
    EXPECT_EQ(m.logoWidth(), 0);
    BinWriter w;
    m.write(w);
    MetaData back;
    BinReader r(w.buffer());
    ASSERT_TRUE(back.read(r));
    EXPECT_FALSE(back.hasLogo());
    // A block written without the logo still reads back completely, with nothing left over.
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(MetaData, BmpHeaderKinds) {
    BmpHeaderInfo info;
    // A negative height (rows stored top first) is reported as the absolute value 9.
    auto info40 = makeBmp(7, -9);
    ASSERT_TRUE(parseBmpHeader(info40.data(), info40.size(), info));
    EXPECT_EQ(info.width, 7);
    EXPECT_EQ(info.height, 9);
    EXPECT_EQ(info.fileSize, info40.size());

    BinWriter core; // the 12-byte header with 16-bit sizes
    core.u8('B');
    core.u8('M');
    // 26 is the 14-byte file header plus the 12-byte core header, with no pixel data.
    core.u32(26);
    core.u32(0);
    core.u32(26);
    core.u32(12);
    core.u16(300);
    core.u16(2);
    core.u16(1);
    core.u16(24);
    ASSERT_TRUE(parseBmpHeader(core.buffer().data(), core.size(), info));
    EXPECT_EQ(info.width, 300);
    EXPECT_EQ(info.height, 2);
    // The info header claims more bytes than there are.
    EXPECT_FALSE(parseBmpHeader(core.buffer().data(), 20, info));
}

TEST(MetaData, DerivedFigures) {
    EXPECT_EQ(MetaData::computeDailyYards(1770, 20.28, 24, 85, 2), 2337);
    EXPECT_EQ(MetaData::computeDailyYards(0, 20.28, 24, 85, 2), 0);
    // A zero course density gives 0 instead of a division by zero.
    EXPECT_EQ(MetaData::computeDailyYards(1770, 0, 24, 85, 2), 0); // no density: no figure
    // An absurdly large figure also gives 0.
    EXPECT_EQ(MetaData::computeDailyYards(2000000000, 0.001, 24, 100, 100), 0);

    struct Case {
        int w, h, sw, sh;
    } cases[] = {{600, 300, 400, 200}, {150, 200, 150, 200}, {7, 201, 6, 200}};
    for (const auto& c : cases) {
        int sw, sh;
        logoStoredSize(c.w, c.h, sw, sh);
        EXPECT_EQ(sw, c.sw) << c.w << "x" << c.h;
        EXPECT_EQ(sh, c.sh) << c.w << "x" << c.h;
    }
}

TEST(MetaData, JsonDecodesTexts) {
    MetaData m = sample();
    JsonWriter j(false);
    m.toJson(j);
    const std::string& s = j.str();
    EXPECT_NE(s.find("\"department\":\"\xec\x9b\x90\xeb\x8b\xa8\""), std::string::npos) << s; // 원단
    // CR LF appears escaped in the JSON, and the empty remark stays in the array.
    EXPECT_NE(s.find("\"remarks\":[\"first line\\r\\nsecond line\",\"\"]"), std::string::npos) << s;
    EXPECT_NE(s.find("\"logo\":{\"width\":5,\"height\":3"), std::string::npos) << s;
    EXPECT_NE(s.find("\"greigeCpc\":20.28"), std::string::npos) << s;
}
