#pragma once
// How a picture is cut into pages when printed at a given number of picture pixels per inch.
#include <vector>

namespace kentra {

struct PrintTile {
    int column = 0, row = 0;   // tile position, 0 = left / top
    int x = 0, y = 0;          // first picture pixel of the tile
    int width = 0, height = 0; // picture pixels in the tile
    int printedWidth = 0;      // printer dots
    int printedHeight = 0;
};

struct PrintLayout {
    int tileWidth = 0, tileHeight = 0; // picture pixels one page takes
    int across = 0, down = 0;
    std::vector<PrintTile> tiles; // page order: rows of tiles from the top, each from the left
};

// dotsX/dotsY: printer dots per inch; printableWidth/Height: printable area in printer dots.
// False when the picture is empty or one page holds less than a picture pixel.
bool computePrintLayout(int pictureWidth, int pictureHeight, double pixelsPerInch, int dotsX, int dotsY,
                        int printableWidth, int printableHeight, PrintLayout& out);

} // namespace kentra
