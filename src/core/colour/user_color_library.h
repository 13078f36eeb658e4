#pragma once
// User colour libraries (".ucl"): named colours a designer collects, each a plain colour or a
// reference into one of the colour books, and how they reach the working palette.
#include "core/colour/color_data.h"
#include "core/io/file_io.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kentra {

struct ColourLibraries;
class TPalette;

// Kind words of the records: the colour entry kinds with the user flag.
constexpr int32_t kUserNormal = kUserFlag | ckNormal; // plain, or printer guide with a page
constexpr int32_t kUserPt1000 = kUserFlag | ckPantone1000;
constexpr int32_t kUserPtTextile = kUserFlag | ckPantoneTextile;
constexpr int32_t kUserCvStandard = kUserFlag | ckCvStandard;
constexpr int32_t kUserCvTextile = kUserFlag | ckCvTextile;
constexpr int32_t kUserBook = kUserFlag | ckBook;

struct TUserColorRecord {
    // Field sizes in the file; texts are zero-terminated inside them.
    static constexpr size_t kNameSize = 22;
    static constexpr size_t kBookTextSize = 50;
    static constexpr size_t kBaseSize = kNameSize + 4 + 2 + 1 + 4; // 33
    static constexpr size_t kBookSize = kBaseSize + 2 * kBookTextSize;

    std::string name;
    int32_t kind = kUserNormal;
    uint16_t page = 0;
    uint8_t number = 0;
    RgbQuad color;                  // the reserved byte is kept as read
    std::string bookCode, bookText; // kinds 6 and 22 only

    bool HasBookTexts() const { return kind == ckBook || kind == kUserBook; }
    bool IsPrinterColor() const { return (kind & 0x0F) == ckNormal && page != 0; }
    TColor GetColor() const { return RGB2TColor(color.rgbRed, color.rgbGreen, color.rgbBlue); }
    void SetColor(TColor c) { TColor2RGB(c, color.rgbRed, color.rgbGreen, color.rgbBlue); }
    size_t FileSize() const { return HasBookTexts() ? kBookSize : kBaseSize; }

    bool operator==(const TUserColorRecord&) const = default;
};

// A library file image: count, then the records. Damaged input (short, negative or impossible
// count) gives Damaged and an empty list; bytes after the last record are ignored.
ReadStatus readUserColorLibrary(const uint8_t* data, size_t size, std::vector<TUserColorRecord>& out);
ReadStatus loadUserColorLibrary(const std::string& path, std::vector<TUserColorRecord>& out);
// Texts longer than their fields are cut to fit with their terminator.
std::vector<uint8_t> userColorLibraryBytes(const std::vector<TUserColorRecord>& records);
ReadStatus saveUserColorLibrary(const std::string& path, const std::vector<TUserColorRecord>& records);

// Index of the colour whose name equals name without regard to ASCII case; -1 when none.
int findUserColorName(const std::vector<TUserColorRecord>& records, std::string_view name);

enum class UserNameCheck {
    Ok,
    Empty,     // empty, blank or "Undefined"
    Duplicate, // another colour carries the name in other or the same letters' case
    TooLong,   // does not fit the 22-byte field with its terminator
};
// Whether a typed name may name the colour at editIndex (-1 for a new colour).
UserNameCheck checkUserColorName(const std::vector<TUserColorRecord>& records, std::string_view name,
                                 int editIndex);

// The "ColorBook" choices of the data window, in the order of its list.
enum class UserColorBook { Normal = 0, Printer, CvStandard, CvTextile, Pantone, Pt1000, PtTextile };
constexpr int kUserColorBookCount = 7;
UserColorBook bookOfRecord(const TUserColorRecord& record);

// Looks a typed code up in a book and fills kind, page, number and colour of the record (name
// and book texts are left alone). Printer codes are typed "RR-SS:NN"; the record keeps the
// guide page and the 0-based number. Normal and Pantone books take no code: false.
bool lookupBookCode(const ColourLibraries& libraries, UserColorBook book, std::string_view code,
                    TUserColorRecord& record);
// The code as the data window's search edit shows it ("05-12:30" for printer colours), the
// book code for book colours, " c - m - y" for plain colours; empty when the reference is not
// in the libraries.
std::string userColorCode(const TUserColorRecord& record, const ColourLibraries* libraries);
// "Printer Color", "Normal Color", "PT 1000 Color", ...: the kind as the status bar names it.
const char* userColorKindName(const TUserColorRecord& record);

// The palette entry of a colour: a user colour whose libraryName is the library's caption.
TColorData userColorEntry(const TUserColorRecord& record, std::string_view libraryName);

// The user colours of a rectangular grid selection (rows and columns inclusive, 7 columns),
// row by row; stops at the first cell past the last colour.
constexpr int kUserGridColumns = 7;
std::vector<int> selectionColours(int top, int left, int bottom, int right, int colourCount);

// The palette entries that the colours go to, from startEntry on, stopping before an entry past
// the last one the grid shows (251). Each pair is (entry index, entry).
std::vector<std::pair<int, TColorData>> placeUserColours(const std::vector<TUserColorRecord>& records,
                                                         const std::vector<int>& indexes, int startEntry,
                                                         std::string_view libraryName);

// ".ucl" added unless the name ends in it (any case).
std::string uclFileName(std::string_view typed);
// ".fcr" added when the name holds no ".".
std::string paletteFileName(std::string_view typed);

// The first library under location holding a colour with that name (compared without regard to
// ASCII case). location may be one ".ucl" file, or a folder whose ".ucl" files are tried in name
// order, and with subfolders its subfolders depth first (links to folders are not followed); with
// subfolders a file location stands for its folder.
struct UserColorHit {
    std::string path;
    int index = -1;
    std::vector<TUserColorRecord> records;
};
bool searchUserColorCode(const std::string& location, std::string_view code, bool subfolders,
                         UserColorHit& hit);

// Merges a palette file into the working palette: file entries 2, 3, ... go to working entries
// useColor + 1, ... up to 250. useColor follows the last entry written. Returns the count.
int mergePalette(TPalette& working, const TPalette& file);

} // namespace kentra
