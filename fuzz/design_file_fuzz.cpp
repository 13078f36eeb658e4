// Opens arbitrary bytes as a design file of any version, then saves and reopens the result,
// and reads the same bytes as a file manager preview.
#include <cstddef>
#include <cstdint>

#include "core/document/design_file.h"

using namespace kentra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MachineDefaults defaults;
    Document doc;
    doc.startUp(defaults);
    openDesignFromMemory(data, size, doc, defaults, "fuzz.trc");
    // Whatever was read must save and read back.
    BinWriter w;
    if (writeDesign(doc, 2, w)) {
        Document again;
        DesignFileResult r = openDesignFromMemory(w.buffer().data(), w.size(), again, defaults);
        if (!r.ok()) __builtin_trap();
    }
    TCorvanBitmap preview;
    MainData record;
    readPreviewFromMemory(data, size, &preview, record, defaults);
    return 0;
}
