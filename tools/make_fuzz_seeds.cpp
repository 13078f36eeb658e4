// Writes the seeds of the fuzz targets whose inputs are single records (the blocks beside the
// layer, cost records, yarn blocks): each record of the richest test designs through its own
// writer, prefixed by the byte that picks its reader where the target takes one. Also small whole
// designs (few courses, raw and compressed, with and without a simulation picture) and a settings
// file written by the settings writers: the fuzzers spend their time on inputs of this size.
// Usage: make_fuzz_seeds [source dir]
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/capture/capture_calibration.h"
#include "core/document/design_file.h"
#include "core/files/file_manager_settings.h"
#include "core/io/bin_writer.h"
#include "core/io/file_io.h"
#include "core/printing/print_settings.h"
#include "core/production/meta_data.h"
#include "core/settings/environment_settings.h"
#include "core/settings/ini_file.h"

using namespace kentra;

namespace {

std::string g_root = KENTRA_SOURCE_DIR;

void put(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes,
         int pick = -1) {
    std::vector<uint8_t> out;
    if (pick >= 0) out.push_back(uint8_t(pick));
    out.insert(out.end(), bytes.begin(), bytes.end());
    const std::string folder = g_root + "/fuzz/corpus/" + target;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string path = folder + "/" + name;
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
        MetaData withLogo = d.metaData;
        if (readWholeFile(g_root + "/data/cell.bmp", withLogo.logo) == ReadStatus::Ok) {
            withLogo.remarks = {"first", "second"};
            put("document_blocks_fuzz", stem + "_meta_logo", bytesOf(withLogo), 0);
        }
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

    for (int bars : {1, 6})
        for (int compression : {0, 2})
            for (bool picture : {false, true}) {
                Document d;
                d.startUp(MachineDefaults{});
                d.setBarCount(bars);
                d.setCourseCount(2);
                if (picture) {
                    TCorvanBitmap pic;
                    pic.Create(8, 6, nullptr, 24);
                    for (size_t i = 0; i < pic.pixelBytes(); ++i) pic.pixels()[i] = uint8_t(i * 37);
                    d.simulationImage = std::move(pic);
                }
                d.normalize();
                BinWriter w;
                writeDesign(d, compression, w);
                char name[40];
                std::snprintf(name, sizeof name, "small_%dbar_c%d%s", bars, compression,
                              picture ? "_picture" : "");
                put("design_file_fuzz", name, w.buffer());
            }

    IniFile ini;
    ini.setAutoSave(false);
    writeMachineSettings(ini, MachineDefaults{});
    writePrintSettings(ini, PrintSettings{});
    writeFileManagerSettings(ini, FileManagerSettings{});
    CaptureCalibration{}.write(ini);
    const std::string text = ini.text();
    put("ini_file_fuzz", "settings", std::vector<uint8_t>(text.begin(), text.end()));
    return 0;
}
