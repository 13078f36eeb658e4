// kentra-cli thumbnail: the picture a file manager shows for a design file.
#include "cli/cli_common.h"
#include "cli/commands.h"

#include "core/document/design_file.h"
#include "core/document/document.h"
#include "core/files/design_thumbnail.h"
#include "core/imaging/image_files.h"
#include "core/lapping/chart_render.h"

namespace kentra::cli {

int thumbnailPicture(Args args) {
    auto size = args.intOption("--size", 1, 4096);
    auto pos = args.positionals();
    if (args.hasError()) return usageError(args.error());
    if (pos.size() != 2) return usageError("thumbnail takes a design file and an output picture");
    const std::string& out = pos[1];
    // File managers name their temporary output freely: anything but .bmp and .jpg is a PNG.
    int code = kFormatPng, quality = 0;
    if (!pictureFormatOf(out, code, quality)) code = kFormatPng, quality = 0;

    Document doc;
    if (int rc = openDesignFresh(pos[0], doc)) return rc;
    TCorvanBitmap preview;
    MainData record;
    readPreview(pos[0], &preview, record, MachineDefaults());
    // The program's own point paper: a thumbnailer reads no settings and no program folder.
    const TCorvanBitmap tile = makeCellTile(doc.chartSettings.background);
    TCorvanBitmap picture;
    if (!designThumbnail(doc, preview, tile, size.value_or(256), picture))
        return fileError(pos[0], "the design has nothing to show");
    if (!savePictureFile(picture, out, code, quality)) return fileError(out, "write error");
    return Success;
}

} // namespace kentra::cli
