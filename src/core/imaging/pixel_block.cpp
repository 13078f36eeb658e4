#include "core/imaging/pixel_block.h"

#include <climits>
#include <new>
#include <vector>
#include <zlib.h>

namespace kentra {

bool writePixelBlock(BinWriter& w, const uint8_t* bytes, size_t size, int compression) {
    if (compression == 0) {
        w.bytes(bytes, size);
        return true;
    }
    if (compression != 2 || size > size_t(INT32_MAX)) return false;
    // One pass into a buffer that always suffices. zlib's stream does not depend on the room it is
    // given, so this stores exactly what trying S/4, S/3, S/2 and S bytes in turn would store,
    // without compressing a poorly shrinking picture up to four times.
    std::vector<uint8_t> out;
    try {
        out.resize(compressBound(uLong(size)));
    } catch (const std::bad_alloc&) {
        out.clear();
    }
    if (!out.empty()) {
        uLongf n = uLongf(out.size());
        // A stream as long as the block would read back as raw bytes.
        if (compress(out.data(), &n, bytes, uLong(size)) == Z_OK && n < size) {
            w.i32(int32_t(n));
            w.bytes(out.data(), n);
            return true;
        }
    }
    w.i32(int32_t(size));
    w.bytes(bytes, size);
    return true;
}

bool readPixelBlock(BinReader& r, uint8_t* out, size_t size, int compression) {
    if (compression == 0) return r.bytes(out, size);
    if (compression != 2) return false;
    int32_t n = r.i32();
    if (r.failed()) return false;
    if (n < 0) {
        r.fail(BinReader::Error::Invalid);
        return false;
    }
    if (size_t(n) >= size) return r.bytes(out, size);
    const uint8_t* stream = r.view(size_t(n));
    if (!stream) return false;
    if (size > ULONG_MAX) return false;
    uLongf got = uLongf(size);
    int rc = uncompress(out, &got, stream, uLong(n));
    return rc == Z_OK && got == size;
}

// zlib's deflate cannot do better than about 1032:1; a little slack covers the stream's framing.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kInflateSlack = 4096;

bool pixelBlockCanFill(const BinReader& r, uint64_t size, int compression) {
    if (compression == 0) return size <= r.remaining();
    if (compression != 2) return false;
    BinReader peek = r;
    const int32_t n = peek.i32();
    if (peek.failed() || n < 0 || uint64_t(n) > peek.remaining()) return false;
    if (uint64_t(n) >= size) return size <= peek.remaining();
    return size <= uint64_t(n) * kMaxInflateRatio + kInflateSlack;
}

bool pixelBlockExpandsTo(const BinReader& r, uint64_t size, int compression) {
    if (compression == 0) return size <= r.remaining();
    if (compression != 2) return false;
    BinReader peek = r;
    const int32_t n = peek.i32();
    if (peek.failed() || n < 0 || uint64_t(n) > peek.remaining()) return false;
    if (uint64_t(n) >= size) return size <= peek.remaining();
    const uint8_t* stream = peek.view(size_t(n));
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    uint8_t scratch[1 << 15];
    z.next_in = const_cast<Bytef*>(stream);
    z.avail_in = uInt(n);
    uint64_t produced = 0;
    int rc = Z_OK;
    // One byte beyond `size` is enough to tell a stream that overshoots.
    while (rc == Z_OK && produced <= size) {
        z.next_out = scratch;
        z.avail_out = sizeof scratch;
        rc = inflate(&z, Z_NO_FLUSH);
        produced += sizeof scratch - z.avail_out;
        if (rc == Z_BUF_ERROR && z.avail_out != 0) break; // input used up before the end
        if (rc == Z_BUF_ERROR) rc = Z_OK;
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END && produced == size;
}

bool skipPixelBlock(BinReader& r, uint64_t size, int compression) {
    if (compression == 0) return r.skip(size_t(size));
    if (compression != 2) return false;
    const int32_t n = r.i32();
    if (r.failed()) return false;
    if (n < 0) {
        r.fail(BinReader::Error::Invalid);
        return false;
    }
    return r.skip(uint64_t(n) >= size ? size_t(size) : size_t(n));
}

} // namespace kentra
