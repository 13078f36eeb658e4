/*
 * Turns pictures into image file bytes and back. encodePicture picks an encoder by format code,
 * and savePictureFile saves its result atomically, except that BMP and PNG go through their own
 * file savers. bmpHeader is shared by encodeBmp and the streaming saveBmpFile. Loading reads the
 * whole file, and decodePicture chooses a decoder from the first bytes. decodeBmp builds a 24-bit
 * picture aside and moves it into out only after every check passes, so a failed read leaves out
 * untouched.
 */
#include "core/imaging/image_files.h"

#include <algorithm>
#include <cstring>

#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/pixel_ops.h"
#include "core/imaging/png_writer.h"
#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"
#include "core/io/atomic_file_writer.h"
#include "core/io/file_io.h"

namespace kentra {

bool encodeMagick(const TCorvanBitmap& pic, int formatCode, std::vector<uint8_t>& out); // magick_files.cpp

bool encodePicture(const TCorvanBitmap& pic, int formatCode, int quality, std::vector<uint8_t>& out) {
    if (pic.empty()) return false;
    switch (formatCode) {
    case kFormatBmp:
        return encodeBmp(pic, out);
    case kFormatPng:
        return encodePng(pic, out);
    case kFormatJpeg:
        return encodeJpeg(pic, quality, out);
    case kFormatPcx:
    case kFormatTiff:
    case kFormatTarga:
    case kFormatSunRaster:
    case kFormatPict:
    case kFormatPsd:
        return encodeMagick(pic, formatCode, out);
    default:
        return false;
    }
}

bool saveBmpFile(const TCorvanBitmap& pic, const std::string& path);

bool savePictureFile(const TCorvanBitmap& pic, const std::string& path, int formatCode, int quality) {
    // BMP and PNG skip the in-memory encode: saveBmpFile writes rows in runs instead of building
    // the whole file first.
    if (formatCode == kFormatBmp) return saveBmpFile(pic, path);
    if (formatCode == kFormatPng) return savePngFile(pic, path);
    std::vector<uint8_t> bytes;
    if (!encodePicture(pic, formatCode, quality, bytes)) return false;
    return saveFileAtomic(path, bytes) == ReadStatus::Ok;
}

// ---- BMP ----

namespace {

// File header, info header and colour table; empty when the picture is too large for the format.
std::vector<uint8_t> bmpHeader(const TCorvanBitmap& pic) {
    const int bits = pic.bits();
    const uint32_t colors = bits == 24 ? 0 : bits == 8 ? 256 : 2;
    const uint64_t image = uint64_t(pic.bytesPerLine()) * uint64_t(pic.height());
    // Pixel data begins after the 14-byte file header, the 40-byte info header and 4 bytes per
    // colour: 54 for 24 bits, 1078 for 8 bits.
    const uint64_t offset = 14 + 40 + 4 * uint64_t(colors);
    // The size fields are 32 bits, so header plus rows must fit in them; the sum is taken in 64
    // bits so it cannot wrap first.
    if (offset + image > UINT32_MAX) return {};
    BinWriter w;
    w.reserve(size_t(offset));
    w.u16(0x4D42);
    w.u32(uint32_t(offset + image));
    w.u32(0);
    w.u32(uint32_t(offset));
    w.u32(40);
    w.i32(pic.width());
    w.i32(pic.height()); // positive: rows bottom up
    w.u16(1);
    w.u16(uint16_t(bits));
    w.u32(0);
    w.u32(uint32_t(image));
    w.i32(2835); // 72 dots per inch
    w.i32(2835);
    w.u32(colors);
    w.u32(0);
    for (uint32_t i = 0; i < colors; ++i) {
        const uint32_t c = pic.palette()[i];
        // Entries are 0x00BBGGRR, so each quad is written blue, green, red, then zero, the order
        // BMP stores.
        w.u8(uint8_t(c >> 16)), w.u8(uint8_t(c >> 8)), w.u8(uint8_t(c)), w.u8(0);
    }
    return std::move(w.buffer());
}

} // namespace

bool encodeBmp(const TCorvanBitmap& pic, std::vector<uint8_t>& out) {
    if (pic.empty()) return false;
    std::vector<uint8_t> bytes = bmpHeader(pic);
    if (bytes.empty()) return false;
    const size_t row = size_t(pic.bytesPerLine());
    bytes.reserve(bytes.size() + row * size_t(pic.height()));
    // The header's positive height means bottom-up rows, so writing starts at the picture's last
    // row; rows keep their 4-byte padding.
    for (int y = pic.height() - 1; y >= 0; --y)
        bytes.insert(bytes.end(), pic.scanLine(y), pic.scanLine(y) + row);
    out = std::move(bytes);
    return true;
}

// Rows go to the file in runs of about a megabyte: a large picture is never copied whole.
bool saveBmpFile(const TCorvanBitmap& pic, const std::string& path) {
    if (pic.empty()) return false;
    const std::vector<uint8_t> header = bmpHeader(pic);
    if (header.empty()) return false;
    AtomicFileWriter file(path);
    file.write(header.data(), header.size());
    const size_t row = size_t(pic.bytesPerLine());
    // A megabyte's worth of rows, at least one: 3000-byte rows give 349 rows per run.
    const size_t rowsPerRun = std::max<size_t>(1, (size_t(1) << 20) / row);
    std::vector<uint8_t> run;
    run.reserve(rowsPerRun * row);
    // The loop stops once a write fails; commit then reports the failure.
    for (int y = pic.height() - 1; y >= 0 && file.ok();) {
        run.clear();
        for (size_t n = 0; n < rowsPerRun && y >= 0; ++n, --y)
            run.insert(run.end(), pic.scanLine(y), pic.scanLine(y) + row);
        file.write(run.data(), run.size());
    }
    return file.commit() == ReadStatus::Ok;
}

bool decodeBmp(const uint8_t* data, size_t size, TCorvanBitmap& out) {
    BinReader r(data, size);
    if (r.u16() != 0x4D42) return false;
    r.u32();
    r.u32();
    const uint32_t offBits = r.u32();
    const uint32_t headerSize = r.u32();
    if (r.failed()) return false;
    int32_t width, height;
    int bits;
    uint32_t compression = 0, colorsUsed = 0;
    int quadSize = 4;
    // A 12-byte core header has 16-bit sizes and 3-byte palette entries; longer info headers have
    // their extra bytes skipped.
    if (headerSize == 12) {
        width = r.u16(), height = r.u16();
        r.u16();
        bits = r.u16();
        quadSize = 3;
    } else if (headerSize >= 40 && headerSize <= 1024) {
        width = r.i32(), height = r.i32();
        r.u16();
        bits = r.u16();
        compression = r.u32();
        r.skip(12);
        colorsUsed = r.u32();
        r.u32();
        if (!r.skip(headerSize - 40)) return false;
    } else {
        return false;
    }
    if (r.failed()) return false;
    // Bit fields are accepted only for 32 bits with the standard 8-8-8 masks, and those rows are
    // then read as plain 32-bit rows; any other compression fails.
    if (compression == 3 && bits == 32) {
        // Only the plain 8-8-8 layout; the masks follow a 40-byte header or sit inside a longer one.
        BinReader m(data, size);
        m.seek(14 + 40);
        uint32_t red = m.u32(), green = m.u32(), blue = m.u32();
        if (m.failed() || red != 0xFF0000 || green != 0xFF00 || blue != 0xFF) return false;
        // After a 40-byte header the masks sit before the colour table, so the main reader steps
        // over them.
        if (headerSize == 40) r.skip(12);
    } else if (compression != 0) {
        return false;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    const bool topDown = height < 0;
    // INT32_MIN is refused before the negation below, which would overflow on it.
    if (height == INT32_MIN || width <= 0 || height == 0) return false;
    if (topDown) height = -height;
    if (width > kMaxReadSide || height > kMaxReadSide || int64_t(width) * height > kMaxReadPixels)
        return false;

    uint32_t palette[256] = {};
    if (bits <= 8) {
        const uint32_t maxColors = 1u << bits;
        // colorsUsed 0 means the full 2^bits table; more entries than that fail.
        if (colorsUsed > maxColors) return false;
        const uint32_t n = colorsUsed ? colorsUsed : maxColors;
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* q = r.view(size_t(quadSize));
            if (!q) return false;
            palette[i] = uint32_t(q[2]) | uint32_t(q[1]) << 8 | uint32_t(q[0]) << 16;
        }
    }
    // Rows pad to 4 bytes: 10 pixels at 24 bits give (240 + 31) / 32 * 4 = 32 bytes.
    const size_t rowSize = size_t((int64_t(width) * bits + 31) / 32 * 4);
    // Every row must lie between offBits and the end of data; dividing instead of multiplying
    // avoids an overflowing product.
    if (offBits > size || size_t(height) > (size - offBits) / rowSize) return false;

    TCorvanBitmap pic;
    if (!pic.Create(width, height, nullptr, 24)) return false;
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = data + offBits + size_t(topDown ? y : height - 1 - y) * rowSize;
        uint8_t* d = pic.scanLine(y);
        switch (bits) {
        case 24:
            std::memcpy(d, s, size_t(width) * 3);
            break;
        case 32:
            // The fourth byte of each 32-bit pixel is dropped.
            for (int x = 0; x < width; ++x) std::memcpy(d + 3 * x, s + 4 * x, 3);
            break;
        default:
            for (int x = 0; x < width; ++x) {
                // At 4 bits the high nibble holds the left pixel.
                uint32_t v = bits == 8   ? s[x]
                             : bits == 4 ? (s[x >> 1] >> (x & 1 ? 0 : 4)) & 15
                                         : pixel::get(s, 1, x);
                pixel::put(d, 24, x, palette[v]);
            }
        }
    }
    out = std::move(pic);
    return true;
}

bool decodePicture(const uint8_t* data, size_t size, TCorvanBitmap& out) {
    if (!data || size < 4) return false;
    if (data[0] == 'B' && data[1] == 'M') return decodeBmp(data, size, out);
    if (data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G')
        return decodePng(data, size, out);
    if (data[0] == 0xFF && data[1] == 0xD8) return decodeJpeg(data, size, out);
    return false;
}

bool loadPictureFile(const std::string& path, TCorvanBitmap& out) {
    std::vector<uint8_t> bytes;
    // At most 1 << 30 bytes are read; any status but Ok fails the load.
    if (readWholeFile(path, bytes, uint64_t(1) << 30) != ReadStatus::Ok) return false;
    return decodePicture(bytes.data(), bytes.size(), out);
}

} // namespace kentra
