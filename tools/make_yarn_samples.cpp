// Generates the sample yarn designs of the yarn table's default folder (data/tricot) through
// the Yarn Maker's core, and one sample fabric (examples/yarn_picture.trc) whose yarn carries an
// imported yarn picture.
#include "core/document/design_file.h"
#include "core/document/document.h"
#include "core/settings/environment_settings.h"
#include "core/simulation/run_simulation.h"
#include "core/yarn/yarn.h"
#include "core/yarn/yarn_design.h"
#include "core/yarn/yarn_maker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kentra;
namespace fs = std::filesystem;

namespace {

// Each colour is split into blue, green, red and 0 bytes: 0x2F4F8F becomes {0x8F, 0x4F, 0x2F, 0}.
// Values become entries numbered from 0, so {50, 30, 20} gives (0, 50), (1, 30), (2, 20).
TInfor component(uint8_t type, uint8_t unit, int count, std::vector<uint32_t> colours,
                 std::vector<int16_t> values = {}) {
    TInfor c;
    c.type = type;
    c.countUnit = unit;
    c.count = count;
    c.colorCount = int(colours.size());
    // Colours are written 0x00RRGGBB here for reading; pictures hold blue, green, red.
    for (size_t i = 0; i < colours.size(); ++i)
        c.colors[i] = {uint8_t(colours[i]), uint8_t(colours[i] >> 8), uint8_t(colours[i] >> 16), 0};
    std::vector<TInforEntry> e;
    for (size_t i = 0; i < values.size(); ++i) e.push_back({int16_t(i), values[i]});
    c.setEntries(e);
    return c;
}

// The components are copied into the maker first, and recomputeTotal runs only after the count and
// total unit are set.
void setComponents(YarnMaker& m, std::vector<TInfor> cs, uint8_t unit) {
    m.componentCount = int(cs.size());
    for (size_t k = 0; k < cs.size(); ++k) m.components[k] = cs[k];
    m.totalUnit = unit;
    m.sameCount = false;
    m.recomputeTotal();
}

// The path is printed only on success, so the output lists the files actually written.
bool save(YarnMaker& m, const fs::path& dir, const char* name) {
    const std::string path = (dir / name).string();
    if (m.Save(path) != ReadStatus::Ok) {
        std::fprintf(stderr, "make_yarn_samples: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

bool made(YarnMaker& m, const char* name) {
    if (m.Make() == ReadStatus::Ok) return true;
    std::fprintf(stderr, "make_yarn_samples: cannot make %s\n", name);
    return false;
}

// Blobs of the yarn's own colour, a little darker, over one stretch, then tiled.
void paintSlub(YarnMaker& m, uint32_t colour) {
    m.fancy = true;
    m.editor.BeginEdit();
    const int top = m.bodyTop(), T = m.geometry.thickness, W = m.geometry.width;
    // With unit 480, columns 120 to 214 are painted in steps of 2. The swell is 0 at both ends and
    // 3 near x 168, so the yarn bulges 3 pixels past its thickness on each side there.
    const int unit = std::min(W, 480);
    m.editor.penWidth = 5;
    m.editor.penColour = colour;
    for (int x = unit / 4; x < unit / 4 + unit / 5; x += 2) {
        const int swell = int(3 * std::sin((x - unit / 4) * 3.14159 / (unit / 5)));
        m.editor.PenLine(x, top - swell, x, top + T - 1 + swell, 1, 1, 0, 0);
    }
    m.editor.penColour = darkerShade(colour);
    m.editor.penWidth = 2;
    // The darker centre line starts and stops 10 pixels inside the painted stretch.
    m.editor.PenLine(unit / 4 + 10, top + T / 2, unit / 4 + unit / 5 - 10, top + T / 2, 1, 1, 0, 0);
    // The painted stretch becomes the repeat, tiled along the yarn.
    m.editor.BeginEdit();
    TCorvanBitmap f, mk, b;
    // Columns 0 to unit are cut into f and mk, which applyRepeatUnit tiles along the yarn. stretch
    // records the same range.
    m.repeatUnit(0, unit, f, mk, b);
    m.applyRepeatUnit(f, mk);
    m.stretch = std::make_pair(0, unit);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_yarn_samples DATA_TRICOT_DIR EXAMPLES_DIR\n");
        return 1;
    }
    const fs::path dir = argv[1];
    fs::create_directories(dir);
    // Because of &&, a failed step leaves ok false, and every later Make and Save call is skipped.
    bool ok = true;
    {
        YarnMaker m(11);
        setComponents(m, {component(kYarnMelange, 0x01, 150, {0x2F4F8F, 0xD8D8E8, 0x8FA8C8}, {50, 30, 20})},
                      0x01);
        m.setLength(2);
        m.setTwist(6);
        ok = ok && made(m, "melange") && save(m, dir, "melange.yan");
    }
    {
        YarnMaker m(12);
        setComponents(
            m,
            {component(kYarnRainbow, 0x01, 300, {0xC0392B, 0xF1C40F, 0x27AE60, 0x2E86C1}, {40, 25, 40, 25})},
            0x01);
        m.setLength(3);
        m.setTwist(4);
        ok = ok && made(m, "rainbow") && save(m, dir, "rainbow_space_dyed.yan");
    }
    {
        YarnMaker m(13);
        TInfor a = component(kYarnNormal, 0x80, 30, {0x8E2430});
        TInfor b = component(kYarnNormal, 0x80, 30, {0xE8D6B0});
        a.twistDirection = b.twistDirection = 1; // Z singles
        a.setTwistPerInch(12);
        b.setTwistPerInch(12);
        setComponents(m, {a, b}, 0x80);
        m.twistDirection = 0; // plied S
        m.setTwist(5);
        m.setLength(2);
        ok = ok && made(m, "two-ply") && save(m, dir, "two_ply_s_on_z.yan");
    }
    {
        YarnMaker m(14);
        TInfor a = component(kYarnNormal, 0x00, 10, {0x1F3A93});
        TInfor b = component(kYarnNormal, 0x00, 10, {0xE8C547});
        TInfor c = component(kYarnNormal, 0x00, 10, {0xB03A2E});
        for (TInfor* t : {&a, &b, &c}) t->setTwistPerInch(10);
        setComponents(m, {a, b, c}, 0x00);
        m.twistDirection = 1;
        m.setTwist(90); // shorter than the plies are wide: segments
        m.setLength(1.5);
        ok = ok && made(m, "three-ply") && save(m, dir, "three_ply_segments.yan");
    }
    {
        YarnMaker m(15);
        setComponents(m, {component(kYarnNormal, 0x82, 8, {0xC8A070})}, 0x82);
        m.hairEffect = true;
        m.setHair(70, 45);
        m.setTwist(3);
        m.setLength(2);
        ok = ok && made(m, "hairy") && save(m, dir, "hairy_woollen.yan");
    }
    {
        YarnMaker m(16);
        setComponents(m, {component(kYarnNormal, 0x01, 200, {0x6C3483})}, 0x01);
        m.setTwist(5);
        m.setLength(3);
        ok = ok && made(m, "slub");
        // The slub is painted only after Make has succeeded. ok then takes the result of the save
        // alone.
        if (ok) {
            paintSlub(m, componentColour(m.components[0], 0));
            ok = save(m, dir, "slub_fancy.yan");
        }
    }
    {
        YarnMaker m(17);
        // This yarn has no components and is not made. Its picture is painted directly.
        m.setDyed(true);
        m.editor.penWidth = 4;
        const uint32_t shades[3] = {0x9A3F20u, 0xC9562Eu, 0x702F1Au}; // 0x00BBGGRR: indigo shades
        const int top = 44;
        for (int band = 0; band < 8; ++band) {
            // Each band is painted from a sample table of three neighbouring shades.
            for (int i = 0; i < 9; ++i) m.editor.samples[size_t(i)] = shades[(i + band) % 3];
            m.editor.penColour = shades[band % 3];
            // Each band covers 100 columns (band * 100 to band * 100 + 99) and the 12 rows from 44
            // to 55.
            for (int y = top; y < top + 12; ++y)
                m.editor.PenLine(band * 100, y, band * 100 + 99, y, 1, 1, 0, 0);
        }
        // One row of margin is given on each side of the painted rows, 43 to 57. made is then set
        // by hand because Make was not called.
        m.measureThickness(top - 1, top + 13);
        m.made = true;
        ok = ok && save(m, dir, "dyed_painted.yan");
    }
    {
        YarnMaker m(18);
        setComponents(m, {component(kYarnNormal, 0x01, 75, {0xEDEDF2})}, 0x01);
        m.setTwist(0);
        m.setLength(1);
        ok = ok && made(m, "filament") && save(m, dir, "untwisted_filament.yan");
    }
    // Exit code 2 covers every generation failure, while 1 is kept for wrong usage.
    if (!ok) return 2;

    // A tricot fabric whose yarn carries the space-dyed picture.
    const fs::path examples = argv[2];
    Document doc;
    MachineDefaults defaults;
    if (!openDesign((examples / "tricot.trc").string(), doc, defaults).ok()) {
        std::fprintf(stderr, "make_yarn_samples: cannot read tricot.trc\n");
        return 2;
    }
    YarnMaker m(19);
    TYarnData d;
    const std::string design = (dir / "rainbow_space_dyed.yan").string();
    // The rainbow design just written is read twice: once into the maker, for its import image,
    // and once as yarn data.
    if (m.Read(design) != ReadStatus::Ok || readYarnDesign(d, design) != ReadStatus::Ok) return 2;
    std::vector<Yarn>& yarns = doc.velLayer->yarns;
    // Rows are numbered from 1, so every yarn of the layer receives the picture.
    for (int row = 1; row <= int(yarns.size()); ++row)
        if (importYarnDesignIntoRow(yarns, row, d, m.importImage()) < 0) return 2;
    doc.mainData.note = CodePageText::fromUtf8("Tricot in a space-dyed yarn imported from the Yarn Maker");
    SimulationContext context;
    SimulationOptions options;
    options.seed = 1;
    options.boxWidth = 600;
    options.boxHeight = 400;
    TCorvanBitmap picture;
    if (RunSimulation(doc, options, picture, context).status != SimulationStatus::Ok) return 2;
    doc.simulationImage = std::move(picture);
    // Changing into the examples folder lets the bare file name be saved there. The working
    // directory stays changed afterwards.
    if (::chdir(examples.c_str()) != 0 || !saveDesign("yarn_picture.trc", doc, 2)) {
        std::fprintf(stderr, "make_yarn_samples: cannot write yarn_picture.trc\n");
        return 2;
    }
    std::printf("%s\n", (examples / "yarn_picture.trc").string().c_str());
    return 0;
}
