// kentra-cli chart / lapping parse: the chart picture and the lapping text parsers.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/program_dir.h"

#include "core/document/design_file.h"
#include "core/document/document.h"
#include "core/document/vel.h"
#include "core/imaging/image_files.h"
#include "core/lapping/chart_render.h"
#include "core/lapping/el_data.h"
#include "core/lapping/lapping_text.h"

#include <algorithm>
#include <cstdio>

namespace kentra::cli {

int chartPicture(Args args) {
    auto out = args.option("-o");
    auto zoom = args.intOption("--zoom", 1, 4);
    auto background = args.option("--background");
    auto pos = args.positionals();
    if (args.hasError()) return usageError(args.error());
    if (pos.size() != 1 || !out) return usageError("chart takes a design file and -o OUT.(png|bmp|jpg)");
    int code = 0, quality = 0;
    // The output name is checked before the design is opened, so a bad name fails without reading
    // the file.
    if (!pictureFormatOf(*out, code, quality)) return usageError("the output must end in .png, .bmp or .jpg");
    // The range 1..4 admits 3, which is refused here, so only 1, 2 and 4 pass.
    if (zoom && *zoom == 3) return usageError("--zoom takes 1, 2 or 4");
    // -1 keeps the design's own background; 0, 1 and 2 are black, gray and white.
    int bg = -1;
    if (background) {
        if (*background == "black")
            bg = 0;
        else if (*background == "gray" || *background == "grey")
            bg = 1;
        else if (*background == "white")
            bg = 2;
        else
            return usageError("--background takes black, gray or white");
    }

    Document doc;
    if (int rc = openDesignFresh(pos[0], doc)) return rc;
    if (zoom) doc.chartSettings.zoom = *zoom;
    if (bg >= 0) doc.chartSettings.background = bg;

    TCorvanBitmap tile;
    // A tile from the program directory is preferred; otherwise one is made for the chosen
    // background.
    if (!loadCellTile(programDirectory(), doc.chartSettings.background, tile))
        tile = makeCellTile(doc.chartSettings.background);
    TCorvanBitmap picture;
    // Fails when the whole chart does not fit one picture at this zoom.
    if (!renderWholeChart(doc, tile, picture))
        return fileError(pos[0], "the chart is too large for one picture at this zoom; try --zoom 1");
    if (!savePictureFile(picture, *out, code, quality)) return fileError(*out, "write error");
    return Success;
}

int lappingParse(Args args) {
    // The text is the mode option's value, so it may begin with "-" ("-3 +4").
    const char* modeNames[] = {"--mode1", "--mode2", "--mode2-line", "--el"};
    int mode = -1, given = 0;
    std::string word;
    for (int m = 0; m < 4; ++m) {
        // option() takes every occurrence, so a repeated mode counts once with its last value;
        // given counts distinct modes.
        if (auto v = args.option(modeNames[m])) mode = m, word = *v, ++given;
    }
    // Only the mode 1 and mode 2 parsers use this; with --el it is checked but unused.
    auto courses = args.intOption("--courses", 1, kMaxCourses);
    auto pos = args.positionals();
    if (args.hasError()) return usageError(args.error());
    if (given != 1)
        return usageError("lapping parse takes exactly one of --mode1, --mode2, --mode2-line, --el");
    if (!pos.empty()) return usageError("lapping parse takes one TEXT, given to the mode option");
    std::string text, readError;
    // The mode's value may be "-" for standard input or "@FILE"; a read failure is reported as a
    // file error.
    if (!readTextArgument(word, text, readError)) return fileError(word, readError);
    const bool mode1 = mode == 0, mode2 = mode == 1, el = mode == 3;

    if (el) {
        ElExpansion x = expandElText(text);
        for (int i = 0; i < x.countNotices; ++i) std::fprintf(stderr, "Too big number! reset to 2500\n");
        if (!x.ok) { // an unreadable count: nothing was expanded
            std::printf("\n0\n");
            return Success;
        }
        // The expanded text is printed, then its total on its own line.
        std::printf("%s\n%lld\n", x.expanded.c_str(), static_cast<long long>(x.total));
        return Success;
    }

    Vel bar;
    // Without --courses the bar has 16 courses; turn points are updated before any text is
    // applied.
    bar.resizeCourses(courses.value_or(16));
    bar.UpdateTurnPoints();
    if (mode1)
        applyMode1Lines(bar, splitMemoLines(text));
    else if (mode2)
        applyMode2Memo(bar, text);
    else
        applyMode2Field(bar, text);
    // One line per lap entry, giving its two numbers.
    for (const CourseLap& lap : bar.laps) std::printf("%d %d\n", lap.first, lap.second);
    return Success;
}

} // namespace kentra::cli
