#pragma once
// Geometry and rendering of the zoomable picture views: which picture pixels a control shows, how
// control and picture pixels convert into each other, the pixel grid, and the crawling outline of
// a selection. Everything works on pictures, so the views only show the result.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/pixel_region.h"

namespace kentra {

// The part of the picture a view shows and where it lands on the control.
struct ShownArea {
    PixelRect source; // picture pixels, inside the picture
    PixelRect target; // control pixels they are stretched onto
};

// One picture pixel is shown as zoomIn / zoomOut control pixels; (x, y) is the picture pixel at
// the control's top-left corner.
struct ViewGeometry {
    int controlWidth = 105, controlHeight = 105;
    int pictureWidth = 0, pictureHeight = 0;
    int x = 0, y = 0;
    int zoomIn = 1, zoomOut = 1;

    int canvasToBitmapX(int c) const;
    int canvasToBitmapY(int c) const;
    int bitmapToCanvasX(int p) const;
    int bitmapToCanvasY(int p) const;

    ShownArea shown() const;
    // The position a scroll to p ends at: clamped so that the view stays on the picture (unless
    // `free`, for views that follow another one) and cut down to a multiple of zoomOut.
    int clampPositionX(int p, bool free = false) const;
    int clampPositionY(int p, bool free = false) const;
    // Changes the zoom pair keeping the picture pixel under the anchor (the control's centre when
    // none is given) where it is. False when the pair is unchanged or not a pair of positive values.
    bool setZoom(int in, int out, std::optional<PixelPoint> anchor = std::nullopt);
};

struct GridSettings {
    bool on = false;
    uint32_t color = 0;
    double gapX = 1.0, gapY = 1.0;
    int mark = 0; // every mark-th grid line again in markColor; 0 = none
    uint32_t markColor = 0;
};

// Control positions of the lines at picture coordinates that are multiples of gap, for a view
// starting at picture coordinate `position`, below `extent` control pixels. Empty when the lines
// would be closer than 5 control pixels.
std::vector<int> gridLinePositions(int position, double gap, int zoomIn, int zoomOut, int extent);

// Stretches the shown part of a picture onto the control-sized surface (24 bits) and fills the
// rest of it with `background`. src holds picture pixel (px, py) at (px - originX, py - originY).
void stretchShown(const TCorvanBitmap& src, int originX, int originY, const ViewGeometry& g,
                  TCorvanBitmap& surface, uint32_t background);
// The grid and its mark lines over the shown part of the surface.
void drawGrid(TCorvanBitmap& surface, const ViewGeometry& g, const GridSettings& grid);

// Outline phase k (0..7): black and white diagonal stripes four pixels wide.
inline bool outlinePatternBlack(int column, int row, int phase) {
    return ((column + row + phase) % 8 + 8) % 8 < 4;
}
// Frames the region, as the view shows it, one control pixel wide with the phase's pattern.
void drawRegionOutline(TCorvanBitmap& surface, const ViewGeometry& g, const PixelRegion& region, int phase);
// The control rectangle that shows the picture rectangle r (clipped to the control).
PixelRect pictureRectOnControl(const ViewGeometry& g, const PixelRect& r);

} // namespace kentra
