/*
 * Exercises the user colour library. Its binary layout is a 4-byte count, then 33 bytes per record
 * and 100 more for a book colour's texts. The tests cover reading damaged files, name rules, and
 * resolving codes of the printer, CV and PT books into records. They also cover placing a
 * selection into the palette, file name extensions, searching a folder tree for a colour name,
 * saving, and merging a palette file into the working palette. Helpers build plain and book
 * records, one-page libraries held in memory, and a temporary folder that is removed with its
 * contents at the end.
 */
#include "core/colour/colour_library.h"
#include "core/colour/palette.h"
#include "core/colour/user_color_library.h"
#include "core/io/bin_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include "support/test_paths.h"

using namespace kentra;
namespace fs = std::filesystem;

namespace {

// Sets only the name and RGB; every other field keeps the record's default, which the palette test
// sees as kUserNormal.
TUserColorRecord plain(const char* name, uint8_t r, uint8_t g, uint8_t b) {
    TUserColorRecord rec;
    rec.name = name;
    rec.color.rgbRed = r, rec.color.rgbGreen = g, rec.color.rgbBlue = b;
    return rec;
}

// A book colour carries page, number and both book texts, and the texts make its record 100 bytes
// longer on disk.
TUserColorRecord bookColour(const char* name) {
    TUserColorRecord rec = plain(name, 1, 2, 3);
    rec.kind = kUserBook;
    rec.page = 7;
    rec.number = 9;
    rec.bookCode = "186 C";
    rec.bookText = "Red";
    return rec;
}

// Small libraries built in code: one CV Standard page, one CV Textile page, one PT 1000 page.
struct Libraries {
    ColourLibraries libs{"/nonexistent-kentra-program"};
    Libraries() {
        TColorLibraryEntry e;
        e.number = 3, e.code = 7, e.red = 200, e.green = 10, e.blue = 20;
        libs.cvStandard.MutablePages().push_back({21, {e}});
        // Number, code and RGB are reassigned over the first entry, and series is set only for
        // this textile entry, whose code then reads "15-0042".
        e.number = 4, e.series = 15, e.code = 42, e.red = 30, e.green = 40, e.blue = 50;
        libs.cvTextile.MutablePages().push_back({1003, {e}});
        TColorLibraryEntry named;
        named.number = 2, named.red = 9, named.green = 8, named.blue = 7;
        named.SetName("Warm Red");
        libs.pt1000.MutablePages().push_back({5, {named}});
    }
};

struct TempDir {
    fs::path path;
    TempDir() {
        char pattern[] = "/tmp/kentra-ucl-XXXXXX";
        // mkdtemp replaces the X characters with a unique suffix and creates the folder. The
        // destructor removes the whole tree and ignores any error.
        path = mkdtemp(pattern);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

} // namespace

TEST(UserColorLibrary, FileLayoutRoundTripsAndHasTheRecordSizes) {
    std::vector<TUserColorRecord> recs = {plain("red", 255, 0, 0), bookColour("book"),
                                          plain("blue", 0, 0, 255)};
    recs[0].color.rgbReserved = 0x5A; // kept as read
    const std::vector<uint8_t> bytes = userColorLibraryBytes(recs);
    // Two plain records take 33 bytes each and one book record takes 133, after the 4-byte count.
    // Three plain ones give 4 + 99 bytes, and an empty list is just a zero count.
    EXPECT_EQ(bytes.size(), 4u + 3 * 33 + 100);
    EXPECT_EQ(userColorLibraryBytes({recs[0], recs[2], recs[0]}).size(), 4u + 3 * 33);
    EXPECT_EQ(userColorLibraryBytes({}), (std::vector<uint8_t>{0, 0, 0, 0}));
    // name (22), kind, page, number, then blue, green, red, reserved.
    EXPECT_EQ(bytes[4 + 22], kUserNormal);
    EXPECT_EQ(bytes[4 + 29], 0);
    // In the red record, blue sits at offset 29 as 0 and red at offset 31 as 255.
    EXPECT_EQ(bytes[4 + 31], 255);
    EXPECT_EQ(bytes[4 + 32], 0x5A);

    std::vector<TUserColorRecord> back;
    ASSERT_EQ(readUserColorLibrary(bytes.data(), bytes.size(), back), ReadStatus::Ok);
    EXPECT_EQ(back, recs);

    // Texts longer than their fields are cut so the terminator still fits.
    TUserColorRecord longOne = bookColour(std::string(30, 'n').c_str());
    longOne.bookCode = std::string(80, 'c');
    ASSERT_EQ(readUserColorLibrary(userColorLibraryBytes({longOne}).data(), 4 + 133, back), ReadStatus::Ok);
    // The name field holds 22 bytes, so 30 characters come back as 21. The book code keeps 49 of
    // its 80 characters the same way.
    EXPECT_EQ(back[0].name, std::string(21, 'n'));
    EXPECT_EQ(back[0].bookCode, std::string(49, 'c'));
}

TEST(UserColorLibrary, DamagedFilesGiveAnEmptyListNeverAHugeAllocation) {
    const std::vector<uint8_t> good = userColorLibraryBytes({plain("a", 1, 2, 3), bookColour("b")});
    // cut keeps the first n bytes; withCount overwrites only the count with n as BinWriter writes
    // it, leaving the records as they are.
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + long(n)); };
    auto withCount = [&](int32_t n) {
        std::vector<uint8_t> v = good;
        BinWriter w;
        w.i32(n);
        std::copy(w.buffer().begin(), w.buffer().end(), v.begin());
        return v;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"short count", {1, 0}},
        {"negative count", withCount(-1)},
        {"huge count", withCount(0x7FFFFFFF)},
        {"count past the records", withCount(3)},
        {"record cut", cut(4 + 20)},
        {"book texts cut", cut(good.size() - 1)},
    };
    for (const auto& c : cases) {
        // The list starts non-empty, so each case also shows that a failed read clears it.
        std::vector<TUserColorRecord> out = {plain("old", 0, 0, 0)};
        EXPECT_EQ(readUserColorLibrary(c.bytes.data(), c.bytes.size(), out), ReadStatus::Damaged) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
    // Trailing bytes after the records are not part of the library.
    std::vector<uint8_t> longer = good;
    longer.push_back(0xEE);
    std::vector<TUserColorRecord> out;
    // A count of 2 with an extra byte after the second record still reads, giving two records.
    EXPECT_EQ(readUserColorLibrary(longer.data(), longer.size(), out), ReadStatus::Ok);
    EXPECT_EQ(out.size(), 2u);
}

TEST(UserColorLibrary, ShippedSamplesRead) {
    const std::string dir = std::string(kentra::test::testDataDir()) + "/colour/";
    std::vector<TUserColorRecord> out;
    ASSERT_EQ(loadUserColorLibrary(dir + "sample.ucl", out), ReadStatus::Ok);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[3].bookCode, "186 C");
    EXPECT_EQ(loadUserColorLibrary(dir + "sample_truncated.ucl", out), ReadStatus::Damaged);
    // A missing file is reported as NotFound, not as Damaged.
    EXPECT_EQ(loadUserColorLibrary(dir + "no-such-file.ucl", out), ReadStatus::NotFound);
}

TEST(UserColorLibrary, NamesMustBeGivenFitAndBeUniqueIgnoringCase) {
    const std::vector<TUserColorRecord> recs = {plain("Red", 255, 0, 0), plain("blue", 0, 0, 255)};
    const struct {
        const char* name;
        int editing;
        UserNameCheck expected;
    } cases[] = {
        {"", -1, UserNameCheck::Empty},
        {"   ", -1, UserNameCheck::Empty},
        {"Undefined", -1, UserNameCheck::Empty},
        {"red", -1, UserNameCheck::Duplicate},
        {"RED", 1, UserNameCheck::Duplicate},
        {"red", 0, UserNameCheck::Ok}, // the colour being edited keeps its own name
        {"green", -1, UserNameCheck::Ok},
        {"123456789012345678901", -1, UserNameCheck::Ok},
        {"1234567890123456789012", -1, UserNameCheck::TooLong},
    };
    // Blank, whitespace-only and "Undefined" all count as empty. Names compare ignoring case
    // against every record except the one at the editing index. 21 characters fit the 22-byte
    // field with its terminator, but 22 do not.
    for (const auto& c : cases) EXPECT_EQ(checkUserColorName(recs, c.name, c.editing), c.expected) << c.name;
    // Only whole names match, ignoring case, and no match gives -1.
    EXPECT_EQ(findUserColorName(recs, "RED"), 0);
    EXPECT_EQ(findUserColorName(recs, "Blue"), 1);
    EXPECT_EQ(findUserColorName(recs, "blu"), -1);
}

TEST(UserColorLibrary, BookCodesResolveToReferencesAndBack) {
    Libraries l;
    uint8_t pr, pg, pb;
    // The text "05-12:30" is 1-based for row 4, step 11, number 29, so the record should get page
    // PageOf(4, 11), number 29 and the colour of that guide position.
    TPrinterColor::PositionRGB(4, 11, 29, pr, pg, pb);
    const struct {
        UserColorBook book;
        const char* code;
        bool found;
        int32_t kind;
        int page, number;
        TColor colour;
        const char* shown;
    } cases[] = {
        {UserColorBook::Printer, "05-12:30", true, kUserNormal, TPrinterColor::PageOf(4, 11), 29,
         RGB2TColor(pr, pg, pb), "05-12:30"},
        {UserColorBook::Printer, "5-12:30", false, 0, 0, 0, 0, ""},
        {UserColorBook::CvStandard, "0007", true, kUserCvStandard, 21, 3, RGB2TColor(200, 10, 20), "0007"},
        {UserColorBook::CvStandard, "7", false, 0, 0, 0, 0, ""},
        {UserColorBook::CvTextile, "15-0042", true, kUserCvTextile, 1003, 4, RGB2TColor(30, 40, 50),
         "15-0042"},
        {UserColorBook::Pt1000, "warm red", true, kUserPt1000, 5, 2, RGB2TColor(9, 8, 7), "Warm Red"},
        {UserColorBook::PtTextile, "15-0042", false, 0, 0, 0, 0, ""},
        {UserColorBook::Normal, "0007", false, 0, 0, 0, 0, ""},
        {UserColorBook::Pantone, "186 C", false, 0, 0, 0, 0, ""},
    };
    // CV Standard codes need four digits and CV Textile codes need series-code, so "7" fails. PT
    // 1000 is found by name ignoring case and shown as stored. The PT Textile, Normal and Pantone
    // lookups find nothing here.
    for (const auto& c : cases) {
        TUserColorRecord rec = plain("x", 1, 1, 1);
        ASSERT_EQ(lookupBookCode(l.libs, c.book, c.code, rec), c.found) << c.code;
        if (!c.found) {
            // A failed lookup leaves the record exactly as it was.
            EXPECT_EQ(rec, plain("x", 1, 1, 1)) << c.code;
            continue;
        }
        EXPECT_EQ(rec.kind, c.kind) << c.code;
        EXPECT_EQ(rec.page, c.page) << c.code;
        EXPECT_EQ(rec.number, c.number) << c.code;
        EXPECT_EQ(rec.GetColor(), c.colour) << c.code;
        // A successful lookup sets kind, reference and colour but keeps the record's own name.
        EXPECT_EQ(rec.name, "x");
        EXPECT_EQ(bookOfRecord(rec), c.book) << c.code;
        EXPECT_EQ(userColorCode(rec, &l.libs), c.shown) << c.code;
    }
    // A plain colour shows each channel as 255 minus its value, right-aligned, so 10, 20, 30 give
    // 245, 235, 225.
    EXPECT_EQ(userColorCode(plain("p", 10, 20, 30), &l.libs), " 245 - 235 - 225");
    // A Pantone book colour shows its stored code and needs no libraries.
    EXPECT_EQ(userColorCode(bookColour("b"), nullptr), "186 C");
    EXPECT_STREQ(userColorKindName(bookColour("b")), "PANTONE\xC2\xAE Color");
    TUserColorRecord gone = plain("g", 0, 0, 0);
    gone.kind = kUserCvStandard, gone.page = 99;
    // A reference to a page the library does not hold yields an empty code.
    EXPECT_EQ(userColorCode(gone, &l.libs), "");
}

TEST(UserColorLibrary, ColoursGoToThePaletteAsUserColoursUpToEntry251) {
    std::vector<TUserColorRecord> recs;
    // Twenty plain colours have red equal to their index; record 1 is then replaced by a book
    // colour.
    for (int i = 0; i < 20; ++i) recs.push_back(plain(("c" + std::to_string(i)).c_str(), uint8_t(i), 0, 0));
    recs[1] = bookColour("book");

    // Two rows of three columns; the second row starts at colour 7.
    EXPECT_EQ(selectionColours(0, 0, 1, 2, 20), (std::vector<int>{0, 1, 2, 7, 8, 9}));
    // Reversed corners are the same selection; cells past the last colour end it.
    EXPECT_EQ(selectionColours(2, 6, 2, 4, 20), (std::vector<int>{18, 19}));
    // Row 0, columns 5-6 give 5 and 6. Row 1 would give 12 and 13, which lie past the 8 colours.
    EXPECT_EQ(selectionColours(0, 5, 1, 6, 8), (std::vector<int>{5, 6}));

    // Indices 0, 1, 2 go to palette entries 249-251, each carrying the library name.
    auto placed = placeUserColours(recs, selectionColours(0, 0, 1, 2, 20), 249, "lib.ucl");
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[0].first, 249);
    EXPECT_EQ(placed[2].first, 251);
    const TColorData& book = placed[1].second;
    EXPECT_EQ(book.kindWord, kUserBook);
    EXPECT_EQ(book.libraryName, "lib.ucl");
    EXPECT_EQ(book.colorName, "book");
    EXPECT_EQ(book.bookCode, "186 C");
    EXPECT_EQ(book.extraText, "Red");
    EXPECT_EQ(placed[0].second.kindWord, kUserNormal);
    EXPECT_TRUE(placed[0].second.bookCode.empty());
    // Entry 252 lies past 251, so nothing is placed.
    EXPECT_EQ(placeUserColours(recs, {0, 1}, 252, "x").size(), 0u);
    // Placing stops at index 25, past the 20 records, so index 1 after it is not placed either.
    EXPECT_EQ(placeUserColours(recs, {0, 25, 1}, 10, "x").size(), 1u);
}

TEST(UserColorLibrary, TypedFileNamesGetTheirExtension) {
    const struct {
        const char* typed;
        const char* ucl;
        const char* palette;
    } cases[] = {
        {"blue", "blue.ucl", "blue.fcr"},
        {"blue.pal", "blue.pal.ucl", "blue.pal"},
        {"Blue.UCL", "Blue.UCL", "Blue.UCL"},
        {"a.b.ucl", "a.b.ucl", "a.b.ucl"},
    };
    for (const auto& c : cases) {
        // The library name keeps only an existing .ucl extension, in any case, and otherwise gets
        // .ucl. The palette name keeps any extension and gets .fcr only when it has none.
        EXPECT_EQ(uclFileName(c.typed), c.ucl);
        EXPECT_EQ(paletteFileName(c.typed), c.palette);
    }
}

TEST(UserColorLibrary, CodeSearchWalksTheLocation) {
    TempDir t;
    // top.ucl holds only blue, a/deep/x.UCL holds red as its second record, and b/y.ucl holds Red
    // at (1, 0, 0).
    fs::create_directories(t.path / "a" / "deep");
    fs::create_directories(t.path / "b");
    ASSERT_EQ(saveUserColorLibrary((t.path / "top.ucl").string(), {plain("blue", 0, 0, 255)}),
              ReadStatus::Ok);
    ASSERT_EQ(saveUserColorLibrary((t.path / "a" / "deep" / "x.UCL").string(),
                                   {plain("z", 0, 0, 0), plain("red", 255, 0, 0)}),
              ReadStatus::Ok);
    ASSERT_EQ(saveUserColorLibrary((t.path / "b" / "y.ucl").string(), {plain("Red", 1, 0, 0)}),
              ReadStatus::Ok);
    // Damaged libraries and other files on the way are passed over.
    std::ofstream(t.path / "a" / "broken.ucl", std::ios::binary) << "\x05\x00\x00\x00xx";
    const std::vector<uint8_t> other = userColorLibraryBytes({plain("red", 9, 9, 9)});
    std::ofstream(t.path / "a" / "red.txt", std::ios::binary)
        .write(reinterpret_cast<const char*>(other.data()), long(other.size()));
    // The search has to finish although b/loop links back to the root.
    fs::create_directory_symlink(t.path, t.path / "b" / "loop");

    UserColorHit hit;
    // With the third argument false, only the folder's own libraries are searched, and top.ucl has
    // no red. With true, the walk goes down into subfolders and ignores the broken library and the
    // .txt file.
    EXPECT_FALSE(searchUserColorCode(t.path.string(), "RED", false, hit));
    ASSERT_TRUE(searchUserColorCode(t.path.string(), "RED", true, hit));
    EXPECT_EQ(fs::path(hit.path).filename(), "x.UCL"); // "a" before "b", depth first
    EXPECT_EQ(hit.index, 1);
    EXPECT_EQ(hit.records[1].name, "red");
    EXPECT_TRUE(searchUserColorCode(t.path.string(), "Blue", false, hit));
    // Given a file and false, only that file is searched. With true, top.ucl still leads to a red
    // found elsewhere in the tree.
    ASSERT_TRUE(searchUserColorCode((t.path / "b" / "y.ucl").string(), "red", false, hit));
    EXPECT_FALSE(searchUserColorCode((t.path / "top.ucl").string(), "red", false, hit));
    EXPECT_TRUE(searchUserColorCode((t.path / "top.ucl").string(), "red", true, hit));
    ASSERT_TRUE(searchUserColorCode((t.path / "b" / "y.ucl").string(), "red", false, hit));
    EXPECT_EQ(hit.records[0].GetColor(), RGB2TColor(1, 0, 0));
    // A name no library holds, or a path that does not exist, gives false.
    EXPECT_FALSE(searchUserColorCode(t.path.string(), "green", true, hit));
    EXPECT_FALSE(searchUserColorCode((t.path / "missing").string(), "red", true, hit));
}

TEST(UserColorLibrary, SavingIsAtomic) {
    TempDir t;
    const std::string path = (t.path / "lib.ucl").string();
    ASSERT_EQ(saveUserColorLibrary(path, {plain("a", 1, 2, 3)}), ReadStatus::Ok);
    // Saving into a folder that does not exist fails without creating the folder.
    EXPECT_NE(saveUserColorLibrary((t.path / "missing" / "lib.ucl").string(), {}), ReadStatus::Ok);
    EXPECT_FALSE(fs::exists(t.path / "missing"));
    std::vector<TUserColorRecord> back;
    ASSERT_EQ(loadUserColorLibrary(path, back), ReadStatus::Ok);
    EXPECT_EQ(back[0].name, "a");
}

TEST(PaletteMerge, FileEntriesFollowTheUsedOnesUpTo250) {
    TPalette file;
    for (int i = 0; i < TPalette::kSize; ++i) file.SetNormal(i, uint8_t(i), 1, 1);
    const struct {
        uint16_t useColor;
        int written;
        uint16_t useAfter;
    } cases[] = {{249, 1, 250}, {250, 0, 250}, {2, 248, 250}, {100, 150, 250}, {0, 249, 250}};
    for (const auto& c : cases) {
        TPalette working;
        for (int i = 0; i < TPalette::kSize; ++i) working.SetNormal(i, 0, 0, 9);
        working.useColor = c.useColor;
        // File entry i has red i, and working entries start with red 0. Entries first =
        // max(useColor + 1, 2) through 250 receive file entries from 2 on, and useColor ends at
        // 250. For example, useColor 100 gives first 101, so 150 entries are written and entry 101
        // gets file entry 2.
        EXPECT_EQ(mergePalette(working, file), c.written) << c.useColor;
        EXPECT_EQ(working.useColor, c.useAfter) << c.useColor;
        const int first = std::max(c.useColor + 1, 2);
        for (int i = 0; i < TPalette::kSize; ++i) {
            const bool merged = i >= first && i <= 250;
            EXPECT_EQ(working.GetColorData(i).color.rgbRed, merged ? i - first + 2 : 0)
                << c.useColor << " " << i;
        }
    }
}
