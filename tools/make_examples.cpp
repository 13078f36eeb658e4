// Writes the sample designs of examples/: textbook warp-knitted structures, built through core.
//
//   make_examples OUTDIR
//
// Bars are named as on the machine: GB 1 is the front bar, which is the last bar index.
#include "core/document/design_file.h"
#include "core/document/document.h"
#include "core/io/codepage.h"
#include "core/production/composition.h"
#include "core/simulation/run_simulation.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace kentra;

namespace {

// Holds one yarn's figures, copied field by field into a Yarn by makeYarn.
struct YarnSpec {
    const char* name;
    const char* code;
    double denier;
    int filaments;
    int material;   // 0 P, 1 N, 3 SPANDEX, 4 COTTON
    int optical;    // 0 SD, 1 FD, 4 BRT
    uint32_t color; // 0x00BBGGRR
    double costPerKg;
};

// threading is the repeating run of WaleState entries for the bar. runIn is applied to every
// course.
struct BarSpec {
    int gb;              // 1 = front bar
    const char* lapping; // "2-3/1-0" notation, repeated over the courses
    std::vector<WaleState> threading;
    int runIn; // mm per rack
};

// courses is the repeat length. gauge, cpc and width go into MachineDefaults, and the bar count
// comes from bars.size().
struct DesignSpec {
    const char* file;
    const char* fabricCode;
    const char* note;
    int courses;
    int gauge;
    double cpc;
    double width;
    std::vector<YarnSpec> yarns;
    std::vector<BarSpec> bars;
};

// Makes a threading run of `needles` needles carrying yarn `yarn`. With in = false, the needles
// are left empty; for example, run(0, 1, false) is one empty needle.
WaleState run(int yarn, int needles, bool in = true) {
    WaleState w;
    w.yarnIndex = yarn;
    w.needleCount = needles;
    w.threaded = in ? 1 : 0;
    w.mark = 0;
    return w;
}

// Splits the text on '/' and keeps only the pieces that read as "a-b". "1-0/1-2" gives {1,0} and
// {1,2}. A trailing '/' adds nothing.
std::vector<CourseLap> parseLapping(const std::string& text) {
    std::vector<CourseLap> laps;
    std::stringstream s(text);
    std::string course;
    while (std::getline(s, course, '/')) {
        CourseLap lap;
        if (std::sscanf(course.c_str(), "%d-%d", &lap.first, &lap.second) == 2) laps.push_back(lap);
    }
    return laps;
}

Yarn makeYarn(const YarnSpec& y) {
    // Starting from createDefaultYarn means that fields not given in YarnSpec keep their default
    // values.
    Yarn yarn = createDefaultYarn();
    yarn.name = CodePageText::fromUtf8(y.name);
    yarn.code = CodePageText::fromUtf8(y.code);
    yarn.maker = CodePageText::fromUtf8("Kentra sample mill");
    yarn.date = CodePageText::fromUtf8("2026-12");
    yarn.count = y.denier;
    yarn.filaments = y.filaments;
    yarn.material = uint8_t(y.material);
    yarn.opticalProperty = uint8_t(y.optical);
    yarn.color = int32_t(y.color);
    yarn.costPerKg = y.costPerKg;
    if (y.material == 3) { // elastane is knitted under draft: it shrinks back by about a third
        // 100/150 − 1 ≈ −0.333.
        yarn.contraction = 100.0 / 150.0 - 1.0;
    }
    return yarn;
}

// Each call reinitialises the same Document through newDesign, fills in yarns and bars, simulates
// and saves. A failure in either step returns false before anything further happens.
bool build(const DesignSpec& spec, Document& doc) {
    MachineDefaults d;
    d.bar = int(spec.bars.size());
    d.course = spec.courses;
    d.gauge = spec.gauge;
    d.cpc = spec.cpc;
    d.width = spec.width;
    doc.newDesign(d);
    doc.mainData.fabricCode = CodePageText::fromUtf8(spec.fabricCode);
    doc.mainData.note = CodePageText::fromUtf8(spec.note);
    VelLayer& layer = *doc.velLayer;
    layer.yarns.clear();
    for (const auto& y : spec.yarns) layer.yarns.push_back(makeYarn(y));
    const int barCount = doc.mainData.barCount;
    for (const auto& b : spec.bars) {
        // GB numbers count from the front. With two bars, GB 1 is index 1 and GB 2 is index 0.
        Vel& bar = layer.bars[size_t(barCount - b.gb)];
        auto laps = parseLapping(b.lapping);
        for (int c = 0; c < spec.courses; ++c) {
            // The laps repeat cyclically over the courses. A four-lap notation in a two-course
            // design keeps only its first two laps.
            bar.laps[size_t(c)].first = laps[size_t(c) % laps.size()].first;
            bar.laps[size_t(c)].second = laps[size_t(c) % laps.size()].second;
            bar.courseStates[size_t(c)].runIn = b.runIn;
        }
        bar.threading = b.threading;
        // These run only once both laps and threading are in place for the bar.
        bar.UpdateTurnPoints();
        bar.expandThreading();
    }
    // A sample carries its fabric picture, as a design saved after simulating does: the file
    // manager shows it as the preview.
    SimulationContext context;
    SimulationOptions options;
    // Every sample uses the same seed and picture box.
    options.seed = 1;
    options.boxWidth = 600;
    options.boxHeight = 400;
    TCorvanBitmap picture;
    if (RunSimulation(doc, options, picture, context).status != SimulationStatus::Ok) {
        std::fprintf(stderr, "make_examples: cannot simulate %s\n", spec.file);
        return false;
    }
    doc.simulationImage = std::move(picture);
    // Saved from inside the folder, so the stored file name is the bare name.
    std::string path = spec.file;
    if (!saveDesign(path, doc, 2)) {
        std::fprintf(stderr, "make_examples: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_examples OUTDIR\n");
        return 1;
    }
    const std::string out = argv[1];
    // Changing into OUTDIR makes the bare file names in the specs land there.
    if (::chdir(out.c_str()) != 0) {
        std::fprintf(stderr, "make_examples: cannot enter %s\n", out.c_str());
        return 1;
    }

    // Colours are written as 0x00BBGGRR, so the low byte is red.
    const YarnSpec nylonWhite{"Nylon 40 semi-dull", "N40-12SD", 40, 12, 1, 0, 0xF4F4F4, 6.8};
    const YarnSpec nylonBlue{"Nylon 40 ice blue", "N40-12IB", 40, 12, 1, 0, 0xE8C89A, 7.4};
    const YarnSpec nylonNavy{"Nylon 20 navy", "N20-7NV", 20, 7, 1, 0, 0x5A2A1E, 8.9};
    const YarnSpec polyBright{"Polyester 75 bright", "P75-36BR", 75, 36, 0, 4, 0x3A3AC8, 3.2};
    const YarnSpec polyDull{"Polyester 50 full-dull", "P50-24FD", 50, 24, 0, 1, 0xD8E8F0, 2.9};
    const YarnSpec spandex{"Elastane 70 clear", "SP70", 70, 1, 3, 6, 0xE0E0E0, 11.5};
    const YarnSpec nylonBlack{"Nylon 30 black", "N30-10BK", 30, 10, 1, 0, 0x202020, 7.9};

    // Each design reuses the one Document. The first failure exits with code 2.
    const std::vector<DesignSpec> designs = {
        {"tricot.trc",
         "TR-4012",
         "Single-bar tricot 1-0/1-2, full set",
         2,
         28,
         20,
         105,
         {nylonWhite},
         {{1, "1-0/1-2", {run(0, 1)}, 1320}}},
        {"locknit.trc",
         "LK-4012",
         "Locknit (charmeuse): front 2-3/1-0, back 1-0/1-2",
         2,
         28,
         22,
         105,
         {nylonWhite, nylonBlue},
         {{1, "2-3/1-0", {run(1, 1)}, 1720}, {2, "1-0/1-2", {run(0, 1)}, 1300}}},
        {"reverse_locknit.trc",
         "RL-4012",
         "Reverse locknit: front 1-0/1-2, back 2-3/1-0",
         2,
         28,
         22,
         105,
         {nylonWhite, nylonNavy},
         {{1, "1-0/1-2", {run(1, 1)}, 1280}, {2, "2-3/1-0", {run(0, 1)}, 1740}}},
        {"sharkskin.trc",
         "SK-5075",
         "Sharkskin: front 1-0/1-2, back 3-4/1-0",
         2,
         28,
         20,
         100,
         {polyDull, polyBright},
         {{1, "1-0/1-2", {run(0, 1)}, 1250}, {2, "3-4/1-0", {run(1, 1)}, 2300}}},
        {"queenscord.trc",
         "QC-5075",
         "Queenscord: front pillar 1-0/0-1, back 3-4/1-0",
         2,
         28,
         24,
         100,
         {polyDull, polyBright},
         {{1, "1-0/0-1", {run(0, 1)}, 850}, {2, "3-4/1-0", {run(1, 1)}, 2250}}},
        {"satin_3bar.trc",
         "ST-7540",
         "Three-bar satin: front 4-5/1-0, middle 1-0/2-3, back 1-2/1-0",
         4,
         32,
         26,
         110,
         {polyBright, nylonWhite, nylonNavy},
         {{1, "4-5/1-0", {run(0, 1)}, 2850},
          {2, "1-0/2-3", {run(1, 1)}, 1600},
          {3, "1-2/1-0", {run(2, 1)}, 1290}}},
        {"powernet.trc",
         "PN-4070",
         "Power net: two partly threaded ground bars, two elastane lay-in bars",
         4,
         28,
         30,
         105,
         {nylonBlack, spandex},
         {{1, "2-3/2-1/1-2/1-0", {run(0, 1), run(0, 1, false)}, 1450},
          {2, "1-0/1-2/2-1/2-3", {run(0, 1, false), run(0, 1)}, 1450},
          {3, "1-1/0-0/1-1/0-0", {run(1, 1), run(1, 1, false)}, 520},
          {4, "0-0/1-1/0-0/1-1", {run(1, 1, false), run(1, 1)}, 520}}},
        {"marquisette.trc",
         "MQ-4012",
         "Marquisette: pillar 1-0/0-1 with two counter lay-in bars, 1 in 1 out",
         2,
         24,
         16,
         96,
         {nylonWhite, polyDull},
         {{1, "1-0/0-1", {run(0, 1), run(0, 1, false)}, 820},
          {2, "0-0/3-3", {run(1, 1), run(1, 1, false)}, 900},
          {3, "3-3/0-0", {run(1, 1, false), run(1, 1)}, 900}}},
    };

    Document doc;
    // startUp runs once, before any design is built.
    doc.startUp(MachineDefaults{});
    for (const auto& d : designs)
        if (!build(d, doc)) return 2;

    // A long repeat for an electronic guide bar: steps to the left and back over 240 courses.
    DesignSpec el{"el_repeat.trc",
                  "EL-240",
                  "EL-driven front bar over a locknit ground, 240-course repeat",
                  240,
                  28,
                  22,
                  105,
                  {nylonWhite, polyBright},
                  {{1, "1-0/1-2", {run(1, 1), run(1, 3, false)}, 1500}, {2, "1-0/1-2", {run(0, 1)}, 1300}}};
    const char* elText = "(10 12) * 40 + (23 21) * 20 + (10 12 21 23 32 34 45 43 34 32 23 21) * 10";
    // The total is 2 codes × 40 + 2 × 20 + 12 × 10 = 240 courses.
    const int elTotal = 80 + 40 + 120;
    // The expansion: each group's codes, repeated by its count, joined by single spaces.
    std::string expanded;
    // Appends `unit` `times` times, placing a single space before every unit except the very
    // first.
    auto append = [&](const char* unit, int times) {
        for (int i = 0; i < times; ++i) {
            if (!expanded.empty()) expanded += ' ';
            expanded += unit;
        }
    };
    append("10 12", 40);
    append("23 21", 20);
    append("10 12 21 23 32 34 45 43 34 32 23 21", 10);
    std::vector<CourseLap> laps;
    {
        std::stringstream s(expanded);
        std::string code;
        while (s >> code) laps.push_back(CourseLap{code[0] - '0', code[1] - '0', 0});
    }
    // Each code's two digits become first and second. A count other than 240 exits with code 3.
    if (int(laps.size()) != elTotal) return 3;
    std::string lapping;
    // This leaves a trailing '/', which parseLapping skips.
    for (const auto& l : laps) lapping += std::to_string(l.first) + "-" + std::to_string(l.second) + "/";
    // The pointer refers into `lapping`, which stays alive until build has read it.
    el.bars[0].lapping = lapping.c_str();
    const int frontIndex = 1; // two bars: GB 1 is bar index 1
    // build saves the file without EL data. The EL settings are filled in afterwards and the file
    // is saved again over it.
    if (!build(el, doc)) return 2;
    doc.chartSettings.elMode = 1;
    doc.chartSettings.el[frontIndex].text = elText;
    doc.chartSettings.el[frontIndex].expanded = expanded;
    doc.chartSettings.el[frontIndex].total = std::to_string(elTotal);
    doc.chartSettings.elApplied[frontIndex] = 1;
    if (!saveDesign(el.file, doc, 2)) return 2;

    // Six bars with production data filled in, so every printed sheet has figures to show.
    DesignSpec six{"six_bar.trc",
                   "SB-6028",
                   "Six-bar fancy tricot: two ground bars, a pillar, two counter lay-ins, elastane",
                   16,
                   28,
                   20.28,
                   105,
                   {nylonWhite, nylonNavy, polyBright, spandex},
                   {{1, "1-0/1-2", {run(0, 1)}, 1320},
                    {2, "2-3/1-0", {run(0, 1)}, 1720},
                    {3, "1-0/0-1", {run(1, 2), run(1, 1, false)}, 900},
                    {4, "0-0/3-3/0-0/3-3/1-1/2-2/1-1/2-2", {run(2, 1), run(2, 1, false)}, 950},
                    {5, "3-3/0-0", {run(2, 1, false), run(2, 1)}, 950},
                    {6, "1-1/0-0", {run(3, 1)}, 520}}};
    // Clears the EL settings that were left on doc by the previous design.
    doc.chartSettings.resetEl();
    if (!build(six, doc)) return 2;
    const auto korean = [](const char* utf8) { return CodePageText::fromUtf8(utf8); };
    // GB 2 slows its run-in over the second half of the repeat.
    for (int c = 8; c < 16; ++c) doc.velLayer->bars[4].courseStates[size_t(c)].runIn = 1800;
    // Index 3 is GB 3, the pillar bar threaded with two needles in and one out.
    doc.guideBarData.inOutDescription[3] = korean("2 in 1 out (파일러)");
    MetaData& md = doc.metaData;
    md.machineName = korean("KS-4 편직 2호기");
    md.weavingDate = CodePageText::fromUtf8("2026.12.10");
    md.department = korean("편직부");
    md.remarks = {korean("샘플 원단: 가공 후 폭 105인치 확인.\r\nFinish: heat set 190 C, 30 s.")};
    md.rpm = 1770;
    md.testWeight = 2.945;
    // greigeCpc and rpm are set before updateDailyYards runs.
    md.greigeCpc = doc.mainData.cpc;
    md.updateDailyYards();
    doc.simulationData.fabricCpc = 26;
    doc.simulationData.fabricWidth = 105;
    // The first refresh creates the yarn uses. The ends are then set, and the second refresh
    // recomputes with them.
    refreshYarnUses(doc);
    for (YarnUse& u : doc.velLayer->yarnUses) {
        const bool full = doc.velLayer->bars[size_t(u.barIndex)].threading.size() == 1;
        // A single threading run means the bar is fully threaded, giving 588·5 = 2940 ends.
        // Otherwise the figure is 392·5 = 1960.
        u.endsPerBeam = full ? 588 : 392;
        u.beamCount = 5;
        u.totalEnds = u.endsPerBeam * u.beamCount;
    }
    refreshYarnUses(doc);
    doc.cost.exchangeRate = 1300;
    doc.cost.setCostName(0, korean("인건비"));
    doc.cost.costValues[0] = 12500000;
    doc.cost.setCostName(1, korean("전력비"));
    doc.cost.costValues[1] = 3400000;
    doc.cost.capa = 450;
    doc.cost.machineCount = 6;
    doc.cost.treatCost = 350;
    // This overwrites the save made by build, now with production data added.
    if (!saveDesign(six.file, doc, 2)) return 2;
    return 0;
}
