// kentra-cli palette info / colour find.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/program_dir.h"

#include "core/colour/colour_library.h"
#include "core/colour/palette.h"
#include "core/io/json_writer.h"

#include <cstdio>

namespace kentra::cli {

int paletteInfo(Args args) {
    args.flag("--json"); // JSON is the only form
    auto pos = args.positionals();
    if (args.hasError()) return usageError(args.error());
    if (pos.size() != 1) return usageError("palette info takes one palette file");
    TPalette palette;
    if (!palette.LoadFromFile(pos[0])) return fileError(pos[0], "not a readable palette file");
    ColourLibraries libraries(programDirectory());
    JsonWriter j;
    paletteToJson(palette, j, &libraries);
    std::printf("%s\n", j.str().c_str());
    return Success;
}

int colourFind(Args args) {
    auto pos = args.positionals();
    if (args.hasError()) return usageError(args.error());
    if (pos.size() != 2) return usageError("colour find takes a library and a code");
    ColourLibraries libraries(programDirectory());
    LibraryCodeHit hit;
    switch (findLibraryCode(libraries, pos[0], pos[1], hit)) {
    case LibraryCodeResult::UnknownLibrary:
        return usageError("unknown library '" + pos[0] +
                          "' (printer, cvstandard, cvtextile, pt1000, pttextile)");
    case LibraryCodeResult::NotFound:
        std::fprintf(stderr, "kentra-cli: no colour with code %s in %s\n", pos[1].c_str(), pos[0].c_str());
        return BadFile;
    case LibraryCodeResult::Found:
        break;
    }
    const unsigned c = hit.color;
    std::printf("0x%08X red %u green %u blue %u page %d number %d\n", c, c & 0xFF, (c >> 8) & 0xFF,
                (c >> 16) & 0xFF, hit.page, hit.number);
    return Success;
}

} // namespace kentra::cli
