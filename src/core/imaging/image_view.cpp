/*
 * Maps between control pixels and picture pixels for a zoomed, scrolled view, then paints that
 * view. ViewGeometry holds the zoom as zoomIn/zoomOut control pixels per picture pixel, and x, y
 * is the picture position at the control's top-left corner. shown() turns these into the source
 * and target rectangles that stretchShown fills. drawGrid and drawRegionOutline then paint over
 * the same 24-bit surface. Positions are kept on multiples of zoomOut.
 */
#include "core/imaging/image_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/imaging/pixel_ops.h"

namespace kentra {

namespace {

// Rounds down to a multiple of m, negatives included: 7 and 4 give 4, and -3 and 4 give -4.
int floorToMultiple(int p, int m) {
    if (m <= 1) return p;
    return p - ((p % m) + m) % m;
}

} // namespace

int ViewGeometry::canvasToBitmapX(int c) const {
    // At 2:1 with x 10, control 7 maps to 7 * 1 / 2 + 10 = 13; the 64-bit products avoid overflow.
    return int(int64_t(c) * zoomOut / zoomIn) + x;
}
int ViewGeometry::canvasToBitmapY(int c) const {
    return int(int64_t(c) * zoomOut / zoomIn) + y;
}
int ViewGeometry::bitmapToCanvasX(int p) const {
    return int(int64_t(zoomIn) * (int64_t(p) - x) / zoomOut);
}
int ViewGeometry::bitmapToCanvasY(int p) const {
    return int(int64_t(zoomIn) * (int64_t(p) - y) / zoomOut);
}

ShownArea ViewGeometry::shown() const {
    auto span = [&](int controlSize, int pictureSize, int pos, int& s0, int& s1, int& t0, int& t1) {
        // Picture pixels that fit, limited to those after pos and cut to a multiple of zoomOut.
        // With control 100, picture 300, pos 20 and zoom 1:3: n is 280, cut to 279, so the source
        // is 20..299 and the target 0..93.
        int64_t n = std::min<int64_t>(int64_t(controlSize) * zoomOut / zoomIn, int64_t(pictureSize) - pos);
        if (zoomOut > 1 && n > 0) n -= n % zoomOut;
        // A negative pos is clipped to 0 here, and the target then starts inside the control.
        const int64_t lo = std::max<int64_t>(pos, 0), hi = std::min<int64_t>(int64_t(pos) + n, pictureSize);
        if (hi <= lo) {
            s0 = s1 = t0 = t1 = 0;
            return;
        }
        s0 = int(lo), s1 = int(hi);
        t0 = int(zoomIn * (lo - pos) / zoomOut);
        t1 = int(std::min<int64_t>(zoomIn * (hi - pos) / zoomOut, controlSize));
    };
    ShownArea a;
    span(controlWidth, pictureWidth, x, a.source.left, a.source.right, a.target.left, a.target.right);
    span(controlHeight, pictureHeight, y, a.source.top, a.source.bottom, a.target.top, a.target.bottom);
    if (a.source.empty()) a = ShownArea{};
    return a;
}

int ViewGeometry::clampPositionX(int p, bool free) const {
    if (!free) {
        // Without free, p stays between 0 and the picture size less what fits, so the control
        // stays filled; the limit is 0 when the picture is smaller than the control.
        const int64_t fit = int64_t(controlWidth) * zoomOut / zoomIn;
        p = int(
            std::max<int64_t>(0, std::min<int64_t>(p, pictureWidth - std::min<int64_t>(pictureWidth, fit))));
    }
    return floorToMultiple(p, zoomOut);
}

int ViewGeometry::clampPositionY(int p, bool free) const {
    if (!free) {
        const int64_t fit = int64_t(controlHeight) * zoomOut / zoomIn;
        p = int(std::max<int64_t>(
            0, std::min<int64_t>(p, pictureHeight - std::min<int64_t>(pictureHeight, fit))));
    }
    return floorToMultiple(p, zoomOut);
}

bool ViewGeometry::setZoom(int a, int b, std::optional<PixelPoint> anchor) {
    if (a < 1 || b < 1) return false;
    if (a == zoomIn && b == zoomOut) return false;
    // The picture point under the anchor, by default the control's centre, stays under it.
    const PixelPoint at = anchor ? *anchor : PixelPoint{controlWidth / 2, controlHeight / 2};
    const int64_t c = zoomIn, d = zoomOut;
    // e is the anchor's offset at the old zoom, and its offset at the new zoom is e*c*b/(d*a).
    // From 1:1 to 2:1 with anchor 100 and x 0: e is 100 and the new x is 50, so control 100 maps
    // back to 100/2 + 50 = 100.
    const int64_t e = std::min<int64_t>(at.x * d / c, pictureWidth);
    const int64_t f = std::min<int64_t>(at.y * d / c, pictureHeight);
    int64_t nx = x + e - (b * c * e) / (a * d);
    int64_t ny = y + f - (b * c * f) / (a * d);
    zoomIn = a, zoomOut = b;
    // The lower bound 0 is applied last, so it wins when the picture is smaller than the control.
    nx = std::max<int64_t>(std::min<int64_t>(nx, pictureWidth - int64_t(b) * controlWidth / a), 0);
    ny = std::max<int64_t>(std::min<int64_t>(ny, pictureHeight - int64_t(controlHeight) * b / a), 0);
    x = floorToMultiple(int(nx), b);
    y = floorToMultiple(int(ny), b);
    return true;
}

std::vector<int> gridLinePositions(int position, double gap, int zoomIn, int zoomOut, int extent) {
    std::vector<int> out;
    if (!(gap > 0) || zoomIn < 1 || zoomOut < 1) return out;
    const double step = zoomIn * gap / zoomOut;
    if (step < 5) return out;
    // r is position modulo gap and never negative; first is the control distance to the next line.
    // With position 7, gap 5 and zoom 2:1: r is 2 and first is 6, giving lines at 6, 16 and 26.
    const double r = position - gap * std::floor(position / gap);
    const double first = r == 0 ? 0.0 : (gap - r) * zoomIn / zoomOut;
    for (int k = 0;; ++k) {
        const double p = first + k * step;
        if (p >= extent) break;
        out.push_back(int(p));
    }
    return out;
}

void stretchShown(const TCorvanBitmap& src, int originX, int originY, const ViewGeometry& g,
                  TCorvanBitmap& surface, uint32_t background) {
    if (g.controlWidth < 1 || g.controlHeight < 1) return;
    // The surface is recreated when resizing fails or leaves another depth, because the loops
    // below write 3-byte pixels.
    if (!surface.EnsureSize(g.controlWidth, g.controlHeight, nullptr, 24) || surface.bits() != 24) {
        if (!surface.Create(g.controlWidth, g.controlHeight, nullptr, 24)) return;
    }
    const ShownArea a = g.shown();
    surface.FillRect(background, 0, 0, g.controlWidth, g.controlHeight);
    if (a.source.empty() || src.empty()) return;
    const PixelRect t = a.target;
    // The source column of each target column is computed once and clamped into src; originX and
    // originY offset src in picture coordinates.
    std::vector<int> cols(size_t(t.width()));
    for (int tx = t.left; tx < t.right; ++tx)
        cols[size_t(tx - t.left)] = std::clamp(g.canvasToBitmapX(tx) - originX, 0, src.width() - 1);
    const int bits = src.bits();
    for (int ty = t.top; ty < t.bottom; ++ty) {
        const int sy = std::clamp(g.canvasToBitmapY(ty) - originY, 0, src.height() - 1);
        const uint8_t* s = src.scanLine(sy);
        uint8_t* d = surface.scanLine(ty) + 3 * t.left;
        if (bits == 24) {
            for (int sx : cols) {
                const uint8_t* p = s + 3 * sx;
                d[0] = p[0], d[1] = p[1], d[2] = p[2];
                d += 3;
            }
        } else {
            for (int sx : cols) {
                pixel::put(d, 24, 0, src.colorOfNative(pixel::get(s, bits, sx)));
                d += 3;
            }
        }
    }
}

namespace {

void drawLines(TCorvanBitmap& surface, const ViewGeometry& g, const PixelRect& t, double gapX, double gapY,
               uint32_t color) {
    // The PaletteIndex flag is dropped because the surface is 24 bits.
    const uint32_t v = color & 0xFFFFFF;
    for (int cx : gridLinePositions(g.x, gapX, g.zoomIn, g.zoomOut, t.right)) {
        if (cx < t.left) continue;
        for (int cy = t.top; cy < t.bottom; ++cy) pixel::put(surface.scanLine(cy), 24, cx, v);
    }
    for (int cy : gridLinePositions(g.y, gapY, g.zoomIn, g.zoomOut, t.bottom)) {
        if (cy < t.top) continue;
        pixel::fillSpan(surface.scanLine(cy), 24, t.left, t.right, v);
    }
}

} // namespace

void drawGrid(TCorvanBitmap& surface, const ViewGeometry& g, const GridSettings& grid) {
    if (!grid.on || surface.bits() != 24) return;
    if (!(grid.gapX > 0) || !(grid.gapY > 0)) return;
    // This is the same 5-pixel minimum as gridLinePositions, checked on both axes, so the grid is
    // drawn whole or not at all.
    if (g.zoomIn * grid.gapX / g.zoomOut < 5 || g.zoomIn * grid.gapY / g.zoomOut < 5) return;
    PixelRect t = g.shown().target;
    t.right = std::min(t.right, surface.width());
    t.bottom = std::min(t.bottom, surface.height());
    if (t.empty()) return;
    drawLines(surface, g, t, grid.gapX, grid.gapY, grid.color);
    // Every mark-th line is drawn again in markColor, over the plain grid.
    if (grid.mark > 0) drawLines(surface, g, t, grid.gapX * grid.mark, grid.gapY * grid.mark, grid.markColor);
}

PixelRect pictureRectOnControl(const ViewGeometry& g, const PixelRect& r) {
    // One pixel of margin is added on each side, then the result is clipped to the control; an
    // empty result gives a default rect.
    PixelRect c{g.bitmapToCanvasX(r.left) - 1, g.bitmapToCanvasY(r.top) - 1, g.bitmapToCanvasX(r.right) + 1,
                g.bitmapToCanvasY(r.bottom) + 1};
    c.left = std::max(c.left, 0), c.top = std::max(c.top, 0);
    c.right = std::min(c.right, g.controlWidth), c.bottom = std::min(c.bottom, g.controlHeight);
    if (c.empty()) return {};
    return c;
}

void drawRegionOutline(TCorvanBitmap& surface, const ViewGeometry& g, const PixelRegion& region, int phase) {
    if (region.empty() || surface.bits() != 24) return;
    const int W = std::min(g.controlWidth, surface.width()), H = std::min(g.controlHeight, surface.height());
    if (W < 1 || H < 1) return;
    // The region as the control shows it, one pixel beyond the control on every side so that a
    // selection running off the edge gets no frame there.
    const int mw = W + 2, mh = H + 2;
    std::vector<uint8_t> inside(size_t(mw) * size_t(mh), 0);
    // Indices are offset by one, so border row and column -1 land at index 0.
    auto fill = [&](int y0, int y1, int x0, int x1) {
        y0 = std::max(y0, -1), y1 = std::min(y1, H + 1);
        x0 = std::max(x0, -1), x1 = std::min(x1, W + 1);
        for (int yy = y0; yy < y1; ++yy)
            if (x1 > x0) std::memset(&inside[size_t(yy + 1) * mw + size_t(x0 + 1)], 1, size_t(x1 - x0));
    };
    region.forEachSpan([&](int py, int px0, int px1) {
        fill(g.bitmapToCanvasY(py), g.bitmapToCanvasY(py + 1), g.bitmapToCanvasX(px0),
             g.bitmapToCanvasX(px1));
    });
    auto in = [&](int cx, int cy) { return inside[size_t(cy + 1) * mw + size_t(cx + 1)] != 0; };
    for (int cy = 0; cy < H; ++cy) {
        uint8_t* row = surface.scanLine(cy);
        for (int cx = 0; cx < W; ++cx) {
            if (!in(cx, cy)) continue;
            // Pixels whose four neighbours are all inside are not part of the frame.
            if (in(cx - 1, cy) && in(cx + 1, cy) && in(cx, cy - 1) && in(cx, cy + 1)) continue;
            pixel::put(row, 24, cx, outlinePatternBlack(cx, cy, phase) ? 0x000000 : 0xFFFFFF);
        }
    }
}

} // namespace kentra
