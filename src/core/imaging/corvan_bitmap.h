#pragma once
// The picture class of the program: 1, 8 or 24 bits per pixel, rows top first, each row padded
// to a multiple of 4 bytes, 24-bit pixels in blue-green-red order.
//
// Colours handed in and out are 0x00BBGGRR (red in the low byte). Palette entries are colours in
// the same form. On an 8-bit picture a colour value with the flag 0x01000000 names a palette index
// directly (PaletteIndex); other colours select the nearest palette entry. A 1-bit picture has the
// two-entry palette black (bit 0) and white (bit 1) unless one is given.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/imaging/pixel_region.h"
#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"

namespace kentra {

// Ternary raster operations for blits: bits 16..23 are the truth table over pattern, source and
// destination; the low word is the platform's encoding, kept so that the usual values match.
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint32_t SRCPAINT = 0x00EE0086;
constexpr uint32_t SRCAND = 0x008800C6;
constexpr uint32_t SRCINVERT = 0x00660046;
constexpr uint32_t SRCERASE = 0x00440328;
constexpr uint32_t NOTSRCCOPY = 0x00330008;
constexpr uint32_t NOTSRCERASE = 0x001100A6;
constexpr uint32_t MERGECOPY = 0x00C000CA;
constexpr uint32_t MERGEPAINT = 0x00BB0226;
constexpr uint32_t PATCOPY = 0x00F00021;
constexpr uint32_t PATPAINT = 0x00FB0A09;
constexpr uint32_t PATINVERT = 0x005A0049;
constexpr uint32_t DSTINVERT = 0x00550009;
constexpr uint32_t BLACKNESS = 0x00000042;
constexpr uint32_t WHITENESS = 0x00FF0062;

constexpr uint32_t kPaletteIndexFlag = 0x01000000;
constexpr uint32_t PaletteIndex(int i) {
    return kPaletteIndexFlag | uint32_t(i & 0xFF);
}
constexpr uint32_t kInvalidColor = 0xFFFFFFFF;
constexpr int kMaxRowBuffers = 11;
// Largest picture the class allocates, in pixel bytes.
constexpr size_t kMaxPictureBytes = size_t(INT32_MAX);

class PixelPainter;
class TCorvanBitmap;

// Scales src into dst's whole area, smooth = bilinear (24 bits only; other depths take the nearest
// pixel), else nearest pixel. dst must be allocated; a depth other than src's is converted.
bool StretchPicture(const TCorvanBitmap& src, TCorvanBitmap& dst, bool smooth);

class TCorvanBitmap {
public:
    TCorvanBitmap() = default;
    ~TCorvanBitmap();
    TCorvanBitmap(const TCorvanBitmap& o);
    TCorvanBitmap& operator=(const TCorvanBitmap& o);
    TCorvanBitmap(TCorvanBitmap&& o) noexcept;
    TCorvanBitmap& operator=(TCorvanBitmap&& o) noexcept;

    // --- creating and sizing ---
    // palette: 256 colours (0x00BBGGRR) for 8 bits, the first two used for 1 bit; nullptr for the
    // default (grey ramp for 8 bits, black and white for 1 bit). New pixels are zero.
    bool Create(int width, int height, const uint32_t* palette, int bits);
    bool EnsureSize(int width, int height, const uint32_t* palette, int bits);
    void Clear();
    bool ResizeCanvas(int width, int height, uint32_t fillColor);
    bool Stretch(int width, int height, bool smooth);

    int width() const { return width_; }
    int height() const { return height_; }
    int bits() const { return bits_; }
    int bytesPerLine() const { return bpl_; }
    bool empty() const { return pixels_.empty(); }
    static int bytesPerLineFor(int width, int bits);

    // --- pixels ---
    uint8_t* scanLine(int y) { return pixels_.data() + size_t(y) * size_t(bpl_); }
    const uint8_t* scanLine(int y) const { return pixels_.data() + size_t(y) * size_t(bpl_); }
    uint8_t* pixels() { return pixels_.data(); }
    const uint8_t* pixels() const { return pixels_.data(); }
    size_t pixelBytes() const { return pixels_.size(); }
    // 8 bits: the index; 24 bits: the colour; 1 bit: the palette colour; kInvalidColor outside.
    uint32_t GetPixel(int x, int y) const;
    // Writes one pixel (a colour, or a PaletteIndex on 8 bits); ignores the region.
    void SetPixel(int x, int y, uint32_t color);
    // The raw value a colour becomes in this picture: 24 bits 0xBBGGRR, 8 bits an index, 1 bit 0 or 1.
    uint32_t nativeColor(uint32_t color) const;
    // The colour of a raw pixel value.
    uint32_t colorOfNative(uint32_t value) const;

    // --- palette ---
    const std::array<uint32_t, 256>& palette() const { return palette_; }
    void GetPalette(int first, int count, uint32_t* entries) const;
    void SetPalette(int first, int count, const uint32_t* entries);

    // --- selection region ---
    bool HasRegion() const { return region_.has_value(); }
    const PixelRegion* Region() const { return region_ ? &*region_ : nullptr; }
    // The region is clipped to the picture; an empty result removes it. Nothing while empty.
    void SetRegion(const PixelRegion& r);
    void CombineRegion(const PixelRegion& r, RegionCombine op);
    void RemoveRegion() { region_.reset(); }
    // Take off and put back, for operations that must work outside the region.
    std::optional<PixelRegion> TakeRegion();
    void PutRegion(std::optional<PixelRegion> r);
    // Fills the region's pixels, or the whole picture without a region.
    void FillRegion(uint32_t color);

    // --- drawing surface ---
    // One surface at a time: nullptr while one is out or the picture is empty. Releasing the
    // painter (destroying it, or ReleaseDC) frees the picture for the next one.
    std::unique_ptr<PixelPainter> GetDC();
    void ReleaseDC(std::unique_ptr<PixelPainter>& dc);
    bool dcInUse() const { return dcInUse_; }

    // --- blits (ignore and keep the region) ---
    bool CopyFrom(const TCorvanBitmap& src, uint32_t rop = SRCCOPY);
    bool CopyArea(const TCorvanBitmap& src, int x, int y, uint32_t rop = SRCCOPY);
    bool DrawAt(const TCorvanBitmap& src, int x, int y, uint32_t rop = SRCCOPY);
    // Block transfer of a w x h rectangle, clipped to both pictures; a depth other than this
    // picture's is converted first. False when the source's surface is out.
    bool Blit(int dx, int dy, int w, int h, const TCorvanBitmap& src, int sx, int sy, uint32_t rop = SRCCOPY);

    // --- raw rectangles ---
    bool PutRect(const uint8_t* src, int stride, int left, int top, int right, int bottom);
    bool GetRect(uint8_t* dst, int stride, int left, int top, int right, int bottom) const;

    // --- row access ---
    bool LockRows(int n = 1);
    uint8_t* ReadRow(int y, int k = 0);
    void WriteRow(int y, int k = 0);
    void UnlockRows();
    int rowLocks() const { return rowLocks_; }

    // --- whole-picture operations ---
    void FillRect(uint32_t color, int left, int top, int right, int bottom);
    bool FlipVertical();
    bool FlipHorizontal();

    // --- files and streams ---
    // Format codes: 6 BMP, 10 JPEG, 75 PNG, 3 TIFF, 1 PCX, 56 PICT, 76 PSD, 55 Sun raster, 4 Targa.
    // JPEG quality factor: 0 default, 2 (or 1) best, larger means more loss.
    bool SaveToFile(const std::string& path, int formatCode, int quality = 0) const;
    bool WritePixels(BinWriter& w, int compression) const;
    bool ReadPixels(BinReader& r, int compression);
    // Reads a BMP, PNG or JPEG file (told apart by content) into a 24-bit picture. On failure the
    // picture is left as it was.
    bool LoadFromFile(const std::string& path);
    bool LoadFromMemory(const uint8_t* data, size_t size);

    // Called after Create, ResizeCanvas and Stretch succeed. Not copied with the picture.
    void setChangeNotification(std::function<void()> fn) { onChange_ = std::move(fn); }

private:
    friend class PixelPainter;
    void notifyChanged() {
        if (onChange_) onChange_();
    }
    bool allocate(int width, int height, int bits, std::vector<uint8_t>& out, int& bpl) const;
    bool blitImpl(int dx, int dy, int w, int h, const TCorvanBitmap& src, int sx, int sy, uint32_t rop);
    void convertRow(const TCorvanBitmap& src, int sy, int sx, int w, uint32_t* out) const;
    void adopt(TCorvanBitmap& o);

    std::vector<uint8_t> pixels_;
    std::array<uint32_t, 256> palette_{};
    std::optional<PixelRegion> region_;
    int bits_ = 0;
    int width_ = 0;
    int height_ = 0;
    int bpl_ = 0;
    std::vector<uint8_t> rowBlock_;
    int rowBuffers_ = 0;
    int rowLocks_ = 0;
    bool dcInUse_ = false;
    PixelPainter* dc_ = nullptr;
    std::function<void()> onChange_;
};

} // namespace kentra
