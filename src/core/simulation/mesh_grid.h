#pragma once
// The quadrilateral mesh over the grid nodes that the shading passes paint through: one cell per
// node, spanned by the node and its neighbours to the right, diagonally and above.
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/imaging/corvan_bitmap.h"

namespace kentra {

class Tricot;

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

// Calls fn(x, y) for every pixel of the quad (inside or on its border) within its bounding box.
// With halfOpen the box excludes its right column and bottom row (larger y), and border spans
// are exact; otherwise the box is closed and the row spans are rounded to the nearest pixel.
template <class Fn> void forEachQuadPixel(const MeshQuad& q, bool halfOpen, Fn&& fn) {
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
    for (int y = minY; y <= lastY; ++y) {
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

// Copies repeat into picture at every tile position (i x width, j x height) for
// i = 0 .. picture width / width and j = 0 .. picture height / height, clipped.
void tileRepeat(const TCorvanBitmap& repeat, TCorvanBitmap& picture);

// Copies the top-left repeatWidth x repeatHeight pixels of picture into repeat (24 bits).
bool copyFirstRepeat(const TCorvanBitmap& picture, TCorvanBitmap& repeat, int repeatWidth, int repeatHeight);

} // namespace kentra
