// kentra-cli simulate / runin: the fabric picture and the computed run-in of a design.
#include "cli/cli_common.h"
#include "cli/commands.h"

#include "core/bar_setup/run_in.h"
#include "core/document/design_file.h"
#include "core/document/document.h"
#include "core/imaging/image_files.h"
#include "core/io/json_writer.h"
#include "core/simulation/run_simulation.h"

#include <algorithm>
#include <cstdio>

namespace kentra::cli {

// Options are validated first. Then the design is opened, its simulation data adjusted by the
// flags, the run made, and the picture saved in the format chosen by the output name's extension.
int simulatePicture(Args args) {
    auto out = args.option("-o");
    auto zoom = args.option("--zoom");
    auto box = args.option("--box");
    auto seed = args.option("--seed");
    bool back = args.flag("--back");
    auto fuzz = args.option("--fuzz");
    auto effect = args.option("--effect");
    bool noOptimize = args.flag("--no-optimize");
    auto threads = args.intOption("--threads", 0, 64); // 0 follows the machine
    auto pos = args.positionals();
    if (args.hasError()) return usageError(args.error());
    if (pos.size() != 1 || !out) return usageError("simulate takes a design file and -o OUT.(png|bmp|jpg)");
    int code = 0, quality = 0;
    // The extension decides both the format code and the quality passed to the writer; any other
    // extension is a usage error.
    if (!pictureFormatOf(*out, code, quality)) return usageError("the output must end in .png, .bmp or .jpg");

    SimulationOptions options;
    options.boxWidth = 800;
    options.boxHeight = 600;
    if (box) {
        int w = 0, h = 0;
        char tail = 0;
        // As with --tiles, the %c rejects trailing text such as "800x600px". Each side must be
        // 1..20000.
        if (std::sscanf(box->c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 1 || h < 1 || w > 20000 ||
            h > 20000)
            return usageError("--box takes WIDTHxHEIGHT, e.g. 800x600");
        options.boxWidth = w;
        options.boxHeight = h;
    }
    if (seed) {
        char* end = nullptr;
        // Base 10 only. An empty value, or one with leftover characters such as "12a", is
        // rejected.
        unsigned long long s = std::strtoull(seed->c_str(), &end, 10);
        if (seed->empty() || *end) return usageError("--seed takes a whole number");
        options.seed = s;
    }

    // Any thread count gives the same picture.
    if (threads) options.threads = *threads;

    Document doc;
    if (int rc = openDesignFresh(pos[0], doc)) return rc;
    SimulationData& sim = doc.simulationData;
    // The flags only switch the back view on and optimization off; without them, the design's
    // saved values stand.
    if (back) sim.backView = 1;
    if (noOptimize) sim.optimize = 0;
    if (effect) {
        const auto e = spandexEffectWord(*effect);
        if (!e) return usageError("--effect takes none, solid or wave");
        sim.effect = int(*e);
    }
    // The options go through the same checks as the simulation window's edits.
    SimulationSettingTexts texts = simulationSettingTexts(sim);
    if (zoom) texts.zoom = *zoom;
    if (fuzz) texts.fuzz = *fuzz;
    texts.backView = sim.backView != 0;
    options.texts = &texts;

    SimulationContext context;
    TCorvanBitmap picture;
    SimulationRun run = RunSimulation(doc, options, picture, context);
    // Invalid zoom or fuzz text shows up here as InvalidSettings and becomes a usage error.
    switch (run.status) {
    case SimulationStatus::Ok:
        break;
    case SimulationStatus::InvalidSettings:
        return usageError("Please, check the setting menu !");
    case SimulationStatus::PictureFailed:
    case SimulationStatus::Cancelled:
        return fileError(pos[0], "the fabric picture could not be made");
    }
    // A failed pass is reported only after the picture is saved.
    if (!savePictureFile(picture, *out, code, quality)) return fileError(*out, "write error");
    // The picture is written all the same, as the window shows it, but the run did not succeed.
    if (run.passFailed) return fileError(pos[0], "a shading or treatment pass could not be made");
    return Success;
}

// Prints one run-in value per course of a bar, either from the formula or optimized, as a JSON
// array or one value per line.
int runInValues(Args args) {
    bool json = args.flag("--json");
    bool formula = args.flag("--formula");
    bool optimize = args.flag("--optimize");
    auto bar = args.intOption("--bar", 0, 5);
    auto pos = args.positionals();
    if (args.hasError()) return usageError(args.error());
    // formula == optimize is true when neither flag or both are given, so exactly one must be
    // chosen.
    if (pos.size() != 1 || !bar || formula == optimize)
        return usageError("runin takes a design file, --bar N and one of --formula, --optimize");
    Document doc;
    if (int rc = openDesignFresh(pos[0], doc)) return rc;
    // --bar is limited to 0..5 by the parser and also to the design's own bar count: with four
    // bars, "--bar 4" is refused.
    if (*bar >= doc.mainData.barCount) return usageError("the design has no bar " + std::to_string(*bar));
    std::vector<int> values;
    if (formula) {
        values = formulaDefaultRunIns(doc, *bar);
    } else {
        InlayMemory memory;
        // The optimized values need the yarn paths; if they cannot be computed, that is a file
        // error rather than an empty list.
        if (!optimizedDefaultRunIns(doc, *bar, memory, values))
            return fileError(pos[0], "the yarn paths of this design could not be computed");
    }
    if (json) {
        JsonWriter j(false);
        j.beginArray();
        for (int v : values) j.value(v);
        j.endArray();
        std::printf("%s\n", j.str().c_str());
    } else {
        for (int v : values) std::printf("%d\n", v);
    }
    return Success;
}

} // namespace kentra::cli
