// Writes the chart's point-paper cell tiles data/cell.bmp, data/cellg.bmp and data/cellw.bmp
// (20 x 20, 24 bits) for the black, grey and white backgrounds, from the same generator the
// program falls back on when a tile is missing.
//
//   make_cell_tiles [OUTPUT_FOLDER]   (default: data/ of the source tree)
#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/image_files.h"
#include "core/lapping/chart_render.h"

#include <cstdio>
#include <string>

using namespace kentra;

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : KENTRA_SOURCE_DIR "/data";
    if (!dir.empty() && dir.back() != '/') dir += '/';
    for (int background = 0; background < 3; ++background) {
        const std::string path = dir + cellTileFileName(background);
        if (!savePictureFile(makeCellTile(background), path, kFormatBmp, 0)) {
            std::fprintf(stderr, "make_cell_tiles: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
