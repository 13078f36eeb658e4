/*
 * Computes the design view's geometry and paints its canvas from a layer and the scroll positions.
 * designViewLayout derives everything once per layer and screen size; the band, blit, ruler, pan
 * and arrow-key functions then take that layout plus a scroll position. The canvas is as wide as
 * the repeated picture but only as tall as the view, so vertical scrolling repaints a band through
 * the chart's grid tiling and lapping pass, while horizontal scrolling only moves the blit source.
 * A scroll position at its maximum shows the bottom of the picture, where course 1 lies, and its
 * right edge.
 */
#include "core/lapping/design_view.h"

#include <algorithm>
#include <limits>

namespace kentra {

namespace {

// Pictures beyond this many pixels a side are clamped (the canvas could not be allocated).
constexpr int64_t kMaxSide = 1 << 24;

int clampSide(int64_t v) {
    return int(std::clamp<int64_t>(v, 0, kMaxSide));
}

} // namespace

int64_t designViewPictureNeedles(const VelLayer& layer) {
    // Both bounds start at 0, so 0 is always inside the spread: laps 1..4 give a spread of 4, and
    // laps -2..4 give 6.
    int64_t lo = 0, hi = 0;
    for (const Vel& bar : layer.bars)
        for (const CourseLap& c : bar.laps) {
            lo = std::min({lo, int64_t(c.first), int64_t(c.second)});
            hi = std::max({hi, int64_t(c.first), int64_t(c.second)});
        }
    const int64_t repeat =
        layer.repeatByOptimization ? int64_t(layer.threadingRepeatWidth()) : int64_t(layer.repeatNeedles);
    return repeat + (hi - lo);
}

DesignViewRepeats designViewRepeats(int64_t pictureWidth, int64_t pictureHeight) {
    DesignViewRepeats r;
    // Narrow pictures repeat more: 100 pixels wide gives 8 repeats, 300 gives 3, 600 gives 2 and
    // 800 or more gives 1.
    r.horizontal = pictureWidth < 128 ? 8 : pictureWidth < 512 ? 3 : pictureWidth < 800 ? 2 : 1;
    r.vertical = pictureHeight >= 512 ? 2 : 3;
    return r;
}

bool designViewLayout(const VelLayer& layer, int cellWidth, int cellHeight, int screenWidth, int screenHeight,
                      DesignViewLayout& out) {
    if (cellWidth <= 0 || cellHeight <= 0) return false;
    DesignViewLayout l;
    l.cellWidth = cellWidth, l.cellHeight = cellHeight;
    l.pictureWidth = std::min<int64_t>(designViewPictureNeedles(layer) * cellWidth, kMaxSide);
    l.pictureHeight = std::min<int64_t>(int64_t(layer.courseCount()) * cellHeight, kMaxSide);
    l.repeats = designViewRepeats(l.pictureWidth, l.pictureHeight);

    const int T = kDesignViewRulerThickness, sb = kDesignViewScrollBar;
    // The view is a whole number of cells after the margins: screen width 1000 and cell 20 give
    // 970 / 20 = 48 cells, 960 pixels.
    l.viewWidth = cellWidth * (std::max(0, screenWidth - 30) / cellWidth);
    l.viewHeight = cellHeight * (std::max(0, screenHeight - 55) / cellHeight);
    const int V = l.viewWidth, H = l.viewHeight;
    // The X ruler runs along the view's bottom and the Y ruler along its right edge, each T pixels
    // thick.
    l.rulerX = {0, H - T, V, T};
    l.rulerY = {V - T, 0, T, H};
    l.rulerStartY = cellHeight / 2;
    l.clientWidth = V + sb, l.clientHeight = H + sb;
    l.scrollH = {0, H, V, sb};
    l.scrollV = {V, 0, sb, H};

    const int64_t repeatedW = l.pictureWidth * l.repeats.horizontal;
    const int64_t repeatedH = l.pictureHeight * l.repeats.vertical;
    l.virtualHeight = std::max<int64_t>(H, repeatedH);
    l.canvasWidth = clampSide(std::max<int64_t>(V, repeatedW));
    // The canvas height is capped by the visible height, clientHeight - sb being H; bands of it
    // are chosen by designViewBand.
    l.canvasHeight = clampSide(std::min<int64_t>(l.virtualHeight, l.clientHeight - sb));
    // clientWidth - sb is V, so the horizontal range is the canvas width beyond the view.
    l.horizontalMax = int(std::max<int64_t>(0, int64_t(l.canvasWidth) - (l.clientWidth - sb)));
    l.verticalMax = int(std::clamp<int64_t>(l.virtualHeight - (l.clientHeight - sb), 0, INT32_MAX));
    l.horizontalEnabled = V < repeatedW;
    l.verticalEnabled = H < repeatedH;
    out = l;
    return true;
}

DesignViewBand designViewBand(const DesignViewLayout& lay, int verticalPos) {
    // d is the distance from the bottom: at verticalPos == verticalMax it is 0 and the band is the
    // picture's last canvasHeight rows.
    const int64_t d = int64_t(lay.verticalMax) - verticalPos;
    DesignViewBand b;
    b.bandTop = std::max<int64_t>(0, lay.virtualHeight - lay.canvasHeight - d);
    b.firstRow = std::max<int64_t>(0, (lay.cellHeight > 0 ? d / lay.cellHeight : 0) - 1);
    return b;
}

bool renderDesignView(const VelLayer& layer, const TCorvanBitmap& grid, const DesignViewLayout& lay,
                      int verticalPos, TCorvanBitmap& canvas, LappingPass& pass) {
    if (grid.empty() || lay.canvasWidth <= 0 || lay.canvasHeight <= 0) return false;
    // A canvas of the right size but another bit depth is recreated, since the grid and the pass
    // paint 24-bit pixels.
    if (!canvas.EnsureSize(lay.canvasWidth, lay.canvasHeight, nullptr, 24) || canvas.bits() != 24) {
        if (!canvas.Create(lay.canvasWidth, lay.canvasHeight, nullptr, 24)) return false;
    }
    const DesignViewBand band = designViewBand(lay, verticalPos);
    const int64_t vh = std::min<int64_t>(lay.virtualHeight, INT32_MAX);
    // The grid and the pass both get the virtual height as the picture height, so the grid stays
    // aligned with course 1 at the bottom.
    tileChartGrid(grid, canvas, int(std::min<int64_t>(band.bandTop, INT32_MAX)), int(vh));
    LappingBand where;
    where.cell = lay.cellWidth;
    where.pictureHeight = int(vh);
    where.bandTop = int(std::min<int64_t>(band.bandTop, INT32_MAX));
    pass.draw(canvas, layer, where);
    return true;
}

DesignViewBlit designViewBlit(const DesignViewLayout& lay, int horizontalPos) {
    DesignViewBlit b;
    const int inner = lay.clientWidth - kDesignViewScrollBar;
    const int innerH = lay.clientHeight - kDesignViewScrollBar;
    if (lay.canvasWidth > inner) {
        // When the canvas is wider, horizontalMax equals canvasWidth - V, so this reduces to
        // sourceX = horizontalPos.
        b.sourceX =
            lay.canvasWidth + horizontalPos - lay.clientWidth - lay.horizontalMax + kDesignViewScrollBar;
        b.destX = 0;
    } else {
        // A canvas narrower than the view is pushed to its right edge, and a shorter one to its
        // bottom.
        b.destX = inner - lay.canvasWidth;
    }
    b.destY = lay.canvasHeight < innerH ? innerH - lay.canvasHeight : 0;
    b.destX -= kDesignViewRulerThickness;
    b.destY -= kDesignViewRulerThickness;
    return b;
}

int designViewRulerStartX(const DesignViewLayout& lay, int horizontalPos) {
    // 0 when scrolled fully right, growing as the view moves left.
    return lay.horizontalMax - horizontalPos;
}

int designViewRulerStartY(const DesignViewLayout& lay, int verticalPos) {
    return lay.cellHeight / 2 + lay.verticalMax - verticalPos;
}

bool designViewPanStart(const DesignViewLayout& lay, int x, int y, int horizontalPos, int verticalPos,
                        DesignViewPan& pan) {
    const int inner = lay.clientWidth - kDesignViewScrollBar;
    const int innerH = lay.clientHeight - kDesignViewScrollBar;
    pan.active = false;
    if (!(lay.canvasWidth > inner || lay.virtualHeight > innerH)) return false;
    pan.active = true;
    pan.pressX = x, pan.pressY = y;
    // The press position is turned into a pixel offset; with a wider canvas, the span equals
    // horizontalMax and the offset equals horizontalPos.
    pan.offset = lay.horizontalMax == 0
                     ? 0
                     : int64_t(horizontalPos) *
                           (int64_t(lay.canvasWidth) - lay.clientWidth + kDesignViewScrollBar) /
                           lay.horizontalMax;
    pan.verticalStart = verticalPos;
    return true;
}

void designViewPanMove(const DesignViewLayout& lay, const DesignViewPan& pan, int x, int y,
                       int& horizontalPos, int& verticalPos) {
    if (!pan.active) return;
    const int inner = lay.clientWidth - kDesignViewScrollBar;
    const int innerH = lay.clientHeight - kDesignViewScrollBar;
    if (lay.canvasWidth > inner) {
        const int64_t span = int64_t(lay.canvasWidth) - lay.clientWidth + kDesignViewScrollBar;
        // Dragging the pointer right by 10 pixels lowers the horizontal position by 10 pixels'
        // worth, and dragging down lowers the vertical position likewise.
        const int64_t h = int64_t(lay.horizontalMax) * (pan.offset + pan.pressX - x) / span;
        horizontalPos = int(std::clamp<int64_t>(h, 0, lay.horizontalMax));
    }
    if (lay.virtualHeight > innerH)
        verticalPos =
            int(std::clamp<int64_t>(int64_t(pan.verticalStart) + pan.pressY - y, 0, lay.verticalMax));
}

bool designViewArrowKey(const DesignViewLayout& lay, int key, int& horizontalPos, int& verticalPos) {
    int* pos = nullptr;
    int step = 0, max = 0;
    bool enabled = false;
    switch (key) {
    // Windows virtual key codes: 37 left and 38 up step by -1, 39 right and 40 down by +1.
    case 37:
    case 39:
        pos = &horizontalPos, step = key == 37 ? -1 : 1, max = lay.horizontalMax,
        enabled = lay.horizontalEnabled;
        break;
    case 38:
    case 40:
        pos = &verticalPos, step = key == 38 ? -1 : 1, max = lay.verticalMax, enabled = lay.verticalEnabled;
        break;
    default:
        return false;
    }
    if (!enabled) return false;
    const int next = std::clamp(*pos + step, 0, max);
    // At either end of the range the position stays and false is returned, so the caller need not
    // repaint.
    if (next == *pos) return false;
    *pos = next;
    return true;
}

} // namespace kentra
