/*
 * Holds a picture in memory as 1, 8 or 24-bit rows, each padded to a multiple of 4 bytes, with a
 * 256-entry palette, an optional clip region, lockable row buffers and a link to at most one
 * PixelPainter. Create and the resize methods all go through allocate, and incoming colours go
 * through nativeColor, which turns them into the stored value for the current depth. Blit is the
 * core copy: it clips both pictures, converts rows when depth or palette differ, and applies a
 * ternary raster code. CopyFrom, CopyArea, DrawAt and StretchPicture are built on it. The painter
 * link is kept in both directions, so moving or destroying the picture repoints or detaches the
 * painter.
 */
#include "core/imaging/corvan_bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/imaging/image_files.h"
#include "core/imaging/pixel_block.h"
#include "core/imaging/pixel_ops.h"
#include "core/imaging/pixel_painter.h"

namespace kentra {

namespace {

// Two-colour pictures default to black and white; all others get a grey ramp in which index i has
// i in each of the three low bytes.
std::array<uint32_t, 256> defaultPalette(int bits) {
    std::array<uint32_t, 256> p{};
    if (bits == 1) {
        p[1] = 0xFFFFFF;
    } else {
        for (uint32_t i = 0; i < 256; ++i) p[i] = i | i << 8 | i << 16;
    }
    return p;
}

// Squared distance over the three low bytes: 0x102030 against 0x102035 gives 25.
uint32_t colorDistance(uint32_t a, uint32_t b) {
    int dr = int(a & 0xFF) - int(b & 0xFF), dg = int(a >> 8 & 0xFF) - int(b >> 8 & 0xFF),
        db = int(a >> 16 & 0xFF) - int(b >> 16 & 0xFF);
    return uint32_t(dr * dr + dg * dg + db * db);
}

// Turns an allocation failure into false, so a picture that is too large fails like any other bad
// size.
bool tryAssign(std::vector<uint8_t>& v, size_t n) {
    try {
        v.assign(n, 0);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

// Rows are padded to whole 32-bit words: width 10 at 24 bits is 240 bits, which becomes 8 words or
// 32 bytes, and width 10 at 1 bit becomes 4 bytes.
int TCorvanBitmap::bytesPerLineFor(int width, int bits) {
    int64_t rowBits = int64_t(width) * bits;
    return int(((rowBits + 31) / 32) * 4);
}

bool TCorvanBitmap::allocate(int width, int height, int bits, std::vector<uint8_t>& out, int& bpl) const {
    if (width < 1 || height < 1 || (bits != 1 && bits != 8 && bits != 24)) return false;
    // Rejects widths whose row bit count would overflow the rounding in bytesPerLineFor.
    if (int64_t(width) * bits > int64_t(INT32_MAX) - 31) return false;
    bpl = bytesPerLineFor(width, bits);
    // Division keeps the size test itself from overflowing; kMaxPictureBytes caps the whole pixel
    // block.
    if (size_t(height) > kMaxPictureBytes / size_t(bpl)) return false;
    return tryAssign(out, size_t(bpl) * size_t(height));
}

TCorvanBitmap::~TCorvanBitmap() {
    // Detaches a painter still in use, so it stops drawing into the freed picture.
    if (dc_) dc_->bitmap_ = nullptr;
}

// The copy takes pixels, palette and region, but neither the painter link nor the row buffers.
TCorvanBitmap::TCorvanBitmap(const TCorvanBitmap& o)
    : pixels_(o.pixels_), palette_(o.palette_), region_(o.region_), bits_(o.bits_), width_(o.width_),
      height_(o.height_), bpl_(o.bpl_) {}

TCorvanBitmap& TCorvanBitmap::operator=(const TCorvanBitmap& o) {
    if (this == &o) return *this;
    pixels_ = o.pixels_;
    palette_ = o.palette_;
    region_ = o.region_;
    bits_ = o.bits_, width_ = o.width_, height_ = o.height_, bpl_ = o.bpl_;
    // The target keeps its own painter link, but its row buffers and lock count are dropped.
    rowBlock_.clear(), rowBuffers_ = 0, rowLocks_ = 0;
    return *this;
}

void TCorvanBitmap::adopt(TCorvanBitmap& o) {
    pixels_ = std::move(o.pixels_);
    palette_ = o.palette_;
    region_ = std::move(o.region_);
    bits_ = o.bits_, width_ = o.width_, height_ = o.height_, bpl_ = o.bpl_;
    rowBlock_ = std::move(o.rowBlock_);
    rowBuffers_ = o.rowBuffers_, rowLocks_ = o.rowLocks_;
    // The painter this picture already had is detached before it takes the other's painter. That
    // painter is then pointed here, and the source is left empty and unlinked.
    if (dc_) dc_->bitmap_ = nullptr;
    dc_ = o.dc_, dcInUse_ = o.dcInUse_;
    if (dc_) dc_->bitmap_ = this;
    o.dc_ = nullptr, o.dcInUse_ = false;
    o.pixels_.clear(), o.region_.reset(), o.rowBlock_.clear();
    o.bits_ = o.width_ = o.height_ = o.bpl_ = o.rowBuffers_ = o.rowLocks_ = 0;
}

TCorvanBitmap::TCorvanBitmap(TCorvanBitmap&& o) noexcept {
    adopt(o);
}

TCorvanBitmap& TCorvanBitmap::operator=(TCorvanBitmap&& o) noexcept {
    if (this != &o) adopt(o);
    return *this;
}

bool TCorvanBitmap::Create(int width, int height, const uint32_t* palette, int bits) {
    // Clearing first means a failed Create leaves an empty picture rather than the old one.
    Clear();
    std::vector<uint8_t> px;
    int bpl = 0;
    if (!allocate(width, height, bits, px, bpl)) return false;
    pixels_.swap(px);
    bits_ = bits, width_ = width, height_ = height, bpl_ = bpl;
    palette_ = defaultPalette(bits);
    // An 8-bit palette is copied whole and unmasked. A 1-bit one takes only two entries, masked to
    // 24 bits. A 24-bit picture keeps the grey ramp.
    if (palette && bits == 8) std::copy(palette, palette + 256, palette_.begin());
    if (palette && bits == 1) palette_[0] = palette[0] & 0xFFFFFF, palette_[1] = palette[1] & 0xFFFFFF;
    notifyChanged();
    return true;
}

bool TCorvanBitmap::EnsureSize(int width, int height, const uint32_t* palette, int bits) {
    // A same-sized picture is kept with its contents, depth and palette, even if bits or palette
    // differ from the request.
    if (!empty() && width == width_ && height == height_) return true;
    return Create(width, height, palette, bits);
}

void TCorvanBitmap::Clear() {
    UnlockRows();
    region_.reset();
    pixels_.clear();
    pixels_.shrink_to_fit();
    bits_ = width_ = height_ = bpl_ = 0;
}

bool TCorvanBitmap::ResizeCanvas(int width, int height, uint32_t fillColor) {
    if (width < 1 || height < 1) return false;
    // An empty object has no depth of its own; it takes the program's usual 24 bits.
    if (empty()) return Create(width, height, nullptr, bits_ ? bits_ : 24);
    if (width == width_ && height == height_) return true;
    std::vector<uint8_t> px;
    int bpl = 0;
    if (!allocate(width, height, bits_, px, bpl)) return false;
    const uint32_t fill = nativeColor(fillColor);
    // The whole new canvas is filled first, and the old pixels are then copied to its top-left
    // corner. Going from 100x50 to 120x40 copies 40 rows of 100 pixels and leaves 20 fill columns.
    for (int y = 0; y < height; ++y) pixel::fillSpan(px.data() + size_t(y) * bpl, bits_, 0, width, fill);
    const int cw = std::min(width, width_), ch = std::min(height, height_);
    for (int y = 0; y < ch; ++y) {
        const uint8_t* s = scanLine(y);
        uint8_t* d = px.data() + size_t(y) * bpl;
        if (bits_ == 1) {
            // One-bit rows are copied pixel by pixel, as a byte copy would also carry the padding
            // bits.
            for (int x = 0; x < cw; ++x) pixel::put(d, 1, x, pixel::get(s, 1, x));
        } else {
            std::memcpy(d, s, size_t(cw) * size_t(bits_ / 8));
        }
    }
    pixels_.swap(px);
    width_ = width, height_ = height, bpl_ = bpl;
    // The region stays as it was, clipped to the new canvas.
    if (region_) {
        region_->intersect({0, 0, width_, height_});
        if (region_->empty()) region_.reset();
    }
    if (!rowBlock_.empty()) {
        // Row buffers follow the new row length.
        if (!tryAssign(rowBlock_, size_t(rowBuffers_) * size_t(bpl_))) rowBlock_.clear(), rowBuffers_ = 0;
    }
    notifyChanged();
    return true;
}

bool TCorvanBitmap::Stretch(int width, int height, bool smooth) {
    if (width < 1 || height < 1) return false;
    if (empty()) return Create(width, height, nullptr, bits_ ? bits_ : 24);
    if (width == width_ && height == height_) return true;
    TCorvanBitmap t;
    // The scaled copy is made at the same depth and palette, so only the pixel block is swapped in
    // and the palette stays.
    if (!t.Create(width, height, palette_.data(), bits_)) return false;
    if (bits_ == 1) t.palette_ = palette_;
    if (!StretchPicture(*this, t, smooth)) return false;
    pixels_.swap(t.pixels_);
    width_ = width, height_ = height, bpl_ = t.bpl_;
    // A region in the old coordinates would no longer mean anything.
    region_.reset();
    if (!rowBlock_.empty()) {
        if (!tryAssign(rowBlock_, size_t(rowBuffers_) * size_t(bpl_))) rowBlock_.clear(), rowBuffers_ = 0;
    }
    notifyChanged();
    return true;
}

uint32_t TCorvanBitmap::GetPixel(int x, int y) const {
    if (empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return kInvalidColor;
    uint32_t v = pixel::get(scanLine(y), bits_, x);
    // For 1 bit the result is the palette colour; for 8 bits it is the palette index itself; for
    // 24 bits it is the stored value.
    return bits_ == 1 ? palette_[v] : v;
}

void TCorvanBitmap::SetPixel(int x, int y, uint32_t color) {
    if (empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixel::put(scanLine(y), bits_, x, nativeColor(color));
}

uint32_t TCorvanBitmap::nativeColor(uint32_t color) const {
    if (bits_ == 24) return color & 0xFFFFFF;
    const int n = bits_ == 8 ? 256 : 2;
    // A colour carrying kPaletteIndexFlag in its top byte names an index directly, taken modulo
    // the entry count, so index 5 in a 1-bit picture gives 1. Any other colour is mapped to the
    // nearest palette entry, and ties go to the lower index.
    if ((color & 0xFF000000) == kPaletteIndexFlag) return (color & 0xFF) % uint32_t(n);
    color &= 0xFFFFFF;
    uint32_t best = 0, bestD = UINT32_MAX;
    for (int i = 0; i < n; ++i) {
        uint32_t d = colorDistance(color, palette_[i]);
        if (d < bestD) bestD = d, best = uint32_t(i);
        if (d == 0) break;
    }
    return best;
}

uint32_t TCorvanBitmap::colorOfNative(uint32_t v) const {
    if (bits_ == 24) return v & 0xFFFFFF;
    return palette_[v & 0xFF];
}

void TCorvanBitmap::GetPalette(int first, int count, uint32_t* entries) const {
    if (empty() || !entries) return;
    // Indexes outside 0..255 are skipped, but entries[i] still lines up with first + i.
    for (int i = 0; i < count; ++i)
        if (first + i >= 0 && first + i < 256) entries[i] = palette_[first + i];
}

void TCorvanBitmap::SetPalette(int first, int count, const uint32_t* entries) {
    if (empty() || !entries) return;
    for (int i = 0; i < count; ++i)
        if (first + i >= 0 && first + i < 256) palette_[first + i] = entries[i] & 0xFFFFFF;
}

void TCorvanBitmap::SetRegion(const PixelRegion& r) {
    if (empty()) return;
    PixelRegion c = r;
    // The region is always kept inside the canvas, and an empty region is stored as none, which
    // means the whole picture.
    c.intersect({0, 0, width_, height_});
    if (c.empty())
        region_.reset();
    else
        region_ = std::move(c);
}

void TCorvanBitmap::CombineRegion(const PixelRegion& r, RegionCombine op) {
    if (empty()) return;
    // With no region set, the combination starts from an empty region, not from the whole picture.
    PixelRegion cur = region_ ? *region_ : PixelRegion();
    cur.combine(r, op);
    SetRegion(cur);
}

// Together with PutRegion, this lets CopyFrom lift the region for its blit and restore it
// afterwards, clipped again by SetRegion.
std::optional<PixelRegion> TCorvanBitmap::TakeRegion() {
    std::optional<PixelRegion> r = std::move(region_);
    region_.reset();
    return r;
}

void TCorvanBitmap::PutRegion(std::optional<PixelRegion> r) {
    if (r)
        SetRegion(*r);
    else
        region_.reset();
}

void TCorvanBitmap::FillRegion(uint32_t color) {
    if (empty()) return;
    const uint32_t v = nativeColor(color);
    if (!region_) {
        for (int y = 0; y < height_; ++y) pixel::fillSpan(scanLine(y), bits_, 0, width_, v);
        return;
    }
    region_->forEachSpan([&](int y, int x0, int x1) { pixel::fillSpan(scanLine(y), bits_, x0, x1, v); });
}

std::unique_ptr<PixelPainter> TCorvanBitmap::GetDC() {
    // Only one painter at a time: a second request, or one on an empty picture, gets null. dc_
    // keeps a raw pointer so the picture can detach the painter later.
    if (dcInUse_ || empty()) return nullptr;
    std::unique_ptr<PixelPainter> p(new PixelPainter(*this));
    dcInUse_ = true;
    dc_ = p.get();
    return p;
}

void TCorvanBitmap::ReleaseDC(std::unique_ptr<PixelPainter>& dc) {
    // A painter belonging to this picture is destroyed here. A non-null painter of another picture
    // is left alone.
    if (dc && dc->bitmap_ == this) {
        dc.reset();
        return;
    }
    if (dc) return;
    // Released without the surface itself: the surface left outstanding stops drawing here.
    if (dc_) dc_->bitmap_ = nullptr;
    dc_ = nullptr;
    dcInUse_ = false;
}

// Native values of this picture for w pixels of a source row of any depth and palette.
void TCorvanBitmap::convertRow(const TCorvanBitmap& src, int sy, int sx, int w, uint32_t* out) const {
    const uint8_t* row = src.scanLine(sy);
    if (bits_ == 24) {
        // A 24-bit target takes the source's colours directly, through its palette where it has
        // one.
        for (int i = 0; i < w; ++i) out[i] = src.colorOfNative(pixel::get(row, src.bits_, sx + i));
        return;
    }
    // Palette destinations: map each source value once.
    if (src.bits_ == 24) {
        uint32_t lastC = kInvalidColor, lastV = 0;
        for (int i = 0; i < w; ++i) {
            uint32_t c = pixel::get(row, 24, sx + i);
            // Runs of the same source colour reuse the last lookup, as the nearest-entry search
            // scans up to 256 entries.
            if (c != lastC) lastC = c, lastV = nativeColor(c);
            out[i] = lastV;
        }
        return;
    }
    std::array<uint32_t, 256> map;
    const int n = src.bits_ == 8 ? 256 : 2;
    // For palette sources, each of the 2 or 256 entries is mapped once, and the pixels then go
    // through that table.
    for (int i = 0; i < n; ++i) map[i] = nativeColor(src.palette_[i]);
    for (int i = 0; i < w; ++i) out[i] = map[pixel::get(row, src.bits_, sx + i)];
}

bool TCorvanBitmap::Blit(int dx, int dy, int w, int h, const TCorvanBitmap& src, int sx, int sy,
                         uint32_t rop) {
    // A source with a painter out is refused unless it is this picture itself.
    if (src.dcInUse_ && &src != this) return false;
    return blitImpl(dx, dy, w, h, src, sx, sy, rop);
}

bool TCorvanBitmap::blitImpl(int dx, int dy, int w, int h, const TCorvanBitmap& srcIn, int sx, int sy,
                             uint32_t rop) {
    if (srcIn.empty()) return false;
    if (empty()) return true;
    if (&srcIn == this) {
        // Copying from itself goes through a copy, so overlapping source and target areas read the
        // original pixels.
        TCorvanBitmap copy(*this);
        return blitImpl(dx, dy, w, h, copy, sx, sy, rop);
    }
    const TCorvanBitmap& src = srcIn;
    // Negative offsets move both corners together: sx=-3, dx=10, w=20 becomes sx=0, dx=13, w=17.
    // The size is then clipped to both pictures.
    if (sx < 0) dx -= sx, w += sx, sx = 0;
    if (sy < 0) dy -= sy, h += sy, sy = 0;
    if (dx < 0) sx -= dx, w += dx, dx = 0;
    if (dy < 0) sy -= dy, h += dy, dy = 0;
    w = std::min({w, src.width_ - sx, width_ - dx});
    h = std::min({h, src.height_ - sy, height_ - dy});
    if (w <= 0 || h <= 0) return true;

    // As in the Windows ternary raster codes, bits 16..23 hold the truth table: SRCCOPY gives
    // 0xCC.
    const uint8_t table = uint8_t(rop >> 16);
    // When the formats agree, source bytes are used as stored; otherwise each row is converted
    // into conv first.
    const bool sameFormat = src.bits_ == bits_ && (bits_ == 24 || src.palette_ == palette_);
    std::vector<uint32_t> conv(static_cast<size_t>(w));
    std::vector<uint8_t> srcBytes;
    if (bits_ != 1) srcBytes.resize(size_t(w) * size_t(bits_ / 8));
    const uint8_t pat = 0xFF; // the default white brush
    for (int y = 0; y < h; ++y) {
        uint8_t* drow = scanLine(dy + y);
        if (bits_ == 1) {
            if (sameFormat) {
                for (int i = 0; i < w; ++i) conv[i] = pixel::get(src.scanLine(sy + y), 1, sx + i);
            } else {
                convertRow(src, sy + y, sx, w, conv.data());
            }
            for (int i = 0; i < w; ++i) {
                uint8_t d = uint8_t(pixel::get(drow, 1, dx + i));
                // Each 1-bit pixel is widened to 0x00 or 0xFF, so the byte-wide raster table
                // applies, and bit 0 of the result is kept.
                uint8_t r = pixel::rop3(table, pat, uint8_t(conv[i] ? 0xFF : 0), d ? 0xFF : 0) & 1;
                pixel::put(drow, 1, dx + i, r);
            }
            continue;
        }
        const int bpp = bits_ / 8;
        uint8_t* d = drow + size_t(dx) * bpp;
        const uint8_t* s;
        if (sameFormat) {
            s = src.scanLine(sy + y) + size_t(sx) * bpp;
        } else {
            convertRow(src, sy + y, sx, w, conv.data());
            for (int i = 0; i < w; ++i) {
                if (bpp == 3) {
                    // The converted value is written back high byte first.
                    srcBytes[3 * i] = uint8_t(conv[i] >> 16), srcBytes[3 * i + 1] = uint8_t(conv[i] >> 8),
                                 srcBytes[3 * i + 2] = uint8_t(conv[i]);
                } else {
                    srcBytes[i] = uint8_t(conv[i]);
                }
            }
            s = srcBytes.data();
        }
        const size_t n = size_t(w) * bpp;
        switch (table) {
        // Common codes take direct byte loops: 0xCC copies, 0x88 ANDs, 0xEE ORs, 0x66 XORs, 0x33
        // writes the inverted source, 0x55 inverts the target, and 0x00 and 0xFF write black and
        // white. Any other code goes through rop3 with the white brush.
        case 0xCC:
            std::memmove(d, s, n);
            break;
        case 0x88:
            for (size_t i = 0; i < n; ++i) d[i] &= s[i];
            break;
        case 0xEE:
            for (size_t i = 0; i < n; ++i) d[i] |= s[i];
            break;
        case 0x66:
            for (size_t i = 0; i < n; ++i) d[i] ^= s[i];
            break;
        case 0x33:
            for (size_t i = 0; i < n; ++i) d[i] = uint8_t(~s[i]);
            break;
        case 0x55:
            for (size_t i = 0; i < n; ++i) d[i] = uint8_t(~d[i]);
            break;
        case 0x00:
            std::memset(d, 0, n);
            break;
        case 0xFF:
            std::memset(d, 0xFF, n);
            break;
        default:
            for (size_t i = 0; i < n; ++i) d[i] = pixel::rop3(table, pat, s[i], d[i]);
        }
    }
    return true;
}

bool TCorvanBitmap::CopyFrom(const TCorvanBitmap& src, uint32_t rop) {
    if (src.empty() || (src.dcInUse_ && &src != this)) return false;
    if (empty()) {
        // An empty target takes the source's size, depth and palette. A non-empty one keeps its
        // own, and the blit clips to the smaller picture.
        if (!Create(src.width_, src.height_, src.palette_.data(), src.bits_)) return false;
        palette_ = src.palette_;
    }
    auto kept = TakeRegion();
    bool ok = Blit(0, 0, width_, height_, src, 0, 0, rop);
    PutRegion(std::move(kept));
    return ok;
}

bool TCorvanBitmap::CopyArea(const TCorvanBitmap& src, int x, int y, uint32_t rop) {
    if (empty()) return true;
    // Fills this whole picture from the area of src that starts at (x, y).
    return Blit(0, 0, width_, height_, src, x, y, rop);
}

bool TCorvanBitmap::DrawAt(const TCorvanBitmap& src, int x, int y, uint32_t rop) {
    if (empty()) return true;
    // Places the whole of src with its top-left corner at (x, y) in this picture.
    return Blit(x, y, src.width_, src.height_, src, 0, 0, rop);
}

namespace {
// The byte range of a column range; false when nothing of it lies in the row.
bool byteRange(int bits, int left, int right, int bpl, int& off, int& len, int& skip) {
    // Pixel columns become bytes: at 24 bits left=-2 and right=5 give off=-6 and len=21. The lines
    // below turn that into skip=6, off=0 and len=15.
    if (bits == 24)
        off = 3 * left, len = 3 * (right - left);
    else if (bits == 8)
        off = left, len = right - left;
    else
        off = left >= 0 ? left / 8 : -((7 - left) / 8), len = (right - left + 7) / 8;
    skip = 0;
    if (off < 0) skip = -off, len += off, off = 0;
    if (off + len > bpl) len = bpl - off;
    return len > 0;
}
} // namespace

bool TCorvanBitmap::PutRect(const uint8_t* src, int stride, int left, int top, int right, int bottom) {
    if (empty() || !src) return true;
    int off, len, skip;
    if (!byteRange(bits_, left, right, bpl_, off, len, skip)) return true;
    // The caller's pointer advances by stride for every row in the range, including rows outside
    // the picture, so the rows stay aligned with the caller's buffer.
    for (int y = top; y < bottom; ++y, src += stride) {
        if (y < 0 || y >= height_) continue;
        std::memcpy(scanLine(y) + off, src + skip, size_t(len));
    }
    return true;
}

bool TCorvanBitmap::GetRect(uint8_t* dst, int stride, int left, int top, int right, int bottom) const {
    if (empty() || !dst) return true;
    int off, len, skip;
    if (!byteRange(bits_, left, right, bpl_, off, len, skip)) return true;
    for (int y = top; y < bottom; ++y, dst += stride) {
        if (y < 0 || y >= height_) continue;
        std::memcpy(dst + skip, scanLine(y) + off, size_t(len));
    }
    return true;
}

bool TCorvanBitmap::LockRows(int n) {
    // Locks nest: only the first lock allocates n row buffers, and later locks only count, keeping
    // the first n.
    if (empty() || n < 1 || n > kMaxRowBuffers) return false;
    ++rowLocks_;
    if (!rowBlock_.empty()) return true;
    if (!tryAssign(rowBlock_, size_t(n) * size_t(bpl_))) {
        UnlockRows();
        return false;
    }
    rowBuffers_ = n;
    return true;
}

uint8_t* TCorvanBitmap::ReadRow(int y, int k) {
    if (rowBlock_.empty() || k < 0 || k >= rowBuffers_ || y < 0 || y >= height_) return nullptr;
    uint8_t* buf = rowBlock_.data() + size_t(k) * size_t(bpl_);
    // Copies row y into buffer k; WriteRow copies it back. Edits in the buffer do not touch the
    // picture until then.
    std::memcpy(buf, scanLine(y), size_t(bpl_));
    return buf;
}

void TCorvanBitmap::WriteRow(int y, int k) {
    if (rowBlock_.empty() || k < 0 || k >= rowBuffers_ || y < 0 || y >= height_) return;
    std::memcpy(scanLine(y), rowBlock_.data() + size_t(k) * size_t(bpl_), size_t(bpl_));
}

void TCorvanBitmap::UnlockRows() {
    // The buffers are freed only when the count drops to zero, and extra unlocks leave the count
    // at zero.
    if (--rowLocks_ > 0) return;
    rowLocks_ = 0;
    rowBlock_.clear();
    rowBlock_.shrink_to_fit();
    rowBuffers_ = 0;
}

void TCorvanBitmap::FillRect(uint32_t color, int left, int top, int right, int bottom) {
    if (empty()) return;
    // The rectangle is clipped to the picture, and an inverted or outside range fills nothing.
    left = std::max(left, 0), top = std::max(top, 0);
    right = std::min(right, width_), bottom = std::min(bottom, height_);
    const uint32_t v = nativeColor(color);
    for (int y = top; y < bottom; ++y) pixel::fillSpan(scanLine(y), bits_, left, right, v);
}

bool TCorvanBitmap::FlipVertical() {
    if (empty()) return false;
    std::vector<uint8_t> tmp(static_cast<size_t>(bpl_));
    // Swaps rows in pairs from both ends; for an odd height the middle row stays.
    for (int a = 0, b = height_ - 1; a < b; ++a, --b) {
        std::memcpy(tmp.data(), scanLine(a), size_t(bpl_));
        std::memcpy(scanLine(a), scanLine(b), size_t(bpl_));
        std::memcpy(scanLine(b), tmp.data(), size_t(bpl_));
    }
    return true;
}

bool TCorvanBitmap::FlipHorizontal() {
    if (empty()) return false;
    for (int y = 0; y < height_; ++y) {
        uint8_t* row = scanLine(y);
        for (int a = 0, b = width_ - 1; a < b; ++a, --b) {
            uint32_t va = pixel::get(row, bits_, a), vb = pixel::get(row, bits_, b);
            pixel::put(row, bits_, a, vb);
            pixel::put(row, bits_, b, va);
        }
    }
    return true;
}

bool TCorvanBitmap::SaveToFile(const std::string& path, int formatCode, int quality) const {
    return savePictureFile(*this, path, formatCode, quality);
}

bool TCorvanBitmap::LoadFromFile(const std::string& path) {
    TCorvanBitmap t;
    if (!loadPictureFile(path, t)) return false;
    *this = std::move(t);
    notifyChanged();
    return true;
}

bool TCorvanBitmap::LoadFromMemory(const uint8_t* data, size_t size) {
    TCorvanBitmap t;
    if (!decodePicture(data, size, t)) return false;
    *this = std::move(t);
    notifyChanged();
    return true;
}

bool TCorvanBitmap::WritePixels(BinWriter& w, int compression) const {
    if (compression != 0 && compression != 2) return false;
    // Writes the whole pixel block, including row padding, so the reader must have a picture of
    // the same size and depth.
    return writePixelBlock(w, pixels_.data(), pixels_.size(), compression);
}

bool TCorvanBitmap::ReadPixels(BinReader& r, int compression) {
    if (compression != 0 && compression != 2) return false;
    // Decoded aside so that a damaged block leaves the picture as it was.
    std::vector<uint8_t> block;
    // A block that cannot fill the picture is stepped over as a failed read would be, unallocated.
    if (!pixelBlockCanFill(r, pixels_.size(), compression)) {
        skipPixelBlock(r, pixels_.size(), compression);
        return false;
    }
    if (!tryAssign(block, pixels_.size())) return false;
    if (!readPixelBlock(r, block.data(), block.size(), compression)) return false;
    pixels_.swap(block);
    return true;
}

bool StretchPicture(const TCorvanBitmap& src, TCorvanBitmap& dst, bool smooth) {
    if (src.empty() || dst.empty()) return false;
    if (&src == &dst) return true;
    // For different depths, the source is stretched into a temporary of its own depth and palette
    // at the target size, and then blitted, which converts the colours.
    if (src.bits() != dst.bits()) {
        TCorvanBitmap t;
        if (!t.Create(dst.width(), dst.height(), src.palette().data(), src.bits())) return false;
        t.SetPalette(0, 256, src.palette().data());
        if (!StretchPicture(src, t, smooth)) return false;
        return dst.Blit(0, 0, dst.width(), dst.height(), t, 0, 0, SRCCOPY);
    }
    const int sw = src.width(), sh = src.height(), dw = dst.width(), dh = dst.height(), bits = src.bits();
    if (smooth && bits == 24 && (sw > 1 || sh > 1)) {
        // Bilinear with pixel centres aligned, weights in 1/256.
        auto axis = [](int s, int d, std::vector<int>& i0, std::vector<int>& i1, std::vector<int>& f) {
            i0.resize(size_t(d)), i1.resize(size_t(d)), f.resize(size_t(d));
            for (int i = 0; i < d; ++i) {
                // Maps pixel centres: going from 2 to 4 pixels gives positions 0, 0.25, 0.75 and 1
                // (clamped), that is weights 0, 64, 192 and 0 in 256ths.
                double p = (i + 0.5) * double(s) / double(d) - 0.5;
                if (p < 0) p = 0;
                if (p > s - 1) p = s - 1;
                int a = int(p);
                i0[i] = a, i1[i] = std::min(a + 1, s - 1), f[i] = int((p - a) * 256.0 + 0.5);
            }
        };
        std::vector<int> x0, x1, fx, y0, y1, fy;
        axis(sw, dw, x0, x1, fx);
        axis(sh, dh, y0, y1, fy);
        for (int y = 0; y < dh; ++y) {
            const uint8_t* ra = src.scanLine(y0[y]);
            const uint8_t* rb = src.scanLine(y1[y]);
            const int wy = fy[y];
            uint8_t* out = dst.scanLine(y);
            for (int x = 0; x < dw; ++x) {
                const int wx = fx[x];
                const uint8_t* a = ra + 3 * x0[x];
                const uint8_t* b = ra + 3 * x1[x];
                const uint8_t* c = rb + 3 * x0[x];
                const uint8_t* d = rb + 3 * x1[x];
                for (int k = 0; k < 3; ++k) {
                    int top = a[k] * (256 - wx) + b[k] * wx;
                    int bot = c[k] * (256 - wx) + d[k] * wx;
                    // Both weights are in 256ths, so the sum is scaled by 65536, and adding 32768
                    // rounds to nearest.
                    out[3 * x + k] = uint8_t((top * (256 - wy) + bot * wy + 32768) >> 16);
                }
            }
        }
        return true;
    }
    std::vector<int> xm(static_cast<size_t>(dw));
    // Nearest pixel from centres, in 64 bits against overflow: halving 80 to 40 takes source
    // columns 1, 3, 5 and so on.
    for (int x = 0; x < dw; ++x) xm[x] = int((int64_t(2 * x + 1) * sw) / (2 * int64_t(dw)));
    for (int y = 0; y < dh; ++y) {
        const uint8_t* s = src.scanLine(int((int64_t(2 * y + 1) * sh) / (2 * int64_t(dh))));
        uint8_t* d = dst.scanLine(y);
        if (bits == 24) {
            for (int x = 0; x < dw; ++x) std::memcpy(d + 3 * x, s + 3 * xm[x], 3);
        } else if (bits == 8) {
            for (int x = 0; x < dw; ++x) d[x] = s[xm[x]];
        } else {
            for (int x = 0; x < dw; ++x) pixel::put(d, 1, x, pixel::get(s, 1, xm[x]));
        }
    }
    return true;
}

} // namespace kentra
