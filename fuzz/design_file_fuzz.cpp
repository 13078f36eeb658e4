// Opens arbitrary bytes as a design file of any version, then saves and reopens the result,
// and reads the same bytes as a file manager preview.
#include <cstddef>
#include <cstdint>

#include "core/document/design_file.h"

using namespace kentra;

namespace {
constexpr size_t kDeflatedPictureBytes = size_t(64) << 10;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MachineDefaults defaults;
    Document doc;
    doc.startUp(defaults);
    const DesignFileResult read = openDesignFromMemory(data, size, doc, defaults, "fuzz.trc");
    // Whatever was read must save and read back. A file refused before its first record leaves the
    // fresh design, whose round trip is the same every time: it is made once.
    static bool freshDone = false;
    const bool roundTrip = read.replaced || !freshDone;
    freshDone = true;
    // One buffer for every run: its pages stay mapped, so a large design is not paid for in page
    // faults and zero fills on every input.
    static BinWriter w;
    w.buffer().clear();
    // Deflating a large picture at the file's compression level costs many times the rest of a
    // run. Small pictures keep the compressed writer covered (the deflate and the raw fallback);
    // a larger one goes through the round trip uncompressed, which checks the same fields.
    const int compression = doc.simulationImage.pixelBytes() > kDeflatedPictureBytes ? 0 : 2;
    if (roundTrip && writeDesign(doc, compression, w)) {
        Document again;
        DesignFileResult r = openDesignFromMemory(w.buffer().data(), w.size(), again, defaults);
        if (!r.ok()) __builtin_trap();
    }
    // A buffer grown by an unusually large design is given back rather than kept for all runs.
    if (w.buffer().capacity() > (size_t(64) << 20)) w.buffer() = {};
    TCorvanBitmap preview;
    MainData record;
    readPreviewFromMemory(data, size, &preview, record, defaults);
    return 0;
}
