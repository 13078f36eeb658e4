/*
 * Tests CostData's fixed binary block. write produces exactly kBlockSize (1220) bytes with each
 * field at a fixed offset. read restores every byte, including bytes stored after a name's
 * terminator. toJson converts the code-page names to UTF-8. Reading a short block fails but keeps
 * the fields read so far, and a version below 1 restores defaults. saveCostFile and loadCostFile
 * wrap the block and report NotFound or Damaged through ReadStatus.
 */
#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"
#include "core/io/json_writer.h"
#include "core/production/cost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace kentra;

namespace {

double f64At(const std::vector<uint8_t>& b, size_t off) {
    // The reader is limited to 8 bytes, so a wrong offset near the end fails instead of reading
    // past the buffer.
    BinReader r(b.data() + off, 8);
    return r.f64();
}

// Every group of fields gets a value different from its default, so a field lost in a round trip
// is noticed.
CostData sample() {
    CostData c;
    c.exchangeRate = 1350.5;
    c.workDays = 25;
    c.setCostName(0, CodePageText::fromBytes("\xc0\xd3\xb7\xe1")); // CP949 bytes
    c.setCostName(6, CodePageText::fromBytes("power"));
    c.setCostName(7, CodePageText::fromBytes("spare"));
    for (int i = 0; i < 7; ++i) c.costValues[size_t(i)] = 1.5 * (i + 1);
    c.reservedCost = 4;
    c.polyLoss = 2.5;
    c.nylonTreatLoss = 1.5;
    c.capa = 900;
    c.machineCount = 12;
    c.treatMargin = 7.25;
    return c;
}

} // namespace

TEST(Cost, BlockLayoutIs1220Bytes) {
    CostData c;
    c.setCostName(2, CodePageText::fromBytes("labour"));
    c.treatMargin = 6;
    BinWriter w;
    c.write(w);
    const auto& b = w.buffer();
    ASSERT_EQ(b.size(), CostData::kBlockSize);
    // The block starts with the version as an i32 equal to 1.
    EXPECT_EQ(b[0], 1);
    // Default exchange rate 1200 sits at offset 4 and default workDays 23.5 at offset 12.
    EXPECT_EQ(f64At(b, 4), 1200);
    EXPECT_EQ(f64At(b, 12), 23.5);
    // Names start at offset 20, with 128 bytes each; name 2 therefore begins at 20 + 256. The
    // eight names end at 1044.
    EXPECT_EQ(std::memcmp(b.data() + 20 + 2 * 128, "labour\0", 7), 0);
    EXPECT_EQ(f64At(b, 1108), 2);         // polyLoss
    EXPECT_EQ(f64At(b, 1108 + 6 * 8), 1); // capa
    // 1212 + 8 = 1220, so treatMargin is the last field of the block.
    EXPECT_EQ(f64At(b, 1212), 6);         // treatMargin ends the block
}

TEST(Cost, RoundTripKeepsNameFieldsByteForByte) {
    CostData c = sample();
    c.costNames[3][100] = 'x'; // bytes after a terminator survive too
    BinWriter w;
    c.write(w);
    CostData back;
    BinReader r(w.buffer());
    ASSERT_TRUE(back.read(r));
    BinWriter again;
    back.write(again);
    // The rewritten block is identical, which shows that read kept the byte after the terminator
    // in name 3.
    EXPECT_EQ(again.buffer(), w.buffer());
    EXPECT_EQ(back.costName(6).bytes(), "power");
    EXPECT_EQ(back.capa, 900);

    JsonWriter j(false);
    back.toJson(j);
    // costNames has eight entries while costValues has seven.
    for (const char* part :
         {"\"exchangeRate\":1350.5",
          "\"costNames\":[\"\xec\x9e\x84\xeb\xa3\x8c\",\"\",\"\",\"\",\"\",\"\",\"power\",\"spare\"]",
          "\"costValues\":[1.5,3,4.5,6,7.5,9,10.5]", "\"treatMargin\":7.25"})
        EXPECT_NE(j.str().find(part), std::string::npos) << part << " in " << j.str();
}

TEST(Cost, NamesKeepAtMost127Bytes) {
    CostData c;
    c.setCostName(1, CodePageText::fromBytes(std::string(200, 'a')));
    // A 128-byte field holds at most 127 bytes of text plus a terminating zero.
    EXPECT_EQ(c.costName(1).bytes(), std::string(127, 'a'));
    EXPECT_EQ(c.costNames[1][127], 0);
    // A field filled with no zero byte still reads as 127 bytes; the last byte is not counted.
    c.costNames[2].fill('b'); // no terminator in the field
    EXPECT_EQ(c.costName(2).size(), 127u);
    c.setCostName(1, CodePageText::fromBytes("short"));
    EXPECT_EQ(c.costNames[1][6], 0); // the rest of the field is cleared
}

TEST(Cost, VersionBelowOneAndShortBlocks) {
    BinWriter v0;
    // A version-0 block followed by a double of 5, which read must leave unread.
    v0.i32(0);
    v0.f64(5);
    CostData c = sample();
    BinReader r0(v0.buffer());
    ASSERT_TRUE(c.read(r0));
    EXPECT_EQ(c.exchangeRate, 1200); // defaults
    // Only the 4-byte version was consumed, leaving the following 8 bytes.
    EXPECT_EQ(r0.remaining(), 8u);

    BinWriter w;
    sample().write(w);
    for (size_t n : {size_t(0), size_t(3), size_t(20), size_t(700), size_t(1219)}) {
        CostData s;
        BinReader r(w.buffer().data(), n);
        EXPECT_FALSE(s.read(r)) << n;
        if (n == 20) {
            // The first 20 bytes cover the version, exchangeRate and workDays, but none of name 0.
            EXPECT_EQ(s.exchangeRate, 1350.5); // read before the end keep their values
            EXPECT_EQ(s.workDays, 25);
            EXPECT_EQ(s.costName(0).bytes(), "");
        }
        if (n == 1219) {
            // Only the final byte is missing, yet treatMargin keeps its default of 5 rather than
            // the sample's 7.25.
            EXPECT_EQ(s.treatMargin, 5);
        }
    }
}

TEST(Cost, CostFiles) {
    auto dir = std::filesystem::temp_directory_path() / "kentra_cost_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "fabric.cst").string();

    ASSERT_EQ(saveCostFile(path, sample()), ReadStatus::Ok);
    EXPECT_EQ(std::filesystem::file_size(path), CostData::kBlockSize);
    CostData loaded;
    ASSERT_EQ(loadCostFile(path, loaded), ReadStatus::Ok);
    EXPECT_EQ(loaded.costName(0), sample().costName(0));
    EXPECT_EQ(loaded.machineCount, 12);

    CostData missing = sample();
    EXPECT_EQ(loadCostFile((dir / "none.cst").string(), missing), ReadStatus::NotFound);
    // A missing file still resets the target to defaults, so machineCount goes from 12 to 1.
    EXPECT_EQ(missing.machineCount, 1); // defaults

    std::filesystem::resize_file(path, 600);
    CostData shortFile;
    EXPECT_EQ(loadCostFile(path, shortFile), ReadStatus::Damaged);
    // A 600-byte file is reported as Damaged, while the fields read before the cut keep the saved
    // values.
    EXPECT_EQ(shortFile.exchangeRate, 1350.5);
    std::filesystem::remove_all(dir);
}
