// PNG writing of our own: the rows are filtered and deflated in bands on every core, and the
// bands are joined into the one zlib stream a PNG holds (each band but the last ends on a byte
// boundary with a sync flush; the checksums are combined), then handed on band by band in order,
// so a file is written while later bands are still being compressed. The deflate is the storage
// library's fast compressor (isa-l's igzip), several times the speed of zlib's fastest level at
// about its size; zlib does the checksums.
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/image_files.h"
#include "core/imaging/png_writer.h"
#include "core/io/atomic_file_writer.h"
#include "core/io/file_io.h"
#include "core/simulation/band_pool.h"

namespace kentra {

namespace {

enum PngFilter : uint8_t {
    kFilterNone = 0,
    kFilterSub = 1,
    kFilterUp = 2,
    kFilterAverage = 3,
    kFilterPaeth = 4
};


// The raw bytes of one row as the PNG holds them: red-green-blue for colour pictures, the
// indices (packed as the picture packs them) for palette pictures.
void rawRow(const TCorvanBitmap& pic, int y, uint8_t* out, size_t rowBytes) {
    const uint8_t* s = pic.scanLine(y);
    if (pic.bits() != 24) {
        std::memcpy(out, s, rowBytes);
        return;
    }
    for (size_t x = 0; x < rowBytes; x += 3) {
        out[x] = s[x + 2];
        out[x + 1] = s[x + 1];
        out[x + 2] = s[x];
    }
}

// The row filtered by each of Sub, Up and Paeth; the one whose bytes, read as signed, sum smallest
// in magnitude (the usual heuristic) is written after its filter byte. Palette pictures are not
// filtered: neighbouring indices say nothing about each other. prev is the row above, zeros above
// the first. Written without branches in the loops, so the compiler can take many bytes a step.
void filterRow(const uint8_t* __restrict row, const uint8_t* __restrict prev, size_t n, size_t bpp,
               bool palette, uint8_t* __restrict out, uint8_t* __restrict scratch) {
    if (palette) {
        out[0] = kFilterNone;
        std::memcpy(out + 1, row, n);
        return;
    }
    uint8_t* __restrict sub = scratch;
    uint8_t* __restrict up = scratch + n;
    uint8_t* __restrict pa = scratch + 2 * n;
    // The first pixel has nothing on its left: Sub keeps it, Paeth predicts from above.
    for (size_t i = 0; i < bpp && i < n; ++i) {
        sub[i] = row[i];
        up[i] = pa[i] = uint8_t(row[i] - prev[i]);
    }
    for (size_t i = bpp; i < n; ++i) {
        // Paeth: of left a, above b and upper left c, the one nearest to a + b - c.
        const int16_t a = row[i - bpp], b = prev[i], c = prev[i - bpp];
        const int16_t da = int16_t(std::abs(b - c)), db = int16_t(std::abs(a - c)),
                      dc = int16_t(std::abs(a + b - 2 * c));
        const int16_t predicted = da <= db && da <= dc ? a : db <= dc ? b : c;
        sub[i] = uint8_t(row[i] - a);
        up[i] = uint8_t(row[i] - b);
        pa[i] = uint8_t(row[i] - predicted);
    }
    // Sums in 32 bits over stretches short enough not to overflow them (the wider sums would halve
    // the bytes a step takes).
    uint64_t sSub = 0, sUp = 0, sPa = 0;
    for (size_t from = 0; from < n; from += size_t(1) << 24) {
        const size_t to = std::min(n, from + (size_t(1) << 24));
        uint32_t tSub = 0, tUp = 0, tPa = 0;
        for (size_t i = from; i < to; ++i) {
            tSub += std::min<uint32_t>(sub[i], 256u - sub[i]);
            tUp += std::min<uint32_t>(up[i], 256u - up[i]);
            tPa += std::min<uint32_t>(pa[i], 256u - pa[i]);
        }
        sSub += tSub, sUp += tUp, sPa += tPa;
    }
    const uint8_t* best = pa;
    uint8_t kind = kFilterPaeth;
    if (sSub <= sUp && sSub <= sPa)
        best = sub, kind = kFilterSub;
    else if (sUp <= sPa)
        best = up, kind = kFilterUp;
    out[0] = kind;
    std::memcpy(out + 1, best, n);
}

void put32(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x >> 24)), v.push_back(uint8_t(x >> 16)), v.push_back(uint8_t(x >> 8)),
        v.push_back(uint8_t(x));
}

// One chunk: length, type, data, CRC of type and data.
bool writeChunk(const PngSink& sink, const char (&type)[5], const uint8_t* data, size_t size) {
    std::vector<uint8_t> head;
    put32(head, uint32_t(size));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    for (size_t done = 0; done < size;) {
        const uInt step = uInt(std::min<size_t>(size - done, 1u << 30));
        crc = crc32(crc, data + done, step);
        done += step;
    }
    std::vector<uint8_t> tail;
    put32(tail, uint32_t(crc));
    return sink(head.data(), head.size()) && (size == 0 || sink(data, size)) &&
           sink(tail.data(), tail.size());
}

struct Band {
    std::vector<uint8_t> deflated;
    uLong adler = 1;
    size_t rawBytes = 0;
    bool ok = false;
    std::atomic<bool> done{false};
};

constexpr size_t kBandBytes = size_t(2) << 20;
// igzip's level 3: on the large fabric picture as small as the reference library's default, at
// about twice the speed of zlib's fastest level. Its levels 1 and 2 hash too coarsely for the
// filtered rows of a fabric picture: their files come out twice as large.
constexpr int kLevel = 3;

// Raw deflate of one band. A band that is not the last ends with a sync flush (an empty stored
// block on a byte boundary), so the next band's blocks follow on; the last one ends the stream.
bool deflateBand(const std::vector<uint8_t>& in, bool last, std::vector<uint8_t>& out) {
    std::vector<uint8_t> levelBuf(ISAL_DEF_LVL3_DEFAULT);
    isal_zstream z;
    isal_deflate_init(&z);
    z.level = kLevel;
    z.level_buf = levelBuf.data();
    z.level_buf_size = uint32_t(levelBuf.size());
    z.gzip_flag = IGZIP_DEFLATE;
    z.end_of_stream = last ? 1 : 0;
    z.flush = SYNC_FLUSH;
    z.next_in = const_cast<uint8_t*>(in.data());
    z.avail_in = uint32_t(in.size());
    out.resize(in.size() + in.size() / 8 + 1024);
    // Each call stops when the input is used up or the output is full; a call that neither
    // finishes nor fills the output makes no progress, which would be a fault of the compressor.
    for (int calls = 0; calls < 64; ++calls) {
        z.next_out = out.data() + z.total_out;
        z.avail_out = uint32_t(out.size() - z.total_out);
        if (isal_deflate(&z) != COMP_OK) return false;
        const bool finished = last ? z.internal_state.state == ZSTATE_END
                                   : z.avail_in == 0 && z.internal_state.state == ZSTATE_NEW_HDR;
        if (finished) {
            out.resize(z.total_out);
            return true;
        }
        if (z.avail_out == 0) out.resize(out.size() + out.size() / 2);
    }
    return false;
}

} // namespace

bool writePng(const TCorvanBitmap& pic, const PngSink& sink, int threads) {
    if (pic.empty()) return false;
    const int w = pic.width(), h = pic.height();
    const bool palette = pic.bits() != 24;
    const int depth = pic.bits() == 1 ? 1 : 8;
    const int bpp = palette ? 1 : 3;
    const size_t rowBytes = pic.bits() == 24  ? size_t(w) * 3
                            : pic.bits() == 8 ? size_t(w)
                                              : (size_t(w) + 7) / 8;

    std::vector<uint8_t> head = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!sink(head.data(), head.size())) return false;
    std::vector<uint8_t> ihdr;
    put32(ihdr, uint32_t(w));
    put32(ihdr, uint32_t(h));
    ihdr.push_back(uint8_t(depth));
    ihdr.push_back(palette ? 3 : 2);
    ihdr.push_back(0), ihdr.push_back(0), ihdr.push_back(0); // deflate, adaptive filters, no interlace
    if (!writeChunk(sink, "IHDR", ihdr.data(), ihdr.size())) return false;
    if (palette) {
        const int n = pic.bits() == 8 ? 256 : 2;
        std::vector<uint8_t> plte;
        for (int i = 0; i < n; ++i) {
            const uint32_t c = pic.palette()[size_t(i)];
            plte.push_back(uint8_t(c)), plte.push_back(uint8_t(c >> 8)), plte.push_back(uint8_t(c >> 16));
        }
        if (!writeChunk(sink, "PLTE", plte.data(), plte.size())) return false;
    }

    const int rowsPerBand = int(std::clamp<size_t>(kBandBytes / (rowBytes + 1), 1, size_t(h)));
    const int bandCount = (h + rowsPerBand - 1) / rowsPerBand;
    std::unique_ptr<Band[]> bands(new Band[size_t(bandCount)]);

    BandPool pool(threads);
    auto compress = [&](int index, int) {
        Band& band = bands[size_t(index)];
        const int y0 = index * rowsPerBand, y1 = std::min(h, y0 + rowsPerBand);
        std::vector<uint8_t> prev(rowBytes), row(rowBytes), scratch(3 * rowBytes); // prev: zeros above row 0
        std::vector<uint8_t> filtered(size_t(y1 - y0) * (rowBytes + 1));
        if (y0 > 0) rawRow(pic, y0 - 1, prev.data(), rowBytes);
        for (int y = y0; y < y1; ++y) {
            rawRow(pic, y, row.data(), rowBytes);
            filterRow(row.data(), prev.data(), rowBytes, size_t(bpp), palette,
                      filtered.data() + size_t(y - y0) * (rowBytes + 1), scratch.data());
            std::swap(row, prev);
        }
        band.rawBytes = filtered.size();
        band.adler = isal_adler32(1, filtered.data(), filtered.size());
        band.ok = deflateBand(filtered, index == bandCount - 1, band.deflated);
        band.done.store(true, std::memory_order_release);
    };

    // Finished bands go out in order from the calling thread while the others still work.
    int written = 0;
    bool ok = true;
    uLong adler = 1;
    auto flushDone = [&] {
        while (ok && written < bandCount && bands[size_t(written)].done.load(std::memory_order_acquire)) {
            Band& band = bands[size_t(written)];
            std::vector<uint8_t> data;
            if (!band.ok) {
                ok = false;
                break;
            }
            if (written == 0) data = {0x78, 0x01}; // zlib header: deflate, 32 KiB window, fastest level
            data.insert(data.end(), band.deflated.begin(), band.deflated.end());
            adler = adler32_combine(adler, band.adler, z_off_t(band.rawBytes));
            if (written == bandCount - 1) put32(data, uint32_t(adler));
            ok = writeChunk(sink, "IDAT", data.data(), data.size());
            std::vector<uint8_t>().swap(band.deflated);
            ++written;
        }
    };
    pool.run(bandCount, compress, flushDone);
    flushDone();
    if (!ok || written != bandCount) return false;
    return writeChunk(sink, "IEND", nullptr, 0);
}

bool encodePng(const TCorvanBitmap& pic, std::vector<uint8_t>& out) try {
    std::vector<uint8_t> bytes;
    const bool ok = writePng(pic, [&](const uint8_t* data, size_t size) {
        bytes.insert(bytes.end(), data, data + size);
        return true;
    });
    if (ok) out = std::move(bytes);
    return ok;
} catch (const std::bad_alloc&) {
    return false;
}

bool savePngFile(const TCorvanBitmap& pic, const std::string& path) try {
    AtomicFileWriter file(path);
    if (!writePng(pic, [&](const uint8_t* data, size_t size) { return file.write(data, size); }))
        return false;
    return file.commit() == ReadStatus::Ok;
} catch (const std::bad_alloc&) {
    return false;
}

} // namespace kentra
