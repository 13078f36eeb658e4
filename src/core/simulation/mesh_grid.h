#pragma once
// The quadrilateral mesh over the grid nodes that the shading passes paint through: one cell per
// node, spanned by the node and its neighbours to the right, diagonally and above.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/imaging/corvan_bitmap.h"

namespace kentra {

class Tricot;
class BandPool;
class PercentReporter;

struct MeshCorner {
    int x = 0;
    int y = 0;
};

// a x + b y + c = 0, and sqrt(a^2 + b^2).
struct MeshEdge {
    double a = 0, b = 0, c = 0, length = 0;
    double distance(int x, int y) const { return std::fabs(a * x + b * y + c) / length; }
};

struct MeshQuad {
    MeshCorner own, right, diagonal, up;
    MeshEdge bottom, top, left, rightEdge;
    bool drawable() const {
        return bottom.length > 0 && top.length > 0 && left.length > 0 && rightEdge.length > 0;
    }
};

// The quads of every node (index = course x wales + wale). A present node's own corner is its
// position truncated; any other takes x from the first present node above it in its wale and y
// from the first present node to its right in its course (cyclically), or its grid point when
// there is none. Neighbours wrap; the last wale and course reach one repeat (width, height) on.
void buildMeshQuads(const Tricot& grid, const std::vector<uint8_t>& present, int repeatWidth,
                    int repeatHeight, std::vector<MeshQuad>& quads);

// The rows of the quad's bounding box that forEachQuadPixel visits.
inline void quadRows(const MeshQuad& q, bool halfOpen, int& firstY, int& lastY) {
    const int ys[4] = {q.own.y, q.right.y, q.diagonal.y, q.up.y};
    int minY = ys[0], maxY = ys[0];
    for (int y : ys) {
        minY = y < minY ? y : minY;
        maxY = y > maxY ? y : maxY;
    }
    firstY = minY;
    lastY = halfOpen ? maxY - 1 : maxY;
}

// Calls fn(x, y) for every pixel of the quad (inside or on its border) within its bounding box
// and within rows yFrom .. yTo, row by row upwards.
// With halfOpen the box excludes its right column and bottom row (larger y), and border spans
// are exact; otherwise the box is closed and the row spans are rounded to the nearest pixel.
template <class Fn> void forEachQuadPixelRows(const MeshQuad& q, bool halfOpen, int yFrom, int yTo, Fn&& fn) {
    const MeshCorner pts[4] = {q.own, q.right, q.diagonal, q.up};
    int minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (const MeshCorner& p : pts) {
        minX = p.x < minX ? p.x : minX;
        maxX = p.x > maxX ? p.x : maxX;
        minY = p.y < minY ? p.y : minY;
        maxY = p.y > maxY ? p.y : maxY;
    }
    const int lastX = halfOpen ? maxX - 1 : maxX;
    const int lastY = halfOpen ? maxY - 1 : maxY;
    const int y0 = yFrom > minY ? yFrom : minY;
    const int y1 = yTo < lastY ? yTo : lastY;
    for (int y = y0; y <= y1; ++y) {
        double lo = 0, hi = 0;
        bool any = false;
        for (int i = 0; i < 4; ++i) {
            const MeshCorner& p = pts[i];
            const MeshCorner& r = pts[(i + 1) & 3];
            double x0, x1;
            if (p.y == r.y) {
                if (y != p.y) continue;
                x0 = p.x < r.x ? p.x : r.x;
                x1 = p.x < r.x ? r.x : p.x;
            } else {
                if ((y < p.y && y < r.y) || (y > p.y && y > r.y)) continue;
                x0 = x1 = p.x + double(int64_t(y - p.y) * (r.x - p.x)) / double(r.y - p.y);
            }
            if (!any) {
                lo = x0, hi = x1, any = true;
            } else {
                lo = x0 < lo ? x0 : lo;
                hi = x1 > hi ? x1 : hi;
            }
        }
        if (!any) continue;
        int xa = halfOpen ? int(std::ceil(lo)) : int(std::floor(lo + 0.5));
        int xb = halfOpen ? int(std::floor(hi)) : int(std::floor(hi + 0.5));
        if (xa < minX) xa = minX;
        if (xb > lastX) xb = lastX;
        for (int x = xa; x <= xb; ++x) fn(x, y);
    }
}

template <class Fn> void forEachQuadPixel(const MeshQuad& q, bool halfOpen, Fn&& fn) {
    forEachQuadPixelRows(q, halfOpen, INT32_MIN, INT32_MAX, fn);
}

// The quads of a repeat (index = course x wales + wale) listed by the row bands their pixels
// reach: band b holds the rows y with y mod height in [b x bandRows, (b + 1) x bandRows). Each
// band lists its quads wale by wale, course by course within a wale, the order of the shading
// passes, so a band that shades its quads in turn treats every pixel as one pass would.
struct QuadBands {
    int height = 0;
    int bandRows = 0;
    int bands = 0;
    std::vector<uint32_t> first; // bands + 1 offsets into quads
    std::vector<uint32_t> quads;
};
void bandQuads(const std::vector<MeshQuad>& quads, int wales, bool halfOpen, int height, int bandRows,
               QuadBands& out);

// forEachQuadPixel restricted to the rows of band b (y mod height within the band).
template <class Fn>
void forEachQuadPixelInBand(const MeshQuad& q, bool halfOpen, const QuadBands& bands, int b, Fn&& fn) {
    int y0, y1;
    quadRows(q, halfOpen, y0, y1);
    if (y1 < y0) return;
    const int64_t h = bands.height, lo = int64_t(b) * bands.bandRows;
    const int64_t hi = std::min<int64_t>(lo + bands.bandRows, h) - 1;
    auto floorDiv = [](int64_t a, int64_t m) { return a >= 0 ? a / m : (a + 1) / m - 1; };
    for (int64_t k = floorDiv(y0, h); k <= floorDiv(y1, h); ++k) {
        const int64_t from = std::max<int64_t>(y0, k * h + lo), to = std::min<int64_t>(y1, k * h + hi);
        if (from <= to) forEachQuadPixelRows(q, halfOpen, int(from), int(to), fn);
    }
}

// Runs shadeBand(b) for every band (on the pool when there is one, else in turn), then, when
// tiled is given (a picture holding its repeat of repeatWidth x qb.height at the top left),
// copies the band's rows to every other tile; reports the share of bands done. A cancel leaves
// the bands not yet begun. False when cancelled.
bool shadeQuadBands(const QuadBands& qb, BandPool* pool, PercentReporter& report,
                    const std::function<void(int band)>& shadeBand, TCorvanBitmap* tiled, int repeatWidth);

// Rows per band for a repeat of this width: a band of a 24-bit picture stays within a few
// hundred kilobytes (one core's cache), and there are enough bands to share between threads.
int bandRowsFor(int width, int height, int threads);

// Copies repeat into picture at every tile position (i x width, j x height) for
// i = 0 .. picture width / width and j = 0 .. picture height / height, clipped.
void tileRepeat(const TCorvanBitmap& repeat, TCorvanBitmap& picture, BandPool* pool = nullptr);

// Copies rows firstRow .. lastRow - 1 of the picture's own first tile (repeatWidth x
// repeatHeight at the top left) to every other tile position.
void tileRowsInPlace(TCorvanBitmap& picture, int repeatWidth, int repeatHeight, int firstRow, int lastRow);

// A repeat drawn in place: the top-left repeatWidth x repeatHeight pixels of a picture (or a
// whole repeat picture).
struct RepeatView {
    uint8_t* base = nullptr;
    size_t stride = 0;
    int width = 0;
    int height = 0;
    uint8_t* row(int y) const { return base + size_t(y) * stride; }
    static RepeatView of(TCorvanBitmap& pic, int width, int height) {
        return {pic.scanLine(0), size_t(pic.bytesPerLine()), width, height};
    }
};

// Copies the top-left repeatWidth x repeatHeight pixels of picture into repeat (24 bits).
bool copyFirstRepeat(const TCorvanBitmap& picture, TCorvanBitmap& repeat, int repeatWidth, int repeatHeight);

} // namespace kentra
