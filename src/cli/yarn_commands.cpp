// kentra-cli yarn info / yarn make.
#include "cli/cli_common.h"
#include "cli/commands.h"

#include "core/document/document_json.h"
#include "core/document/sha256.h"
#include "core/io/json_writer.h"
#include "core/yarn/yarn.h"
#include "core/yarn/yarn_design.h"
#include "core/yarn/yarn_file.h"
#include "core/yarn/yarn_maker.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace kentra::cli {

namespace {

// True when s ends with tail. The size test runs first, so a tail longer than s gives false and
// the subtraction never wraps; endsWith("a.yn", ".yn") compares the last three characters.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Builds the message for a failed yarn design read: a phrase picked by status, then the status's
// error code as eight upper-case hex digits in brackets. A status outside the switch keeps "cannot
// be read".
std::string resultText(ReadStatus r) {
    char code[16];
    // Sixteen bytes hold "0x", eight digits and the terminator.
    std::snprintf(code, sizeof code, "0x%08X", unsigned(readStatusErrorCode(r)));
    const char* what = "cannot be read";
    switch (r) {
    case ReadStatus::CannotOpen:
        what = "cannot be opened";
        break;
    case ReadStatus::NotFound:
        what = "does not exist";
        break;
    case ReadStatus::Damaged:
        what = "is damaged or truncated";
        break;
    case ReadStatus::VersionError:
        what = "was written by a newer program";
        break;
    case ReadStatus::TooLarge:
        what = "is too large";
        break;
    case ReadStatus::WriteError:
        what = "cannot be written";
        break;
    case ReadStatus::Ok:
        what = "ok";
        break;
    }
    return std::string("yarn design ") + what + " (" + code + ")";
}

// Summarises a picture instead of writing its bytes: the given width, a height from three bytes
// per pixel, and the SHA-256 hex of the bytes. For example, 3000 bytes at width 100 give height
// 10, and integer division drops a partial row. An empty buffer or a width of zero or less gives
// null, which also keeps the division off zero.
void bytesPicture(JsonWriter& j, const std::vector<uint8_t>& bytes, int width) {
    if (bytes.empty() || width <= 0) {
        j.null();
        return;
    }
    j.beginObject();
    j.field("width", width);
    j.field("height", int(bytes.size() / (3 * size_t(width))));
    j.field("sha256", sha256Hex(bytes.data(), bytes.size()));
    j.endObject();
}

// Writes one component as a JSON object, with its enum fields as plain integers.
void componentJson(const TInfor& c, JsonWriter& j) {
    j.beginObject();
    j.field("countUnit", int(c.countUnit));
    j.field("type", int(c.type));
    j.field("twistDirection", int(c.twistDirection));
    j.field("hair", int(c.hair));
    j.field("count", c.count);
    j.field("tpi", c.tpi);
    j.field("tpm", c.tpm);
    j.field("colorCount", c.colorCount);
    j.key("colors").beginArray();
    // All kMaxComponentColors slots are written, whatever colorCount says is in use.
    for (int i = 0; i < kMaxComponentColors; ++i) {
        const auto& q = c.colors[size_t(i)];
        // Packs the three bytes with q[0] highest, as 0xRRGGBB, so q = {1, 2, 3} gives 0x010203,
        // which is 66051.
        j.value(int(q[2] | q[1] << 8 | q[0] << 16));
    }
    j.endArray();
    j.field("entryCount", c.entryCount);
    j.key("entries").beginArray();
    for (const TInforEntry& e : c.entries) {
        j.beginObject();
        j.field("colorIndex", int(e.colorIndex));
        j.field("value", int(e.value));
        j.endObject();
    }
    j.endArray();
    j.endObject();
}

// Writes every design field in a fixed order; the two pixel buffers go through bytesPicture, so
// only their size and hash appear.
void designJson(const TYarnData& d, JsonWriter& j) {
    j.beginObject();
    j.field("fileName", d.fileName);
    j.field("version", d.version);
    j.field("countUnit", int(d.countUnit));
    j.field("resolution", int(d.resolution));
    j.field("length", int(d.length));
    j.field("bandHeight", int(d.bandHeight));
    j.field("thickness", int(d.thickness));
    j.field("dyed", int(d.dyed));
    j.field("componentCount", int(d.componentCount));
    j.field("tpi", d.tpi);
    j.field("tpm", d.tpm);
    j.field("totalCount", d.totalCount);
    j.field("twistDirection", int(d.twistDirection));
    j.field("hairEffect", int(d.hairEffect));
    j.field("fancy", int(d.fancy));
    j.key("components").beginArray();
    for (const TInfor& c : d.components) componentJson(c, j);
    j.endArray();
    j.field("colorTotal", d.colorTotal);
    j.field("diameterPixels", d.diameterPixels);
    j.field("pictureWidth", d.pictureWidth);
    j.field("pictureHeight", d.pictureHeight);
    j.field("diameterMm", d.diameterMm);
    j.field("fancyThickness", d.fancyThickness);
    j.field("fancyRepeat", d.fancyRepeat);
    j.field("measureTop", d.measureTop);
    j.field("measureBottom", d.measureBottom);
    j.field("hairDensity", d.hairDensity);
    j.field("hairLength", d.hairLength);
    j.field("pictureSize", d.pictureSize);
    j.field("fancySize", d.fancySize);
    j.key("picture");
    // The row width taken for the height is pictureWidth for a dyed design and
    // kYarnDesignStoredColumns otherwise.
    bytesPicture(j, d.picture, d.dyed ? d.pictureWidth : kYarnDesignStoredColumns);
    j.key("fancyPicture");
    bytesPicture(j, d.fancyPicture, d.pictureWidth);
    j.endObject();
}

} // namespace

// yarn info: takes exactly one file. A name ending in ".yn" is read as a Yarn and written by
// yarnToJson; any other name is read as a yarn design. It prints one JSON line and returns
// Success, or else a usage or file error.
int yarnInfo(Args args) {
    args.flag("--json"); // JSON is the only form
    auto pos = args.positionals();
    if (args.hasError()) return usageError(args.error());
    if (pos.size() != 1) return usageError("yarn info takes one .yn or .yan file");
    JsonWriter j;
    // The suffix test is case-sensitive, so "X.YN" goes to the design reader.
    if (endsWith(pos[0], ".yn")) {
        Yarn y = createDefaultYarn();
        if (readYarnFile(pos[0], y) != ReadStatus::Ok) return fileError(pos[0], "not a readable yarn file");
        yarnToJson(y, j);
    } else {
        TYarnData d;
        const ReadStatus r = readYarnDesign(d, pos[0]);
        // A failed design read reports the status phrase and its code; a failed .yn read gets only
        // the generic message.
        if (r != ReadStatus::Ok) return fileError(pos[0], resultText(r));
        designJson(d, j);
    }
    std::printf("%s\n", j.str().c_str());
    return Success;
}

// yarn make: reads the design, composes its picture and saves it to the -o file in the format its
// extension names. --seed sets the maker's random seed, which is 0 without it, and --geometry
// prints the maker's geometry as JSON once the picture is saved.
int yarnMake(Args args) {
    const auto out = args.option("-o");
    const auto seed = args.option("--seed");
    const bool geometry = args.flag("--geometry");
    auto pos = args.positionals();
    if (args.hasError()) return usageError(args.error());
    if (pos.size() != 1 || !out) return usageError("yarn make takes FILE.yan -o OUT.(png|bmp)");
    // pictureFormatOf fills format and quality from the output name.
    int format = 0, quality = 0;
    if (!pictureFormatOf(*out, format, quality))
        return usageError("the output must end in .png, .bmp or .jpg");
    uint64_t seedValue = 0;
    if (seed) {
        char* end = nullptr;
        seedValue = std::strtoull(seed->c_str(), &end, 10);
        // The end pointer must reach the terminator, so "12x" is refused, and an empty string is
        // refused explicitly, since strtoull stops at once on it and *end is then already '\0'.
        if (seed->empty() || *end) return usageError("--seed takes a number");
    }
    YarnMaker maker(seedValue);
    const ReadStatus r = maker.Read(pos[0]);
    if (r != ReadStatus::Ok) return fileError(pos[0], resultText(r));
    TCorvanBitmap picture;
    // A compose failure and a save failure give the same message; the short-circuit means nothing
    // is saved when composing fails.
    if (!maker.composed(picture) || !picture.SaveToFile(*out, format, quality))
        return fileError(*out, "the picture cannot be written");
    // The geometry is printed only after the picture was written.
    if (geometry) {
        const YarnGeometry& g = maker.geometry;
        JsonWriter j;
        j.beginObject();
        j.field("diameterPixels", g.diameterPixels);
        j.field("thickness", g.thickness);
        j.field("scale", g.scale);
        j.field("width", g.width);
        j.field("pitch", g.pitch);
        j.key("componentDiameters").beginArray();
        for (int d : g.componentDiameters) j.value(d);
        j.endArray();
        j.key("componentPitches").beginArray();
        for (int p : g.componentPitches) j.value(p);
        j.endArray();
        j.field("repeat", (long long)g.repeat);
        // zoom is a two-element array, [zoomIn, zoomOut].
        j.key("zoom").beginArray().value(g.zoomIn).value(g.zoomOut).endArray();
        j.endObject();
        std::printf("%s\n", j.str().c_str());
    }
    return Success;
}

} // namespace kentra::cli
