// Compressed pixel blocks: the first four bytes choose the expected size and the code, the rest is
// the stored block. A block that reads must write and read back to the same bytes, and the checks
// made before allocating must agree with the read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/imaging/pixel_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const size_t expected = (size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2] & 0x0F) << 16);
    const int code = data[3] % 4;
    kentra::BinReader r(data + 4, size - 4);
    // The checks the readers ask before allocating: a block that cannot fill the size never expands
    // to it, and one that reads is exactly one that the dry run said expands.
    const bool canFill = kentra::pixelBlockCanFill(r, expected, code);
    const bool expands = kentra::pixelBlockExpandsTo(r, expected, code);
    if (!canFill) {
        if (expands) abort();
        return 0;
    }
    std::vector<uint8_t> out(expected);
    const bool read = kentra::readPixelBlock(r, out.data(), out.size(), code);
    if (read != expands) abort();
    if (!read) return 0;
    kentra::BinWriter w;
    if (!kentra::writePixelBlock(w, out.data(), out.size(), code)) abort();
    kentra::BinReader again(w.buffer());
    std::vector<uint8_t> back(expected);
    if (!kentra::readPixelBlock(again, back.data(), back.size(), code) || back != out) abort();
    return 0;
}
