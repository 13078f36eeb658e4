#include "core/imaging/print_tiling.h"

#include <algorithm>
#include <cmath>

namespace kentra {

bool computePrintLayout(int pictureWidth, int pictureHeight, double pixelsPerInch, int dotsX, int dotsY,
                        int printableWidth, int printableHeight, PrintLayout& out) {
    if (pictureWidth < 1 || pictureHeight < 1 || !(pixelsPerInch > 0) || dotsX < 1 || dotsY < 1) return false;
    const double tw = std::trunc(printableWidth * pixelsPerInch / dotsX);
    const double th = std::trunc(printableHeight * pixelsPerInch / dotsY);
    // A page that holds no whole picture pixel would never finish the picture.
    if (!(tw >= 1) || !(th >= 1)) return false;
    PrintLayout l;
    // The tile keeps the full page size even for a small picture: the tile picture is made at it.
    l.tileWidth = int(std::min(tw, 1e9));
    l.tileHeight = int(std::min(th, 1e9));
    l.across = (pictureWidth - 1) / l.tileWidth + 1;
    l.down = (pictureHeight - 1) / l.tileHeight + 1;
    for (int r = 0; r < l.down; ++r)
        for (int i = 0; i < l.across; ++i) {
            PrintTile t;
            t.column = i, t.row = r;
            t.x = i * l.tileWidth, t.y = r * l.tileHeight;
            t.width = std::min(l.tileWidth, pictureWidth - t.x);
            t.height = std::min(l.tileHeight, pictureHeight - t.y);
            t.printedWidth = int(std::trunc(t.width * double(dotsX) / pixelsPerInch));
            t.printedHeight = int(std::trunc(t.height * double(dotsY) / pixelsPerInch));
            l.tiles.push_back(t);
        }
    out = std::move(l);
    return true;
}

} // namespace kentra
