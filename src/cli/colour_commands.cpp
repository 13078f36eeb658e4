// kentra-cli palette info / colour find / colour nearest.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/program_dir.h"

#include "core/colour/colour_library.h"
#include "core/colour/colour_nearest.h"
#include "core/colour/palette.h"
#include "core/io/json_writer.h"

#include <cmath>
#include <cstdio>

namespace kentra::cli {

// Taking --json keeps positionals() from calling it an unknown option; the output is JSON either
// way.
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
    // No options are taken, so any option word makes positionals() report an unknown option.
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
    // The low byte is red, then green, then blue: 0x00332211 prints red 17 green 34 blue 51.
    const unsigned c = hit.color;
    std::printf("0x%08X red %u green %u blue %u page %d number %d\n", c, c & 0xFF, (c >> 8) & 0xFF,
                (c >> 16) & 0xFF, hit.page, hit.number);
    return Success;
}

int colourNearest(Args args) {
    const bool json = args.flag("--json");
    const std::string library = args.option("--library").value_or("all");
    // A bad --top still yields 10 here, but the recorded error returns a usage error before that
    // value is used.
    const int top = args.intOption("--top", 1, 1000).value_or(10);
    auto pos = args.positionals();
    if (args.hasError()) return usageError(args.error());
    if (pos.size() != 1) return usageError("colour nearest takes one colour (#RRGGBB or L,a,b)");
    LabValue target;
    TColor typed = 0;
    // Fills both the Lab target and the typed colour that the JSON echoes as hex.
    if (!parseColourQuery(pos[0], target, typed))
        return usageError("'" + pos[0] + "' is not a colour: give #RRGGBB or L,a,b (L 0..100)");
    const std::string dir = programDirectory();
    ColourLibraries libraries(dir);
    NearestColourIndex index;
    // The library name is checked only here, after the libraries are loaded; without --library the
    // name is "all".
    if (!addNearestLibrary(index, libraries, dir, library))
        return usageError("unknown library '" + library + "' (" + std::string(kNearestLibraryNames) + ")");
    const std::vector<NearestHit> hits = index.nearest(target, size_t(top));
    // Formats the RGB value as "#" plus six hex digits.
    auto hex = [](TColor c) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "#%06X", unsigned(TColorToRGB(c)));
        return std::string(buf);
    };
    if (json) {
        JsonWriter j;
        j.beginObject();
        j.key("colour").beginObject().field("hex", hex(typed)).field("L", target.L).field("a", target.a);
        j.field("b", target.b).endObject();
        j.key("nearest").beginArray();
        for (const NearestHit& h : hits) {
            j.beginObject().field("library", h.entry->library).field("code", h.entry->code);
            j.field("name", h.entry->name).field("hex", hex(h.entry->colour));
            // Rounded to four decimals, like the %7.4f text form: 1.234567 becomes 1.2346.
            j.field("deltaE00", std::round(h.deltaE * 10000) / 10000).endObject();
        }
        j.endArray().endObject();
        std::printf("%s\n", j.str().c_str());
        return Success;
    }
    // One line per hit, in the order nearest() returns them, with deltaE first.
    for (const NearestHit& h : hits)
        std::printf("%7.4f  %s  %-18s %-14s %s\n", h.deltaE, hex(h.entry->colour).c_str(),
                    h.entry->library.c_str(), h.entry->code.c_str(), h.entry->name.c_str());
    return Success;
}

} // namespace kentra::cli
