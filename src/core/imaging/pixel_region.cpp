/*
 * Builds pixel sets as a 0/1 byte mask over a bounding rectangle. Rectangles, ellipses and
 * polygons are rasterised by pixel-centre tests, arbitrary masks are copied in, and combine()
 * merges two regions pixel by pixel. Every builder other than rect() ends with trim(), which
 * shrinks the bounds to the member pixels and turns an empty set into all-zero bounds with no
 * mask. rect() is already tight because it sets every byte. setBounds() is where the mask gets
 * sized, which keeps bounds_ and mask_ in step.
 */
#include "core/imaging/pixel_region.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kentra {

void PixelRegion::setBounds(const PixelRect& r) {
    bounds_ = r;
    // Any empty rectangle is stored as all-zero bounds with no mask, so empty regions have a
    // single representation.
    if (r.empty()) {
        bounds_ = {};
        mask_.clear();
        return;
    }
    mask_.assign(size_t(r.width()) * size_t(r.height()), 0);
}

PixelRegion PixelRegion::rect(int left, int top, int right, int bottom) {
    PixelRegion g;
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    g.setBounds({left, top, right, bottom});
    std::fill(g.mask_.begin(), g.mask_.end(), 1);
    return g;
}

PixelRegion PixelRegion::ellipse(int left, int top, int right, int bottom) {
    PixelRegion g;
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    g.setBounds({left, top, right, bottom});
    if (g.empty()) return g;
    // Unlike the painter's outline, the centre and radii here are continuous: the ellipse touches
    // the rectangle's outer edges.
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    const int w = g.bounds_.width();
    for (int y = top; y < bottom; ++y) {
        double dy = (y + 0.5 - cy) / ry;
        double q = 1.0 - dy * dy;
        if (q < 0) continue;
        double half = rx * std::sqrt(q);
        // Pixel centres within [cx - half, cx + half].
        int x0 = std::max(left, int(std::ceil(cx - half - 0.5)));
        int x1 = std::min(right, int(std::floor(cx + half - 0.5)) + 1);
        if (x1 > x0) std::memset(g.mask_.data() + size_t(y - top) * w + (x0 - left), 1, size_t(x1 - x0));
    }
    g.trim();
    return g;
}

PixelRegion PixelRegion::polygon(const std::vector<PixelPoint>& pts, PolyFillMode mode) {
    PixelRegion g;
    if (pts.size() < 3) return g;
    int minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (const auto& p : pts) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // maxX and maxY serve as exclusive edges. No pixel centre inside the polygon can pass them.
    g.setBounds({minX, minY, maxX, maxY});
    if (g.empty()) return g;
    const int w = g.bounds_.width();
    struct Cross {
        double x;
        int dir;
    };
    std::vector<Cross> xs;
    const size_t n = pts.size();
    for (int y = minY; y < maxY; ++y) {
        const double sy = y + 0.5;
        xs.clear();
        for (size_t i = 0; i < n; ++i) {
            const PixelPoint a = pts[i], b = pts[(i + 1) % n];
            // Horizontal edges never cross a centre line and are skipped.
            if (a.y == b.y) continue;
            const bool down = b.y > a.y;
            const double y0 = down ? a.y : b.y, y1 = down ? b.y : a.y;
            // Edges count on the half-open range [y0, y1), so a vertex shared by two edges is
            // crossed once.
            if (sy < y0 || sy >= y1) continue;
            double t = (sy - a.y) / double(b.y - a.y);
            xs.push_back({a.x + t * (b.x - a.x), down ? 1 : -1});
        }
        std::sort(xs.begin(), xs.end(), [](const Cross& p, const Cross& q) { return p.x < q.x; });
        int wind = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            // Alternate counts crossings and fills where the count is odd. Winding adds +1 for
            // downward edges and -1 for upward ones, and fills where the sum is non-zero. For the
            // square (0,0),(4,0),(4,4),(0,4), row 0 crosses x=0 (-1) and x=4 (+1), so both modes
            // fill columns 0..3.
            wind += mode == PolyFillMode::Winding ? xs[i].dir : 1;
            bool inside = mode == PolyFillMode::Winding ? wind != 0 : (wind & 1);
            if (!inside) continue;
            // Pixels whose centre x + 0.5 lies in [xs[i], xs[i+1]).
            int x0 = std::max(minX, int(std::ceil(xs[i].x - 0.5)));
            int x1 = std::min(maxX, int(std::ceil(xs[i + 1].x - 0.5)));
            if (x1 > x0) std::memset(g.mask_.data() + size_t(y - minY) * w + (x0 - minX), 1, size_t(x1 - x0));
        }
    }
    g.trim();
    return g;
}

PixelRegion PixelRegion::fromMask(const uint8_t* mask, int width, int height, int stride, int x0, int y0) {
    PixelRegion g;
    if (!mask || width <= 0 || height <= 0) return g;
    g.setBounds({x0, y0, x0 + width, y0 + height});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) g.mask_[size_t(y) * width + x] = mask[size_t(y) * stride + x] ? 1 : 0;
    g.trim();
    return g;
}

bool PixelRegion::contains(int x, int y) const {
    if (x < bounds_.left || x >= bounds_.right || y < bounds_.top || y >= bounds_.bottom) return false;
    return mask_[size_t(y - bounds_.top) * bounds_.width() + (x - bounds_.left)] != 0;
}

void PixelRegion::offset(int dx, int dy) {
    // Only the bounds move, because the mask is relative to them. An empty region stays at the
    // zero bounds.
    if (empty()) return;
    bounds_.left += dx, bounds_.right += dx, bounds_.top += dy, bounds_.bottom += dy;
}

// Shrinks the bounds to the member pixels; an empty set becomes the empty region.
void PixelRegion::trim() {
    if (empty()) return;
    const int w = bounds_.width(), h = bounds_.height();
    int minX = w, maxX = -1, minY = h, maxY = -1;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = mask_.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x)
            if (row[x]) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = y;
            }
    }
    if (maxX < 0) {
        bounds_ = {};
        mask_.clear();
        return;
    }
    // A mask already tight is kept as is.
    if (minX == 0 && minY == 0 && maxX == w - 1 && maxY == h - 1) return;
    const int nw = maxX - minX + 1, nh = maxY - minY + 1;
    std::vector<uint8_t> m(size_t(nw) * nh);
    for (int y = 0; y < nh; ++y)
        std::memcpy(m.data() + size_t(y) * nw, mask_.data() + size_t(y + minY) * w + minX, size_t(nw));
    bounds_ = {bounds_.left + minX, bounds_.top + minY, bounds_.left + maxX + 1, bounds_.top + maxY + 1};
    mask_.swap(m);
}

void PixelRegion::combine(const PixelRegion& o, RegionCombine op) {
    if (op == RegionCombine::Copy) {
        *this = o;
        return;
    }
    // And uses the overlap of the two boxes. Diff keeps this region's box, since the result can
    // only shrink. Or and Xor use the union box. An empty side is ignored there, because its zero
    // bounds would otherwise pull the box out to the origin.
    PixelRect nb;
    if (op == RegionCombine::And) {
        nb = {std::max(bounds_.left, o.bounds_.left), std::max(bounds_.top, o.bounds_.top),
              std::min(bounds_.right, o.bounds_.right), std::min(bounds_.bottom, o.bounds_.bottom)};
    } else if (op == RegionCombine::Diff) {
        nb = bounds_;
    } else if (empty()) {
        nb = o.bounds_;
    } else if (o.empty()) {
        nb = bounds_;
    } else {
        nb = {std::min(bounds_.left, o.bounds_.left), std::min(bounds_.top, o.bounds_.top),
              std::max(bounds_.right, o.bounds_.right), std::max(bounds_.bottom, o.bounds_.bottom)};
    }
    // The result is built in a separate region. `o` may be this same region, and it is still read
    // through contains() until the final move.
    PixelRegion r;
    r.setBounds(nb);
    if (r.empty()) {
        *this = r;
        return;
    }
    const int w = nb.width();
    for (int y = nb.top; y < nb.bottom; ++y)
        for (int x = nb.left; x < nb.right; ++x) {
            bool a = contains(x, y), b = o.contains(x, y), v = false;
            switch (op) {
            case RegionCombine::And:
                v = a && b;
                break;
            case RegionCombine::Or:
                v = a || b;
                break;
            case RegionCombine::Xor:
                v = a != b;
                break;
            case RegionCombine::Diff:
                v = a && !b;
                break;
            case RegionCombine::Copy:
                break;
            }
            r.mask_[size_t(y - nb.top) * w + (x - nb.left)] = v;
        }
    r.trim();
    *this = std::move(r);
}

// Intersects with a rectangle by combining with a full rectangle region.
void PixelRegion::intersect(const PixelRect& rc) {
    combine(rect(rc.left, rc.top, rc.right, rc.bottom), RegionCombine::And);
}

bool PixelRegion::operator==(const PixelRegion& o) const {
    // Regions stay trimmed, so two regions with the same pixels also have identical bounds and
    // masks.
    return bounds_ == o.bounds_ && mask_ == o.mask_;
}

// Counts the horizontal runs reported by forEachSpan.
int PixelRegion::spanCount() const {
    int n = 0;
    forEachSpan([&](int, int, int) { ++n; });
    return n;
}

} // namespace kentra
