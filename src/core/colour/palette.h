#pragma once
// A palette of 256 colour entries and its ".fcr" file. Entry 1 is the background colour; the grid
// shows entries from 2 on.
#include "core/colour/color_data.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kentra {

class BinReader;
class BinWriter;
class JsonWriter;
struct ColourLibraries;

class TPalette {
public:
    static constexpr int kSize = 256;
    static constexpr uint16_t kFileVersion = 110;
    // Entries a palette without header holds (1..225), 8 bytes each.
    static constexpr int kLegacyEntries = 225;

    // The highest entry index chosen in the grid; not stored in files.
    uint16_t useColor = 2;

    // Indexes outside 0..255 are clamped.
    const TColorData& GetColorData(int i) const { return entries_[slot(i)]; }
    TColorData& GetColorData(int i) { return entries_[slot(i)]; }
    TColor GetColor(int i) const { return entries_[slot(i)].GetColor(); }
    void SetColorData(int i, const TColorData& entry) { entries_[slot(i)].Copy(entry); }
    void Copy(int i, const TColorData& entry) { entries_[slot(i)].Copy(entry); }
    // Copies all entries and useColor.
    void SetPalette(const TPalette& other) { *this = other; }

    void SetNormal(int i, uint8_t r, uint8_t g, uint8_t b) { entries_[slot(i)].SetNormal(r, g, b); }
    void SetPrinterColor(int i, uint16_t page, uint8_t number, uint8_t r, uint8_t g, uint8_t b) {
        entries_[slot(i)].SetPrinterColor(page, number, r, g, b);
    }
    void SetPantone1000(int i, uint16_t page, uint8_t number, uint8_t r, uint8_t g, uint8_t b) {
        entries_[slot(i)].SetPantone1000(page, number, r, g, b);
    }
    void SetPantoneTextile(int i, uint16_t page, uint8_t number, uint8_t r, uint8_t g, uint8_t b) {
        entries_[slot(i)].SetPantoneTextile(page, number, r, g, b);
    }
    void SetCvStandardColor(int i, uint16_t page, uint8_t number, uint8_t r, uint8_t g, uint8_t b) {
        entries_[slot(i)].SetCvStandardColor(page, number, r, g, b);
    }
    void SetCvTextileColor(int i, uint16_t page, uint8_t number, uint8_t r, uint8_t g, uint8_t b) {
        entries_[slot(i)].SetCvTextileColor(page, number, r, g, b);
    }
    void SetPantoneColor(int i, uint16_t page, uint8_t number, uint8_t r, uint8_t g, uint8_t b) {
        entries_[slot(i)].SetPantoneColor(page, number, r, g, b);
    }
    void SetUserColor(int i, uint16_t kind, uint16_t page, uint8_t number, uint8_t r, uint8_t g, uint8_t b,
                      std::string_view libraryName, std::string_view colorName,
                      std::string_view bookCode = {}, std::string_view extraText = {}) {
        entries_[slot(i)].SetUserColor(kind, page, number, r, g, b, libraryName, colorName, bookCode,
                                       extraText);
    }
    void SetUserColor(int i, const TColorData& entry) { entries_[slot(i)].SetUserColor(entry); }
    void SetPantoneColor2(int i, const TColorData& entry, std::string_view bookCode,
                          std::string_view extraText) {
        entries_[slot(i)].SetPantoneColor2(entry, bookCode, extraText);
    }

    // Reads a palette file. False when the file cannot be opened or is short or damaged; the
    // palette is then unchanged.
    bool LoadFromFile(const std::string& path);
    bool LoadFromBytes(const uint8_t* data, size_t size);
    // Writes "CP", version 110 and 256 full records through an atomic save.
    bool SaveToFile(const std::string& path) const;
    std::vector<uint8_t> ToBytes() const;
    // 256 records at the reader's or writer's position. On failure the palette is unchanged.
    bool LoadFromFileHandle(BinReader& in, bool full = true);
    void SaveToFileHandle(BinWriter& out) const;

    void ToRGBQUAD(RgbQuad* quads /* 256 */) const;
    void RGB2HLS(int i, double& H, double& L, double& S) const;
    // Makes entry i the plain colour of (H, L, S).
    void HLS2RGB(int i, double H, double L, double S);

    bool operator==(const TPalette&) const = default;

private:
    static size_t slot(int i) { return i < 0 ? 0 : i >= kSize ? kSize - 1 : size_t(i); }
    std::array<TColorData, kSize> entries_{};
};

// The palette as JSON: {"useColor", "entries": [{index, kind (the kind word), kindName, page,
// number, color (0x00BBGGRR), protect, libraryName/colorName/bookCode when present, code}]}.
// Texts are converted from the 8-bit code page to UTF-8. Library codes need the libraries.
void paletteToJson(const TPalette& palette, JsonWriter& out, const ColourLibraries* libraries = nullptr);

} // namespace kentra
