// The lapping text readers: Mode 1 lines, Mode 2 memo and field texts, EL texts with their
// expansion and search, the Input window's data check, and layer files. The first byte picks
// the reader; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/document/vel.h"
#include "core/lapping/el_data.h"
#include "core/lapping/lapping_text.h"

using namespace kentra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t pick = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    Vel bar;
    bar.resizeCourses(1 + pick % 40);
    switch (pick % 5) {
    case 0:
        applyMode1Lines(bar, splitMemoLines(text));
        break;
    case 1:
        applyMode2Memo(bar, text);
        applyMode2Field(bar, text);
        break;
    case 2: {
        const ElExpansion e = expandElText(text);
        if (e.ok && !e.cut) applyElExpansion(bar, e.expanded);
        int32_t s = 0, end = 0;
        if (elSearchCourse(text, pick, s, end) && (s < 0 || end < s || size_t(end) > text.size()))
            __builtin_trap();
        elRepeatItemVisible(text, pick);
        break;
    }
    case 3: {
        elDataCheck(text);
        ElInputEditor ed;
        std::string memo = text;
        ed.edit(memo, text, "1");
        ed.undo(memo);
        ed.redo(memo);
        break;
    }
    default: {
        const auto lines = parseLayerFile(data + 1, size - 1);
        applyMode1Lines(bar, lines);
        if (joinMemoLines(lines).size() > 2 * size + 2 * lines.size()) __builtin_trap();
        break;
    }
    }
    return 0;
}
