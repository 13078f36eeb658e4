/*
 * Tests how TreatmentSettings is written and read through BinWriter and BinReader across file and
 * block versions. It also covers how the settings print as JSON, how damaged input is refused, and
 * how the per-course bar flags follow the course count. A current block holds a 32-bit block
 * version, a 32-bit method and a 32-bit record count, followed by six flag bytes per record.
 */
#include "core/bar_setup/treatment.h"
#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"
#include "core/io/json_writer.h"

#include <gtest/gtest.h>

using namespace kentra;

namespace {

using Record = std::array<uint8_t, 6>;

TreatmentSettings sample() {
    TreatmentSettings t;
    t.method = TreatmentSettings::LoopRaising;
    t.records = {Record{1, 0, 0, 0, 0, 1}, Record{0, 1, 1, 0, 1, 0}, Record{}};
    return t;
}

} // namespace

TEST(Treatment, RoundTrip) {
    TreatmentSettings t = sample();
    BinWriter w;
    t.write(w);
    // 12 header bytes, plus 6 flag bytes for each of the 3 records.
    EXPECT_EQ(w.size(), 12u + 3 * 6);
    TreatmentSettings back;
    // Nine records of ones, which the read must replace rather than merge with.
    back.records.resize(9, Record{1, 1, 1, 1, 1, 1});
    BinReader r(w.buffer());
    ASSERT_TRUE(back.read(r, 102));
    // The read consumes exactly the written block.
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(back.method, t.method);
    EXPECT_EQ(back.records, t.records);

    JsonWriter j(false);
    back.toJson(j);
    EXPECT_EQ(j.str(), "{\"method\":2,\"records\":[[1,0,0,0,0,1],[0,1,1,0,1,0],[0,0,0,0,0,0]]}");
}

TEST(Treatment, OlderBlocksAndTheOldLayout) {
    struct Case {
        int fileVersion;
        int blockVersion; // -1: no block version in the old layout
        size_t recordSize;
        bool fourIgnoredBytes;
    } cases[] = {
        {50, -1, 0, true},  {100, 0, 0, false}, {100, 1, 0, true},  {100, 2, 4, false},
        {101, 3, 5, false}, {102, 4, 6, false}, {102, 7, 6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blockVersion);
        BinWriter w;
        // Older layouts differ in several ways. File version 50 has no block version, and block
        // version 0 has no method. The oldest layout and block version 1 carry four unused bytes.
        // Records appear from block version 2 on, and their size grows from 4 to 6 bytes.
        if (c.blockVersion >= 0) w.i32(c.blockVersion);
        if (c.blockVersion != 0) w.i32(1);
        if (c.fourIgnoredBytes) w.i32(-1);
        if (c.recordSize) {
            w.i32(2);
            for (int rec = 0; rec < 2; ++rec)
                for (size_t k = 0; k < c.recordSize; ++k) w.u8(uint8_t(k % 2 == size_t(rec)));
        }
        // This marker after the block proves that the reader stopped exactly at the block's end.
        w.i32(0x5EA1);
        TreatmentSettings t = sample();
        BinReader r(w.buffer());
        ASSERT_TRUE(t.read(r, c.fileVersion));
        EXPECT_EQ(r.i32(), 0x5EA1);
        EXPECT_EQ(t.method, c.blockVersion == 0 ? TreatmentSettings::None : TreatmentSettings::Shearing);
        if (!c.recordSize) {
            EXPECT_TRUE(t.records.empty());
            continue;
        }
        ASSERT_EQ(t.records.size(), 2u);
        // Bars beyond the record size are untreated.
        for (size_t k = 0; k < 6; ++k) {
            uint8_t expect = k < c.recordSize ? uint8_t(k % 2 == 0) : 0;
            EXPECT_EQ(t.records[0][k], expect) << k;
        }
    }
}

TEST(Treatment, MethodOutOfRangeBecomesNone) {
    TreatmentSettings t;
    t.method = TreatmentSettings::Method(5);
    BinWriter w;
    t.write(w);
    // Byte 4 is the first byte of the method field. An out-of-range method is written as None, and
    // a method of -3 also reads back as None.
    EXPECT_EQ(w.buffer()[4], 0);
    BinWriter bad;
    bad.i32(4);
    bad.i32(-3);
    bad.i32(0);
    BinReader r(bad.buffer());
    ASSERT_TRUE(t.read(r, 102));
    EXPECT_EQ(t.method, TreatmentSettings::None);
}

TEST(Treatment, DamagedBlocksFail) {
    BinWriter w;
    sample().write(w);
    const auto& full = w.buffer();
    for (size_t n = 0; n < full.size(); ++n) {
        TreatmentSettings t;
        // Every prefix shorter than the full block must fail.
        BinReader r(full.data(), n);
        EXPECT_FALSE(t.read(r, 102)) << n;
    }
    for (int32_t count : {-1, 0x7fffffff, 0x40000000}) {
        BinWriter b;
        b.i32(4);
        b.i32(1);
        b.i32(count);
        // Twelve zero bytes hold two records, fewer than any positive count here asks for, and a
        // negative count fails too. Each failed read leaves no records.
        b.zeros(12);
        TreatmentSettings t;
        BinReader r(b.buffer());
        EXPECT_FALSE(t.read(r, 102)) << count;
        EXPECT_TRUE(t.records.empty());
    }
}

TEST(Treatment, FollowsCourseCountAndWrapsCourses) {
    TreatmentSettings t = sample();
    t.fitToCourses(2);
    ASSERT_EQ(t.records.size(), 2u);
    EXPECT_EQ(t.records[1], (Record{0, 1, 1, 0, 1, 0}));
    t.fitToCourses(5);
    ASSERT_EQ(t.records.size(), 5u);
    EXPECT_EQ(t.records[4], Record{});
    // With 5 records, course 5 is record 0 and course -4 is record 1. Bar 6 lies past the six
    // flags, so it is untreated.
    EXPECT_TRUE(t.treated(5, 0));  // course 5 is record 0
    EXPECT_TRUE(t.treated(-4, 1)); // wraps below zero too
    EXPECT_FALSE(t.treated(0, 6));
    // A negative course count clears the records, after which no course is treated.
    t.fitToCourses(-1);
    EXPECT_TRUE(t.records.empty());
    EXPECT_FALSE(t.treated(3, 0));
}
