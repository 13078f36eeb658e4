#pragma once
// Figures of the design view: the repeated lapping picture, its layout on the screen, painting
// of the visible part and panning. The picture itself comes from the chart's lapping pass.
#include <cstdint>

#include "core/document/vel_layer.h"
#include "core/imaging/corvan_bitmap.h"
#include "core/lapping/chart_render.h"

namespace kentra {

constexpr int kDesignViewRulerThickness = 28;
// The view's border and scroll bars.
constexpr int kDesignViewScrollBar = 16;

// Width of one picture in needles: the repeat width (the LCM of the threading lengths, each below
// 1 counted as 1, when repeatByOptimization is set) plus the spread of all lapping values,
// counted with 0. Saturates instead of overflowing.
int64_t designViewPictureNeedles(const VelLayer& layer);

struct DesignViewRepeats {
    int horizontal = 2; // 8, 3, 2 or 1
    int vertical = 2;   // 3 or 2
};
DesignViewRepeats designViewRepeats(int64_t pictureWidth, int64_t pictureHeight);

struct RectXYWH {
    int left = 0, top = 0, width = 0, height = 0;
};

struct DesignViewLayout {
    int cellWidth = 20, cellHeight = 20;
    int64_t pictureWidth = 0, pictureHeight = 0;
    DesignViewRepeats repeats;
    int viewWidth = 0, viewHeight = 0; // V and H
    RectXYWH rulerX, rulerY;
    int rulerStartY = 0;
    int clientWidth = 0, clientHeight = 0;
    RectXYWH scrollH, scrollV;
    int64_t virtualHeight = 0;
    int canvasWidth = 0, canvasHeight = 0;
    int horizontalMax = 0, verticalMax = 0;
    bool horizontalEnabled = false, verticalEnabled = false;
};
// Show with data and layout: picture size from the layer (courses of the first bar), repeats,
// and the placement for a screen of the given size. False when the cell sizes are unusable.
bool designViewLayout(const VelLayer& layer, int cellWidth, int cellHeight, int screenWidth, int screenHeight,
                      DesignViewLayout& out);

// Paints the canvas for the scroll positions: the grid tiled over it and the lapping of the
// visible rows. Reuses the canvas when its size is unchanged.
bool renderDesignView(const VelLayer& layer, const TCorvanBitmap& grid, const DesignViewLayout& lay,
                      int verticalPos, TCorvanBitmap& canvas, LappingPass& pass);

// The logical rows the canvas shows: the canvas row 0 is logical row bandTop of the virtual
// picture; lapping paths begin at firstRow.
struct DesignViewBand {
    int64_t bandTop = 0;
    int64_t firstRow = 0;
};
DesignViewBand designViewBand(const DesignViewLayout& lay, int verticalPos);

// Where the canvas goes in the window: canvas pixels from sourceX are drawn at (destX, destY).
struct DesignViewBlit {
    int sourceX = 0;
    int destX = 0, destY = 0;
};
DesignViewBlit designViewBlit(const DesignViewLayout& lay, int horizontalPos);

int designViewRulerStartX(const DesignViewLayout& lay, int horizontalPos);
int designViewRulerStartY(const DesignViewLayout& lay, int verticalPos);

// Panning by dragging.
struct DesignViewPan {
    bool active = false;
    int pressX = 0, pressY = 0;
    int64_t offset = 0; // horizontal pixel offset at the press
    int verticalStart = 0;
};
// A press starts panning only when the picture does not fit.
bool designViewPanStart(const DesignViewLayout& lay, int x, int y, int horizontalPos, int verticalPos,
                        DesignViewPan& pan);
// A move while panning: new scroll positions (clamped to the scroll ranges).
void designViewPanMove(const DesignViewLayout& lay, const DesignViewPan& pan, int x, int y,
                       int& horizontalPos, int& verticalPos);
// Arrow keys 37..40 move an enabled scroll bar by one. True when a position changed.
bool designViewArrowKey(const DesignViewLayout& lay, int key, int& horizontalPos, int& verticalPos);

} // namespace kentra
