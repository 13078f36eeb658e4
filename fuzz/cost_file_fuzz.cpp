// Reads arbitrary bytes as a cost file and prices a small fabric with whatever record came out,
// so odd figures (NaN, infinities, huge values) go through the sheet's arithmetic and texts.
#include <cstddef>
#include <cstdint>

#include "core/document/document.h"
#include "core/io/bin_reader.h"
#include "core/production/cost_sheet.h"
#include "core/settings/string_table.h"

using namespace kentra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Document doc = [] {
        Document d;
        d.startUp(MachineDefaults{});
        d.velLayer->yarns.resize(2, createDefaultYarn());
        d.velLayer->yarns[1].material = 3;
        YarnUse a, b;
        a.weightPerYard = 120;
        a.percent = 80;
        b.yarnIndex = 1;
        b.barIndex = 1;
        b.weightPerYard = 30;
        b.percent = 20;
        d.velLayer->yarnUses = {a, b};
        return d;
    }();
    BinReader r(data, size);
    CostData cost;
    cost.read(r);
    for (int i = 0; i < CostData::kCostNames; ++i)
        if (cost.costName(i).size() >= CostData::kNameField) __builtin_trap();
    doc.cost = cost;
    static const TStringTable table;
    const CostSheet sheet = computeCostSheet(doc);
    const CostSheetTexts texts = costSheetTexts(sheet, doc, table, "2024.01.01");
    if (texts.costRows.size() != 19 || texts.yarnRows.size() != 2) __builtin_trap();
    return 0;
}
