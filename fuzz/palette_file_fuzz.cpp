// Palette files and colour records with tag blocks: any input must fail cleanly or round-trip.
#include "core/colour/palette.h"
#include "core/io/bin_reader.h"

#include <cstdlib>

using namespace kentra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPalette palette;
    if (palette.LoadFromBytes(data, size)) {
        // What was read is written in the current form and must read back the same.
        std::vector<uint8_t> bytes = palette.ToBytes();
        TPalette back;
        if (!back.LoadFromBytes(bytes.data(), bytes.size())) std::abort();
        for (int i = 0; i < TPalette::kSize; ++i) {
            const TColorData& a = palette.GetColorData(i);
            const TColorData& b = back.GetColorData(i);
            if (a.GetColor() != b.GetColor() || a.colorName != b.colorName) std::abort();
        }
    }
    // Records with the optional tag block, as DTP library files hold them.
    BinReader in(data, size);
    TAdditionalColorData tags;
    TColorData entry;
    while (in.ok() && in.remaining() > 0 && entry.LoadFromFile(in, true, &tags)) {
    }
    BinReader skip(data, size);
    entry.PassColorsFromFile(skip, true, 64);
    return 0;
}
