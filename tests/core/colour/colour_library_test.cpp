/*
 * Tests the four colour library classes: how code texts are formatted, and how entries are
 * searched by code, by page key and by nearest RGB. It also reads every file layout built byte by
 * byte, writes back each layout, and checks that damaged input keeps what was read. Missing files
 * must give empty libraries, while the shipped data files must load, write back byte for byte and
 * agree across libraries. entry builds one entry, header writes the two marker bytes and a 16-bit
 * version, and fromBytes loads a buffer into any library type, reporting whether it was read
 * whole.
 */
#include "core/colour/color_data.h"
#include "core/colour/colour_library.h"
#include "core/io/bin_writer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include "support/test_paths.h"

using namespace kentra;

namespace {

TColorLibraryEntry entry(uint8_t number, uint16_t series, uint16_t code, uint8_t r, uint8_t g, uint8_t b) {
    TColorLibraryEntry e;
    e.number = number;
    e.series = series;
    e.code = code;
    e.red = r;
    e.green = g;
    e.blue = b;
    return e;
}

// The library is returned even when LoadFromBytes reports false, so tests can inspect what a
// damaged buffer left behind.
template <class Lib> Lib fromBytes(const std::vector<uint8_t>& bytes, bool* whole = nullptr) {
    Lib lib;
    bool ok = lib.LoadFromBytes(bytes.data(), bytes.size());
    if (whole) *whole = ok;
    return lib;
}

void header(BinWriter& w, uint16_t version) {
    w.u8('C');
    w.u8('L');
    w.u16(version);
}

} // namespace

TEST(ColourLibrary, CodeTextsArePaddedAndSearchIgnoresCase) {
    TStandardColor standard;
    standard.MutablePages() = {{5, {entry(1, 0, 7, 1, 2, 3), entry(2, 0, 12345, 4, 5, 6)}}};
    // Numeric codes are padded with zeros to four digits; 12345 is already longer and stays as it
    // is.
    EXPECT_EQ(standard.PN2Code(5, 1), "0007");
    EXPECT_EQ(standard.PN2Code(5, 2), "12345");
    // An unknown entry number or page key gives an empty text.
    EXPECT_EQ(standard.PN2Code(5, 3), "");
    EXPECT_EQ(standard.PN2Code(6, 1), "");
    int p = 9, i = 9;
    // SearchCode compares the whole formatted text and returns page and entry indices counted from
    // zero.
    EXPECT_TRUE(standard.SearchCode("0007", p, i));
    EXPECT_EQ(p, 0);
    EXPECT_EQ(i, 0);
    // A bare "7" misses because the stored text is "0007", and a miss sets the page index to -1.
    EXPECT_FALSE(standard.SearchCode("7", p, i));
    EXPECT_EQ(p, -1);

    TTextileColor textile;
    textile.MutablePages() = {{1001, {entry(1, 15, 42, 0, 0, 0)}}};
    // Textile codes are series, dash, then the code padded to four digits: 15 and 42 give
    // "15-0042".
    EXPECT_EQ(textile.PN2Code(1001, 1), "15-0042");

    TPantone1000 thousand;
    TColorLibraryEntry named = entry(3, 0, 0, 9, 9, 9);
    named.SetName("AB-0001");
    thousand.MutablePages() = {{11, {entry(1, 0, 123, 0, 0, 0), named}}};
    EXPECT_EQ(thousand.PN2Code(11, 1), "0123");
    // A named entry shows its name in place of the number code.
    EXPECT_EQ(thousand.PN2Code(11, 3), "AB-0001");
    // The name search ignores case, but a shorter prefix does not match.
    EXPECT_TRUE(thousand.SearchCode("ab-0001", p, i));
    EXPECT_EQ(i, 1);
    EXPECT_FALSE(thousand.SearchCode("ab-000", p, i));
}

TEST(ColourLibrary, PagesPositionsAndNearestColour) {
    TStandardColor lib;
    // Pages 1 and 2 share the key 20, to check what a repeated key finds.
    lib.MutablePages() = {{10, {entry(1, 0, 1, 10, 10, 10), entry(2, 0, 2, 200, 0, 0)}},
                          {20, {entry(1, 0, 3, 0, 200, 0)}},
                          {20, {entry(1, 0, 4, 0, 0, 200)}}};
    // A key between page keys gives the next larger page, an exact key gives its own page, and a
    // key above all of them falls back to index 0.
    EXPECT_EQ(lib.SearchPage(15), 1);
    EXPECT_EQ(lib.SearchPage(10), 0);
    EXPECT_EQ(lib.SearchPage(21), 0); // larger than every key
    uint16_t key = 0;
    // Search takes a page index and a zero-based entry index and also returns the page's key. Page
    // 1 holds one entry, so index 1 there finds nothing.
    ASSERT_NE(lib.Search(0, 1, key), nullptr);
    EXPECT_EQ(key, 10);
    EXPECT_EQ(lib.Search(1, 1, key), nullptr);
    EXPECT_EQ(lib.Search(7, 0, key), nullptr);
    // ToRGB puts red in the high byte, so 200, 0, 0 gives 0xC80000; a negative page gives 0.
    EXPECT_EQ(lib.ToRGB(0, 1), 0xC80000u);
    EXPECT_EQ(lib.ToRGB(-1, 0), 0u);
    EXPECT_EQ(lib.PN2Code(20, 1), "0003"); // the first page with the key

    int p = -1, i = -1;
    // The nearest colour to 190, 5, 5 is the 200, 0, 0 entry at page 0, index 1.
    ASSERT_TRUE(lib.SearchRGB(190, 5, 5, p, i));
    EXPECT_EQ(p, 0);
    EXPECT_EQ(i, 1);
    ASSERT_TRUE(lib.SearchRGB(0, 0, 190, p, i));
    EXPECT_EQ(p, 2);
    TStandardColor empty;
    // An empty library finds no nearest colour and has no code texts.
    EXPECT_FALSE(empty.SearchRGB(1, 2, 3, p, i));
    EXPECT_EQ(empty.PN2Code(1, 1), "");
}

// Each layout built byte by byte, so reader and writer cannot agree on a wrong layout.
TEST(ColourLibrary, ReadsEveryFileLayout) {
    const std::string name = "Nm";
    auto pt1000Entry = [&](BinWriter& w, bool sixBit, size_t skip) {
        w.u8(4);
        w.u8(0);
        // The name length is stored with the top bit set, and the name bytes follow the padding.
        w.u16(uint16_t(0x8000 | name.size()));
        w.u8(0);
        // 6-bit layouts store 63, 32, 0 where the 8-bit layout stores 255, 130, 1; red and green
        // must read back as 255 and 130 either way.
        w.u8(sixBit ? 63 : 255);
        w.u8(sixBit ? 32 : 130);
        w.u8(sixBit ? 0 : 1);
        w.zeros(skip);
        w.bytes(name.data(), name.size());
    };
    auto pageHead = [](BinWriter& w) {
        w.u16(1);  // pages
        w.u16(77); // key
        w.u16(2);  // entries
    };
    struct Layout {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Layout> layouts;
    for (uint16_t version : {300, 200, 100}) {
        BinWriter w;
        header(w, version);
        pageHead(w);
        // The padding between the colour and the name depends on the version: none for 300, 20
        // bytes for 200 and 12 for 100.
        size_t skip = version == 300 ? 0 : version == 200 ? 20 : 12;
        pt1000Entry(w, version < 300, skip);
        pt1000Entry(w, version < 300, skip);
        layouts.push_back({version == 300 ? "v300" : version == 200 ? "v200" : "v100", w.buffer()});
    }
    {
        // Four zero bytes replace the marker and version. In this layout the 12 padding bytes come
        // before the colour instead of after it.
        BinWriter w;
        w.zeros(4);
        pageHead(w);
        for (int k = 0; k < 2; ++k) {
            w.u8(4);
            w.u8(0);
            w.u16(uint16_t(0x8000 | name.size()));
            w.zeros(12);
            w.u8(0);
            w.u8(63);
            w.u8(32);
            w.u8(0);
            w.bytes(name.data(), name.size());
        }
        layouts.push_back({"header-less", w.buffer()});
    }
    for (const auto& l : layouts) {
        bool whole = false;
        auto lib = fromBytes<TPantone1000>(l.bytes, &whole);
        EXPECT_TRUE(whole) << l.what;
        ASSERT_EQ(lib.PageCount(), 1) << l.what;
        ASSERT_EQ(lib.Page(0).entries.size(), 2u) << l.what;
        const auto& e = lib.Page(0).entries[1];
        EXPECT_EQ(lib.Page(0).key, 77);
        EXPECT_EQ(e.number, 4);
        // For a named entry, Code returns the name.
        EXPECT_EQ(lib.Code(e), "Nm") << l.what;
        EXPECT_EQ(e.red, 255) << l.what;
        EXPECT_EQ(e.green, 130) << l.what;
    }

    // PT Textile: 10-byte entries, old ones followed by skipped bytes, header-less ones with the
    // colour after 8 skipped bytes.
    struct TextileCase {
        int version; // -1: no header
        size_t after;
    } textileCases[] = {{300, 0}, {200, 20}, {150, 12}, {-1, 0}};
    for (const auto& c : textileCases) {
        BinWriter w;
        if (c.version >= 0)
            header(w, uint16_t(c.version));
        else
            w.zeros(4);
        pageHead(w);
        for (int k = 0; k < 2; ++k) {
            // Entry numbers 1 and 2, each with series 19 and code 4052, which must format as
            // "19-4052".
            w.u8(uint8_t(k + 1));
            w.u8(0);
            w.u16(19);
            w.u16(4052);
            if (c.version < 0) w.zeros(8);
            w.u8(0);
            bool six = c.version < 300;
            w.u8(six ? 63 : 255);
            w.u8(six ? 32 : 130);
            // A 6-bit blue of 1 must read back as 4, like the 8-bit layouts, so every case expects
            // 0xFF8204.
            w.u8(six ? 1 : 4);
            w.zeros(c.after);
        }
        bool whole = false;
        auto lib = fromBytes<TPantoneTextile>(w.buffer(), &whole);
        EXPECT_TRUE(whole) << c.version;
        ASSERT_EQ(lib.EntryCount(), 2u) << c.version;
        EXPECT_EQ(lib.PN2Code(77, 2), "19-4052");
        EXPECT_EQ(lib.ToRGB(0, 1), 0xFF8204u) << c.version;
    }

    // CV files: no header, no library.
    BinWriter cv;
    header(cv, 1);
    pageHead(cv);
    for (int k = 0; k < 2; ++k) cv.bytes("\x01\x00\x07\x00\x00\x0a\x0b\x0c", 8);
    auto standard = fromBytes<TStandardColor>(cv.buffer());
    EXPECT_EQ(standard.ToRGB(0, 1), 0x0A0B0Cu);
    std::vector<uint8_t> headerless = cv.buffer();
    // Changing the first marker byte makes the CV readers refuse the whole buffer and keep no
    // pages.
    headerless[0] = 'X';
    EXPECT_EQ(fromBytes<TStandardColor>(headerless).PageCount(), 0);
    EXPECT_EQ(fromBytes<TTextileColor>(headerless).PageCount(), 0);
}

TEST(ColourLibrary, WriterRoundTripsEveryLayout) {
    TPantone1000 src;
    TColorLibraryEntry named = entry(2, 0, 0, 255, 130, 4);
    named.SetName("Deep Teal");
    // The empty second page must also survive the round trip, so PageCount stays 2.
    src.MutablePages() = {{11, {entry(1, 0, 17, 0, 255, 8), named}}, {12, {}}};
    for (uint16_t version : {300, 200, 100, 0}) {
        auto bytes = src.ToBytes(version);
        bool whole = false;
        auto back = fromBytes<TPantone1000>(bytes, &whole);
        EXPECT_TRUE(whole) << version;
        ASSERT_EQ(back.PageCount(), 2);
        EXPECT_EQ(back.PN2Code(11, 2), "Deep Teal");
        EXPECT_EQ(back.PN2Code(11, 1), "0017");
        // 6-bit layouts keep the colours that survive narrowing.
        EXPECT_EQ(back.ToRGB(0, 1), 0xFF8204u) << version;
    }
}

TEST(ColourLibrary, DamagedFilesKeepWhatWasReadAndNeverOverrun) {
    TTextileColor src;
    src.MutablePages() = {{1001, {entry(1, 11, 1, 1, 2, 3), entry(2, 11, 2, 4, 5, 6)}},
                          {1002, {entry(1, 12, 3, 7, 8, 9)}}};
    auto bytes = src.ToBytes();
    // Cut inside the second page's entry: the first page stays whole.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 3);
    bool whole = true;
    auto lib = fromBytes<TTextileColor>(cut, &whole);
    EXPECT_FALSE(whole);
    ASSERT_EQ(lib.PageCount(), 2);
    EXPECT_EQ(lib.Page(0).entries.size(), 2u);
    // The cut page is kept but has no entries, and whole reports false.
    EXPECT_EQ(lib.Page(1).entries.size(), 0u);

    // A huge page count and a name longer than the file.
    BinWriter w;
    header(w, 300);
    w.u16(0xFFFF);
    w.u16(1);
    w.u16(0xFFFF);
    w.bytes("\x01\x00\xff\xff\x00\x01\x02\x03", 8);
    auto named = fromBytes<TPantone1000>(w.buffer(), &whole);
    EXPECT_FALSE(whole);
    // The reader stops at the end of the buffer instead of trusting the stored counts, so it keeps
    // no entries.
    EXPECT_EQ(named.EntryCount(), 0u);
    // Buffers of 0 to 3 bytes, shorter than the four-byte header, give no pages.
    for (size_t n = 0; n < 4; ++n) {
        std::vector<uint8_t> tiny(bytes.begin(), bytes.begin() + n);
        EXPECT_EQ(fromBytes<TPantone1000>(tiny).PageCount(), 0);
    }
}

TEST(ColourLibrary, MissingFilesGiveEmptyLibraries) {
    ColourLibraries libs("/nonexistent-program-dir");
    EXPECT_EQ(libs.cvStandard.PageCount(), 0);
    EXPECT_EQ(libs.pt1000.PN2Code(11, 1), "");
    LibraryCodeHit hit;
    // The CV library has no file here and finds nothing, while the printer library still answers
    // without any file: "01-01:36" is white on page 1, number 35.
    EXPECT_EQ(findLibraryCode(libs, "cvstandard", "0001", hit), LibraryCodeResult::NotFound);
    EXPECT_EQ(findLibraryCode(libs, "printer", "01-01:36", hit), LibraryCodeResult::Found);
    EXPECT_EQ(hit.color, RGB2TColor(255, 255, 255));
    EXPECT_EQ(hit.page, 1);
    EXPECT_EQ(hit.number, 35);
    // A library name that is not known is reported apart from a code that was not found.
    EXPECT_EQ(findLibraryCode(libs, "rainbow", "1", hit), LibraryCodeResult::UnknownLibrary);
}

// The data folder is laid out as the program directory.
TEST(ColourLibrary, ShippedLibrariesLoadAndAgree) {
    const std::string programDir = std::filesystem::path(kentra::test::dataDir()).string();
    ColourLibraries libs(programDir);
    const TColorLibrary* all[] = {&libs.cvStandard, &libs.cvTextile, &libs.pt1000, &libs.ptTextile};
    for (const TColorLibrary* lib : all) {
        std::vector<uint8_t> bytes;
        ASSERT_EQ(readWholeFile(lib->Path(), bytes), ReadStatus::Ok) << lib->Path();
        // Writing back must reproduce the file byte for byte, which shows that the reader consumed
        // all of it and writes the same layout.
        EXPECT_EQ(lib->ToBytes(), bytes) << lib->Path(); // read whole, nothing left over
        EXPECT_GT(lib->EntryCount(), 900u) << lib->Path();
        // Every code text is unique, so a code search finds the entry it came from.
        std::set<std::string> codes;
        for (const auto& page : lib->Pages())
            for (const auto& e : page.entries) {
                std::string code = lib->Code(e);
                // The codes are upper-cased because the search ignores case, so two codes
                // differing only in case would find the wrong entry.
                for (char& c : code) c = char(std::toupper(static_cast<unsigned char>(c)));
                EXPECT_TRUE(codes.insert(code).second) << code;
            }
        int last = lib->PageCount() - 1, fp, fi;
        // The last entry's code must lead back to the last page, so no earlier page holds the same
        // text.
        ASSERT_TRUE(lib->SearchCode(lib->Code(lib->Page(last).entries.back()), fp, fi));
        EXPECT_EQ(fp, last);
    }
    // Old PT pages map onto CV pages of the same colours.
    for (size_t k = 0; k < 148; k += 7) {
        int p, i;
        ASSERT_TRUE(libs.pt1000.FindEntry(StandardPage[k], 3, p, i));
        int cp, ci;
        ASSERT_TRUE(libs.cvStandard.FindEntry(int(k) + 21, 3, cp, ci));
        EXPECT_EQ(libs.pt1000.ToRGB(p, i), libs.cvStandard.ToRGB(cp, ci));
    }
    // ptTextile keys 1 to 20 must match cvTextile keys 1001 to 1020 colour for colour.
    for (int key = 1; key <= 20; ++key) {
        int p, i, cp, ci;
        ASSERT_TRUE(libs.ptTextile.FindEntry(key, 1, p, i));
        ASSERT_TRUE(libs.cvTextile.FindEntry(key + 1000, 1, cp, ci));
        EXPECT_EQ(libs.ptTextile.ToRGB(p, i), libs.cvTextile.ToRGB(cp, ci));
    }
    LibraryCodeHit hit;
    // Code "0211" is found on cvStandard page 21 as number 1.
    EXPECT_EQ(findLibraryCode(libs, "cvstandard", "0211", hit), LibraryCodeResult::Found);
    EXPECT_EQ(hit.page, 21);
    EXPECT_EQ(hit.number, 1);
}
