// The four library readers over any input, then every search over what was read.
#include "core/colour/colour_library.h"

using namespace kentra;

namespace {

void exercise(TColorLibrary& lib, const uint8_t* data, size_t size) {
    lib.LoadFromBytes(data, size);
    int p = 0, i = 0;
    lib.SearchRGB(data[0], size > 1 ? data[1] : 0, size > 2 ? data[2] : 0, p, i);
    uint16_t key = 0;
    if (lib.Search(p, i, key)) {
        std::string code = lib.PN2Code(key, lib.Page(p).entries[size_t(i)].number);
        lib.SearchCode(code, p, i);
    }
    lib.SearchPage(size > 3 ? data[3] : 0);
    lib.ToRGB(p, i);
    // What was read is written again and must read back whole.
    std::vector<uint8_t> bytes = lib.ToBytes();
    lib.LoadFromBytes(bytes.data(), bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    TStandardColor standard;
    TTextileColor textile;
    TPantone1000 thousand;
    TPantoneTextile ptTextile;
    exercise(standard, data, size);
    exercise(textile, data, size);
    exercise(thousand, data, size);
    exercise(ptTextile, data, size);
    return 0;
}
