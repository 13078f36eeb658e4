#pragma once
// The four stored colour libraries: pages of entries read from the "color" folder, searched by
// position, colour and code text.
#include "core/colour/colour_convert.h"
#include "core/colour/printer_color.h"
#include "core/io/file_io.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kentra {

class BinReader;
class BinWriter;

// One library entry. CV Standard and PT 1000 entries have no series; for PT 1000 `code` is the
// code word (bit 15 set when the entry has a name, the low 15 bits then the name's length).
struct TColorLibraryEntry {
    uint8_t number = 0;
    uint8_t reserved1 = 0;
    uint16_t series = 0;
    uint16_t code = 0;
    uint8_t reserved2 = 0;
    uint8_t red = 0, green = 0, blue = 0;
    std::string name;

    bool HasName() const { return (code & 0x8000) != 0; }
    // Gives a PT 1000 entry its name (and the code word that says so); at most 32767 bytes.
    void SetName(std::string_view text) {
        name.assign(text.substr(0, 0x7FFF));
        code = uint16_t(0x8000 | name.size());
    }
    uint32_t RGB() const { return PackRGB(red, green, blue); }
    TColor Color() const { return RGB2TColor(red, green, blue); }
};
using TStandardColorData = TColorLibraryEntry;
using TTextileColorData = TColorLibraryEntry;
using TPantone1000Data = TColorLibraryEntry;
using TPantoneTextileData = TColorLibraryEntry;

struct TColorLibraryPage {
    uint16_t key = 0;
    std::vector<TColorLibraryEntry> entries;
};
using TStandardColorBlock = TColorLibraryPage;
using TTextileColorBlock = TColorLibraryPage;
using TPantone1000Block = TColorLibraryPage;
using TPantoneTextileBlock = TColorLibraryPage;

// The newest library file version; older ones are read only.
constexpr uint16_t kLibraryVersion = 300;

class TColorLibrary {
public:
    virtual ~TColorLibrary() = default;
    TColorLibrary(const TColorLibrary&) = delete;
    TColorLibrary& operator=(const TColorLibrary&) = delete;
    TColorLibrary(TColorLibrary&&) = default;
    TColorLibrary& operator=(TColorLibrary&&) = default;

    const std::string& Path() const { return path_; }
    // Reads the file of Path(). A missing file leaves the library empty. A short or damaged file
    // keeps the pages and entries read before the damage. True only when the whole file was read.
    bool CreateData();
    void DestroyData() { pages_.clear(); }
    bool Reload() {
        DestroyData();
        return CreateData();
    }
    // Replaces the contents by a file image; same rules as CreateData.
    bool LoadFromBytes(const uint8_t* data, size_t size);

    // A file image. Versions 300 and above write the current layout. The PT libraries also write
    // the old layouts: versions 100..299 (6-bit colours) and version 0 for the header-less one.
    std::vector<uint8_t> ToBytes(uint16_t version = kLibraryVersion) const;
    ReadStatus SaveToFile(const std::string& path, uint16_t version = kLibraryVersion) const;

    int PageCount() const { return int(pages_.size()); }
    const TColorLibraryPage& Page(int pageIndex) const { return pages_[size_t(pageIndex)]; }
    const std::vector<TColorLibraryPage>& Pages() const { return pages_; }
    // For building libraries in code (the data generator, tests).
    std::vector<TColorLibraryPage>& MutablePages() { return pages_; }
    size_t EntryCount() const;

    // The entry at (page index, entry index) and the page's key; nullptr when either is out of range.
    const TColorLibraryEntry* Search(int pageIndex, int entryIndex, uint16_t& pageKey) const;
    // Nearest entry by the nearest-colour rule; false only for an empty library.
    bool SearchRGB(int r, int g, int b, int& pageIndex, int& entryIndex) const;
    // Index of the first page whose key is >= key; 0 when there is none.
    int SearchPage(int key) const;
    // First entry whose code text equals text, both upper-cased; pageIndex -1 when none.
    bool SearchCode(std::string_view text, int& pageIndex, int& entryIndex) const;
    // First page with the key, first entry on it with the number.
    bool FindEntry(int pageKey, int number, int& pageIndex, int& entryIndex) const;
    // Code text of the entry with that number on the page with that key; empty when none.
    std::string PN2Code(int pageKey, int number) const;
    // RGB value (0x00RRGGBB) of an entry; 0 when out of range.
    uint32_t ToRGB(int pageIndex, int entryIndex) const;

    std::string Code(const TColorLibraryEntry& entry) const;
    // The library's name as the colour tools show it.
    virtual const char* Caption() const = 0;

protected:
    explicit TColorLibrary(std::string path) : path_(std::move(path)) {}

    // The code text in buf (or a view of the entry's name); never allocates.
    virtual std::string_view CodeView(const TColorLibraryEntry& entry, char (&buf)[24]) const = 0;
    // Reads pages after the header; false at the first damage.
    virtual bool ReadPages(BinReader& in, bool hasHeader, uint16_t version) = 0;
    virtual void WritePages(BinWriter& out, uint16_t version) const = 0;
    virtual bool WritesHeader(uint16_t version) const { return true; }

    // Reads page count, then for each page key, entry count and entries through readEntry.
    template <class ReadEntry> bool ReadPageList(BinReader& in, ReadEntry readEntry);
    template <class WriteEntry> void WritePageList(BinWriter& out, WriteEntry writeEntry) const;

    std::vector<TColorLibraryPage> pages_;

private:
    std::string path_;
};

// "CV Standard Color", file "Standard.cvc": 8-byte entries, code shown as 4 digits.
class TStandardColor : public TColorLibrary {
public:
    explicit TStandardColor(std::string path = {});
    const char* Caption() const override { return "CV Standard Color"; }

protected:
    std::string_view CodeView(const TColorLibraryEntry& e, char (&buf)[24]) const override;
    bool ReadPages(BinReader& in, bool hasHeader, uint16_t version) override;
    void WritePages(BinWriter& out, uint16_t version) const override;
};

// "CV Textile Color", file "Textile.cvc": 10-byte entries, code "series-cccc".
class TTextileColor : public TColorLibrary {
public:
    explicit TTextileColor(std::string path = {});
    const char* Caption() const override { return "CV Textile Color"; }

protected:
    std::string_view CodeView(const TColorLibraryEntry& e, char (&buf)[24]) const override;
    bool ReadPages(BinReader& in, bool hasHeader, uint16_t version) override;
    void WritePages(BinWriter& out, uint16_t version) const override;
};

// "PT 1000 Color", file "Thousand.ptc": named or numbered entries.
class TPantone1000 : public TColorLibrary {
public:
    explicit TPantone1000(std::string path = {});
    const char* Caption() const override { return "PT 1000 Color"; }

protected:
    std::string_view CodeView(const TColorLibraryEntry& e, char (&buf)[24]) const override;
    bool ReadPages(BinReader& in, bool hasHeader, uint16_t version) override;
    void WritePages(BinWriter& out, uint16_t version) const override;
    bool WritesHeader(uint16_t version) const override { return version != 0; }
};

// "PT Textile Color", file "Textile.ptc": 10-byte entries, code "series-cccc".
class TPantoneTextile : public TColorLibrary {
public:
    explicit TPantoneTextile(std::string path = {});
    const char* Caption() const override { return "PT Textile Color"; }

protected:
    std::string_view CodeView(const TColorLibraryEntry& e, char (&buf)[24]) const override;
    bool ReadPages(BinReader& in, bool hasHeader, uint16_t version) override;
    void WritePages(BinWriter& out, uint16_t version) const override;
    bool WritesHeader(uint16_t version) const override { return version != 0; }
};

// The libraries of a run, read from the "color" folder below the program folder.
struct ColourLibraries {
    static constexpr const char* kFolder = "color";
    static constexpr const char* kStandardFile = "Standard.cvc";
    static constexpr const char* kTextileFile = "Textile.cvc";
    static constexpr const char* kThousandFile = "Thousand.ptc";
    static constexpr const char* kPtTextileFile = "Textile.ptc";

    // Reads the four files from programDir/color; missing files give empty libraries.
    explicit ColourLibraries(const std::string& programDir);

    TPrinterColor printer;
    TStandardColor cvStandard;
    TTextileColor cvTextile;
    TPantone1000 pt1000;
    TPantoneTextile ptTextile;
};

// The full path of a file of the "color" folder below programDir.
std::string ColourFolderPath(const std::string& programDir, const char* fileName);

// A code looked up in one library by the command line's library names.
struct LibraryCodeHit {
    TColor color = 0;
    int page = 0;   // page key, or printer guide page
    int number = 0; // entry number, or 0-based printer guide number
    int pageIndex = -1;
    int entryIndex = -1;
};
enum class LibraryCodeResult { Found, NotFound, UnknownLibrary };
// library: "printer", "cvstandard", "cvtextile", "pt1000" or "pttextile". Printer codes are
// typed as "RR-SS:NN".
LibraryCodeResult findLibraryCode(const ColourLibraries& libraries, std::string_view library,
                                  std::string_view code, LibraryCodeHit& hit);

} // namespace kentra
