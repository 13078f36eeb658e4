// kentra-cli sheet / production / cost: the printouts and production figures of a design, built
// by the same core builders the print window uses.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/program_dir.h"

#include "core/document/document.h"
#include "core/io/json_writer.h"
#include "core/lapping/chart_render.h"
#include "core/printing/sheet_builders.h"
#include "core/production/composition.h"
#include "core/production/cost.h"
#include "core/production/cost_sheet.h"
#include "core/settings/environment_settings.h"
#include "core/simulation/run_simulation.h"
#include "platform/print_renderer.h"

#include <QGuiApplication>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

namespace kentra::cli {

namespace {

// Fonts and the PDF writer need a GUI application; the command line never shows a window. It
// lives until the command returns (a static one would outlive what Qt tears down at exit).
std::unique_ptr<QGuiApplication> guiApplication() {
    // Returns null when an application object already exists, so there is never a second one; the
    // caller then holds an empty pointer.
    if (QGuiApplication::instance()) return nullptr;
    // Only filled in when unset, so a QT_QPA_PLATFORM given by the user wins over offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because Qt requires argc and argv to stay valid for the whole life of the application
    // object.
    static int argc = 1;
    static char name[] = "kentra-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

std::string todayText() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[16];
    // "%Y.%m.%d" gives ten characters plus the terminator, well inside the 16-byte buffer.
    std::strftime(buf, sizeof buf, "%Y.%m.%d", &tm);
    return buf;
}

// A figure, or null when a zero divisor left it undefined.
void number(JsonWriter& j, const char* key, double v) {
    // The key is always written; non-finite values become JSON null, so the output stays valid
    // JSON.
    j.key(key);
    if (std::isfinite(v))
        j.value(v);
    else
        j.null();
}

} // namespace

// Turns --style and the other options into a PrintChoice, opens the design, and applies the layer
// mode and language. It gathers the print sources and builds the printout, then writes it as PDF.
// Usage problems are reported before the design is opened wherever they can be.
int printSheet(Args args) {
    auto style = args.option("--style");
    auto out = args.option("-o");
    auto chain = args.option("--chain");
    auto bar = args.option("--bar");
    auto lang = args.option("--lang");
    auto naming = args.option("--naming");
    bool shaded = args.flag("--shaded");
    auto pos = args.positionals();
    if (args.hasError()) return usageError(args.error());
    if (pos.size() != 1 || !style || !out)
        return usageError("sheet takes a design file, --style NAME and -o OUT.pdf");

    PrintChoice choice;
    choice.shadedGroups = shaded;
    const std::string st = *style;
    // simple and landscape choose only the style. Every other name selects the Standard style plus
    // one kind of data, and an unknown name is rejected here.
    if (st == "simple") {
        choice.style = PrintStyle::Simple;
    } else if (st == "landscape") {
        choice.style = PrintStyle::SimpleLandscape;
    } else {
        choice.style = PrintStyle::Standard;
        if (st == "simulation")
            choice.data = PrintData::Simulation;
        else if (st == "design")
            choice.data = PrintData::Design;
        else if (st == "image")
            choice.data = PrintData::DesignImage;
        else if (st == "yarn")
            choice.data = PrintData::Yarn;
        else if (st == "cost")
            choice.data = PrintData::Cost;
        else if (st == "course")
            choice.data = PrintData::Course;
        else if (st == "mmrack")
            choice.data = PrintData::MmRack;
        else
            return usageError(
                "--style takes simple, landscape, design, yarn, simulation, image, cost, course or mmrack");
    }
    if (chain) {
        if (*chain == "2")
            choice.chain = ChainSteps::Two;
        else if (*chain == "3")
            choice.chain = ChainSteps::Three;
        else
            return usageError("--chain takes 2 or 3");
    }
    if (bar) {
        if (*bar == "all") {
            choice.imageOption = kImageOptionAllBars;
        } else if (bar->size() == 1 && (*bar)[0] >= '0' && (*bar)[0] <= '6') {
            const int k = (*bar)[0] - '0';
            // "0" selects the chart as saved (kImageOptionWindow). "1".."6" map to 3..8; for
            // example "--bar 4" gives imageOption 6.
            choice.imageOption = k == 0 ? kImageOptionWindow : k + 2;
        } else {
            return usageError("--bar takes 0 (the chart as saved), 1..6 or all");
        }
    }

    const std::string programDir = programDirectory();
    const EnvironmentSettings env = readEnvironmentSettings(programDir, "");
    Document doc;
    if (int rc = openDesignFresh(pos[0], doc)) return rc;
    // The layer mode comes from the environment settings first; --naming, when given, overrides
    // it.
    doc.layerMode = env.layerMode;
    if (naming) {
        const auto n = barNamingWord(*naming);
        if (!n) return usageError("--naming takes layer or gb");
        doc.layerMode = *n;
    }
    PrintTables tables;
    // --lang, when given, replaces the language from the settings for the print tables.
    tables.load(programDir, lang ? *lang : env.language);
    // The document is prepared before its print sources are taken from it.
    prepareDocumentForPrint(doc);

    TCorvanBitmap tile;
    // The point-paper tile comes from the program directory when it can be loaded; otherwise a
    // built-in tile for the chart background is made.
    if (!loadCellTile(programDir, doc.chartSettings.background, tile))
        tile = makeCellTile(doc.chartSettings.background);
    PrintSources sources = documentPrintSources(doc, std::move(tile));
    sources.today = todayText();
    // The simulation picture comes from the file, or is simulated as the window would.
    TCorvanBitmap simulated;
    // Only the simple style and the Standard simulation sheet use a simulation picture.
    const bool needsSimulation =
        choice.style == PrintStyle::Simple ||
        (choice.style == PrintStyle::Standard && choice.data == PrintData::Simulation);
    // A picture saved in the design is used as it is. The simulation runs only when there is none.
    // If the run fails, sources.simulation stays unset and the printout is still built.
    if (doc.simulationImage.empty() && needsSimulation) {
        SimulationOptions options;
        options.boxWidth = 800;
        options.boxHeight = 600;
        SimulationContext context;
        if (RunSimulation(doc, options, simulated, context).status == SimulationStatus::Ok)
            sources.simulation = &simulated;
    }

    const PrintBuild build = buildPrintout(doc, choice, tables, sources);
    if (build.status == PrintStatus::MissingBar)
        return usageError("the design has no bar " + *bar + " (" + tables.print.text(0) + ")");
    if (build.status == PrintStatus::NeedsElMode) return fileError(pos[0], kSetElModeNotice);

    // The GUI application is created only for writing the PDF, after every core step, and stays
    // alive until the function returns.
    const auto app = guiApplication();
    QString error;
    if (!savePrintoutPdf(build.printout, QString::fromStdString(*out), &error))
        return fileError(*out, "write error: " + error.toStdString());
    return Success;
}

// Prints each yarn use, the greige weight per yard, daily yards and the metadata as one JSON
// object. --json is required; without it the command is a usage error.
int productionFigures(Args args) {
    bool json = args.flag("--json");
    auto pos = args.positionals();
    if (args.hasError()) return usageError(args.error());
    if (pos.size() != 1 || !json) return usageError("production takes a design file and --json");
    Document doc;
    if (int rc = openDesignFresh(pos[0], doc)) return rc;
    prepareDocumentForPrint(doc);
    const VelLayer& layer = *doc.velLayer;
    JsonWriter j;
    j.beginObject();
    j.key("yarnUses").beginArray();
    for (const YarnUse& u : layer.yarnUses) {
        j.beginObject();
        j.field("barIndex", u.barIndex);
        j.field("yarnIndex", u.yarnIndex);
        j.field("endsPerBeam", u.endsPerBeam);
        j.field("beamCount", u.beamCount);
        j.field("totalEnds", u.totalEnds);
        j.field("runInPerRack", u.runInPerRack);
        // These three figures can be undefined after a zero divisor; number() writes them as null.
        number(j, "lengthPerYard", u.lengthPerYard);
        number(j, "weightPerYard", u.weightPerYard);
        number(j, "percent", u.percent);
        j.endObject();
    }
    j.endArray();
    number(j, "greigeWeightPerYard", totalWeightPerYard(layer.yarnUses));
    j.field("dailyYards", doc.metaData.dailyYards);
    j.key("metaData");
    doc.metaData.toJson(j);
    j.endObject();
    std::printf("%s\n", j.str().c_str());
    return Success;
}

// A --cost sheet replaces the design's own cost data before the document is prepared, so every
// computed figure uses it. A cost file that cannot be read is a file error.
int costFigures(Args args) {
    bool json = args.flag("--json");
    auto costFile = args.option("--cost");
    auto pos = args.positionals();
    if (args.hasError()) return usageError(args.error());
    if (pos.size() != 1 || !json)
        return usageError("cost takes a design file, [--cost SHEET.cst] and --json");
    Document doc;
    if (int rc = openDesignFresh(pos[0], doc)) return rc;
    if (costFile && loadCostFile(*costFile, doc.cost) != ReadStatus::Ok)
        return fileError(*costFile, "the cost file cannot be read");
    prepareDocumentForPrint(doc);
    JsonWriter j;
    costSheetToJson(computeCostSheet(doc), doc.cost, j);
    std::printf("%s\n", j.str().c_str());
    return Success;
}

} // namespace kentra::cli
