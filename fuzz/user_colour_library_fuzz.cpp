// User colour libraries: any input must fail cleanly or round-trip byte for byte in its records.
#include "core/colour/user_color_library.h"

#include <cstdlib>

using namespace kentra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<TUserColorRecord> records;
    if (readUserColorLibrary(data, size, records) != ReadStatus::Ok) {
        // A failed read must leave the vector empty; any record kept after an error stops the run.
        if (!records.empty()) std::abort();
        return 0;
    }
    const std::vector<uint8_t> bytes = userColorLibraryBytes(records);
    std::vector<TUserColorRecord> back;
    // The records written back must read again without error and compare equal to those first
    // read.
    if (readUserColorLibrary(bytes.data(), bytes.size(), back) != ReadStatus::Ok) std::abort();
    if (back != records) std::abort();
    for (const TUserColorRecord& r : records) {
        userColorCode(r, nullptr);
        userColorEntry(r, "fuzz");
    }
    // The whole record list is passed on, its count included, so libraries of any length reach the
    // placing code.
    placeUserColours(records, selectionColours(0, 0, 40, 6, int(records.size())), 2, "fuzz");
    return 0;
}
