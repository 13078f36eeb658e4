#pragma once
// Colour entries: a colour with where it came from (plain, printer guide, a stored library, a user
// library or a DTP book), their records in palette and DTP library files, and the tag lists of
// DTP library colours.
#include "core/colour/colour_convert.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kentra {

class BinReader;
class BinWriter;
struct ColourLibraries;

using TUCLTagNum = uint8_t;
using TUCLTagType = uint8_t;

struct TUCLTag {
    TUCLTagNum number = 0;
    TUCLTagType type = 0;
    uint32_t count = 0;        // elements
    std::vector<uint8_t> data; // count x element size bytes
};

class TAdditionalColorData {
public:
    // Bytes per element of a tag type; 0 for an invalid type, whose tags have no elements.
    static size_t ElementSize(TUCLTagType type);

    // Copies count elements from data (nothing for an invalid type).
    void AddTag(TUCLTagNum number, TUCLTagType type, const void* data, uint32_t count);
    // The first tag with the number; nullptr when there is none.
    const TUCLTag* GetData(TUCLTagNum number) const;
    // The type of the first tag with the number; 0 when there is none.
    TUCLTagType GetType(TUCLTagNum number) const;
    void Reset() { tags_.clear(); }
    bool Empty() const { return tags_.empty(); }
    const std::vector<TUCLTag>& Tags() const { return tags_; }

    // The optional tag block after a colour record: absent (nothing read, true) unless the next byte
    // is the block mark. False when the block is damaged; the tags read so far are kept.
    bool ReadBlock(BinReader& in);
    // Writes the block only when there is a tag.
    void WriteBlock(BinWriter& out) const;

private:
    std::vector<TUCLTag> tags_;
};

enum TColorKind : uint16_t {
    ckNormal = 0, // with a page: printer colour guide position
    ckPantone1000 = 1,
    ckPantoneTextile = 2,
    ckCvStandard = 3,
    ckCvTextile = 4,
    ckPantone = 5, // code looked up in the PT Textile library
    ckBook = 6,    // colour of a DTP colour book
};
constexpr uint16_t kUserFlag = 0x10;
constexpr uint16_t kProtectFlag = 0x80;

class TColorData {
public:
    uint16_t kindWord = 0; // bits 0-3 kind, 4 user flag, 5-6 kept, 7 protect flag
    uint16_t page = 0;
    uint8_t number = 0;
    RgbQuad color;
    std::string libraryName, colorName; // with the user flag
    std::string bookCode, extraText;    // kind 6; extraText is never stored

    uint16_t GetKind() const { return kindWord & 0x1F; }
    void SetKind(uint16_t kind) { kindWord = uint16_t((kindWord & ~0x1Fu) | (kind & 0x1Fu)); }
    int BaseKind() const { return kindWord & 0x0F; }
    bool IsUser() const { return (kindWord & kUserFlag) != 0; }
    bool GetProtect() const { return (kindWord & kProtectFlag) != 0; }
    void SetProtect(bool on) { kindWord = uint16_t(on ? kindWord | kProtectFlag : kindWord & ~kProtectFlag); }
    TColor GetColor() const { return RGB2TColor(color.rgbRed, color.rgbGreen, color.rgbBlue); }
    bool IsPrinterColor() const { return BaseKind() == ckNormal && page != 0; }
    // Records carry bookCode only for these two whole kind words.
    bool StoresBookCode() const { return kindWord == ckBook || kindWord == (ckBook | kUserFlag); }

    // Every setter frees the texts first and keeps bits 5-7 of the kind word.
    void SetNormal(uint8_t r, uint8_t g, uint8_t b);
    void SetPrinterColor(uint16_t page, uint8_t number, uint8_t r, uint8_t g, uint8_t b);
    void SetPantone1000(uint16_t page, uint8_t number, uint8_t r, uint8_t g, uint8_t b);
    void SetPantoneTextile(uint16_t page, uint8_t number, uint8_t r, uint8_t g, uint8_t b);
    void SetCvStandardColor(uint16_t page, uint8_t number, uint8_t r, uint8_t g, uint8_t b);
    void SetCvTextileColor(uint16_t page, uint8_t number, uint8_t r, uint8_t g, uint8_t b);
    void SetPantoneColor(uint16_t page, uint8_t number, uint8_t r, uint8_t g, uint8_t b);
    // kind 0..6 (the user flag is added); bookCode and extraText are set when not empty.
    void SetUserColor(uint16_t kind, uint16_t page, uint8_t number, uint8_t r, uint8_t g, uint8_t b,
                      std::string_view libraryName, std::string_view colorName,
                      std::string_view bookCode = {}, std::string_view extraText = {});
    // A copy of the entry with the user flag set.
    void SetUserColor(const TColorData& entry);
    // A copy of the entry as kind 6 (the entry's user flag is kept); the texts are set when bookCode
    // is not empty.
    void SetPantoneColor2(const TColorData& entry, std::string_view bookCode, std::string_view extraText);
    void Copy(const TColorData& entry) { *this = entry; }

    // A full record (full) or a short one; the tag block only when additional is given. Old PT kinds
    // are converted after reading. False when the input ended or was damaged.
    bool LoadFromFile(BinReader& in, bool full, TAdditionalColorData* additional);
    // The 8-byte record of palettes without header.
    bool LoadLegacy(BinReader& in);
    void SaveToFile(BinWriter& out, const TAdditionalColorData* additional) const;
    void SaveShortToFile(BinWriter& out) const;
    // Skips count records (tag blocks included), keeping only the kind word of the last.
    bool PassColorsFromFile(BinReader& in, bool full, int count);

    bool operator==(const TColorData&) const = default;

private:
    bool ReadRecord(BinReader& in, bool full, TAdditionalColorData* additional);
    void SetLibraryKind(uint16_t kind, uint16_t page, uint8_t number, uint8_t r, uint8_t g, uint8_t b);
};

// Page keys of the old PT 1000 kind, in order; position i (1-based) became CV Standard page i + 20.
extern const std::array<uint16_t, 148> StandardPage;

// Old kinds 1 and 2 become CV Standard (page through StandardPage) and CV Textile (page + 1000).
void PantoneToCvColor(TColorData& entry);

// The word that names the entry's kind ("Printer Color", "User (CV Textile Color)", ...).
std::string KindName(const TColorData& entry);
// The code text that labels the entry. Library kinds need the libraries: without them they give "".
std::string CodeText(const TColorData& entry, const ColourLibraries* libraries);

} // namespace kentra
