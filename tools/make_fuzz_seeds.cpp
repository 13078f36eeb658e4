// Writes the seeds of the fuzz targets whose inputs are single records (the blocks beside the
// layer, cost records, yarn blocks): each record of the richest test designs through its own
// writer, prefixed by the byte that picks its reader where the target takes one.
// Usage: make_fuzz_seeds [source dir]
#include <cstdio>
#include <string>
#include <vector>

#include "core/document/design_file.h"
#include "core/io/bin_writer.h"
#include "core/io/file_io.h"

using namespace kentra;

namespace {

std::string g_root = KENTRA_SOURCE_DIR;

void put(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes,
         int pick = -1) {
    std::vector<uint8_t> out;
    if (pick >= 0) out.push_back(uint8_t(pick));
    out.insert(out.end(), bytes.begin(), bytes.end());
    const std::string path = g_root + "/fuzz/corpus/" + target + "/" + name;
    if (saveFileAtomic(path, out) != ReadStatus::Ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

template <class Record> std::vector<uint8_t> bytesOf(const Record& r) {
    BinWriter w;
    r.write(w);
    return std::move(w.buffer());
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) g_root = argv[1];
    for (const char* design : {"tests/data/document/rich_v102.trc", "examples/el_repeat.trc"}) {
        Document d;
        d.startUp(MachineDefaults{});
        if (!openDesign(g_root + "/" + design, d, MachineDefaults{}).ok()) {
            std::fprintf(stderr, "cannot read %s\n", design);
            return 1;
        }
        std::string stem = design;
        stem = stem.substr(stem.find_last_of('/') + 1);
        stem = stem.substr(0, stem.find('.'));
        // The picks of document_blocks_fuzz: meta data, treatment (new and old layout), simulation
        // settings, chart settings, cost.
        put("document_blocks_fuzz", stem + "_meta", bytesOf(d.metaData), 0);
        put("document_blocks_fuzz", stem + "_treatment", bytesOf(d.treatment), 1);
        std::vector<uint8_t> oldTreatment = {uint8_t(d.treatment.method), 0, 0, 0, 0, 0, 0, 0};
        put("document_blocks_fuzz", stem + "_treatment_old", oldTreatment, 2);
        put("document_blocks_fuzz", stem + "_simulation", bytesOf(d.simulationData), 3);
        put("document_blocks_fuzz", stem + "_chart", bytesOf(d.chartSettings), 4);
        put("document_blocks_fuzz", stem + "_cost", bytesOf(d.cost), 5);
        put("cost_file_fuzz", stem, bytesOf(d.cost));
        BinWriter yarns;
        for (const Yarn& y : d.velLayer->yarns) writeYarn(yarns, y);
        put("yarn_block_fuzz", stem + "_yarns", yarns.buffer());
        BinWriter uses;
        for (const YarnUse& u : d.velLayer->yarnUses) writeYarnUse(uses, u);
        put("yarn_block_fuzz", stem + "_uses", uses.buffer());
    }
    return 0;
}
