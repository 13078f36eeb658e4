/*
 * Tests TPalette, a table of 256 TColorData entries, and the record forms it reads and writes.
 * Files start with 'C', 'P' and a 16-bit version. Version 100 or below uses 10-byte short records;
 * later versions use records of 9 bytes when there are no texts, with texts and optional tag
 * blocks. A headerless file of 225 eight-byte records is read as a legacy palette and widened to
 * 256 entries. The tests cover round trips through bytes and files, remapping of old kinds, failed
 * loads that leave the palette untouched, reading and skipping tag blocks, code texts, kind names,
 * JSON export, and the shipped palette.
 */
#include "core/colour/colour_library.h"
#include "core/colour/palette.h"
#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"
#include "core/io/json_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include "support/test_paths.h"

using namespace kentra;

namespace {

// Four bytes: 'C', 'P' and the version in little-endian order.
std::vector<uint8_t> paletteHeader(uint16_t version) {
    BinWriter w;
    w.u8('C');
    w.u8('P');
    w.u16(version);
    return w.buffer();
}

// Checks that LoadFromBytes succeeds or fails as expected and returns the palette either way.
TPalette load(const std::vector<uint8_t>& bytes, bool expectOk = true) {
    TPalette p;
    EXPECT_EQ(p.LoadFromBytes(bytes.data(), bytes.size()), expectOk);
    return p;
}

} // namespace

TEST(Palette, VersionPicksTheRecordForm) {
    TColorData e;
    e.SetCvTextileColor(1003, 5, 10, 20, 30);
    for (uint16_t version : {100, 101}) {
        BinWriter w;
        w.bytes(paletteHeader(version).data(), 4);
        for (int i = 0; i < 256; ++i) {
            if (version <= 100)
                e.SaveShortToFile(w);
            else
                e.SaveToFile(w, nullptr);
        }
        // 4 + 256 × 10 = 2564 bytes for version 100 and 4 + 256 × 9 = 2308 for version 101.
        EXPECT_EQ(w.size(), 4u + 256 * (version <= 100 ? 10 : 9));
        TPalette p = load(w.buffer());
        // Entry 255 matching shows that all 256 records were read in both forms.
        EXPECT_EQ(p.GetColorData(255), e) << version;
    }
}

TEST(Palette, SavedFileRoundTripsTextsAndFlags) {
    TPalette p;
    p.SetNormal(0, 10, 20, 30);
    p.SetPrinterColor(2, 548, 11, 200, 210, 220);
    p.SetUserColor(3, ckCvStandard, 21, 4, 1, 2, 3, "lib.ucl", "\xbb\xa1\xb0\xa3"); // CP949 bytes
    TColorData book;
    book.SetNormal(9, 8, 7);
    // The book file name goes into extraText, which ToBytes does not write.
    p.SetPantoneColor2(4, book, "BK 100", "book.pcl");
    p.SetUserColor(5, ckBook, 0, 0, 1, 1, 1, "mine", "c", "BK 7");
    p.GetColorData(6).SetProtect(true);
    p.GetColorData(6).kindWord |= 0x60; // kept bits
    auto bytes = p.ToBytes();
    EXPECT_EQ(bytes[0], 'C');
    // ToBytes always writes version 110, in little-endian order.
    EXPECT_EQ(bytes[2] | bytes[3] << 8, 110);
    TPalette back = load(bytes);
    TPalette expected = p;
    expected.GetColorData(4).extraText.clear(); // kept in memory only
    EXPECT_EQ(back, expected);
    EXPECT_EQ(back.GetColorData(5).bookCode, "BK 7");
    EXPECT_TRUE(back.GetColorData(6).GetProtect());

    const auto dir = std::filesystem::temp_directory_path() / "kentra_palette_test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "p.fcr").string();
    // A file round trip must give the same palette as the byte round trip, and a missing file
    // fails.
    ASSERT_TRUE(p.SaveToFile(path));
    TPalette fromFile;
    ASSERT_TRUE(fromFile.LoadFromFile(path));
    EXPECT_EQ(fromFile, expected);
    EXPECT_FALSE(fromFile.LoadFromFile((dir / "missing.fcr").string()));
    std::filesystem::remove_all(dir);
}

TEST(Palette, OldKindsBecomeCvKinds) {
    struct Case {
        uint16_t kindWord, page, wantKind, wantPage;
    } cases[] = {
        {1, 20, 3, 24},
        {1, 21, 3, 21},
        {1, 11, 3, 21},
        {1, 1020, 3, 168},
        {2, 15, 4, 1015},
        {1 | 16, 20, 3 | 16, 24},
        {1 | 0x80, 20, 3 | 0x80, 24},
        {3, 20, 3, 20},
        {0, 20, 0, 20},
    };
    for (const auto& c : cases) {
        TColorData e;
        e.kindWord = c.kindWord;
        e.page = c.page;
        BinWriter w;
        e.SaveShortToFile(w);
        BinReader r(w.buffer());
        TColorData back;
        // The flag false matches the short form written above.
        ASSERT_TRUE(back.LoadFromFile(r, false, nullptr));
        EXPECT_EQ(back.kindWord, c.wantKind) << c.kindWord << "/" << c.page;
        EXPECT_EQ(back.page, c.wantPage) << c.kindWord << "/" << c.page;
    }
}

TEST(Palette, LegacyPaletteWidensAndFillsGreys) {
    BinWriter w;
    // No header and 225 × 8 = 1800 bytes select the legacy form. Record i fills entry i, entry 0
    // reads black, and the later entries checked (230, 255) hold the grey of their index.
    for (int i = 1; i <= 225; ++i) {
        // Byte 0 is the kind, bytes 1 to 3 a 6-bit colour, bytes 4 and 5 the page (low byte first)
        // and byte 6 the number; the default colour 63, 32, 1 scales by 255/63 to 255, 129.5 →
        // 130, 4.05 → 4.
        uint8_t rec[8] = {0, 63, 32, 1, 0, 0, 0, 0};
        if (i == 1) rec[0] = 1, rec[4] = 20, rec[6] = 3;                  // old PT 1000 entry
        if (i == 2) rec[0] = 9, rec[4] = 5, rec[6] = 6;                   // unknown kind: plain
        // 0x1d + 0x02 × 256 = 29 + 512 = 541.
        if (i == 3) rec[0] = 0, rec[4] = 0x1d, rec[5] = 0x02, rec[6] = 4; // printer page 541
        w.bytes(rec, 8);
    }
    TPalette p = load(w.buffer());
    EXPECT_EQ(p.GetColor(0), 0u);
    EXPECT_EQ(p.GetColor(230), RGB2TColor(230, 230, 230));
    EXPECT_EQ(p.GetColor(255), RGB2TColor(255, 255, 255));
    EXPECT_EQ(p.GetColor(100), RGB2TColor(255, 130, 4));
    // Old kind 1 on page 20 becomes the CV standard kind on page 24, as in the old-kinds table.
    EXPECT_EQ(p.GetColorData(1).kindWord, ckCvStandard);
    EXPECT_EQ(p.GetColorData(1).page, 24);
    EXPECT_EQ(p.GetColorData(1).number, 3);
    EXPECT_EQ(p.GetColorData(2).kindWord, ckNormal);
    EXPECT_EQ(p.GetColorData(2).page, 0);
    EXPECT_EQ(p.GetColorData(3).page, 541);
    EXPECT_EQ(CodeText(p.GetColorData(3), nullptr), "37-1:5");
}

TEST(Palette, DamagedFilesLeaveThePaletteAsItWas) {
    TPalette original;
    original.SetNormal(7, 1, 2, 3);
    TPalette good;
    good.SetUserColor(9, ckNormal, 0, 0, 4, 5, 6, "lib", "name");
    auto bytes = good.ToBytes();
    std::vector<std::vector<uint8_t>> damaged = {
        std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), // short
        std::vector<uint8_t>(bytes.begin(), bytes.begin() + 3),
        std::vector<uint8_t>(1799, 0), // legacy, one byte short
        {},
    };
    // A text length past the end of the file.
    auto longText = bytes;
    // 4 + 81 + 9 = 94: the header, entries 0 to 8 at 9 bytes each with no texts, then the fixed
    // part of entry 9; 0xFFFF there exceeds the bytes left.
    size_t at = 4 + 9 * 9 + 9; // entry 9's libraryName length
    longText[at] = 0xFF;
    longText[at + 1] = 0xFF;
    damaged.push_back(longText);
    for (const auto& d : damaged) {
        // Each load starts from a copy of the original, which must be unchanged after the failed
        // load.
        TPalette p = original;
        EXPECT_FALSE(p.LoadFromBytes(d.data(), d.size())) << d.size();
        EXPECT_EQ(p, original);
    }
}

TEST(Palette, TagBlocksAreOptionalAndChecked) {
    TAdditionalColorData tags;
    const char name[] = "Dusk";
    // AddTag takes tag, type, data and element count: here type 2 with four characters and type 4
    // with one uint32; an unknown type keeps the tag with no elements, and an absent tag reports
    // type 0.
    tags.AddTag(3, 2, name, 4);
    const uint32_t order = 17;
    tags.AddTag(1, 4, &order, 1);
    tags.AddTag(9, 7, name, 4); // invalid type: no elements
    EXPECT_EQ(tags.GetType(1), 4);
    EXPECT_EQ(tags.GetType(2), 0);
    EXPECT_EQ(tags.GetData(9)->count, 0u);

    TColorData a, b;
    a.SetNormal(1, 2, 3);
    b.SetNormal(4, 5, 6);
    BinWriter w;
    a.SaveToFile(w, &tags);
    b.SaveToFile(w, &tags); // an empty block is not written
    TAdditionalColorData none;
    b.SaveToFile(w, &none);
    BinReader r(w.buffer());
    TColorData x;
    TAdditionalColorData got;
    // The first record returns its three tags.
    ASSERT_TRUE(x.LoadFromFile(r, true, &got));
    ASSERT_EQ(got.Tags().size(), 3u);
    EXPECT_EQ(std::string(got.GetData(3)->data.begin(), got.GetData(3)->data.end()), "Dusk");
    ASSERT_TRUE(x.LoadFromFile(r, true, &got));
    ASSERT_TRUE(x.LoadFromFile(r, true, &got));
    // The third record has no tag block, so the tags read before are cleared rather than carried
    // over.
    EXPECT_TRUE(got.Empty());
    EXPECT_EQ(x, b);
    EXPECT_EQ(r.remaining(), 0u);

    // Skipping keeps only the last kind word.
    BinReader skip(w.buffer());
    TColorData last;
    // Skipping three records consumes their tag blocks too, leaving no bytes.
    ASSERT_TRUE(last.PassColorsFromFile(skip, true, 3));
    EXPECT_EQ(skip.remaining(), 0u);

    // A huge element count fails cleanly.
    BinWriter bad;
    a.SaveToFile(bad, nullptr);
    // A tag block by hand: mark, one tag, tag 1 of type 4 (uint32 elements), then an element count
    // far beyond the bytes that follow.
    bad.u8(0x32);
    bad.u32(1);
    bad.u16(1);
    bad.u16(4);
    bad.u32(0x7FFFFFFF);
    BinReader br(bad.buffer());
    EXPECT_FALSE(x.LoadFromFile(br, true, &got));
}

TEST(Palette, KindNamesCodeTextsAndJson) {
    TColorData e;
    e.SetNormal(10, 20, 30);
    // Each normal component is shown as 255 minus its value: 10, 20, 30 give 245-235-225.
    EXPECT_EQ(CodeText(e, nullptr), "245-235-225");
    EXPECT_EQ(KindName(e), "Normal Color");
    e.SetPrinterColor(1, 0, 0, 0, 0);
    EXPECT_EQ(CodeText(e, nullptr), "1-1:1");
    EXPECT_EQ(KindName(e), "Printer Color");
    e.SetUserColor(ckCvTextile, 1001, 1, 0, 0, 0, "lib", "Mine");
    EXPECT_EQ(KindName(e), "User (CV Textile Color)");
    // A user colour's code text is its name.
    EXPECT_EQ(CodeText(e, nullptr), "Mine");

    TPalette p;
    p.SetUserColor(2, ckNormal, 0, 0, 255, 0, 0, "lib", "\xbb\xa1"); // one Hangul syllable in CP949
    JsonWriter json(false);
    paletteToJson(p, json);
    const std::string& s = json.str();
    // Kind 16 is a user normal colour, pure red is 255 as a TColor, and the CP949 name appears
    // re-encoded rather than as its raw two bytes.
    EXPECT_NE(
        s.find("\"index\":2,\"kind\":16,\"kindName\":\"User (Normal Color)\",\"page\":0,\"number\":0,"
               "\"color\":255,\"protect\":false,\"libraryName\":\"lib\",\"colorName\":\"\xeb\xb9\xa8\""),
        std::string::npos)
        << s.substr(0, 600);
    // The export covers every entry up to index 255.
    EXPECT_NE(s.find("\"index\":255"), std::string::npos);
}

TEST(Palette, ShippedDefaultPaletteLoadsWithLibraryCodes) {
    ColourLibraries libs(kentra::test::dataDir());
    TPalette p;
    ASSERT_TRUE(p.LoadFromFile(ColourFolderPath(kentra::test::dataDir(), "Textile.fcr")));
    EXPECT_EQ(p.GetColor(0), kBlack);
    EXPECT_EQ(p.GetColor(1), kWhite);
    int libraryEntries = 0;
    // Entries 2 to 251 must all have code texts. Each CV Textile entry must exist in the library,
    // with library RGB equal to the palette colour, and there must be more than 100 of them.
    for (int i = 2; i < 252; ++i) {
        const TColorData& e = p.GetColorData(i);
        EXPECT_FALSE(CodeText(e, &libs).empty()) << i;
        if (e.BaseKind() == ckCvTextile) {
            ++libraryEntries;
            int pi, ei;
            ASSERT_TRUE(libs.cvTextile.FindEntry(e.page, e.number, pi, ei)) << i;
            EXPECT_EQ(RGBToTColor(libs.cvTextile.ToRGB(pi, ei)), e.GetColor()) << i;
        }
    }
    EXPECT_GT(libraryEntries, 100);
}
