// PNG and JPEG through libpng's simplified interface and libjpeg.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

} // namespace

bool encodePng(const TCorvanBitmap& pic, std::vector<uint8_t>& out) {
    if (pic.empty()) return false;
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(pic.width());
    img.height = png_uint_32(pic.height());
    std::vector<uint8_t> indices;
    uint8_t colormap[256 * 3];
    const void* buffer = pic.pixels();
    png_int_32 stride = pic.bytesPerLine();
    const void* cmap = nullptr;
    if (pic.bits() == 24) {
        img.format = PNG_FORMAT_BGR;
    } else {
        const int n = pic.bits() == 8 ? 256 : 2;
        for (int i = 0; i < n; ++i) {
            const uint32_t c = pic.palette()[i];
            colormap[3 * i] = uint8_t(c >> 16), colormap[3 * i + 1] = uint8_t(c >> 8),
                         colormap[3 * i + 2] = uint8_t(c);
        }
        img.format = PNG_FORMAT_BGR_COLORMAP;
        img.colormap_entries = png_uint_32(n);
        cmap = colormap;
        if (pic.bits() == 1) {
            // The simplified writer takes one index a byte; it packs two-colour maps itself.
            indices.resize(size_t(pic.width()) * size_t(pic.height()));
            for (int y = 0; y < pic.height(); ++y)
                for (int x = 0; x < pic.width(); ++x)
                    indices[size_t(y) * pic.width() + x] = uint8_t(pixel::get(pic.scanLine(y), 1, x));
            buffer = indices.data();
            stride = pic.width();
        }
    }
    png_alloc_size_t bytes = 0;
    if (!png_image_write_to_memory(&img, nullptr, &bytes, 0, buffer, stride, cmap)) {
        png_image_free(&img);
        return false;
    }
    std::vector<uint8_t> data(bytes);
    if (!png_image_write_to_memory(&img, data.data(), &bytes, 0, buffer, stride, cmap)) {
        png_image_free(&img);
        return false;
    }
    data.resize(bytes);
    out = std::move(data);
    return true;
}

bool decodePng(const uint8_t* data, size_t size, TCorvanBitmap& out) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data, size)) return false;
    TCorvanBitmap pic;
    if (!sizeReadable(img.width, img.height) || !pic.Create(int(img.width), int(img.height), nullptr, 24)) {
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
};

[[noreturn]] void jpegFail(j_common_ptr c) {
    longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
}
void jpegQuiet(j_common_ptr) {}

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

bool decodeJpeg(const uint8_t* data, size_t size, TCorvanBitmap& out) {
    if (!data || size == 0) return false;
    TCorvanBitmap pic;
    jpeg_decompress_struct d;
    JpegError err;
    d.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.output_message = jpegQuiet;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK || !sizeReadable(d.image_width, d.image_height) ||
        d.jpeg_color_space == JCS_CMYK || d.jpeg_color_space == JCS_YCCK ||
        !pic.Create(int(d.image_width), int(d.image_height), nullptr, 24)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    d.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&d);
    if (d.output_components != 3 || int(d.output_width) != pic.width() ||
        int(d.output_height) != pic.height()) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    while (d.output_scanline < d.output_height) {
        JSAMPROW p = pic.scanLine(int(d.output_scanline));
        jpeg_read_scanlines(&d, &p, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    out = std::move(pic);
    return true;
}

} // namespace kentra
