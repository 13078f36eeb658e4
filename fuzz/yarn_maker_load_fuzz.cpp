// Reads arbitrary bytes as a yarn design and makes it as the Yarn Maker does when it reads a
// design: geometry, strips, combination, hair and the rebuilt fancy layer, then the picture the
// yarn list imports and the design saved again.
#include <cstddef>
#include <cstdint>

#include "core/yarn/yarn_design.h"
#include "core/yarn/yarn_maker.h"

using namespace kentra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TYarnData d;
    if (decodeYarnDesign(data, size, d) != ReadStatus::Ok) return 0;
    // Keep a run short: long yarns are valid but slow to render, and a yarn of 100 pixels still
    // goes through every drawing step.
    if (d.length > 100) d.length = 100;
    // Hairs cost rows x width x hair length; the densest hair on the thinnest yarn takes half a
    // second a run here without drawing anything a lighter density does not.
    if (d.hairDensity > 10) d.hairDensity = 10;
    YarnMaker m(1);
    if (m.Load(d) != ReadStatus::Ok) return 0;
    const std::vector<uint8_t> image = m.importImage();
    if (image.size() != size_t(m.base.width()) * 300) __builtin_trap();
    TYarnData out;
    if (m.prepareDesign(out) && !yarnDesignValuesUsable(out)) __builtin_trap();
    return 0;
}
