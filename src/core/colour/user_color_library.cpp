/*
 * Reads and writes user colour libraries and works with them for the user library window. A
 * library is a 32-bit count followed by fixed-size records, and kinds with book texts carry two
 * more text fields. The file also checks and finds names, maps each record to a book for its code
 * text and kind name, and turns records into palette entries. It further searches a file or folder
 * tree for the library holding a given colour name, picks grid cells, completes typed file names
 * and merges a palette file into a working palette. A search runs searchFolder, then searchFile,
 * which loads the library and finds the name in it.
 */
#include "core/colour/user_color_library.h"

#include "core/colour/colour_chart.h"
#include "core/colour/colour_library.h"
#include "core/colour/palette.h"
#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace kentra {

namespace {

// Libraries are a few hundred colours; anything near this is not one.
constexpr uint64_t kMaxLibraryBytes = 64ull << 20;
// Folder nesting a code search descends at most.
constexpr int kMaxSearchDepth = 32;

std::string fixedText(BinReader& in, size_t size) {
    // A null view gives empty text; callers detect the short input through in.failed() after the
    // whole record.
    const uint8_t* p = in.view(size);
    if (!p) return {};
    // The last byte of a field is its terminator, whatever the file holds there.
    const char* c = reinterpret_cast<const char*>(p);
    // The text stops at its first zero within the first size - 1 bytes; with size 32, for example,
    // 31 non-zero bytes give 31 characters even when byte 32 is not zero.
    return std::string(c, strnlen(c, size - 1));
}

void writeFixedText(BinWriter& out, std::string_view text, size_t size) {
    // An embedded zero also ends the text. At most size - 1 bytes are written, so at least one
    // zero always follows; a 40-character name in a 32-byte field, for example, writes 31
    // characters and 1 zero.
    const size_t n = std::min(strnlen(text.data(), text.size()), size - 1);
    out.bytes(text.data(), n);
    out.zeros(size - n);
}

char lowerAscii(char c) {
    // Only ASCII letters fold; bytes above 127 of the 8-bit code page compare exactly.
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

bool endsWithNoCase(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && equalNoCase(s.substr(s.size() - tail.size()), tail);
}

std::string cmyText(const RgbQuad& c) {
    char buf[40];
    // CMY as 255 minus each component, with a leading space; for example, RGB (255, 128, 0) gives
    // " 0 - 127 - 255".
    std::snprintf(buf, sizeof buf, " %d - %d - %d", 255 - c.rgbRed, 255 - c.rgbGreen, 255 - c.rgbBlue);
    return buf;
}

bool searchFile(const fs::path& file, std::string_view code, UserColorHit& hit) {
    std::error_code ec;
    if (!endsWithNoCase(file.filename().string(), ".ucl") || !fs::is_regular_file(file, ec)) return false;
    std::vector<TUserColorRecord> records;
    // A file that fails to load is skipped and the search goes on.
    if (loadUserColorLibrary(file.string(), records) != ReadStatus::Ok) return false;
    const int index = findUserColorName(records, code);
    if (index < 0) return false;
    hit.path = file.string();
    hit.index = index;
    // The hit takes the whole library, moved in only on a match.
    hit.records = std::move(records);
    return true;
}

bool searchFolder(const fs::path& folder, std::string_view code, bool subfolders, int depth,
                  UserColorHit& hit) {
    std::error_code ec;
    std::vector<fs::path> files, folders;
    // An iteration error ends the listing quietly; the entries already collected are still
    // searched.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        // Links are never followed into folders, so the descent cannot cycle through them.
        if (it->is_symlink(e2)) {
            // A link to a file is read; a link to a folder could loop.
            if (it->is_regular_file(e2)) files.push_back(it->path());
            continue;
        }
        if (it->is_directory(e2))
            folders.push_back(it->path());
        else if (it->is_regular_file(e2))
            files.push_back(it->path());
    }
    // Sorting makes the order fixed: a folder's files come before its subfolders, each in path
    // order, and the first match wins.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const fs::path& f : files)
        if (searchFile(f, code, hit)) return true;
    // Recursion stops at depth 32 even when subfolders are wanted.
    if (!subfolders || depth >= kMaxSearchDepth) return false;
    for (const fs::path& d : folders)
        if (searchFolder(d, code, true, depth + 1, hit)) return true;
    return false;
}

} // namespace

ReadStatus readUserColorLibrary(const uint8_t* data, size_t size, std::vector<TUserColorRecord>& out) {
    out.clear();
    BinReader in(data, size);
    const int32_t count = in.count(TUserColorRecord::kBaseSize);
    // A count the reader rejects returns Damaged with out left empty.
    if (in.failed()) return ReadStatus::Damaged;
    std::vector<TUserColorRecord> records;
    records.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        TUserColorRecord r;
        r.name = fixedText(in, TUserColorRecord::kNameSize);
        r.kind = in.i32();
        r.page = in.u16();
        r.number = in.u8();
        // The colour bytes lie in the file as blue, green, red, reserved.
        r.color.rgbBlue = in.u8();
        r.color.rgbGreen = in.u8();
        r.color.rgbRed = in.u8();
        r.color.rgbReserved = in.u8();
        // Record length depends on the kind: records with book texts carry two more fixed fields,
        // so a misread kind shifts every later record.
        if (r.HasBookTexts()) {
            r.bookCode = fixedText(in, TUserColorRecord::kBookTextSize);
            r.bookText = fixedText(in, TUserColorRecord::kBookTextSize);
        }
        // One short record fails the whole library; out stays empty because it was cleared at the
        // start.
        if (in.failed()) return ReadStatus::Damaged;
        records.push_back(std::move(r));
    }
    // Bytes after the last counted record are not read.
    out = std::move(records);
    return ReadStatus::Ok;
}

ReadStatus loadUserColorLibrary(const std::string& path, std::vector<TUserColorRecord>& out) {
    out.clear();
    std::vector<uint8_t> bytes;
    // Every other read failure is reported as Damaged.
    switch (readWholeFile(path, bytes, kMaxLibraryBytes)) {
    case ReadStatus::Ok:
        return readUserColorLibrary(bytes.data(), bytes.size(), out);
    case ReadStatus::NotFound:
        return ReadStatus::NotFound;
    case ReadStatus::TooLarge:
        return ReadStatus::TooLarge;
    default:
        return ReadStatus::Damaged;
    }
}

std::vector<uint8_t> userColorLibraryBytes(const std::vector<TUserColorRecord>& records) {
    BinWriter out;
    out.i32(int32_t(records.size()));
    for (const TUserColorRecord& r : records) {
        writeFixedText(out, r.name, TUserColorRecord::kNameSize);
        out.i32(r.kind);
        out.u16(r.page);
        out.u8(r.number);
        out.u8(r.color.rgbBlue);
        out.u8(r.color.rgbGreen);
        out.u8(r.color.rgbRed);
        out.u8(r.color.rgbReserved);
        // Written exactly as readUserColorLibrary reads, so the two must change together.
        if (r.HasBookTexts()) {
            writeFixedText(out, r.bookCode, TUserColorRecord::kBookTextSize);
            writeFixedText(out, r.bookText, TUserColorRecord::kBookTextSize);
        }
    }
    return std::move(out.buffer());
}

ReadStatus saveUserColorLibrary(const std::string& path, const std::vector<TUserColorRecord>& records) {
    return saveFileAtomic(path, userColorLibraryBytes(records));
}

int findUserColorName(const std::vector<TUserColorRecord>& records, std::string_view name) {
    for (size_t i = 0; i < records.size(); ++i)
        if (equalNoCase(records[i].name, name)) return int(i);
    return -1;
}

UserNameCheck checkUserColorName(const std::vector<TUserColorRecord>& records, std::string_view name,
                                 int editIndex) {
    const size_t first = name.find_first_not_of(' ');
    // An empty or all-blank name, or exactly "Undefined", counts as Empty.
    if (first == std::string_view::npos || name == "Undefined") return UserNameCheck::Empty;
    // The field keeps its last byte for the terminator, so a name of kNameSize bytes or more is
    // TooLong, as is one with an embedded zero.
    if (name.size() >= TUserColorRecord::kNameSize || name.find('\0') != std::string_view::npos)
        return UserNameCheck::TooLong;
    for (size_t i = 0; i < records.size(); ++i)
        if (int(i) != editIndex && equalNoCase(records[i].name, name)) return UserNameCheck::Duplicate;
    return UserNameCheck::Ok;
}

UserColorBook bookOfRecord(const TUserColorRecord& r) {
    // The low four bits of kind choose the book; a normal colour with a non-zero page is a printer
    // colour.
    switch (r.kind & 0x0F) {
    case ckNormal:
        return r.page ? UserColorBook::Printer : UserColorBook::Normal;
    case ckCvStandard:
        return UserColorBook::CvStandard;
    case ckCvTextile:
        return UserColorBook::CvTextile;
    case ckBook:
        return UserColorBook::Pantone;
    case ckPantone1000:
        return UserColorBook::Pt1000;
    case ckPantoneTextile:
    case ckPantone:
        return UserColorBook::PtTextile;
    default:
        return UserColorBook::Normal;
    }
}

bool lookupBookCode(const ColourLibraries& libraries, UserColorBook book, std::string_view code,
                    TUserColorRecord& record) {
    if (book == UserColorBook::Printer) {
        int row, number, step;
        if (!TPrinterColor::SearchPrinterColor(code, row, number, step)) return false;
        uint8_t r, g, b;
        // The 1-based code becomes 0-based. The kind stays normal with a page of 1..1087, which
        // bookOfRecord reads back as Printer.
        TPrinterColor::PositionRGB(row - 1, step - 1, number - 1, r, g, b);
        record.kind = kUserNormal;
        record.page = uint16_t(TPrinterColor::PageOf(row - 1, step - 1));
        record.number = uint8_t(number - 1);
        // Only kind, page, number and RGB are set; the record's name, texts and reserved byte keep
        // their values.
        record.color.rgbRed = r, record.color.rgbGreen = g, record.color.rgbBlue = b;
        return true;
    }
    const TColorLibrary* lib = nullptr;
    int32_t kind = 0;
    switch (book) {
    case UserColorBook::CvStandard:
        lib = &libraries.cvStandard, kind = kUserCvStandard;
        break;
    case UserColorBook::CvTextile:
        lib = &libraries.cvTextile, kind = kUserCvTextile;
        break;
    case UserColorBook::Pt1000:
        lib = &libraries.pt1000, kind = kUserPt1000;
        break;
    case UserColorBook::PtTextile:
        lib = &libraries.ptTextile, kind = kUserPtTextile;
        break;
    // Pantone book and normal colours have no code lookup here.
    default:
        return false;
    }
    int pageIndex, entryIndex;
    if (!lib->SearchCode(code, pageIndex, entryIndex)) return false;
    uint16_t key = 0;
    const TColorLibraryEntry* e = lib->Search(pageIndex, entryIndex, key);
    if (!e) return false;
    record.kind = kind;
    // The key that Search returns becomes the record's page.
    record.page = key;
    record.number = e->number;
    record.color.rgbRed = e->red, record.color.rgbGreen = e->green, record.color.rgbBlue = e->blue;
    return true;
}

std::string userColorCode(const TUserColorRecord& r, const ColourLibraries* libraries) {
    switch (bookOfRecord(r)) {
    case UserColorBook::Normal:
        return cmyText(r.color);
    case UserColorBook::Printer: {
        int row, step;
        // Gives empty text for a page outside the guide or a number beyond its row's count.
        if (!TPrinterColor::DecodePage(r.page, row, step) || r.number >= TPrinterColor::NumberCount(row))
            return {};
        char buf[40];
        // Zero-padded to two digits; for example, page 35 with number 9 decodes to row 2, step 4
        // and gives "03-05:10".
        std::snprintf(buf, sizeof buf, "%02d-%02d:%02d", row + 1, step + 1, r.number + 1);
        return buf;
    }
    case UserColorBook::Pantone:
        return r.bookCode;
    case UserColorBook::CvStandard:
        // Library codes need the libraries; without them the code is empty.
        return libraries ? libraries->cvStandard.PN2Code(r.page, r.number) : std::string();
    case UserColorBook::CvTextile:
        return libraries ? libraries->cvTextile.PN2Code(r.page, r.number) : std::string();
    case UserColorBook::Pt1000:
        return libraries ? libraries->pt1000.PN2Code(r.page, r.number) : std::string();
    case UserColorBook::PtTextile:
        return libraries ? libraries->ptTextile.PN2Code(r.page, r.number) : std::string();
    }
    return {};
}

const char* userColorKindName(const TUserColorRecord& r) {
    switch (bookOfRecord(r)) {
    case UserColorBook::Normal:
        return "Normal Color";
    case UserColorBook::Printer:
        return "Printer Color";
    case UserColorBook::CvStandard:
        return "CV Standard Color";
    case UserColorBook::CvTextile:
        return "CV Textile Color";
    case UserColorBook::Pantone:
        return "PANTONE\xC2\xAE Color";
    case UserColorBook::Pt1000:
        return "PT 1000 Color";
    case UserColorBook::PtTextile:
        return "PT Textile Color";
    }
    return "";
}

TColorData userColorEntry(const TUserColorRecord& r, std::string_view libraryName) {
    TColorData e;
    // Only the low four bits of kind go into the entry, and book texts only for records that carry
    // them.
    e.SetUserColor(uint16_t(r.kind & 0x0F), r.page, r.number, r.color.rgbRed, r.color.rgbGreen,
                   r.color.rgbBlue, libraryName, r.name,
                   r.HasBookTexts() ? std::string_view(r.bookCode) : std::string_view(),
                   r.HasBookTexts() ? std::string_view(r.bookText) : std::string_view());
    return e;
}

std::vector<int> selectionColours(int top, int left, int bottom, int right, int colourCount) {
    std::vector<int> out;
    // The corners may come in either order; left and top are clamped at 0, right at the last grid
    // column.
    if (top > bottom) std::swap(top, bottom);
    if (left > right) std::swap(left, right);
    top = std::max(top, 0), left = std::max(left, 0);
    right = std::min(right, kUserGridColumns - 1);
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            // The index is row × kUserGridColumns + column, in long long so that large rows cannot
            // overflow.
            const long long index = (long long)r * kUserGridColumns + c;
            // Rows are scanned in order, so every later index is also past the end, and the scan
            // stops.
            if (index >= colourCount) return out;
            out.push_back(int(index));
        }
    return out;
}

std::vector<std::pair<int, TColorData>> placeUserColours(const std::vector<TUserColorRecord>& records,
                                                         const std::vector<int>& indexes, int startEntry,
                                                         std::string_view libraryName) {
    std::vector<std::pair<int, TColorData>> out;
    // A negative start is treated as entry 0.
    int entry = std::max(startEntry, 0);
    for (int i : indexes) {
        if (entry > kLastShownEntry) break;
        // An out-of-range index ends the placement rather than being skipped.
        if (i < 0 || size_t(i) >= records.size()) break;
        out.emplace_back(entry++, userColorEntry(records[size_t(i)], libraryName));
    }
    return out;
}

std::string uclFileName(std::string_view typed) {
    std::string name(typed);
    // For example, "lib.UCL" stays as it is and "lib.txt" becomes "lib.txt.ucl".
    if (!endsWithNoCase(name, ".ucl")) name += ".ucl";
    return name;
}

std::string paletteFileName(std::string_view typed) {
    std::string name(typed);
    // Any dot counts, even one in a folder name, so "a.b/c" gets no ".fcr".
    if (name.find('.') == std::string::npos) name += ".fcr";
    return name;
}

bool searchUserColorCode(const std::string& location, std::string_view code, bool subfolders,
                         UserColorHit& hit) {
    // Cleared first, so a failed search leaves the hit empty.
    hit = {};
    if (code.empty() || location.empty()) return false;
    std::error_code ec;
    const fs::path where(location);
    if (fs::is_directory(where, ec)) return searchFolder(where, code, subfolders, 0, hit);
    // With subfolders a library file stands for the folder it lies in.
    if (subfolders && fs::is_regular_file(where, ec) && where.has_parent_path())
        return searchFolder(where.parent_path(), code, true, 0, hit);
    return searchFile(where, code, hit);
}

int mergePalette(TPalette& working, const TPalette& file) {
    // Entry 1 is the background and never a merge target.
    int to = std::max(int(working.useColor) + 1, 2);
    int from = 2;
    int written = 0;
    for (; to <= 250 && from < TPalette::kSize; ++to, ++from, ++written)
        working.SetColorData(to, file.GetColorData(from));
    if (written) working.useColor = uint16_t(to - 1);
    return written;
}

} // namespace kentra
