// Reads arbitrary bytes as yarn record blocks, yarn-use blocks and legacy yarn entries.
#include <cstddef>
#include <cstdint>

#include "core/yarn/yarn.h"

using namespace kentra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BinReader r(data, size);
    while (r.ok() && r.remaining() > 0) {
        Yarn y = createDefaultYarn();
        if (!readYarn(r, y)) break;
        if (y.imageSize != int32_t(y.image.size())) __builtin_trap();
        // A yarn read must write and read back to the same bytes.
        BinWriter w;
        writeYarn(w, y);
        BinReader back(w.buffer());
        Yarn z = createDefaultYarn();
        if (!readYarn(back, z) || back.remaining() != 0) __builtin_trap();
        BinWriter w2;
        writeYarn(w2, z);
        if (w2.buffer() != w.buffer()) __builtin_trap();
        specText(y);
    }
    BinReader u(data, size);
    YarnUse use;
    readYarnUse(u, use);
    BinReader e(data, size);
    Yarn legacy;
    readLegacyYarnEntry(e, 0, legacy, use);
    return 0;
}
