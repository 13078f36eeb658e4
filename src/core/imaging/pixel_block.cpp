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
    // Small output buffers first: a picture that shrinks well never needs the big one.
    const size_t capacities[] = {size / 4, size / 3, size / 2, size};
    std::vector<uint8_t> out;
    for (size_t cap : capacities) {
        if (cap == 0) continue;
        try {
            out.resize(cap);
        } catch (const std::bad_alloc&) {
            break;
        }
        uLongf n = uLongf(cap);
        int rc = compress(out.data(), &n, bytes, uLong(size));
        if (rc == Z_OK) {
            // A stream as long as the block would read back as raw bytes.
            if (n >= size) break;
            w.i32(int32_t(n));
            w.bytes(out.data(), n);
            return true;
        }
        if (rc != Z_BUF_ERROR) break;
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

} // namespace kentra
