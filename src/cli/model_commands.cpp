// kentra-cli model: the yarn-level 3D model as binary glTF, or its yarn lengths beside the run-in
// formula.
#include "cli/cli_common.h"
#include "cli/commands.h"

#include "core/document/document.h"
#include "core/fabric3d/fabric_model.h"
#include "core/fabric3d/gltf_export.h"
#include "core/io/json_writer.h"

#include <cmath>
#include <cstdio>

namespace kentra::cli {

namespace {

// Computes each bar's model yarn length with a default LoopGeometry; a failed model becomes a file
// error carrying the model's message. Values are rounded to one decimal for JSON. Deviation is a
// fraction: 0.0234 × 1000 = 23.4, rounded to 23, then /10 gives 2.3 (percent). The text table
// instead multiplies by 100 and prints the sign explicitly (%+9.1f).
int printLengths(const Document& doc, const std::string& path, bool json) {
    std::vector<BarLength> lengths;
    const ModelResult r = modelYarnLengths(doc, LoopGeometry{}, lengths);
    if (!r.ok()) return fileError(path, r.message);
    if (json) {
        JsonWriter j(true);
        j.beginArray();
        for (const BarLength& l : lengths) {
            j.beginObject();
            j.key("bar").value(l.bar);
            j.key("name").value(l.name);
            j.key("modelRunIn").value(std::round(l.modelRunIn * 10) / 10);
            j.key("formulaRunIn").value(std::round(l.formulaRunIn * 10) / 10);
            j.key("deviationPercent").value(std::round(l.deviation() * 1000) / 10);
            j.endObject();
        }
        j.endArray();
        std::printf("%s\n", j.str().c_str());
        return Success;
    }
    std::printf("%-8s %14s %16s %10s\n", "bar", "model mm/rack", "formula mm/rack", "deviation");
    for (const BarLength& l : lengths)
        std::printf("%-8s %14.1f %16.1f %+9.1f%%\n", l.name.c_str(), l.modelRunIn, l.formulaRunIn,
                    l.deviation() * 100);
    return Success;
}

} // namespace

// Exactly one of -o and --lengths must be given, and one design file. --tiles and --back only
// matter for the glTF output; the --lengths path ignores them.
int modelExport(Args args) {
    auto out = args.option("-o");
    auto tiles = args.option("--tiles");
    bool back = args.flag("--back");
    bool lengths = args.flag("--lengths");
    bool json = args.flag("--json");
    auto pos = args.positionals();
    if (args.hasError()) return usageError(args.error());
    if (pos.size() != 1 || (!out && !lengths) || (out && lengths))
        return usageError("model takes a design file and either -o OUT.glb or --lengths");
    ModelOptions options;
    if (tiles) {
        int w = 0, h = 0;
        char tail = 0;
        // The extra %c catches trailing text: "2x3" fills two fields, but "2x3cm" fills three and
        // is rejected. Each side must be 1..100.
        if (std::sscanf(tiles->c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 1 || h < 1 || w > 100 ||
            h > 100)
            return usageError("--tiles takes ACROSSxDOWN, each 1..100, e.g. 2x3");
        options.tilesAcross = w;
        options.tilesDown = h;
    }
    options.back = back;
    // The size test keeps compare in range for outputs shorter than four characters. The suffix
    // match is exact and case-sensitive, so ".GLB" is refused.
    if (out && (out->size() < 4 || out->compare(out->size() - 4, 4, ".glb") != 0))
        return usageError("the output must end in .glb");

    Document doc;
    // A nonzero code from opening the design is already the exit code and is returned as it is.
    if (int rc = openDesignFresh(pos[0], doc)) return rc;
    if (lengths) return printLengths(doc, pos[0], json);

    FabricModel model;
    const ModelResult r = buildFabricModel(doc, options, model);
    if (!r.ok()) return fileError(pos[0], r.message);
    // The glb also takes the design's yarn list from its velLayer alongside the built geometry.
    if (saveGlb(*out, model, doc.velLayer->yarns) != ReadStatus::Ok)
        return fileError(*out, "the 3D model could not be written");
    return Success;
}

} // namespace kentra::cli
