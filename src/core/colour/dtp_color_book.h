#pragma once
// DTP colour books: files of named print colours, each colour entry with a tag block (book order,
// code, name, book name), and what the DTP colour library window computes from them: chip labels,
// code search, nearest colour, pages and the colours it hands to the palette.
#include "core/colour/color_data.h"
#include "core/io/file_io.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kentra {

// Tag numbers of book colours.
enum TDTPTag : TUCLTagNum {
    tagDefaultName = 0, // no tag: the colour's colorName
    tagReadOnly = 1,    // byte: 0 marks a read-only colour
    tagBookOrder = 20,  // 4-byte integer
    tagCode = 21,       // text
    tagName = 22,       // text
    tagMarked = 23,     // byte, carried by a few colours of a book
    tagBookName = 40,   // text, first colour only
};
// Tag types: byte, text, 2-byte and 4-byte integers.
enum TDTPTagType : TUCLTagType { ttByte = 1, ttText = 2, ttWord = 3, ttInt = 4, ttInt2 = 5 };

constexpr int32_t kBookVersion = 500;
// The smallest colour entry record (kind, page, number, colour): what a count is checked against.
constexpr size_t kBookMinRecord = 9;

struct TDTPBookColor {
    TColorData color;
    TAdditionalColorData tags;

    // A read-only book colour carries tag 1 with the value 0; anything else may be edited.
    bool ReadOnly() const;
    bool operator==(const TDTPBookColor& o) const;
};

struct TDTPColorBook {
    // 0 for a book without version field (its colours have no tag blocks).
    int32_t version = kBookVersion;
    std::vector<TDTPBookColor> colors;
};

// A book file image. Damaged input (short, negative or impossible count, broken record or tag
// block) gives Damaged and an empty book; bytes after the last colour are ignored.
ReadStatus readColorBook(const uint8_t* data, size_t size, TDTPColorBook& out);
ReadStatus loadColorBook(const std::string& path, TDTPColorBook& out);
// Always the current layout: version 500 and the tag blocks.
std::vector<uint8_t> colorBookBytes(const TDTPColorBook& book);
ReadStatus saveColorBook(const std::string& path, const TDTPColorBook& book);
// Copies a book file byte for byte (the working copy and Save): atomic at the target.
ReadStatus copyBookFile(const std::string& from, const std::string& to);

// ---- tags and labels ----

struct LabelTag {
    TUCLTagNum tag = tagDefaultName;
    std::string name; // "Default Name", "PANTONE Book Order", ...
};
// The display name of a tag; empty for tags shown nowhere.
std::string tagDisplayName(TUCLTagNum tag);

struct BookLabels {
    std::vector<LabelTag> tags;
    int selected = 0;     // the second item, or the only one
    std::string bookName; // "PANTONE®" and the book name tag's text from its tenth character on
};
// The label tag list of a book, built from its first colour's tags.
BookLabels bookLabels(const TDTPColorBook& book);

// The text of a colour under a label tag: text tags as they are (to their first zero byte),
// integer tags in decimal, tag 0 the colour's colorName; empty when the colour lacks the tag.
std::string colorNameText(const TColorData& color, const TAdditionalColorData& tags, TUCLTagNum tag);

// ---- searches ----

// The first colour (book order) whose text under any of the label tags contains the text, both
// compared in ASCII lower case; -1 when none does or the text is empty.
int searchBookCode(const TDTPColorBook& book, const std::vector<LabelTag>& labels, std::string_view text);
// The colour nearest by straight-line RGB distance, the first of equal ones; -1 for an empty book.
int nearestBookColor(const TDTPColorBook& book, uint8_t r, uint8_t g, uint8_t b);

// ---- pages ----

// Pages of chipsPerPage colours; an empty book has one (empty) page.
int bookPageCount(size_t colorCount, int chipsPerPage);

// ---- to the palette ----

// The palette entry of a book colour: kind 6 with its bookCode and the book's file name.
TColorData bookPaletteEntry(const TDTPBookColor& color, std::string_view bookFileName);
// The last palette entry that "all to palette" fills.
constexpr int kLastBookEntry = 250;
// Colours from firstColor on into palette entries from startEntry on, up to entry 250 and the
// book's last colour. Each pair is (entry index, entry).
std::vector<std::pair<int, TColorData>> placeBookColors(const TDTPColorBook& book, int firstColor,
                                                        int startEntry, std::string_view bookFileName);

// ---- editing ----

enum class BookEdit { Ok, ReadOnly, NoColor };
// Replaces the colour at index by an edited one; the colour keeps its tags, and its name and code
// tags follow the edited colorName and bookCode. Read-only colours are refused.
BookEdit replaceBookColor(TDTPColorBook& book, int index, const TColorData& edited);

// ---- file names ----

// The book files of each mode: ".pcl" (read-only books) and ".ucl" (the user's own books).
enum class BookMode { Pantone = 0, Dtp = 1 };
const char* bookExtension(BookMode mode);
// The typed name as a book file: the DTP mode adds ".ucl" when missing; the other mode adds ".pcl"
// when the name has no extension.
std::string bookFileName(BookMode mode, std::string_view typed);

// ---- the maintenance "make" ----

// Builds a version-500 book from a tab-separated export: each line holds book order, number, page,
// code, name and, from the sixth field on, three components (0..1 or 0..255) of red, green and
// blue; lines that do not parse are skipped. Colours are read-only (tag 1 = 0); the first carries
// bookName (tag 40); markedFrom..markedTo (0-based, inclusive) carry tag 23. Returns the count.
int makeBookFromText(std::string_view text, std::string_view bookName, int markedFrom, int markedTo,
                     TDTPColorBook& out);

} // namespace kentra
