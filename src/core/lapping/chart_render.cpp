/*
 * Renders the lapping chart into 24-bit pictures whose pixel coordinates are counted from the
 * right and bottom edges. A cell tile is scaled into a grid bitmap, and the grid is repeated into
 * a horizontal band of the chart. LappingPass then draws each shown bar's guide paths over the
 * band as loops and underlaps, and an outline cursor goes on top. ChartRenderer keeps the grid, a
 * cache band without the cursor and a slice copy with it, so a cursor move restores only the
 * outline pixels. Its calls go setTile, updateGrid, render, then repaintCursor; renderWholeChart
 * repeats the band work over a copy of the layer, 1000 rows at a time.
 */
#include "core/lapping/chart_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/document/document.h"
#include "core/imaging/image_files.h"

namespace kentra {

namespace {

// Factor applied to the quarter-cell radius to get S, the offset at which diagonal entries and
// exits leave the loop circle.
constexpr double kLoopDiagonal = 0.7072135785007072518;
// Whole-chart pictures are rendered in bands of this many rows, so the scratch stays small.
constexpr int kWholeChartBandRows = 1000;
// A whole chart larger than this is refused rather than allocated.
constexpr size_t kMaxWholeChartBytes = size_t(1) << 29;
// Guides farther than this from the tile are not drawn: only a damaged design reaches it.
constexpr int64_t kMaxGuideReach = 2048;

// Rounds toward negative infinity, unlike C++ division: floorDiv(-1, 20) is -1, not 0. Rows above
// or below the picture get the right row number this way. b must not be 0.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Result lies in [0, b) for positive b: floorMod(-3, 5) is 2. Tiling and threading lookups use it
// so negative offsets wrap instead of indexing backwards.
int64_t floorMod(int64_t a, int64_t b) {
    int64_t m = a % b;
    return m < 0 ? m + b : m;
}

// Writes straight into 24-bit rows; everything outside the picture is dropped.
class RowPen {
public:
    // Keeps a raw pointer into pic and assumes 3 bytes per pixel, so pic must stay alive and
    // unresized while the pen is used.
    RowPen(TCorvanBitmap& pic)
        : base_(pic.pixels()), stride_(size_t(pic.bytesPerLine())), w_(pic.width()), h_(pic.height()) {}

    // The high byte of c goes to the first byte of each pixel and the low byte to the third, the
    // same order buildChartGrid uses for tile pixels.
    void setColor(uint32_t c) { b_ = uint8_t(c >> 16), g_ = uint8_t(c >> 8), r_ = uint8_t(c); }
    void plot(int64_t x, int64_t y) {
        // Per-pixel clipping lets callers draw loops and lines that lie partly or wholly off the
        // picture.
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        uint8_t* p = base_ + size_t(y) * stride_ + size_t(x) * 3;
        p[0] = b_, p[1] = g_, p[2] = r_;
    }
    // Sets the start of the next lineTo without drawing, used where a path jumps to a new point.
    void moveTo(int64_t x, int64_t y) { x_ = x, y_ = y; }
    // The end pixel is left to the next segment, as device lines do.
    void lineTo(int64_t x, int64_t y) {
        // The pen position then advances, so consecutive lineTo calls form a connected polyline.
        line(x_, y_, x, y, false);
        x_ = x, y_ = y;
    }
    void line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool includeEnd) {
        // Both ends beyond one side: nothing to draw.
        if ((x0 < 0 && x1 < 0) || (y0 < 0 && y1 < 0) || (x0 >= w_ && x1 >= w_) || (y0 >= h_ && y1 >= h_))
            return;
        // For lines longer than kLongLine, the segment is clipped to the picture first, so the
        // stepping loop below never walks thousands of pixels off the picture.
        const int64_t span = std::max(std::llabs(x1 - x0), std::llabs(y1 - y0));
        if (span > kLongLine && !clip(x0, y0, x1, y1)) return;
        // Integer Bresenham line: err tracks the distance from the ideal line, with dy kept
        // negative so one error term serves both axes.
        int64_t dx = std::llabs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        int64_t dy = -std::llabs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int64_t err = dx + dy;
        for (;;) {
            // Whether the last pixel is plotted depends on includeEnd; the cursor outline passes
            // true so its corners are closed.
            if (x0 == x1 && y0 == y1) {
                if (includeEnd) plot(x0, y0);
                return;
            }
            plot(x0, y0);
            const int64_t e2 = 2 * err;
            // Each step moves in x, in y, or in both, whichever keeps err closest to zero.
            if (e2 >= dy) err += dy, x0 += sx;
            if (e2 <= dx) err += dx, y0 += sy;
        }
    }

private:
    // 16384 pixels; shorter lines are stepped without clipping.
    static constexpr int64_t kLongLine = 1 << 14;

    // Cuts a long line to the picture (with a margin), so its length no longer matters.
    bool clip(int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1) const {
        // Liang–Barsky clipping against the picture widened by 2 pixels on each side. The
        // parameter range [t0, t1] of the segment is narrowed by each of the four edges.
        const double xmin = -2, ymin = -2, xmax = double(w_) + 2, ymax = double(h_) + 2;
        double t0 = 0, t1 = 1;
        const double fx = double(x0), fy = double(y0), dx = double(x1 - x0), dy = double(y1 - y0);
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {fx - xmin, xmax - fx, fy - ymin, ymax - fy};
        for (int i = 0; i < 4; ++i) {
            // A segment parallel to an edge is either wholly inside that edge's half-plane or
            // wholly outside it, with q < 0 meaning outside.
            if (p[i] == 0) {
                if (q[i] < 0) return false;
            } else {
                // Where p is negative the line enters across this edge and t raises t0; where p is
                // positive it leaves and t lowers t1.
                const double t = q[i] / p[i];
                if (p[i] < 0)
                    t0 = std::max(t0, t);
                else
                    t1 = std::min(t1, t);
            }
        }
        // An empty parameter range means no part of the segment is inside the widened picture.
        if (t0 > t1) return false;
        // Both clipped ends are rounded to the nearest pixel.
        x0 = int64_t(std::floor(fx + t0 * dx + 0.5)), y0 = int64_t(std::floor(fy + t0 * dy + 0.5));
        x1 = int64_t(std::floor(fx + t1 * dx + 0.5)), y1 = int64_t(std::floor(fy + t1 * dy + 0.5));
        return true;
    }

    uint8_t* base_;
    size_t stride_;
    int w_, h_;
    uint8_t b_ = 0, g_ = 0, r_ = 0;
    int64_t x_ = 0, y_ = 0;
};

struct Offset {
    int dx, dy;
};

// Pixel offsets of the arcs a loop is built from, for one radius.
struct LoopArcs {
    // The E styles are the arcs by which a guide enters a loop, and the X styles the arcs by which
    // it leaves.
    enum { E0, E1, E2, X1, X2, X3, kStyles };
    // [style][side], side 0 for the left (e or f = -1), 1 for the right.
    std::vector<Offset> arc[kStyles][2];
    // Starts at -1 so the first build always computes; later builds with the same radius return at
    // once.
    int radius = -1;

    void build(int R) {
        if (R == radius) return;
        radius = R;
        struct P {
            int dx, dy;
            double deg;
        };
        // Unique pixel offsets of a midpoint circle of radius R, each with its angle.
        std::vector<P> circle;
        auto add = [&](int dx, int dy) {
            // The eight symmetric points repeat where x is 0 or x equals y, so duplicates are
            // dropped.
            for (const P& p : circle)
                if (p.dx == dx && p.dy == dy) return;
            // Angle counter-clockwise from +x with y flipped for the screen. For example (0, -R),
            // the top pixel, gives 90 degrees; the result is in [0, 360).
            double deg = std::atan2(double(-dy), double(dx)) * 180.0 / 3.14159265358979323846;
            if (deg < 0) deg += 360;
            circle.push_back({dx, dy, deg});
        };
        // A radius of 0 or less, as with cells under 4 pixels, gives a single-pixel arc.
        if (R <= 0) {
            add(0, 0);
        } else {
            // Midpoint circle algorithm over one octant; d is the decision value that chooses when
            // y steps down.
            int x = 0, y = R, d = 1 - R;
            while (x <= y) {
                for (int sx : {-1, 1})
                    for (int sy : {-1, 1}) {
                        add(sx * x, sy * y);
                        add(sx * y, sy * x);
                    }
                if (d < 0)
                    d += 2 * x + 3;
                else
                    d += 2 * (x - y) + 5, --y;
                ++x;
            }
        }
        // Start angle and counter-clockwise sweep, screen y pointing down.
        const double sweeps[kStyles][2][2] = {
            {{90, 90}, {0, 90}},     // E0: side point to the top
            {{90, 45}, {45, 45}},    // E1: upper diagonal to the top
            {{90, 135}, {315, 135}}, // E2: lower diagonal around the side to the top
            {{90, 90}, {0, 90}},     // X1: top to the exit side
            {{90, 270}, {180, 270}}, // X2: far side round the bottom and the exit side to the top
            {{90, 225}, {225, 225}}, // X3: top round the exit side and the bottom to the far diagonal
        };
        // Each arc keeps the circle pixels whose angle lies within the sweep from its start. For
        // example, E0 on side 1 starts at 0 and sweeps 90, so it runs from the right point to the
        // top.
        for (int s = 0; s < kStyles; ++s)
            for (int side = 0; side < 2; ++side) {
                auto& out = arc[s][side];
                out.clear();
                const double a0 = sweeps[s][side][0], sweep = sweeps[s][side][1];
                for (const P& p : circle) {
                    // Counter-clockwise distance from the start angle in [0, 360). Adding 720
                    // keeps fmod's argument positive, and 1e-9 keeps the end angle itself.
                    double d = std::fmod(p.deg - a0 + 720.0, 360.0);
                    if (d <= sweep + 1e-9) out.push_back({p.dx, p.dy});
                }
            }
    }
};

// Maps guide offsets, lapping values and rows to band pixels, with x counted leftwards from X0 and
// rows counted upwards from Y0.
struct Geometry {
    int w = 20;
    // LappingPass::draw sets these from the cell size. With w = 20: R = 5, S = int(0.7072 * 5) =
    // 3, F = int(0.4 * 5) = 2, the defaults shown.
    int R = 5, S = 3, F = 2; // radius, diagonal and 0.4-radius offsets, truncated
    int64_t X0 = 0;          // right edge - 1 of the drawing surface
    int64_t Y0 = 0;          // picture's bottom row, in band coordinates
    // One-pixel offsets chosen per bar, so bars with equal lapping do not draw on the same pixels.
    int shiftX = 0, shiftY = 0;
    // Rows drawn are rowFirst up to but not including rowEnd.
    int64_t rowFirst = 0, rowEnd = 0;

    // The x of the position line for value p of guide g. With w = 20 and X0 = 399, g = 0 and p = 2
    // give 359.
    int64_t posLine(int64_t g, int64_t p) const { return X0 - int64_t(w) * (g + p); }
    // The centre of needle column n for guide g. With w = 20 and X0 = 399, needle 0 of guide 0 is
    // at 399 - 10 = 389.
    int64_t needleCentre(int64_t g, int64_t n) const {
        return X0 - int64_t(w) * (g + n) - (w + 1) / 2 + shiftX;
    }
    // The centre of logical row k, with row 0 at the picture bottom. With w = 20 and Y0 = 399, row
    // 0 is at 389 and row 1 at 369.
    int64_t rowCentre(int64_t k) const { return Y0 - int64_t(w) * k - (w + 1) / 2 + shiftY; }
};

// Plots the arc's offsets around the centre; clipping is left to the pen.
void drawArc(RowPen& pen, const std::vector<Offset>& arc, int64_t cx, int64_t cy) {
    for (const Offset& o : arc) pen.plot(cx + o.dx, cy + o.dy);
}

// One guide's path over the rows of the geometry.
void drawGuidePath(RowPen& pen, const Vel& bar, int64_t g, const Geometry& geo, const LoopArcs& arcs) {
    // Rows past the end of laps wrap by k % n, so a bar's lapping repeats every n courses.
    const int64_t n = int64_t(bar.laps.size());
    if (n == 0) return;
    const int R = geo.R, S = geo.S, F = geo.F;
    for (int64_t k = geo.rowFirst; k < geo.rowEnd; ++k) {
        const CourseLap& c = bar.laps[size_t(k % n)];
        // a is the course's first value, b its second and t its turn point; lo and hi are the
        // loop's extent.
        const int64_t a = c.first, b = c.second, t = c.turn;
        const int64_t lo = std::min({a, b, t}), hi = std::max({a, b, t});
        const int64_t cy = geo.rowCentre(k);
        // The first row drawn has no earlier pen position in this pass, so its path starts with
        // moveTo. Later rows join the previous row's exit point with lineTo.
        const bool firstDrawn = k == geo.rowFirst;
        auto reach = [&](int64_t x, int64_t y) {
            if (firstDrawn)
                pen.moveTo(x, y);
            else
                pen.lineTo(x, y);
        };
        // When all three values are equal the guide makes no loop and runs straight up the
        // position line through the row.
        if (lo == hi) {
            const int64_t x = geo.posLine(g, a);
            reach(x, cy + R);
            pen.lineTo(x, cy - R);
            continue;
        }
        // Row 0 has no earlier course, so the previous values default to a, which also selects E0
        // below.
        int64_t prevB = a, prevT = a;
        if (k > 0) {
            const CourseLap& p = bar.laps[size_t((k - 1) % n)];
            prevB = p.second, prevT = p.turn;
        }
        int style;
        // E0 is used when the guide is already at a, either from the previous turn or on row 0.
        // Otherwise the guide's side relative to a chooses the upper entry (E1) or the one round
        // the side (E2). Example: lo = 0, hi = 2, a = 2 is upper, and prevB = 3 gives E1.
        if (k == 0 || a == prevT) {
            style = LoopArcs::E0;
        } else {
            const bool upper = 2 * a >= lo + hi;
            style = ((upper && prevB >= a) || (!upper && a >= prevB)) ? LoopArcs::E1 : LoopArcs::E2;
        }
        // Needle columns of the loop's start and end. For a = 1, b = 3 they are 1 and 2; for a =
        // 3, b = 1 they are 2 and 1.
        const int64_t na = a < b ? a : a - 1;
        const int64_t nb = a < b ? b - 1 : b;
        // e is -1 when the loop runs from a down to b, selecting side 0 for the entry; the exit
        // uses the opposite side f.
        const int e = a >= b ? -1 : 1;
        const int f = -e;
        const int eSide = e > 0 ? 1 : 0, fSide = f > 0 ? 1 : 0;

        // The entry arc is centred on the start needle at the row centre.
        const int64_t x = geo.needleCentre(g, na);
        switch (style) {
        case LoopArcs::E0:
            // E0 joins at the circle's side point, at centre height.
            reach(x + e * R, cy);
            break;
        case LoopArcs::E1:
            // E1 joins slightly above centre and runs in along the upper diagonal.
            reach(x + e * R, cy - F);
            pen.lineTo(x + e * S, cy - S);
            break;
        default:
            // E2 joins from below the circle and runs in along the lower diagonal.
            reach(x + e * F, cy + R);
            pen.lineTo(x + e * S, cy + S);
            break;
        }
        // Draws the entry arc on the side chosen by e.
        drawArc(pen, arcs.arc[style][eSide], x, cy);
        // Loops spanning two or more positions get a straight top line between the needle centres
        // of their ends. For lo = 0 and hi = 3 that runs from needle 2 to needle 0.
        if (hi - lo >= 2)
            pen.line(geo.needleCentre(g, hi - 1), cy - R, geo.needleCentre(g, lo), cy - R, false);

        // The exit arc is centred on the end needle; nextA, the next course's first value
        // (wrapping to course 1), decides how the guide leaves.
        const int64_t bx = geo.needleCentre(g, nb);
        const int64_t nextA = bar.laps[size_t((k + 1) % n)].first;
        // If the turn is at the second value, the guide leaves at the exit side (X1). If the next
        // course starts at the turn, it goes round the bottom to the far side (X2). Otherwise it
        // leaves along the far lower diagonal (X3). Each branch moves the pen to where the next
        // row's entry line starts.
        if (t == b) {
            drawArc(pen, arcs.arc[LoopArcs::X1][fSide], bx, cy);
            pen.moveTo(bx + f * R, cy);
        } else if (nextA == t) {
            drawArc(pen, arcs.arc[LoopArcs::X2][fSide], bx, cy);
            pen.moveTo(bx - f * R, cy);
        } else {
            drawArc(pen, arcs.arc[LoopArcs::X3][fSide], bx, cy);
            pen.moveTo(bx - f * S, cy + S);
            pen.lineTo(bx - f * F, cy + F);
        }
    }
}

// Sets ok to false for an index outside yarns; the colour is masked to its low 24 bits.
uint32_t yarnColor(const VelLayer& layer, int yarn, bool& ok) {
    ok = yarn >= 0 && size_t(yarn) < layer.yarns.size();
    return ok ? uint32_t(layer.yarns[size_t(yarn)].color) & 0xFFFFFF : 0;
}

// A yarn counts as black only when its colour is exactly 0; such guides are drawn in the second
// pass.
bool isBlackYarn(const VelLayer& layer, int yarn) {
    return yarn >= 0 && size_t(yarn) < layer.yarns.size() && layer.yarns[size_t(yarn)].color == 0;
}

// Lowest and highest lapping value of a bar, counted with 0.
void barSpread(const Vel& bar, int64_t& lo, int64_t& hi) {
    // Both limits start at 0, so the spread always includes 0, and an empty laps gives 0 and 0.
    lo = 0, hi = 0;
    for (const CourseLap& c : bar.laps) {
        lo = std::min({lo, int64_t(c.first), int64_t(c.second), int64_t(c.turn)});
        hi = std::max({hi, int64_t(c.first), int64_t(c.second), int64_t(c.turn)});
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Cell tiles and grid

const char* cellTileFileName(int background) {
    // Backgrounds 1 and 2 have their own files; any other value uses the default name.
    switch (background) {
    case 1:
        return "cellg.bmp";
    case 2:
        return "cellw.bmp";
    default:
        return "cell.bmp";
    }
}

// Builds a tile in code for the same three backgrounds as cellTileFileName.
TCorvanBitmap makeCellTile(int background) {
    // Paper, cell lines (along the right and bottom edge, where position lines and course
    // boundaries fall) and the needle dot, centred where loops are centred.
    struct Inks {
        uint32_t paper, line, dot, dotEdge;
    };
    static const Inks inks[3] = {
        {0x000000, 0x3C3C3C, 0x9A9A9A, 0x5A5A5A},
        {0xA8A8A8, 0x8A8A8A, 0x484848, 0x6E6E6E},
        {0xFFFFFF, 0xCDCDCD, 0x5C5C5C, 0x9C9C9C},
    };
    // An out-of-range background falls back to the first ink set.
    const Inks& ink = inks[(background >= 0 && background <= 2) ? background : 0];
    TCorvanBitmap t;
    t.Create(kCellTileSize, kCellTileSize, nullptr, 24);
    t.FillRect(ink.paper, 0, 0, kCellTileSize, kCellTileSize);
    // The last column and last row carry the cell lines.
    for (int i = 0; i < kCellTileSize; ++i) {
        t.SetPixel(kCellTileSize - 1, i, ink.line);
        t.SetPixel(i, kCellTileSize - 1, ink.line);
    }
    // A 5 x 5 dot round pixel 9 with a softer rim; the scaled cells keep part of it at every zoom.
    for (int y = 7; y <= 11; ++y)
        for (int x = 7; x <= 11; ++x) {
            const bool edge = y == 7 || y == 11 || x == 7 || x == 11;
            t.SetPixel(x, y, edge ? ink.dotEdge : ink.dot);
        }
    return t;
}

// tile is left unchanged on failure. A separator is added only when programDir lacks one, and an
// empty programDir leaves the bare file name.
bool loadCellTile(const std::string& programDir, int background, TCorvanBitmap& tile) {
    std::string path = programDir;
    if (!path.empty() && path.back() != '/') path += '/';
    path += cellTileFileName(background);
    TCorvanBitmap t;
    if (!loadPictureFile(path, t) || t.empty()) return false;
    tile = std::move(t);
    return true;
}

// Builds one picture velMaxWidth cells wide and courseCount cells high, with the height capped at
// kChartGridMaxHeight. Taller charts reuse it through tileChartGrid.
bool buildChartGrid(const TCorvanBitmap& tile, int cell, int velMaxWidth, int courseCount,
                    TCorvanBitmap& grid) {
    if (cell <= 0 || velMaxWidth <= 0 || courseCount <= 0 || tile.empty()) return false;
    const int64_t width = int64_t(cell) * velMaxWidth;
    const int64_t height = std::min<int64_t>(int64_t(cell) * courseCount, kChartGridMaxHeight);
    // Keeps a row of 3-byte pixels within int range.
    if (width > INT32_MAX / 3 || height <= 0) return false;
    // Reuses the existing bitmap where it can; it is recreated if resizing fails or it is not
    // 24-bit.
    if (!grid.EnsureSize(int(width), int(height), nullptr, 24) || grid.bits() != 24) {
        if (!grid.Create(int(width), int(height), nullptr, 24)) return false;
    }
    // The cell: each cell pixel takes the last tile pixel of its block, so the tile's right and
    // bottom lines and its centre dot survive the smaller zooms.
    const int tw = tile.width(), th = tile.height();
    std::vector<uint8_t> cellPix(size_t(cell) * cell * 3);
    for (int dy = 0; dy < cell; ++dy) {
        // Takes the last tile pixel of each block. With a 20-pixel tile and cell = 5, dy = 0 gives
        // 3 and dy = 4 gives 19, the line pixel. The clamp covers cells larger than the tile: for
        // cell 40, dy = 0 gives -1 and is clamped to 0.
        const int sy = std::clamp(int((int64_t(dy) + 1) * th / cell) - 1, 0, th - 1);
        for (int dx = 0; dx < cell; ++dx) {
            const int sx = std::clamp(int((int64_t(dx) + 1) * tw / cell) - 1, 0, tw - 1);
            const uint32_t c = tile.GetPixel(sx, sy);
            uint8_t* p = &cellPix[(size_t(dy) * cell + dx) * 3];
            p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
        }
    }
    const int gw = grid.width(), gh = grid.height();
    for (int y = 0; y < gh; ++y) {
        // The phase is counted from the bottom so the grid's bottom row is a cell's last row. With
        // gh = 100 and cell = 8, y = 99 gives 7 and y = 98 gives 6.
        const int cy = cell - 1 - int((gh - 1 - y) % cell);
        uint8_t* row = grid.scanLine(y);
        // Cells are laid from the right edge.
        for (int x = 0; x < gw; ++x) {
            // The same phase counted from the right edge, so the right-most column carries the
            // cell line.
            const int cx = cell - 1 - int((gw - 1 - x) % cell);
            std::memcpy(row + size_t(x) * 3, &cellPix[(size_t(cy) * cell + cx) * 3], 3);
        }
    }
    return true;
}

// Copies grid rows into the band so the grid's bottom row lines up with the picture's bottom row,
// repeating every gh rows when the picture is taller than the grid.
void tileChartGrid(const TCorvanBitmap& grid, TCorvanBitmap& band, int bandTop, int pictureHeight) {
    if (grid.empty() || band.empty() || grid.bits() != 24 || band.bits() != 24) return;
    const int gw = grid.width(), gh = grid.height(), bw = band.width();
    for (int y = 0; y < band.height(); ++y) {
        // The distance of band row y from the picture's bottom row; floorMod keeps it within the
        // grid even when it is negative.
        const int64_t fromBottom = int64_t(pictureHeight) - 1 - (int64_t(bandTop) + y);
        const int gy = gh - 1 - int(floorMod(fromBottom, gh));
        const uint8_t* src = grid.scanLine(gy);
        uint8_t* dst = band.scanLine(y);
        // A band of the grid's width takes the row in one copy.
        if (bw == gw) {
            std::memcpy(dst, src, size_t(gw) * 3);
            continue;
        }
        // Whole grid widths from the right edge leftwards.
        for (int right = bw; right > 0; right -= gw) {
            const int left = std::max(0, right - gw);
            const int n = right - left;
            std::memcpy(dst + size_t(left) * 3, src + size_t(gw - n) * 3, size_t(n) * 3);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Lapping pass

void prepareChartBars(VelLayer& layer) {
    // Recomputes turn points and expands threading into needle cells, so the pass sees current
    // turns and needleCells.
    for (Vel& bar : layer.bars) {
        bar.UpdateTurnPoints();
        bar.expandThreading();
    }
}

// Draws every shown bar's guides into one band in two passes: coloured yarns, then black yarns.
// Repeat-view bars are drawn on a tile canvas that is repeated over the band.
void LappingPass::draw(TCorvanBitmap& band, const VelLayer& layer, const LappingBand& where) {
    const int w = where.cell;
    if (w <= 0 || band.empty() || band.bits() != 24) return;
    const int bandW = band.width(), bandH = band.height();

    Geometry geo;
    geo.w = w;
    // For w = 20: R = 5, S = 3, F = 2.
    geo.R = w / 4;
    geo.S = int(kLoopDiagonal * (w / 4.0));
    geo.F = int(0.4 * (w / 4.0));
    // The picture's bottom row in band coordinates. For pictureHeight 8000 and bandTop 7600, Y0 =
    // 399.
    geo.Y0 = int64_t(where.pictureHeight) - 1 - where.bandTop;
    // Rows whose drawing can reach the band: one below its bottom row (so the first underlap into
    // the band is drawn from the true pen position) to one above its top row.
    int64_t rows = (int64_t(where.pictureHeight) + w - 1) / w;
    if (where.rowLimit >= 0) rows = std::min<int64_t>(rows, where.rowLimit);
    // Logical rows of the band's bottom and top pixels. With the numbers above and bandH = 400, w
    // = 20: bottomRow = 0 and topRow = 19, so rows 0 through 20 are drawn.
    const int64_t bottomRow =
        floorDiv(int64_t(where.pictureHeight) - 1 - (int64_t(where.bandTop) + bandH - 1), w);
    const int64_t topRow = floorDiv(int64_t(where.pictureHeight) - 1 - where.bandTop, w);
    geo.rowFirst = std::max<int64_t>(0, bottomRow - 1);
    geo.rowEnd = std::min<int64_t>(rows, topRow + 2);
    // No rows reach the band.
    if (geo.rowFirst >= geo.rowEnd) return;

    LoopArcs arcs;
    arcs.build(geo.R);

    // Canvas for repeat-view bars: the repeat tile. A repeat wider than the band only shows its
    // right-most band width, so that is all that is drawn.
    const int64_t bandNeedles = (int64_t(bandW) + w - 1) / w;
    // Clamped to at least 1 so the tile never has zero width.
    const int64_t repeat = std::clamp<int64_t>(layer.repeatWidth(), 1, INT32_MAX);
    const int64_t tileNeedles = std::min(repeat, bandNeedles);
    const int tileW = int(tileNeedles * w);
    // Spread over all bars, so W bounds the guide offsets of any bar.
    int64_t allLo = 0, allHi = 0;
    for (const Vel& bar : layer.bars) {
        int64_t lo, hi;
        barSpread(bar, lo, hi);
        allLo = std::min(allLo, lo), allHi = std::max(allHi, hi);
    }
    // Guide offsets of the wide canvas run over -W..W.
    const int64_t W = (allHi - allLo) + repeat;

    RowPen bandPen(band);
    // Black yarns are drawn in the later pass, so they end up over coloured guides.
    for (int pass = 0; pass < 2; ++pass) {
        const bool blackPass = pass == 1;
        // Bars beyond kMaxBars are not drawn.
        for (size_t bi = 0; bi < layer.bars.size() && bi < size_t(kMaxBars); ++bi) {
            const Vel& bar = layer.bars[bi];
            // When show and repeat arrays are given they take the place of the bars' own flags;
            // renderWholeChart passes the chart settings this way.
            const bool shown = where.show ? where.show[bi] != 0 : bar.showLapping != 0;
            if (!shown || bar.laps.empty() || bar.needleCells.empty()) continue;
            const bool repeatView = where.repeat ? where.repeat[bi] != 0 : bar.repeatView != 0;
            // Bar index bit 0 shifts x and bit 1 shifts y: bar 0 has no shift, bar 3 moves one
            // pixel on both axes.
            geo.shiftX = (bi & 1) ? 1 : 0;
            geo.shiftY = (bi & 2) ? 1 : 0;

            // Outside repeat view a bar draws one guide, coloured by the yarn at needle 0,
            // straight onto the band at offset threadingStart.
            if (!repeatView) {
                const int yarn = bar.yarnAtNeedle(0, true);
                bool ok;
                const uint32_t color = yarnColor(layer, yarn, ok);
                // Skipped when the yarn is invalid or belongs to the other pass.
                if (!ok || isBlackYarn(layer, yarn) != blackPass) continue;
                geo.X0 = int64_t(bandW) - 1;
                bandPen.setColor(color);
                drawGuidePath(bandPen, bar, bar.threadingStart, geo, arcs);
                continue;
            }

            // Which guides of this bar are drawn in this pass.
            bool any = false;
            for (const NeedleCell& c : bar.needleCells)
                if (c.threaded && c.yarnIndex >= 0 && size_t(c.yarnIndex) < layer.yarns.size() &&
                    isBlackYarn(layer, c.yarnIndex) == blackPass)
                    any = true;
            if (!any) continue;

            // The canvas is kept between bars and calls and recreated only if resizing fails; if
            // that fails too, drawing stops.
            if (!canvas_.EnsureSize(tileW, bandH, nullptr, 24) || canvas_.bits() != 24) {
                if (!canvas_.Create(tileW, bandH, nullptr, 24)) return;
            }
            // Black means empty: the run scan below copies only non-black pixels.
            for (int y = 0; y < bandH; ++y) std::memset(canvas_.scanLine(y), 0, size_t(tileW) * 3);
            geo.X0 = int64_t(tileW) - 1;
            int64_t lo, hi;
            barSpread(bar, lo, hi);
            // Limits the guides to those whose loops, spanning g + lo through g + hi, can touch
            // columns 0 to tileNeedles, with a margin of a couple of needles. W and kMaxGuideReach
            // bound the count.
            const int64_t gFrom = std::max({-W, -hi - 2, -tileNeedles - kMaxGuideReach});
            const int64_t gTo = std::min({W, tileNeedles - lo + 1, tileNeedles + kMaxGuideReach});
            RowPen pen(canvas_);
            const int64_t cells = bar.cellCount();
            for (int64_t g = gFrom; g <= gTo; ++g) {
                // Threading repeats every cellCount needles from threadingStart.
                const NeedleCell& cell = bar.needleCells[size_t(floorMod(g - bar.threadingStart, cells))];
                if (!cell.threaded) continue;
                bool ok;
                const uint32_t color = yarnColor(layer, cell.yarnIndex, ok);
                if (!ok || isBlackYarn(layer, cell.yarnIndex) != blackPass) continue;
                // Black yarns are drawn white on the tile and then set black over the band.
                pen.setColor(blackPass ? 0xFFFFFF : color);
                drawGuidePath(pen, bar, g, geo, arcs);
            }

            // Non-black spans of the tile, row by row.
            runs_.clear();
            rowStart_.assign(size_t(bandH) + 1, 0);
            for (int y = 0; y < bandH; ++y) {
                rowStart_[size_t(y)] = int(runs_.size());
                const uint8_t* row = canvas_.scanLine(y);
                int x = 0;
                while (x < tileW) {
                    while (x < tileW && !(row[x * 3] | row[x * 3 + 1] | row[x * 3 + 2])) ++x;
                    if (x >= tileW) break;
                    const int x0 = x;
                    while (x < tileW && (row[x * 3] | row[x * 3 + 1] | row[x * 3 + 2])) ++x;
                    runs_.push_back(x0);
                    runs_.push_back(x);
                }
            }
            rowStart_[size_t(bandH)] = int(runs_.size());
            // Tiles from the right edge leftwards; black tile pixels leave the band as it is.
            for (int i = 0; bandW / tileW >= i; ++i) {
                const int tx = bandW - tileW * (i + 1);
                for (int y = 0; y < bandH; ++y) {
                    const uint8_t* src = canvas_.scanLine(y);
                    uint8_t* dst = band.scanLine(y);
                    for (int r = rowStart_[size_t(y)]; r < rowStart_[size_t(y) + 1]; r += 2) {
                        const int a = std::max(runs_[size_t(r)] + tx, 0);
                        const int b = std::min(runs_[size_t(r) + 1] + tx, bandW);
                        if (b <= a) continue;
                        // The black pass writes zeros; the coloured pass copies the tile's pixels.
                        if (blackPass)
                            std::memset(dst + size_t(a) * 3, 0, size_t(b - a) * 3);
                        else
                            std::memcpy(dst + size_t(a) * 3, src + size_t(a - tx) * 3, size_t(b - a) * 3);
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Cursor

bool chartCursorBox(const VelLayer& layer, int cell, int gridWidth, int chartHeight, int bandTop,
                    int bandHeight, PixelBox& box) {
    // Cursor mode 0 boxes the selection, normalised so either corner can be the anchor; mode 1
    // boxes the hover cell; other modes have no cursor.
    int64_t c0, c1, r0, r1;
    if (layer.cursorMode == 0) {
        c0 = std::min(layer.selectionAnchor.column, layer.selectionEnd.column);
        c1 = std::max(layer.selectionAnchor.column, layer.selectionEnd.column);
        r0 = std::min(layer.selectionAnchor.row, layer.selectionEnd.row);
        r1 = std::max(layer.selectionAnchor.row, layer.selectionEnd.row);
    } else if (layer.cursorMode == 1) {
        c0 = c1 = layer.hoverCell.column;
        r0 = r1 = layer.hoverCell.row;
    } else {
        return false;
    }
    const int64_t w = cell;
    // Columns are counted from the right edge and rows from the bottom. With gridWidth 400, cell
    // 20 and column 0, left is 380 and right is 400. With chartHeight 8000, row 0 and bandTop
    // 7600, top is 380 and bottom is 400.
    int64_t left = gridWidth - (c1 + 1) * w, right = gridWidth - c0 * w;
    const int64_t top = int64_t(chartHeight) - (r1 + 1) * w - bandTop;
    const int64_t bottom = int64_t(chartHeight) - r0 * w - bandTop;
    // With half-cell snap the box is moved right by half a cell.
    if (layer.halfCellSnap) left += w / 2, right += w / 2;
    // False when the box lies wholly above or below the band.
    if (bottom <= 0 || top >= bandHeight) return false;
    // Clamps to ±2^28 so far-off selections convert to int without overflow.
    auto clampInt = [](int64_t v) { return int(std::clamp<int64_t>(v, -(1 << 28), 1 << 28)); };
    box = {clampInt(left), clampInt(top), clampInt(right), clampInt(bottom)};
    return true;
}

// Treats the box as half-open, so the outline goes on its last column and row inside right and
// bottom.
void drawChartCursor(TCorvanBitmap& pic, const PixelBox& box) {
    if (pic.empty() || box.right <= box.left || box.bottom <= box.top) return;
    RowPen pen(pic);
    pen.setColor(kChartCursorColor);
    const int64_t l = box.left, t = box.top, r = box.right - 1, b = box.bottom - 1;
    pen.line(l, t, r, t, true);
    pen.line(l, b, r, b, true);
    pen.line(l, t, l, b, true);
    pen.line(r, t, r, b, true);
}

// ---------------------------------------------------------------------------------------------
// Chart renderer

void ChartRenderer::setTile(const TCorvanBitmap& tile) {
    // An empty tile is ignored. Otherwise the grid is marked stale, so render refuses until
    // updateGrid rebuilds it.
    if (tile.empty()) return;
    tile_ = tile;
    gridStale_ = true;
}

// Skips the rebuild when nothing changed; a failed build leaves the grid stale.
bool ChartRenderer::updateGrid(int cell, int velMaxWidth, int courseCount) {
    if (!gridStale_ && cell == cell_ && velMaxWidth == velMaxWidth_ && courseCount == courseCount_ &&
        !grid_.empty())
        return true;
    if (!buildChartGrid(tile_, cell, velMaxWidth, courseCount, grid_)) {
        gridStale_ = true;
        return false;
    }
    gridStale_ = false;
    cell_ = cell, velMaxWidth_ = velMaxWidth, courseCount_ = courseCount;
    // The full picture height, which can exceed the grid's capped height.
    chartHeight_ = cell * courseCount;
    return true;
}

bool ChartRenderer::render(const VelLayer& layer, int bandTop, int bandHeight) {
    if (grid_.empty() || gridStale_) return false;
    // The band is clamped inside the picture; a band starting near the bottom is shortened.
    bandTop = std::clamp(bandTop, 0, std::max(0, chartHeight_ - 1));
    bandHeight = std::min(bandHeight, chartHeight_ - bandTop);
    if (bandHeight <= 0) return false;
    const int width = grid_.width();
    // Both bands must be the same size, because the slice is a byte copy of the cache.
    if (!cache_.EnsureSize(width, bandHeight, nullptr, 24) ||
        !slice_.EnsureSize(width, bandHeight, nullptr, 24))
        return false;
    bandTop_ = bandTop;
    tileChartGrid(grid_, cache_, bandTop, chartHeight_);
    LappingBand where;
    where.cell = cell_;
    where.pictureHeight = chartHeight_;
    where.bandTop = bandTop;
    where.rowLimit = courseCount_;
    pass_.draw(cache_, layer, where);
    std::memcpy(slice_.pixels(), cache_.pixels(), cache_.pixelBytes());
    // The slice was just overwritten without a cursor, so there is nothing to restore before
    // painting.
    hasCursor_ = false;
    paintCursor(layer);
    return true;
}

// Restores the outline from the cache instead of re-rendering the band, then paints the cursor at
// its new place.
void ChartRenderer::repaintCursor(const VelLayer& layer) {
    if (slice_.empty() || cache_.empty()) return;
    if (hasCursor_) {
        // Only the outline was drawn: put those pixels back from the cache.
        const PixelBox b = cursorBox_;
        const int l = std::max(b.left, 0), r = std::min(b.right, slice_.width());
        const int t = std::max(b.top, 0), bo = std::min(b.bottom, slice_.height());
        if (l < r && t < bo) {
            // The top and bottom rows of the clipped box, then its left and right columns: exactly
            // where drawChartCursor plots.
            for (int y : {t, bo - 1})
                std::memcpy(slice_.scanLine(y) + size_t(l) * 3, cache_.scanLine(y) + size_t(l) * 3,
                            size_t(r - l) * 3);
            for (int y = t; y < bo; ++y)
                for (int x : {l, r - 1})
                    std::memcpy(slice_.scanLine(y) + size_t(x) * 3, cache_.scanLine(y) + size_t(x) * 3, 3);
        }
        hasCursor_ = false;
    }
    paintCursor(layer);
}

// cursorDrawn_ is set only for a hover cursor (mode 1).
void ChartRenderer::paintCursor(const VelLayer& layer) {
    PixelBox box;
    cursorDrawn_ = false;
    if (!chartCursorBox(layer, cell_, grid_.width(), chartHeight_, bandTop_, slice_.height(), box)) return;
    drawChartCursor(slice_, box);
    cursorBox_ = box;
    hasCursor_ = true;
    cursorDrawn_ = layer.cursorMode == 1;
}

// ---------------------------------------------------------------------------------------------
// Whole chart

bool renderWholeChart(const Document& doc, const TCorvanBitmap& tile, TCorvanBitmap& out) {
    // Nothing is drawn without a vel layer.
    if (!doc.velLayer) return false;
    const ChartSettings& cs = doc.chartSettings;
    // An invalid zoom falls back to 4.
    const int cell = chartCellSize(ChartSettings::validZoom(cs.zoom) ? cs.zoom : 4);
    const int courses = doc.mainData.courseCount, needles = doc.mainData.velMaxWidth;
    if (courses <= 0 || needles <= 0) return false;
    const int64_t width = int64_t(cell) * needles, height = int64_t(cell) * courses;
    // Width is clamped before the int conversion so bytesPerLineFor gets a valid value even when
    // the checks below fail.
    const int64_t bpl = TCorvanBitmap::bytesPerLineFor(int(std::min<int64_t>(width, INT32_MAX / 4)), 24);
    // Refuses pictures over kMaxWholeChartBytes, which is 1 << 29 bytes, before allocating.
    if (width > INT32_MAX / 4 || height > INT32_MAX || size_t(bpl) * size_t(height) > kMaxWholeChartBytes)
        return false;

    // Works on a copy so prepareChartBars leaves the document's layer unchanged.
    VelLayer layer = *doc.velLayer;
    prepareChartBars(layer);
    TCorvanBitmap grid;
    if (!buildChartGrid(tile, cell, needles, courses, grid)) return false;
    if (!out.EnsureSize(int(width), int(height), nullptr, 24) || out.bits() != 24) {
        if (!out.Create(int(width), int(height), nullptr, 24)) return false;
    }
    TCorvanBitmap band;
    LappingPass pass;
    LappingBand where;
    where.cell = cell;
    where.pictureHeight = int(height);
    where.rowLimit = courses;
    where.show = cs.overlap.data();
    where.repeat = cs.repeat.data();
    // Draws the picture in bands of kWholeChartBandRows rows, the last one shorter: a height of
    // 2500 gives 1000, 1000 and 500.
    for (int top = 0; top < height; top += kWholeChartBandRows) {
        const int h = int(std::min<int64_t>(kWholeChartBandRows, height - top));
        if (!band.EnsureSize(int(width), h, nullptr, 24)) return false;
        tileChartGrid(grid, band, top, int(height));
        where.bandTop = top;
        pass.draw(band, layer, where);
        // Each band's rows are copied into place in the output picture.
        for (int y = 0; y < h; ++y) std::memcpy(out.scanLine(top + y), band.scanLine(y), size_t(width) * 3);
    }
    return true;
}

} // namespace kentra
