/*
 * Tests the DTP colour book: a list of TDTPBookColor, each a TColorData with a tag block.
 * colorBookBytes and saveColorBook write the current versioned layout with tags, and readColorBook
 * also reads an unversioned layout without tags. A four-colour sample book with book order, code
 * and name tags, plus a book name on the first colour, feeds most tests. They cover round trips
 * and damaged input, labels taken from the tags, code search, nearest colour by RGB, page counts
 * and placement into palette slots, edits that refuse read-only colours, file names,
 * save/load/copy, building a book from tab-separated text, and reading shipped books.
 */
#include "core/colour/dtp_color_book.h"
#include "core/io/bin_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include "support/test_paths.h"

using namespace kentra;
namespace fs = std::filesystem;

namespace {

// Builds a book-kind colour on page 3 whose number is the order, truncated to a byte (orders here
// are 1 to 4). It tags the colour with its order as an int and its code and name as text without a
// terminating zero. With readOnly, a tagReadOnly byte holding zero is added, and ReadOnly() then
// reports true.
TDTPBookColor bookColour(const std::string& code, const std::string& name, int order, uint8_t r, uint8_t g,
                         uint8_t b, bool readOnly = true) {
    TDTPBookColor c;
    c.color.SetNormal(r, g, b);
    c.color.SetKind(ckBook);
    c.color.page = 3;
    c.color.number = uint8_t(order);
    c.color.bookCode = code;
    const int32_t o = order;
    c.tags.AddTag(tagBookOrder, ttInt, &o, 1);
    c.tags.AddTag(tagCode, ttText, code.data(), uint32_t(code.size()));
    c.tags.AddTag(tagName, ttText, name.data(), uint32_t(name.size()));
    if (readOnly) {
        const uint8_t zero = 0;
        c.tags.AddTag(tagReadOnly, ttByte, &zero, 1);
    }
    return c;
}

// Colours 0 to 2 are read-only and colour 3 ("Moss") is editable; only colour 0 carries the book
// name tag.
TDTPColorBook sampleBook() {
    TDTPColorBook book;
    book.colors.push_back(bookColour("100 P", "Pale Sand", 1, 250, 240, 200));
    // The LabelsAndTexts test shows the book name that bookLabels derives from this title.
    const std::string title = "(Kentra)  Plain Chips";
    book.colors[0].tags.AddTag(tagBookName, ttText, title.data(), uint32_t(title.size()));
    book.colors.push_back(bookColour("200 P", "Brick 186", 2, 180, 40, 30));
    book.colors.push_back(bookColour("186 P", "Harbour", 3, 20, 60, 160));
    book.colors.push_back(bookColour("300 P", "Moss", 4, 60, 120, 40, false));
    return book;
}

// mkdtemp creates a fresh folder from the pattern, and the destructor removes it with an
// error_code, so a failed removal does not throw during unwinding.
struct TempDir {
    fs::path path;
    TempDir() {
        char pattern[] = "/tmp/kentra-book-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

} // namespace

TEST(DtpColorBook, CurrentLayoutRoundTripsWithTags) {
    const TDTPColorBook book = sampleBook();
    const std::vector<uint8_t> bytes = colorBookBytes(book);
    TDTPColorBook back;
    ASSERT_EQ(readColorBook(bytes.data(), bytes.size(), back), ReadStatus::Ok);
    EXPECT_EQ(back.version, kBookVersion);
    ASSERT_EQ(back.colors.size(), 4u);
    // Colour equality includes the tag blocks, so every tag must survive the trip.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(back.colors[i], book.colors[i]) << i;
    EXPECT_TRUE(back.colors[0].ReadOnly());
    EXPECT_FALSE(back.colors[3].ReadOnly());
    // Writing the read-back book must reproduce the original bytes exactly.
    EXPECT_EQ(colorBookBytes(back), bytes);
}

TEST(DtpColorBook, BookWithoutVersionHasNoTagBlocks) {
    // First int32 below 500: the count. The 0x32 after a record is then the next record's kind byte.
    BinWriter w;
    // 12 is below 500, so the reader takes it as a colour count rather than a version.
    w.i32(12);
    for (int i = 0; i < 12; ++i) {
        TColorData c;
        c.SetNormal(uint8_t(i), 0x32, 0x32);
        if (i % 2) {
            // Kind word 0x32 starts with the tag block's mark byte.
            c.kindWord = 0x32;
            c.libraryName = "lib";
            c.colorName = "N" + std::to_string(i);
        } else {
            c.SetKind(ckBook);
            c.bookCode = "C" + std::to_string(i);
        }
        // No tag block is passed, so each record is followed straight by the next.
        c.SaveToFile(w, nullptr);
    }
    TDTPColorBook book;
    ASSERT_EQ(readColorBook(w.buffer().data(), w.buffer().size(), book), ReadStatus::Ok);
    // Version 0 marks a book read in the unversioned layout.
    EXPECT_EQ(book.version, 0);
    ASSERT_EQ(book.colors.size(), 12u);
    EXPECT_EQ(book.colors[10].color.bookCode, "C10");
    EXPECT_EQ(book.colors[11].color.colorName, "N11");
    EXPECT_TRUE(book.colors[5].tags.Empty());
    // Labels of a book without tags: the colour's own name only.
    const BookLabels labels = bookLabels(book);
    ASSERT_EQ(labels.tags.size(), 1u);
    EXPECT_EQ(labels.tags[0].name, "Default Name");
    EXPECT_EQ(labels.selected, 0);
}

TEST(DtpColorBook, DamagedBooksFailCleanly) {
    const std::vector<uint8_t> good = colorBookBytes(sampleBook());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Overwrites the second int32 (bytes 4 to 7), which these cases use as the colour count after
    // the version.
    auto withCount = [&](int32_t n) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + 4, &n, 4);
        return b;
    };
    std::vector<uint8_t> badTag = good;
    // The first colour's tag block: mark, then a count no input could hold.
    const size_t mark = 8 + 9 + 2 + 5;
    ASSERT_EQ(badTag[mark], 0x32);
    badTag[mark + 4] = 0x7F;
    const Case cases[] = {
        {"empty", {}},
        {"short header", {1, 2}},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 3)},
        {"negative count", withCount(-1)},
        {"huge count", withCount(0x7FFFFFFF)},
        {"negative unversioned", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"bad tag count", badTag},
    };
    for (const Case& c : cases) {
        TDTPColorBook book;
        // The book is given two colours first, so the emptiness check shows that a failed read
        // clears what was there.
        book.colors.resize(2);
        EXPECT_EQ(readColorBook(c.bytes.data(), c.bytes.size(), book), ReadStatus::Damaged) << c.what;
        EXPECT_TRUE(book.colors.empty()) << c.what;
    }
}

TEST(DtpColorBook, LabelsAndTexts) {
    const TDTPColorBook book = sampleBook();
    const BookLabels labels = bookLabels(book);
    // Labels come from the tags in order (book order, code, name), and the code label is selected.
    ASSERT_EQ(labels.tags.size(), 3u);
    EXPECT_EQ(labels.tags[0].name, "PANTONE Book Order");
    EXPECT_EQ(labels.tags[1].tag, tagCode);
    EXPECT_EQ(labels.tags[2].name, "PANTONE Color Name");
    EXPECT_EQ(labels.selected, 1);
    EXPECT_EQ(labels.bookName, "PANTONE\xC2\xAE Plain Chips");

    const TDTPBookColor& c = book.colors[2];
    EXPECT_EQ(colorNameText(c.color, c.tags, tagBookOrder), "3");
    EXPECT_EQ(colorNameText(c.color, c.tags, tagCode), "186 P");
    EXPECT_EQ(colorNameText(c.color, c.tags, tagName), "Harbour");
    // A tag the colour lacks gives an empty text.
    EXPECT_EQ(colorNameText(c.color, c.tags, tagMarked), "");
    TColorData user = c.color;
    user.colorName = "Own";
    // tagDefaultName reads the TColorData's own colorName rather than a tag.
    EXPECT_EQ(colorNameText(user, c.tags, tagDefaultName), "Own");
    // A text tag holding a zero ends there; a negative order reads as a number.
    TAdditionalColorData tags;
    const char zeroed[] = {'A', 'B', 0, 'C'};
    tags.AddTag(tagName, ttText, zeroed, 4);
    const int32_t minus = -7;
    tags.AddTag(tagBookOrder, ttInt, &minus, 1);
    EXPECT_EQ(colorNameText(c.color, tags, tagName), "AB");
    EXPECT_EQ(colorNameText(c.color, tags, tagBookOrder), "-7");
}

TEST(DtpColorBook, CodeSearchTakesTheFirstColourContainingTheText) {
    const TDTPColorBook book = sampleBook();
    const std::vector<LabelTag> labels = bookLabels(book).tags;
    // "Brick 186" (name, colour 1) comes before the exact code "186 P" (colour 2).
    EXPECT_EQ(searchBookCode(book, labels, "186"), 1);
    EXPECT_EQ(searchBookCode(book, labels, "HARB"), 2);
    EXPECT_EQ(searchBookCode(book, labels, "300 p"), 3);
    // "4" occurs only in colour 3's book order, not in any code or name.
    EXPECT_EQ(searchBookCode(book, labels, "4"), 3); // book order
    EXPECT_EQ(searchBookCode(book, labels, "nothing"), -1);
    EXPECT_EQ(searchBookCode(book, labels, ""), -1);
    // An empty book finds nothing even when labels are given.
    EXPECT_EQ(searchBookCode(TDTPColorBook{}, labels, "1"), -1);
}

TEST(DtpColorBook, NearestColourFirstOfEqualDistances) {
    TDTPColorBook book = sampleBook();
    // (175,45,30) is closest to colour 1, "Brick 186" at (180,40,30).
    EXPECT_EQ(nearestBookColor(book, 175, 45, 30), 1);
    EXPECT_EQ(nearestBookColor(book, 20, 60, 160), 2);
    // Two colours equally far from the wanted one: the first in book order.
    book.colors[1].color.color = {100, 100, 90, 0};  // (90,100,100)
    book.colors[2].color.color = {100, 100, 110, 0}; // (110,100,100)
    // Colours 1 and 2 each differ from (100,100,100) by 10 in one channel, and colours 0 and 3 are
    // farther, so the tie goes to the lower index.
    EXPECT_EQ(nearestBookColor(book, 100, 100, 100), 1);
    EXPECT_EQ(nearestBookColor(TDTPColorBook{}, 1, 2, 3), -1);
}

TEST(DtpColorBook, PagesAndPlacementInThePalette) {
    // Counts of 0 and 42 both need one page of 42; 43 needs two.
    EXPECT_EQ(bookPageCount(0, 42), 1);
    EXPECT_EQ(bookPageCount(42, 42), 1);
    EXPECT_EQ(bookPageCount(43, 42), 2);

    const TDTPColorBook book = sampleBook();
    // The colour at index 0 and onward go to palette slots from 248. Slot 250 is the last one
    // filled, so only three of the four colours are placed, and starting at 251 places none.
    auto placed = placeBookColors(book, 0, 248, "plain.pcl");
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[0].first, 248);
    EXPECT_EQ(placed[2].first, 250);
    const TColorData& e = placed[1].second;
    EXPECT_EQ(e.kindWord, ckBook);
    EXPECT_EQ(e.bookCode, "200 P");
    EXPECT_EQ(e.extraText, "plain.pcl");
    // The placed entry is a book colour carrying its code, the book file name in extraText, and
    // the book's RGB.
    EXPECT_EQ(e.GetColor(), RGB2TColor(180, 40, 30));
    // From the shown page's first colour to the book's last.
    placed = placeBookColors(book, 2, 10, "plain.pcl");
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[1].first, 11);
    EXPECT_EQ(placed[1].second.bookCode, "300 P");
    EXPECT_TRUE(placeBookColors(book, 0, 251, "x").empty());
}

TEST(DtpColorBook, OnlyEditableColoursChange) {
    TDTPColorBook book = sampleBook();
    TColorData edited = book.colors[3].color;
    edited.color = {1, 2, 3, 0};
    edited.bookCode = "301 P";
    edited.colorName = "Lichen";
    edited.extraText = "not stored";
    // replaceBookColor refuses a read-only colour and leaves it untouched, returns NoColor for an
    // index past the end, and otherwise writes the new colour, code and name into the colour and
    // its tags.
    EXPECT_EQ(replaceBookColor(book, 0, edited), BookEdit::ReadOnly);
    EXPECT_EQ(book.colors[0], sampleBook().colors[0]);
    EXPECT_EQ(replaceBookColor(book, 9, edited), BookEdit::NoColor);
    ASSERT_EQ(replaceBookColor(book, 3, edited), BookEdit::Ok);
    const TDTPBookColor& c = book.colors[3];
    // The colour triple {1,2,3} reads back as RGB(3,2,1), the same reversed order as in the
    // nearest-colour test.
    EXPECT_EQ(c.color.GetColor(), RGB2TColor(3, 2, 1));
    EXPECT_EQ(colorNameText(c.color, c.tags, tagCode), "301 P");
    EXPECT_EQ(colorNameText(c.color, c.tags, tagName), "Lichen");
    // The book order tag is kept, and extraText is not stored in the book.
    EXPECT_EQ(colorNameText(c.color, c.tags, tagBookOrder), "4");
    EXPECT_TRUE(c.color.extraText.empty());
}

TEST(DtpColorBook, FileNamesSavingAndCopy) {
    // In Dtp mode .ucl is added unless the name already ends in .ucl in any case, so "mine.pcl"
    // becomes "mine.pcl.ucl"; in Pantone mode "plain" gets .pcl and "plain.bk" keeps its
    // extension.
    EXPECT_EQ(bookFileName(BookMode::Dtp, "mine"), "mine.ucl");
    EXPECT_EQ(bookFileName(BookMode::Dtp, "mine.UCL"), "mine.UCL");
    EXPECT_EQ(bookFileName(BookMode::Dtp, "mine.pcl"), "mine.pcl.ucl");
    EXPECT_EQ(bookFileName(BookMode::Pantone, "plain"), "plain.pcl");
    EXPECT_EQ(bookFileName(BookMode::Pantone, "plain.bk"), "plain.bk");

    TempDir t;
    const std::string path = (t.path / "b.ucl").string();
    ASSERT_EQ(saveColorBook(path, sampleBook()), ReadStatus::Ok);
    const std::string copy = (t.path / "copy.bak").string();
    // The copy target has a different extension, and loading it still reads the book.
    ASSERT_EQ(copyBookFile(path, copy), ReadStatus::Ok);
    TDTPColorBook back;
    ASSERT_EQ(loadColorBook(copy, back), ReadStatus::Ok);
    EXPECT_EQ(back.colors.size(), 4u);
    EXPECT_EQ(loadColorBook((t.path / "none.pcl").string(), back), ReadStatus::NotFound);
    EXPECT_EQ(copyBookFile((t.path / "none.pcl").string(), copy), ReadStatus::NotFound);
    // The failed copy left the working copy as it was.
    EXPECT_EQ(loadColorBook(copy, back), ReadStatus::Ok);
}

TEST(DtpColorBook, MakeFromTabSeparatedText) {
    const std::string text = "1\t1\t2\t100 P\tSand\tx\t0.98\t0.94\t0.78\r\n"
                             "bad line\n"
                             "2\t2\t2\t200 P\tBrick\t180\t40\t30\n"
                             "3\t3\t2\t186 P\tHarbour\tx\t0.1\t0.2\tnope\n";
    TDTPColorBook book;
    ASSERT_EQ(makeBookFromText(text, "(Kentra)  Plain", 1, 1, book), 2);
    EXPECT_EQ(book.colors[0].color.GetColor(), RGB2TColor(250, 240, 199));
    EXPECT_EQ(book.colors[1].color.GetColor(), RGB2TColor(180, 40, 30));
    EXPECT_TRUE(book.colors[0].ReadOnly());
    // Only the first colour gets the book name tag, and only the second is marked.
    EXPECT_NE(book.colors[0].tags.GetData(tagBookName), nullptr);
    EXPECT_EQ(book.colors[1].tags.GetData(tagBookName), nullptr);
    EXPECT_EQ(book.colors[0].tags.GetData(tagMarked), nullptr);
    EXPECT_NE(book.colors[1].tags.GetData(tagMarked), nullptr);
    EXPECT_EQ(book.colors[1].color.bookCode, "200 P");
    EXPECT_EQ(bookLabels(book).bookName, "PANTONE\xC2\xAE Plain");
}

TEST(DtpColorBook, ShippedBooksRead) {
    const std::string dir = std::string(kentra::test::testDataDir()) + "/colour/";
    TDTPColorBook tagged, plain, shipped;
    ASSERT_EQ(loadColorBook(dir + "sample_book_v500.pcl", tagged), ReadStatus::Ok);
    ASSERT_EQ(loadColorBook(dir + "sample_book_noversion.pcl", plain), ReadStatus::Ok);
    // The versioned and unversioned samples hold the same 12 colours; only the versioned one has
    // tags, and all of its colours are read-only.
    ASSERT_EQ(tagged.colors.size(), 12u);
    ASSERT_EQ(plain.colors.size(), 12u);
    EXPECT_EQ(plain.version, 0);
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(plain.colors[i].color, tagged.colors[i].color) << i;
        EXPECT_TRUE(plain.colors[i].tags.Empty());
        EXPECT_TRUE(tagged.colors[i].ReadOnly());
    }
    EXPECT_EQ(bookLabels(tagged).tags.size(), 3u);
    ASSERT_EQ(loadColorBook(std::string(kentra::test::dataDir()) + "/color/Pantone/Plain Chips.pcl", shipped),
              ReadStatus::Ok);
    // The shipped Plain Chips book has 84 colours and yields the same derived book name as the
    // sample.
    EXPECT_EQ(shipped.colors.size(), 84u);
    EXPECT_EQ(bookLabels(shipped).bookName, "PANTONE\xC2\xAE Plain Chips");
}
