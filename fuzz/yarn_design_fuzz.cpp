// Reads arbitrary bytes as a yarn design file, draws its thumbnail, imports it into a yarn, and checks that
// what was read writes and reads back to the same bytes.
#include <cstddef>
#include <cstdint>

#include "core/imaging/corvan_bitmap.h"
#include "core/yarn/yarn.h"
#include "core/yarn/yarn_design.h"

using namespace kentra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TYarnData d;
    d.setComponents({TInfor{}});
    const TYarnData before = d;
    if (decodeYarnDesign(data, size, d) != ReadStatus::Ok) {
        // A failed read leaves the design as it was.
        if (!(d == before)) __builtin_trap();
        return 0;
    }
    if (!yarnDesignValuesUsable(d)) __builtin_trap();
    TCorvanBitmap canvas;
    if (canvas.Create(120, 104, nullptr, 24)) drawYarnDesignThumbnail(d, canvas, 2, 2, 96);
    std::vector<Yarn> yarns(1);
    const bool wholeRows = d.picture.size() % 300 == 0;
    if ((importYarnDesignIntoRow(yarns, 1, d, d.picture) == 0) != wholeRows) __builtin_trap();
    const std::vector<uint8_t> bytes = encodeYarnDesign(d);
    TYarnData back;
    if (decodeYarnDesign(bytes.data(), bytes.size(), back) != ReadStatus::Ok) __builtin_trap();
    if (encodeYarnDesign(back) != bytes) __builtin_trap();
    return 0;
}
