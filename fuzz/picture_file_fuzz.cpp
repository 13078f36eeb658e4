// Picture files as the capture window, the property sheet's logo and the splash read them: BMP,
// PNG and JPEG told apart by their first bytes. A picture that reads must write as PNG and read
// back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/image_files.h"

using namespace kentra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TCorvanBitmap pic;
    if (!decodePicture(data, size, pic)) return 0;
    if (pic.empty() || pic.bits() != 24) __builtin_trap();
    std::vector<uint8_t> png;
    if (!encodePng(pic, png)) __builtin_trap();
    TCorvanBitmap back;
    if (!decodePng(png.data(), png.size(), back) || back.pixelBytes() != pic.pixelBytes() ||
        std::memcmp(back.pixels(), pic.pixels(), pic.pixelBytes()) != 0)
        __builtin_trap();
    return 0;
}
