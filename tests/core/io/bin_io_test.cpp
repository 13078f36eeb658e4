/*
 * Tests the binary writer and reader as a pair, the reader's bounds and sticky error, atomic file
 * saving, CP949 conversion and compact JSON output.
 */
#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"
#include "core/io/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kentra;

// Values must be read back in the order they were written; the reader ends with nothing left.
TEST(BinIo, RoundTripsEveryKind) {
    BinWriter w;
    w.i32(-7);
    w.f64(20.287);
    w.u8(0xAB);
    w.terminatedText("abc");
    w.countedText("xy");
    BinReader r(w.buffer());
    EXPECT_EQ(r.i32(), -7);
    EXPECT_EQ(r.f64(), 20.287);
    EXPECT_EQ(r.u8(), 0xAB);
    EXPECT_EQ(r.terminatedText(), "abc");
    EXPECT_EQ(r.countedText(), "xy");
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
}

// count reads an i32 and weighs count × record size against the 20 bytes that follow. -1 is
// invalid, while 0x7fffffff and 2 × 12 = 24 are truncated. 1 × 12 fits.
TEST(BinIo, ImpossibleCountsAreErrorsNotAllocations) {
    struct Case {
        int32_t n;
        size_t record;
        BinReader::Error expect;
    } cases[] = {
        {-1, 12, BinReader::Error::Invalid},
        {0x7fffffff, 12, BinReader::Error::Truncated},
        {2, 12, BinReader::Error::Truncated}, // 24 bytes wanted, 20 there
        {1, 12, BinReader::Error::None},
    };
    for (const auto& c : cases) {
        BinWriter w;
        w.i32(c.n);
        w.zeros(20);
        BinReader r(w.buffer());
        r.count(c.record);
        EXPECT_EQ(r.error(), c.expect) << c.n;
    }
}

// Once a read has failed, the error stays set and later reads give 0.
TEST(BinIo, ErrorIsStickyAndTextsNeedTheirTerminator) {
    BinWriter w;
    w.i32(3);
    w.bytes("abc", 3); // no terminator
    BinReader r(w.buffer());
    EXPECT_EQ(r.terminatedText(), "");
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.i32(), 0);
}

// The shorter second save must leave no tail of the first. A save into a missing directory fails,
// and only one regular file may remain afterwards.
TEST(FileIo, AtomicSaveReplacesWholeFile) {
    auto dir = std::filesystem::temp_directory_path() / "kentra_fileio_test";
    std::filesystem::create_directories(dir);
    std::string path = (dir / "a.bin").string();
    std::vector<uint8_t> a(1000, 1), b(10, 2), back;
    ASSERT_EQ(saveFileAtomic(path, a), ReadStatus::Ok);
    ASSERT_EQ(saveFileAtomic(path, b), ReadStatus::Ok);
    ASSERT_EQ(readWholeFile(path, back), ReadStatus::Ok);
    EXPECT_EQ(back, b);
    EXPECT_EQ(saveFileAtomic((dir / "missing/x.bin").string(), b), ReadStatus::WriteError);
    size_t files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);
    std::filesystem::remove_all(dir);
}

#include "core/io/codepage.h"
#include "core/io/json_writer.h"

// Four Korean syllables take 12 bytes in UTF-8 and 2 bytes each in CP949. Bytes that cannot be
// decoded must still yield valid UTF-8.
TEST(Codepage, Cp949RoundTripAndDamagedBytes) {
    std::string utf8 = "\xEC\x9B\x90\xEB\x8B\xA8\xEC\xBD\x94\xEB\x93\x9C"; // "원단코드"
    std::string cp = utf8ToCodepage(utf8, "CP949");
    EXPECT_EQ(cp.size(), 8u);
    EXPECT_EQ(codepageToUtf8(cp, "CP949"), utf8);
    EXPECT_TRUE(isValidUtf8(codepageToUtf8("\xFF\xFF" "a", "CP949")));
}

TEST(Json, NestedAndEscaped) {
    JsonWriter j(false);
    j.beginObject().field("a", 1).key("b").beginArray().value(0.5).value("x\"y").endArray().endObject();
    EXPECT_EQ(j.str(), R"({"a":1,"b":[0.5,"x\"y"]})");
}
