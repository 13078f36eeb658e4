// Reads arbitrary bytes as a single-yarn file, over a default yarn and over a yarn with an image,
// and puts whatever was read through the yarn list's cells, preview and a write-read round trip.
#include <cstddef>
#include <cstdint>

#include "core/yarn/yarn_file.h"
#include "core/yarn/yarn_list.h"

using namespace kentra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Yarn withImage = createDefaultYarn();
    withImage.hasImage = 1;
    withImage.setImage(std::vector<uint8_t>(600, 0x80));
    for (Yarn start : {createDefaultYarn(), withImage}) {
        const std::vector<uint8_t> before = encodeYarnFile(start);
        const ReadStatus result = decodeYarnFile(data, size, start);
        // A failed read leaves the yarn as it was.
        if (result != ReadStatus::Ok && encodeYarnFile(start) != before) __builtin_trap();
        if (start.imageSize != int32_t(start.image.size())) __builtin_trap();
        std::vector<Yarn> yarns{start};
        for (int c = 0; c < kYarnListColumns; ++c) yarnListCellText(yarns, 1, c);
        yarnFilePreviewText(start);
        const std::vector<uint8_t> px = yarnPreviewPixels(start);
        if (!px.empty() && px.size() != size_t(kYarnPreviewWidth * kYarnPreviewHeight * 3)) __builtin_trap();
        // What was read writes and reads back to the same bytes.
        const std::vector<uint8_t> bytes = encodeYarnFile(start);
        Yarn back = createDefaultYarn();
        if (decodeYarnFile(bytes.data(), bytes.size(), back) != ReadStatus::Ok) __builtin_trap();
        if (encodeYarnFile(back) != bytes) __builtin_trap();
    }
    return 0;
}
