// The design text reader: any bytes either give a design that the design file writer takes and
// the design checks can run over, or an error with a place inside the text. A referenced logo
// reads as the input's own bytes, so the BMP check is reached too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/design_check/design_check.h"
#include "core/design_text/design_text.h"
#include "core/document/design_file.h"

using namespace kentra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Document doc;
    doc.startUp(MachineDefaults{});
    const DesignTextImport r =
        importDesignText(text, doc, MachineDefaults{}, [&](const std::string&, std::vector<uint8_t>& bytes) {
            bytes.assign(data, data + size);
            return true;
        });
    if (!r.ok) {
        // A place, when given, lies within the text.
        if (r.error.line < 0 || r.error.column < 0) std::abort();
        return 0;
    }
    checkDesign(doc);
    BinWriter w;
    writeDesign(doc, 0, w);
    // What was read is written back the same way.
    const DesignTextExport once = exportDesignText(doc, r.layerMode, "fuzz");
    Document again;
    again.startUp(MachineDefaults{});
    const DesignTextImport back = importDesignText(once.text, again, MachineDefaults{},
                                                   [&](const std::string&, std::vector<uint8_t>& bytes) {
                                                       bytes.assign(data, data + size);
                                                       return true;
                                                   });
    if (!back.ok || exportDesignText(again, r.layerMode, "fuzz").text != once.text) std::abort();
    return 0;
}
