// The BMP reader (splash picture, cell tiles, logos inside design files). A picture that reads must
// survive a write and a second read unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/image_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kentra::TCorvanBitmap pic;
    if (!kentra::decodeBmp(data, size, pic)) return 0;
    std::vector<uint8_t> bytes;
    if (!kentra::encodeBmp(pic, bytes)) abort();
    kentra::TCorvanBitmap back;
    if (!kentra::decodeBmp(bytes.data(), bytes.size(), back)) abort();
    if (back.pixelBytes() != pic.pixelBytes() ||
        std::memcmp(back.pixels(), pic.pixels(), pic.pixelBytes()) != 0)
        abort();
    return 0;
}
