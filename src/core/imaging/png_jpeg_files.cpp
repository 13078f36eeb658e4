// PNG reading and JPEG through libpng's simplified interface and libjpeg.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/image_files.h"
#include "core/imaging/pixel_ops.h"

namespace kentra {

namespace {

// Blue-green-red bytes of one row of any depth.
void rowAsBgr(const TCorvanBitmap& pic, int y, uint8_t* out) {
    const uint8_t* s = pic.scanLine(y);
    if (pic.bits() == 24) {
        std::memcpy(out, s, size_t(pic.width()) * 3);
        return;
    }
    for (int x = 0; x < pic.width(); ++x)
        pixel::put(out, 24, x, pic.colorOfNative(pixel::get(s, pic.bits(), x)));
}

bool sizeReadable(int64_t w, int64_t h) {
    return w >= 1 && h >= 1 && w <= kMaxReadSide && h <= kMaxReadSide && w * h <= kMaxReadPixels;
}

// zlib cannot do better than about 1032:1; a little slack covers the framing.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kInflateSlack = 4096;

// Whether the file's bytes can hold the rows its header declares: the filtered rows of a PNG are
// one zlib stream, so they are at most the zlib bound times the file. Read from the header chunk,
// which the library has already checked.
bool pngRowsFit(const uint8_t* data, size_t size) {
    if (size < 26) return false;
    const auto be32 = [&](size_t at) {
        return uint64_t(data[at]) << 24 | uint64_t(data[at + 1]) << 16 | uint64_t(data[at + 2]) << 8 |
               data[at + 3];
    };
    const uint64_t w = be32(16), h = be32(20), depth = data[24];
    const uint8_t type = data[25];
    const uint64_t channels = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
    const uint64_t rowBytes = 1 + (w * depth * channels + 7) / 8;
    return h * rowBytes <= uint64_t(size) * kMaxInflateRatio + kInflateSlack;
}

// A JPEG's first scan codes every 8 x 8 block of the first component in at least one bit, so the
// bytes after the header bound the picture. libjpeg fills missing data in without complaint, so
// without this a header alone would buy the largest picture.
bool jpegBlocksFit(uint64_t w, uint64_t h, uint64_t bytesLeft) {
    return ((w + 7) / 8) * ((h + 7) / 8) <= bytesLeft * 8;
}

// Progressive files may have any number of scans, each a pass over the whole picture.
constexpr int kMaxJpegScans = 1000;

} // namespace

bool decodePng(const uint8_t* data, size_t size, TCorvanBitmap& out) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data, size)) return false;
    TCorvanBitmap pic;
    if (!sizeReadable(img.width, img.height) || !pngRowsFit(data, size) ||
        !pic.Create(int(img.width), int(img.height), nullptr, 24)) {
        png_image_free(&img);
        return false;
    }
    img.format = PNG_FORMAT_BGR;
    png_color white{255, 255, 255};
    if (!png_image_finish_read(&img, &white, pic.pixels(), pic.bytesPerLine(), nullptr)) {
        png_image_free(&img);
        return false;
    }
    out = std::move(pic);
    return true;
}

namespace {

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool dataEnded = false; // the decoder ran out of data and filled the rest in
};

[[noreturn]] void jpegFail(j_common_ptr c) {
    longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
}
void jpegQuiet(j_common_ptr) {}

void jpegScanLimit(j_common_ptr c) {
    const auto* d = reinterpret_cast<j_decompress_ptr>(c);
    if (d->input_scan_number > kMaxJpegScans) jpegFail(c);
}

} // namespace

bool encodeJpeg(const TCorvanBitmap& pic, int quality, std::vector<uint8_t>& out) {
    if (pic.empty() || pic.width() > JPEG_MAX_DIMENSION || pic.height() > JPEG_MAX_DIMENSION) return false;
    // The quality factor counts loss: 1 and 2 ask for the best the encoder does.
    const bool best = quality == 1 || quality == 2;
    const int q = best ? 100 : quality <= 0 ? 90 : std::max(5, 100 - (quality - 2));
    std::vector<uint8_t> row(size_t(pic.width()) * 3);
    jpeg_compress_struct c;
    JpegError err;
    c.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.output_message = jpegQuiet;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        std::free(err.buffer);
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &err.buffer, &err.size);
    c.image_width = JDIMENSION(pic.width());
    c.image_height = JDIMENSION(pic.height());
    c.input_components = 3;
    c.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, q, TRUE);
    c.optimize_coding = TRUE;
    c.dct_method = JDCT_ISLOW;
    if (best) {
        for (int i = 0; i < c.num_components; ++i)
            c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        const int y = int(c.next_scanline);
        JSAMPROW p;
        if (pic.bits() == 24) {
            p = const_cast<JSAMPROW>(pic.scanLine(y));
        } else {
            rowAsBgr(pic, y, row.data());
            p = row.data();
        }
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    out.assign(err.buffer, err.buffer + err.size);
    jpeg_destroy_compress(&c);
    std::free(err.buffer);
    return true;
}

namespace {

// Pictures beyond this are decoded once without being kept before they are allocated: libjpeg
// fills missing data in without complaint, so only a pass over the data tells a cut file's header
// from a real picture.
constexpr uint64_t kJpegTrustedBytes = 16u << 20;

void jpegWarning(j_common_ptr c, int level) {
    if (level < 0 && c->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<JpegError*>(c->err)->dataEnded = true;
}

// One decoder run: rows into `pic`, or with pic null a check that the data last to the last row.
bool jpegPass(const uint8_t* data, size_t size, TCorvanBitmap* pic) {
    TCorvanBitmap made;
    std::vector<uint8_t> row;
    jpeg_decompress_struct d;
    JpegError err;
    d.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.output_message = jpegQuiet;
    err.mgr.emit_message = jpegWarning;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_create_decompress(&d);
    jpeg_progress_mgr progress{};
    progress.progress_monitor = jpegScanLimit;
    d.progress = &progress;
    jpeg_mem_src(&d, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK || !sizeReadable(d.image_width, d.image_height) ||
        !jpegBlocksFit(d.image_width, d.image_height, d.src->bytes_in_buffer) ||
        d.jpeg_color_space == JCS_CMYK || d.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    const int width = int(d.image_width), height = int(d.image_height);
    if (pic && uint64_t(width) * uint64_t(height) * 3 > kJpegTrustedBytes && !jpegPass(data, size, nullptr)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    if (!pic) {
        row.resize(size_t(width) * 3);
    } else if (!made.Create(width, height, nullptr, 24)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    d.out_color_space = JCS_EXT_BGR;
    // Whole-picture buffers of progressive files follow the bytes too.
    d.mem->max_memory_to_use =
        long(std::min<uint64_t>((uint64_t(64) << 20) + uint64_t(size) * 512, uint64_t(1) << 31));
    jpeg_start_decompress(&d);
    if (d.output_components != 3 || int(d.output_width) != width || int(d.output_height) != height) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    while (d.output_scanline < d.output_height && !(pic == nullptr && err.dataEnded)) {
        JSAMPROW p = pic ? made.scanLine(int(d.output_scanline)) : row.data();
        jpeg_read_scanlines(&d, &p, 1);
    }
    const bool whole = !err.dataEnded;
    if (pic == nullptr) {
        jpeg_destroy_decompress(&d);
        return whole;
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    *pic = std::move(made);
    return true;
}

} // namespace

bool decodeJpeg(const uint8_t* data, size_t size, TCorvanBitmap& out) {
    if (!data || size == 0) return false;
    return jpegPass(data, size, &out);
}

} // namespace kentra
