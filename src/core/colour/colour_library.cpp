/*
 * Reads and writes colour library files, which hold a list of pages, each with entries carrying a
 * number, a code and a colour. It also answers lookups by position, colour, page key and printed
 * code. TColorLibrary supplies the shared page-list framing and the searches, while each library
 * type supplies its entry layout through ReadPages and WritePages and its code text through
 * CodeView. Loading runs CreateData, then LoadFromBytes, then the type's ReadPages. Saving runs
 * ToBytes, which writes an optional 'CL' and version header, then WritePages. ColourLibraries and
 * findLibraryCode tie the four libraries and the printer guide together.
 */
#include "core/colour/colour_library.h"

#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"

#include <cstdio>
#include <filesystem>

namespace kentra {

namespace {

// Old files keep 6-bit components.
uint8_t narrow6(uint8_t v) {
    // Reverses Widen6 up to rounding: 255 becomes 63, and Widen6(63) gives 255 back.
    return uint8_t(v >> 2);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Only ASCII letters are folded, so codes compare without regard to case, independent of
        // locale.
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

std::string_view formatInto(char (&buf)[24], const char* fmt, unsigned a, unsigned b = 0) {
    // A negative return from snprintf yields an empty view. The view points into the caller's
    // buffer, so it is valid only while that buffer lives.
    int n = std::snprintf(buf, sizeof buf, fmt, a, b);
    return std::string_view(buf, n > 0 ? size_t(n) : 0);
}

bool readColour(BinReader& in, TColorLibraryEntry& e, bool sixBit) {
    // The first byte is kept in reserved2 and written back unchanged; the three channels follow in
    // red, green, blue order.
    e.reserved2 = in.u8();
    e.red = in.u8();
    e.green = in.u8();
    e.blue = in.u8();
    // Six-bit files are widened on read, so entries in memory hold 8-bit channels; writeColour
    // narrows them again for those formats.
    if (sixBit) {
        e.red = Widen6(e.red);
        e.green = Widen6(e.green);
        e.blue = Widen6(e.blue);
    }
    return in.ok();
}

void writeColour(BinWriter& out, const TColorLibraryEntry& e, bool sixBit) {
    out.u8(e.reserved2);
    out.u8(sixBit ? narrow6(e.red) : e.red);
    out.u8(sixBit ? narrow6(e.green) : e.green);
    out.u8(sixBit ? narrow6(e.blue) : e.blue);
}

bool readName(BinReader& in, TColorLibraryEntry& e) {
    // For a named entry, the low 15 bits of code give the name length in bytes; for example,
    // 0x8005 means five name bytes follow.
    if (!e.HasName()) return in.ok();
    size_t n = e.code & 0x7FFF;
    const uint8_t* p = in.view(n);
    // A null view is treated as a failed read and ends the load.
    if (!p) return false;
    e.name.assign(reinterpret_cast<const char*>(p), n);
    return true;
}

// The code word that goes with the entry's name: a name always wins over a number.
uint16_t codeWordOf(const TColorLibraryEntry& e) {
    // An entry with neither the flag nor a name keeps its numeric code, while a name without the
    // flag is still written as named. Lengths are capped, so a 40000-byte name is stored with
    // length 32767.
    if (!e.HasName() && e.name.empty()) return uint16_t(e.code & 0x7FFF);
    size_t n = e.name.size() > 0x7FFF ? 0x7FFF : e.name.size();
    return uint16_t(0x8000 | n);
}

void writeName(BinWriter& out, const TColorLibraryEntry& e) {
    uint16_t cw = codeWordOf(e);
    // Writes exactly the length carried in the code word, so the name bytes match the code word
    // written before them.
    if (cw & 0x8000) out.bytes(e.name.data(), cw & 0x7FFF);
}

size_t oldSkip(uint16_t version) {
    // Version 200 files have 20 pad bytes after each colour; other versions that use padding have
    // 12.
    return version == 200 ? 20 : 12;
}

} // namespace

// Each page is appended before its entries are read, so a failure partway leaves the pages read so
// far, the last one possibly short, in pages_.
template <class ReadEntry> bool TColorLibrary::ReadPageList(BinReader& in, ReadEntry readEntry) {
    unsigned pageCount = in.u16();
    for (unsigned p = 0; p < pageCount && in.ok(); ++p) {
        TColorLibraryPage page;
        page.key = in.u16();
        unsigned count = in.u16();
        // The page header is checked before its count is used, so a count from a failed read never
        // drives the entry loop.
        if (in.failed()) return false;
        pages_.push_back(std::move(page));
        auto& entries = pages_.back().entries;
        for (unsigned i = 0; i < count; ++i) {
            TColorLibraryEntry e;
            if (!readEntry(in, e)) return false;
            entries.push_back(std::move(e));
        }
    }
    return in.ok();
}

template <class WriteEntry> void TColorLibrary::WritePageList(BinWriter& out, WriteEntry writeEntry) const {
    // Counts are capped at 65535 to fit the 16-bit fields, and pages or entries beyond that are
    // not written.
    size_t pageCount = pages_.size() > 0xFFFF ? 0xFFFF : pages_.size();
    out.u16(uint16_t(pageCount));
    for (size_t p = 0; p < pageCount; ++p) {
        const auto& page = pages_[p];
        size_t count = page.entries.size() > 0xFFFF ? 0xFFFF : page.entries.size();
        out.u16(page.key);
        out.u16(uint16_t(count));
        for (size_t i = 0; i < count; ++i) writeEntry(out, page.entries[i]);
    }
}

bool TColorLibrary::CreateData() {
    std::vector<uint8_t> bytes;
    // An empty path, or any read status other than Ok, fails the load.
    if (path_.empty() || readWholeFile(path_, bytes, 64u << 20) != ReadStatus::Ok) return false;
    return LoadFromBytes(bytes.data(), bytes.size());
}

bool TColorLibrary::LoadFromBytes(const uint8_t* data, size_t size) {
    DestroyData();
    BinReader in(data, size);
    // A file counts as having a header only if it starts with 'C' and 'L' and has room for the
    // two-byte version. Otherwise reading starts at byte 0 and version stays 0.
    bool hasHeader = size >= 4 && data[0] == 'C' && data[1] == 'L';
    uint16_t version = 0;
    if (hasHeader) {
        in.skip(2);
        version = in.u16();
    }
    return ReadPages(in, hasHeader, version);
}

std::vector<uint8_t> TColorLibrary::ToBytes(uint16_t version) const {
    BinWriter out;
    if (WritesHeader(version)) {
        out.u8('C');
        out.u8('L');
        out.u16(version);
    }
    // WritePages receives the version even when no header is written, so the PT writers can pick
    // the headerless layout for version 0.
    WritePages(out, version);
    return std::move(out.buffer());
}

ReadStatus TColorLibrary::SaveToFile(const std::string& path, uint16_t version) const {
    return saveFileAtomic(path, ToBytes(version));
}

size_t TColorLibrary::EntryCount() const {
    size_t n = 0;
    for (const auto& p : pages_) n += p.entries.size();
    return n;
}

const TColorLibraryEntry* TColorLibrary::Search(int pageIndex, int entryIndex, uint16_t& pageKey) const {
    if (pageIndex < 0 || size_t(pageIndex) >= pages_.size()) return nullptr;
    const auto& page = pages_[size_t(pageIndex)];
    // pageKey is set whenever the page exists, even when entryIndex is out of range and null is
    // returned.
    pageKey = page.key;
    if (entryIndex < 0 || size_t(entryIndex) >= page.entries.size()) return nullptr;
    return &page.entries[size_t(entryIndex)];
}

bool TColorLibrary::SearchRGB(int r, int g, int b, int& pageIndex, int& entryIndex) const {
    // Scans every entry in page order, and an exact match stops the scan at once. Any first entry
    // beats the starting sum of 768 (the largest possible is 765), so the result is false only for
    // a library with no entries, and then the outputs are untouched.
    TSearchColor search(r, g, b);
    for (size_t p = 0; p < pages_.size(); ++p) {
        const auto& entries = pages_[p].entries;
        for (size_t i = 0; i < entries.size(); ++i) {
            auto o = search.Offer(entries[i].red, entries[i].green, entries[i].blue);
            if (o == TSearchColor::Worse) continue;
            pageIndex = int(p);
            entryIndex = int(i);
            if (o == TSearchColor::Exact) return true;
        }
    }
    return search.Found();
}

int TColorLibrary::SearchPage(int key) const {
    for (size_t p = 0; p < pages_.size(); ++p)
        if (pages_[p].key >= key) return int(p);
    return 0;
}

bool TColorLibrary::SearchCode(std::string_view text, int& pageIndex, int& entryIndex) const {
    char buf[24];
    for (size_t p = 0; p < pages_.size(); ++p) {
        const auto& entries = pages_[p].entries;
        for (size_t i = 0; i < entries.size(); ++i) {
            // CodeView formats into the one buffer, which is overwritten for each entry before the
            // comparison.
            if (equalsIgnoringCase(CodeView(entries[i], buf), text)) {
                pageIndex = int(p);
                entryIndex = int(i);
                return true;
            }
        }
    }
    // On failure only pageIndex is reset; entryIndex keeps whatever it held.
    pageIndex = -1;
    return false;
}

bool TColorLibrary::FindEntry(int pageKey, int number, int& pageIndex, int& entryIndex) const {
    for (size_t p = 0; p < pages_.size(); ++p) {
        if (pages_[p].key != pageKey) continue;
        const auto& entries = pages_[p].entries;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].number == number) {
                pageIndex = int(p);
                entryIndex = int(i);
                return true;
            }
        }
        return false; // only the first page with the key counts
    }
    return false;
}

std::string TColorLibrary::PN2Code(int pageKey, int number) const {
    int p, i;
    // An unknown page key or number gives an empty string.
    if (!FindEntry(pageKey, number, p, i)) return {};
    return Code(pages_[size_t(p)].entries[size_t(i)]);
}

uint32_t TColorLibrary::ToRGB(int pageIndex, int entryIndex) const {
    uint16_t key;
    const TColorLibraryEntry* e = Search(pageIndex, entryIndex, key);
    // A missing entry reads as 0, the same value as black, so this result alone cannot tell the
    // two apart.
    return e ? e->RGB() : 0;
}

std::string TColorLibrary::Code(const TColorLibraryEntry& entry) const {
    char buf[24];
    return std::string(CodeView(entry, buf));
}

// ---- CV Standard ----

TStandardColor::TStandardColor(std::string path) : TColorLibrary(std::move(path)) {
    // Each library loads during construction, and the constructor does not report whether the load
    // succeeded.
    CreateData();
}

std::string_view TStandardColor::CodeView(const TColorLibraryEntry& e, char (&buf)[24]) const {
    // Codes are zero-padded to four digits; for example, 42 gives "0042".
    return formatInto(buf, "%04u", e.code);
}

bool TStandardColor::ReadPages(BinReader& in, bool hasHeader, uint16_t) {
    // Files without a header are rejected and the version is ignored. Each entry is a number, a
    // reserved byte, a 16-bit code, then the 4-byte colour.
    if (!hasHeader) return false;
    return ReadPageList(in, [](BinReader& r, TColorLibraryEntry& e) {
        e.number = r.u8();
        e.reserved1 = r.u8();
        e.code = r.u16();
        return readColour(r, e, false);
    });
}

void TStandardColor::WritePages(BinWriter& out, uint16_t) const {
    WritePageList(out, [](BinWriter& w, const TColorLibraryEntry& e) {
        w.u8(e.number);
        w.u8(e.reserved1);
        w.u16(e.code);
        writeColour(w, e, false);
    });
}

// ---- CV Textile ----

TTextileColor::TTextileColor(std::string path) : TColorLibrary(std::move(path)) {
    CreateData();
}

std::string_view TTextileColor::CodeView(const TColorLibraryEntry& e, char (&buf)[24]) const {
    // Joins series and code; for example, series 19 and code 52 give "19-0052".
    return formatInto(buf, "%u-%04u", e.series, e.code);
}

static bool readTextileEntry(BinReader& r, TColorLibraryEntry& e) {
    e.number = r.u8();
    e.reserved1 = r.u8();
    e.series = r.u16();
    e.code = r.u16();
    // Always returns true; the caller runs readColour next, and its result reflects the reader
    // state.
    return true;
}

static void writeTextileEntry(BinWriter& w, const TColorLibraryEntry& e) {
    w.u8(e.number);
    w.u8(e.reserved1);
    w.u16(e.series);
    w.u16(e.code);
}

bool TTextileColor::ReadPages(BinReader& in, bool hasHeader, uint16_t) {
    if (!hasHeader) return false;
    return ReadPageList(in, [](BinReader& r, TColorLibraryEntry& e) {
        readTextileEntry(r, e);
        return readColour(r, e, false);
    });
}

void TTextileColor::WritePages(BinWriter& out, uint16_t) const {
    WritePageList(out, [](BinWriter& w, const TColorLibraryEntry& e) {
        writeTextileEntry(w, e);
        writeColour(w, e, false);
    });
}

// ---- PT 1000 ----

TPantone1000::TPantone1000(std::string path) : TColorLibrary(std::move(path)) {
    CreateData();
}

std::string_view TPantone1000::CodeView(const TColorLibraryEntry& e, char (&buf)[24]) const {
    if (e.HasName()) return e.name;
    // The name flag is masked off before the number is formatted.
    return formatInto(buf, "%04u", e.code & 0x7FFFu);
}

bool TPantone1000::ReadPages(BinReader& in, bool hasHeader, uint16_t version) {
    if (!hasHeader) {
        // Headerless files start with 4 skipped bytes, and each entry has 12 pad bytes before a
        // 6-bit colour and the optional name.
        in.skip(4);
        return ReadPageList(in, [](BinReader& r, TColorLibraryEntry& e) {
            e.number = r.u8();
            e.reserved1 = r.u8();
            e.code = r.u16();
            r.skip(12);
            return readColour(r, e, true) && readName(r, e);
        });
    }
    // Versions below 300 keep 6-bit colours followed by the oldSkip padding; 300 and up have 8-bit
    // colours with no padding.
    const bool old = version < 300;
    const size_t skip = oldSkip(version);
    return ReadPageList(in, [old, skip](BinReader& r, TColorLibraryEntry& e) {
        e.number = r.u8();
        e.reserved1 = r.u8();
        e.code = r.u16();
        readColour(r, e, old);
        if (old) r.skip(skip);
        return readName(r, e);
    });
}

void TPantone1000::WritePages(BinWriter& out, uint16_t version) const {
    // Version 0 writes the headerless layout to match the reader: 4 zero bytes, then entries with
    // 12 zero pad bytes and 6-bit colour.
    if (version == 0) {
        out.zeros(4);
        WritePageList(out, [](BinWriter& w, const TColorLibraryEntry& e) {
            w.u8(e.number);
            w.u8(e.reserved1);
            // codeWordOf is written rather than e.code, so the flag and length always agree with
            // the name bytes that follow.
            w.u16(codeWordOf(e));
            w.zeros(12);
            writeColour(w, e, true);
            writeName(w, e);
        });
        return;
    }
    const bool old = version < 300;
    const size_t skip = oldSkip(version);
    WritePageList(out, [old, skip](BinWriter& w, const TColorLibraryEntry& e) {
        w.u8(e.number);
        w.u8(e.reserved1);
        w.u16(codeWordOf(e));
        writeColour(w, e, old);
        if (old) w.zeros(skip);
        writeName(w, e);
    });
}

// ---- PT Textile ----

TPantoneTextile::TPantoneTextile(std::string path) : TColorLibrary(std::move(path)) {
    CreateData();
}

std::string_view TPantoneTextile::CodeView(const TColorLibraryEntry& e, char (&buf)[24]) const {
    return formatInto(buf, "%u-%04u", e.series, e.code);
}

bool TPantoneTextile::ReadPages(BinReader& in, bool hasHeader, uint16_t version) {
    if (!hasHeader) {
        in.skip(4);
        return ReadPageList(in, [](BinReader& r, TColorLibraryEntry& e) {
            readTextileEntry(r, e);
            // Headerless textile entries carry 8 pad bytes between the codes and the 6-bit colour,
            // and have no name.
            r.skip(8);
            return readColour(r, e, true);
        });
    }
    const bool old = version < 300;
    const size_t skip = oldSkip(version);
    return ReadPageList(in, [old, skip](BinReader& r, TColorLibraryEntry& e) {
        readTextileEntry(r, e);
        readColour(r, e, old);
        if (old) r.skip(skip);
        // The reader state is returned because readColour's own result is not kept here.
        return r.ok();
    });
}

void TPantoneTextile::WritePages(BinWriter& out, uint16_t version) const {
    if (version == 0) {
        out.zeros(4);
        WritePageList(out, [](BinWriter& w, const TColorLibraryEntry& e) {
            writeTextileEntry(w, e);
            w.zeros(8);
            writeColour(w, e, true);
        });
        return;
    }
    const bool old = version < 300;
    const size_t skip = oldSkip(version);
    WritePageList(out, [old, skip](BinWriter& w, const TColorLibraryEntry& e) {
        writeTextileEntry(w, e);
        writeColour(w, e, old);
        if (old) w.zeros(skip);
    });
}

// ---- the set of a run ----

std::string ColourFolderPath(const std::string& programDir, const char* fileName) {
    // Library files sit in the kFolder folder under the program directory.
    return (std::filesystem::path(programDir) / ColourLibraries::kFolder / fileName).string();
}

ColourLibraries::ColourLibraries(const std::string& programDir)
    : cvStandard(ColourFolderPath(programDir, kStandardFile)),
      cvTextile(ColourFolderPath(programDir, kTextileFile)),
      pt1000(ColourFolderPath(programDir, kThousandFile)),
      ptTextile(ColourFolderPath(programDir, kPtTextileFile)) {}

LibraryCodeResult findLibraryCode(const ColourLibraries& libraries, std::string_view library,
                                  std::string_view code, LibraryCodeHit& hit) {
    // The printer guide is computed rather than loaded. Its 1-based row, number and step parsed
    // from the code are made 0-based to derive the colour and page, and the hit's page and entry
    // indexes are -1.
    if (library == "printer") {
        int row, number, step;
        if (!TPrinterColor::SearchPrinterColor(code, row, number, step)) return LibraryCodeResult::NotFound;
        uint8_t r, g, b;
        TPrinterColor::PositionRGB(row - 1, step - 1, number - 1, r, g, b);
        hit =
            LibraryCodeHit{RGB2TColor(r, g, b), TPrinterColor::PageOf(row - 1, step - 1), number - 1, -1, -1};
        return LibraryCodeResult::Found;
    }
    const TColorLibrary* lib = nullptr;
    if (library == "cvstandard")
        lib = &libraries.cvStandard;
    else if (library == "cvtextile")
        lib = &libraries.cvTextile;
    else if (library == "pt1000")
        lib = &libraries.pt1000;
    else if (library == "pttextile")
        lib = &libraries.ptTextile;
    // Any library name other than the five listed gives UnknownLibrary, and names compare with
    // case.
    if (!lib) return LibraryCodeResult::UnknownLibrary;
    int p, i;
    if (!lib->SearchCode(code, p, i)) return LibraryCodeResult::NotFound;
    uint16_t key = 0;
    // SearchCode has just returned valid indexes, so e is not null here.
    const TColorLibraryEntry* e = lib->Search(p, i, key);
    hit = LibraryCodeHit{e->Color(), key, e->number, p, i};
    return LibraryCodeResult::Found;
}

} // namespace kentra
