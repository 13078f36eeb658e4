/*
 * Draws into a TCorvanBitmap's rows with a pen, a brush, a binary raster mode and an optional clip
 * rectangle. Shapes are first reduced to point lists (Bresenham lines, sampled ellipse outlines).
 * Those lists become PixelRegion masks, and applyRegion walks the masks span by span through
 * span(), so each covered pixel gets the raster mode once even where pen dots overlap. Filled
 * shapes build the outline region first, subtract it from the brush region, paint the brush area
 * and then the outline. Writes to the picture are confined to clipBox(), the picture bounds cut
 * down to the clip rectangle.
 */
#include "core/imaging/pixel_painter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

#include "core/imaging/pixel_ops.h"

namespace kentra {

namespace {

// Marks each point in a mask the size of the points' bounding box. Duplicate points just set the
// same byte again. An empty list gives the empty region.
PixelRegion regionFromPoints(const std::vector<PixelPoint>& pts) {
    if (pts.empty()) return {};
    int minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (const auto& p : pts) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    const int w = maxX - minX + 1, h = maxY - minY + 1;
    std::vector<uint8_t> mask(size_t(w) * size_t(h), 0);
    for (const auto& p : pts) mask[size_t(p.y - minY) * w + (p.x - minX)] = 1;
    return PixelRegion::fromMask(mask.data(), w, h, w, minX, minY);
}

// Rounds halves towards positive infinity: 2.5 gives 3 and -2.5 gives -2. Mirrored ellipse points
// therefore round consistently.
int roundHalfUp(double v) {
    return int(std::floor(v + 0.5));
}

} // namespace

PixelPainter::PixelPainter(TCorvanBitmap& b) : bitmap_(&b) {}

// Releases the picture's drawing surface only if this painter is the one the picture still
// records. A painter that was already replaced leaves the newer one's claim alone.
PixelPainter::~PixelPainter() {
    if (bitmap_ && bitmap_->dc_ == this) {
        bitmap_->dc_ = nullptr;
        bitmap_->dcInUse_ = false;
    }
}

void PixelPainter::SetPen(uint32_t color, int width) {
    penOn_ = true;
    penColor_ = color;
    // A width of zero or less is treated as 1, so strokePoints never sees a non-positive pen.
    penWidth_ = std::max(1, width);
}

void PixelPainter::SetBrush(uint32_t color) {
    brushOn_ = true;
    brushColor_ = color;
}

void PixelPainter::SetClipRect(int left, int top, int right, int bottom) {
    clipOn_ = true;
    clip_ = {left, top, right, bottom};
}

void PixelPainter::ResetClip() {
    clipOn_ = false;
}

// Returns the picture rectangle intersected with the clip rectangle. A clip rectangle that misses
// the picture yields an empty rectangle, which makes every bounds test in plot, span, SetPixel and
// FloodFill fail. With no picture, or an empty one, the result is all zero and nothing is drawn.
PixelRect PixelPainter::clipBox() const {
    if (!bitmap_ || bitmap_->empty()) return {};
    PixelRect r{0, 0, bitmap_->width(), bitmap_->height()};
    if (clipOn_) {
        r.left = std::max(r.left, clip_.left), r.top = std::max(r.top, clip_.top);
        r.right = std::min(r.right, clip_.right), r.bottom = std::min(r.bottom, clip_.bottom);
    }
    return r;
}

void PixelPainter::plot(int x, int y, uint32_t v) {
    const PixelRect c = clipBox();
    if (x < c.left || x >= c.right || y < c.top || y >= c.bottom) return;
    uint8_t* row = bitmap_->scanLine(y);
    const int bits = bitmap_->bits();
    // R2_COPYPEN writes the pen value directly. Every other mode reads the pixel back and combines
    // it with the pen, masked to the picture's bit depth.
    if (rop2_ == R2_COPYPEN) {
        pixel::put(row, bits, x, v);
    } else {
        pixel::put(row, bits, x, pixel::rop2(rop2_, v, pixel::get(row, bits, x), pixel::valueMask(bits)));
    }
}

void PixelPainter::span(int y, int x0, int x1, uint32_t v, int mode) {
    const PixelRect c = clipBox();
    // Rows outside the clip are dropped, and the run is clamped to the clip columns. A run that
    // ends up empty or reversed does nothing.
    if (y < c.top || y >= c.bottom) return;
    x0 = std::max(x0, c.left), x1 = std::min(x1, c.right);
    if (x1 <= x0) return;
    uint8_t* row = bitmap_->scanLine(y);
    const int bits = bitmap_->bits();
    if (mode == R2_COPYPEN) {
        pixel::fillSpan(row, bits, x0, x1, v);
    } else if (mode == R2_NOT && bits != 1) {
        const int bpp = bits / 8;
        for (uint8_t *p = row + size_t(x0) * bpp, *e = row + size_t(x1) * bpp; p < e; ++p) *p = uint8_t(~*p);
    } else if (mode != R2_NOP) {
        const uint32_t m = pixel::valueMask(bits);
        for (int x = x0; x < x1; ++x)
            pixel::put(row, bits, x, pixel::rop2(mode, v, pixel::get(row, bits, x), m));
    }
}

void PixelPainter::applyRegion(const PixelRegion& r, uint32_t v, int mode) {
    r.forEachSpan([&](int y, int x0, int x1) { span(y, x0, x1, v, mode); });
}

// Bresenham line with integer error. For (0,0) to (3,1): dx=3, dy=-1, err=2. It emits (0,0),
// (1,0), (2,1), then stops at (3,1), which is added only when includeEnd is set. When start equals
// end, only that point is added, and only if includeEnd is set.
void PixelPainter::strokeLinePoints(int x0, int y0, int x1, int y1, bool includeEnd,
                                    std::vector<PixelPoint>& out) const {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        if (x0 == x1 && y0 == y1) {
            if (includeEnd) out.push_back({x0, y0});
            return;
        }
        out.push_back({x0, y0});
        const int e2 = 2 * err;
        // Both tests can pass in one step, which moves diagonally. The error stays within the band
        // that keeps the line connected.
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

// Pen of penWidth_ pixels: a round dot stamped at every point of the path.
PixelRegion PixelPainter::strokePoints(const std::vector<PixelPoint>& pts) const {
    if (pts.empty()) return {};
    if (penWidth_ <= 1) return regionFromPoints(pts);
    // The dot covers offsets lo..hi, penWidth_ values each way, centred on c. For width 3 (lo=-1,
    // hi=1, c=0, limit 2.5) all nine pixels qualify. For width 4 (lo=-2, hi=1, c=-0.5, limit 4.25)
    // the four corners (distance² 4.5) are dropped, leaving 12 pixels.
    const int lo = -(penWidth_ / 2), hi = lo + penWidth_ - 1;
    const double c = (lo + hi) / 2.0, rr = (penWidth_ / 2.0) * (penWidth_ / 2.0);
    std::vector<PixelPoint> dot;
    for (int dy = lo; dy <= hi; ++dy)
        for (int dx = lo; dx <= hi; ++dx) {
            const double ex = dx - c, ey = dy - c;
            if (ex * ex + ey * ey <= rr + 0.25) dot.push_back({dx, dy});
        }
    PixelRect box{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const auto& p : pts) {
        box.left = std::min(box.left, p.x), box.right = std::max(box.right, p.x);
        box.top = std::min(box.top, p.y), box.bottom = std::max(box.bottom, p.y);
    }
    // Widens the points' bounding box by the dot's reach on each side, so every stamped offset
    // lands inside the mask.
    box.left += lo, box.top += lo, box.right += hi + 1, box.bottom += hi + 1;
    const int w = box.width();
    std::vector<uint8_t> mask(size_t(w) * size_t(box.height()), 0);
    for (const auto& p : pts)
        for (const auto& d : dot) mask[size_t(p.y + d.y - box.top) * w + (p.x + d.x - box.left)] = 1;
    return PixelRegion::fromMask(mask.data(), w, box.height(), w, box.left, box.top);
}

void PixelPainter::LineTo(int x, int y) {
    if (bitmap_ && penOn_) {
        const uint32_t v = bitmap_->nativeColor(penColor_);
        // A width-1 pen plots each Bresenham pixel with the raster mode and leaves out the end
        // pixel. A wider pen includes the end and paints through a region, so overlapping dots are
        // combined once.
        if (penWidth_ <= 1) {
            std::vector<PixelPoint> pts;
            strokeLinePoints(pos_.x, pos_.y, x, y, false, pts);
            for (const auto& p : pts) plot(p.x, p.y, v);
        } else {
            std::vector<PixelPoint> pts;
            strokeLinePoints(pos_.x, pos_.y, x, y, true, pts);
            applyRegion(strokePoints(pts), v, rop2_);
        }
    }
    // The current position moves to the target even when there is no picture or the pen is off.
    pos_ = {x, y};
}

// Segments are joined into one path and painted as a single region, so shared vertices get the
// raster mode once. With a width-1 pen each segment omits its end, and the final point is not
// drawn. Unlike LineTo, this does not change the current position.
void PixelPainter::Polyline(const std::vector<PixelPoint>& pts) {
    if (!bitmap_ || !penOn_ || pts.size() < 2) return;
    std::vector<PixelPoint> path;
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        strokeLinePoints(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, penWidth_ > 1, path);
    applyRegion(strokePoints(path), bitmap_->nativeColor(penColor_), rop2_);
}

void PixelPainter::Rectangle(int left, int top, int right, int bottom) {
    if (!bitmap_) return;
    // Corners may be given in either order; a rectangle with zero width or height draws nothing.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    if (right == left || bottom == top) return;
    PixelRegion outline;
    if (penOn_) {
        if (penWidth_ <= 1) {
            // A width-1 pen gives the one-pixel frame: the full rectangle minus the rectangle
            // inset by one.
            outline = PixelRegion::rect(left, top, right, bottom);
            outline.combine(PixelRegion::rect(left + 1, top + 1, right - 1, bottom - 1), RegionCombine::Diff);
        } else {
            std::vector<PixelPoint> path;
            // A wider pen strokes a closed path through the corner pixels (right and bottom
            // exclusive), stamping the round dot along it.
            const PixelPoint c[5] = {
                {left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}, {left, top}};
            for (int i = 0; i < 4; ++i) strokeLinePoints(c[i].x, c[i].y, c[i + 1].x, c[i + 1].y, true, path);
            outline = strokePoints(path);
        }
    }
    if (brushOn_) {
        // With the pen on, the brush area is the inner rectangle minus the stroked outline. The
        // brush and pen regions therefore never overlap. With the pen off it is rect(left, top,
        // right-1, bottom-1): Rectangle(0,0,4,3) fills x 0..2, y 0..1.
        PixelRegion inside = penOn_ ? PixelRegion::rect(left + 1, top + 1, right - 1, bottom - 1)
                                    : PixelRegion::rect(left, top, right - 1, bottom - 1);
        if (penOn_) inside.combine(outline, RegionCombine::Diff);
        applyRegion(inside, bitmap_->nativeColor(brushColor_), rop2_);
    }
    if (penOn_) applyRegion(outline, bitmap_->nativeColor(penColor_), rop2_);
}

std::vector<PixelPoint> PixelPainter::ellipsePoints(int left, int top, int right, int bottom) const {
    std::vector<PixelPoint> pts;
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    if (right == left || bottom == top) return pts;
    // Centre and radii are measured between the centres of the edge pixels. For (0,0,5,5): cx=2
    // and rx=2.
    const double cx = (left + right - 1) / 2.0, cy = (top + bottom - 1) / 2.0;
    const double rx = (right - left - 1) / 2.0, ry = (bottom - top - 1) / 2.0;
    // A box one pixel wide or high returns every pixel of the box as the outline.
    if (rx <= 0 || ry <= 0) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) pts.push_back({x, y});
        return pts;
    }
    // Each octant is sampled along the axis in which it moves fastest, so the outline is connected.
    for (int x = left; x < right; ++x) {
        const double X = x - cx, t = X / rx;
        if (std::abs(t) > 1) continue;
        const double Y = ry * std::sqrt(1 - t * t);
        // The column pass keeps only points where the outline's slope is at most 1 in magnitude.
        // The row pass below takes the rest with the strict opposite test, so each part of the
        // outline is sampled once. Points can still repeat; regions collapse them.
        if (ry * ry * std::abs(X) <= rx * rx * Y) {
            pts.push_back({x, roundHalfUp(cy - Y)});
            pts.push_back({x, roundHalfUp(cy + Y)});
        }
    }
    for (int y = top; y < bottom; ++y) {
        const double Y = y - cy, t = Y / ry;
        if (std::abs(t) > 1) continue;
        const double X = rx * std::sqrt(1 - t * t);
        if (ry * ry * X > rx * rx * std::abs(Y)) {
            pts.push_back({roundHalfUp(cx - X), y});
            pts.push_back({roundHalfUp(cx + X), y});
        }
    }
    return pts;
}

void PixelPainter::Ellipse(int left, int top, int right, int bottom) {
    if (!bitmap_) return;
    const std::vector<PixelPoint> ring = ellipsePoints(left, top, right, bottom);
    PixelRegion outline = penOn_ ? strokePoints(ring) : PixelRegion();
    if (brushOn_) {
        PixelRegion inside;
        // The fill runs, row by row, from the leftmost to the rightmost unstroked ring point. It
        // then loses the stroked outline, so a thick pen covers the fill's edge.
        if (penOn_ && !ring.empty()) {
            // Inside the drawn outline row by row, so no fill pixel shows beyond the pen.
            const PixelRegion ringRegion = regionFromPoints(ring);
            const PixelRect rb = ringRegion.bounds();
            // A row with no ring point keeps lo above hi, so its loop below does not run.
            std::vector<int> lo(size_t(rb.height()), INT32_MAX), hi(size_t(rb.height()), INT32_MIN);
            for (const auto& p : ring) {
                lo[size_t(p.y - rb.top)] = std::min(lo[size_t(p.y - rb.top)], p.x);
                hi[size_t(p.y - rb.top)] = std::max(hi[size_t(p.y - rb.top)], p.x);
            }
            std::vector<uint8_t> mask(size_t(rb.width()) * size_t(rb.height()), 0);
            for (int y = 0; y < rb.height(); ++y)
                for (int x = lo[size_t(y)]; x <= hi[size_t(y)]; ++x)
                    mask[size_t(y) * rb.width() + (x - rb.left)] = 1;
            inside = PixelRegion::fromMask(mask.data(), rb.width(), rb.height(), rb.width(), rb.left, rb.top);
            inside.combine(outline, RegionCombine::Diff);
        } else {
            // Without a pen, or for an empty box, the brush uses the pixel-centre ellipse from
            // PixelRegion.
            inside = PixelRegion::ellipse(left, top, right, bottom);
        }
        applyRegion(inside, bitmap_->nativeColor(brushColor_), rop2_);
    }
    if (penOn_) applyRegion(outline, bitmap_->nativeColor(penColor_), rop2_);
}

void PixelPainter::Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
    if (!bitmap_ || !penOn_) return;
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    const double cx = (left + right - 1) / 2.0, cy = (top + bottom - 1) / 2.0;
    const double twoPi = 2 * std::numbers::pi;
    // y is negated because rows grow downwards. Angles are therefore measured counter-clockwise as
    // seen on screen, with 0 towards +x.
    auto angle = [&](double x, double y) { return std::atan2(-(y - cy), x - cx); };
    auto ccw = [&](double from, double to) {
        // Returns the counter-clockwise turn from `from` to `to` in [0, 2π). The added 2·twoPi
        // keeps fmod's argument non-negative.
        double d = std::fmod(to - from + 2 * twoPi, twoPi);
        return d;
    };
    const double a0 = angle(xs, ys), sweep = ccw(a0, angle(xe, ye));
    // Equal start and end radials give a sweep of zero, which draws the whole ellipse. Start
    // (right, cy) and end (cx, top) give a sweep of π/2, the upper-right quarter.
    const bool whole = sweep < 1e-12;
    std::vector<PixelPoint> pts;
    for (const auto& p : ellipsePoints(left, top, right, bottom))
        if (whole || ccw(a0, angle(p.x, p.y)) <= sweep + 1e-12) pts.push_back(p);
    applyRegion(strokePoints(pts), bitmap_->nativeColor(penColor_), rop2_);
}

void PixelPainter::Polygon(const std::vector<PixelPoint>& pts) {
    if (!bitmap_ || pts.size() < 2) return;
    PixelRegion outline;
    if (penOn_) {
        std::vector<PixelPoint> path;
        for (size_t i = 0; i < pts.size(); ++i) {
            // The last edge wraps to the first point, closing the outline. With two points the pen
            // draws the segment out and back.
            const PixelPoint a = pts[i], b = pts[(i + 1) % pts.size()];
            strokeLinePoints(a.x, a.y, b.x, b.y, penWidth_ > 1, path);
        }
        outline = strokePoints(path);
    }
    // The brush needs at least three points. Its area is rasterised with the current fill mode,
    // minus the outline.
    if (brushOn_ && pts.size() >= 3) {
        PixelRegion inside = PixelRegion::polygon(pts, fillMode_);
        if (penOn_) inside.combine(outline, RegionCombine::Diff);
        applyRegion(inside, bitmap_->nativeColor(brushColor_), rop2_);
    }
    if (penOn_) applyRegion(outline, bitmap_->nativeColor(penColor_), rop2_);
}

void PixelPainter::FillRect(int left, int top, int right, int bottom, uint32_t color) {
    if (!bitmap_) return;
    const uint32_t v = bitmap_->nativeColor(color);
    // Corners are not reordered: right ≤ left makes every span empty and bottom ≤ top runs no
    // rows. The fill is always a plain copy, clipped.
    for (int y = top; y < bottom; ++y) span(y, left, right, v, R2_COPYPEN);
}

void PixelPainter::FrameRect(int left, int top, int right, int bottom, uint32_t color) {
    // The frame is one pixel thick. Unlike Rectangle, reversed corners draw nothing.
    if (!bitmap_ || right <= left || bottom <= top) return;
    PixelRegion frame = PixelRegion::rect(left, top, right, bottom);
    frame.combine(PixelRegion::rect(left + 1, top + 1, right - 1, bottom - 1), RegionCombine::Diff);
    applyRegion(frame, bitmap_->nativeColor(color), R2_COPYPEN);
}

void PixelPainter::FillRegion(const PixelRegion& r, uint32_t color) {
    if (bitmap_) applyRegion(r, bitmap_->nativeColor(color), R2_COPYPEN);
}

void PixelPainter::InvertRegion(const PixelRegion& r) {
    // The value 0 is ignored by span's inversion path, and 1-bit pictures invert through rop2.
    if (bitmap_) applyRegion(r, 0, R2_NOT);
}

void PixelPainter::SetPixel(int x, int y, uint32_t color) {
    if (!bitmap_) return;
    const PixelRect c = clipBox();
    if (x < c.left || x >= c.right || y < c.top || y >= c.bottom) return;
    // Writes the colour directly, without the raster mode, and skips points outside the clip.
    pixel::put(bitmap_->scanLine(y), bitmap_->bits(), x, bitmap_->nativeColor(color));
}

uint32_t PixelPainter::GetPixel(int x, int y) const {
    // Reads without clipping.
    return bitmap_ ? bitmap_->GetPixel(x, y) : kInvalidColor;
}

bool PixelPainter::FloodFill(int x, int y, uint32_t color, FloodMode mode) {
    if (!bitmap_ || !brushOn_) return false;
    const PixelRect c = clipBox();
    if (x < c.left || x >= c.right || y < c.top || y >= c.bottom) return false;
    const int bits = bitmap_->bits();
    const uint32_t target = bitmap_->nativeColor(color);
    // Border mode accepts pixels that differ from `color`, while Surface mode accepts pixels equal
    // to it. Both compare in the picture's native pixel form.
    auto fills = [&](int px, int py) {
        const bool same = pixel::get(bitmap_->scanLine(py), bits, px) == target;
        return mode == FloodMode::Surface ? same : !same;
    };
    if (!fills(x, y)) return false;
    const int w = c.width(), h = c.height();
    // The seen grid spans the clip box. A pixel is marked before it is pushed, so each pixel
    // enters the stack at most once. The stack depth is bounded by the clip area.
    std::vector<uint8_t> seen(size_t(w) * size_t(h), 0);
    std::vector<PixelPoint> stack{{x, y}};
    seen[size_t(y - c.top) * w + (x - c.left)] = 1;
    while (!stack.empty()) {
        const PixelPoint p = stack.back();
        stack.pop_back();
        const PixelPoint next[4] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
        for (const auto& q : next) {
            if (q.x < c.left || q.x >= c.right || q.y < c.top || q.y >= c.bottom) continue;
            uint8_t& s = seen[size_t(q.y - c.top) * w + (q.x - c.left)];
            if (s || !fills(q.x, q.y)) continue;
            s = 1;
            stack.push_back(q);
        }
    }
    // Marked first and painted afterwards, so the paint never feeds back into the test.
    applyRegion(PixelRegion::fromMask(seen.data(), w, h, w, c.left, c.top), bitmap_->nativeColor(brushColor_),
                R2_COPYPEN);
    return true;
}

bool PixelPainter::BitBlt(int dx, int dy, int w, int h, const TCorvanBitmap& src, int sx, int sy,
                          uint32_t rop) {
    if (!bitmap_) return false;
    if (src.dcInUse() && &src != bitmap_) return false;
    const PixelRect c = clipBox();
    // Trimming the destination's left or top edge advances the source origin by the same amount.
    // dx=-3 with the clip starting at 0 gives sx+=3, w-=3, dx=0. Source bounds are not checked
    // here.
    if (dx < c.left) sx += c.left - dx, w -= c.left - dx, dx = c.left;
    if (dy < c.top) sy += c.top - dy, h -= c.top - dy, dy = c.top;
    w = std::min(w, c.right - dx), h = std::min(h, c.bottom - dy);
    // A transfer fully clipped away counts as success.
    if (w <= 0 || h <= 0) return true;
    return bitmap_->blitImpl(dx, dy, w, h, src, sx, sy, rop);
}

bool PixelPainter::StretchBlt(int dx, int dy, int dw, int dh, const TCorvanBitmap& src, int sx, int sy,
                              int sw, int sh, uint32_t rop) {
    if (!bitmap_ || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || src.empty()) return false;
    if (src.dcInUse() && &src != bitmap_) return false;
    // Equal sizes need no scaling and go straight to BitBlt.
    if (dw == sw && dh == sh) return BitBlt(dx, dy, dw, dh, src, sx, sy, rop);
    // The source rectangle is copied into `part`, with the source's depth and palette. `part` is
    // scaled into `scaled` at the destination size, and `scaled` is then transferred with BitBlt.
    // Clipping and the raster operation are thus applied only in that last step.
    TCorvanBitmap part, scaled;
    if (!part.Create(sw, sh, src.palette().data(), src.bits())) return false;
    part.SetPalette(0, 256, src.palette().data());
    part.blitImpl(0, 0, sw, sh, src, sx, sy, SRCCOPY);
    if (!scaled.Create(dw, dh, src.palette().data(), src.bits())) return false;
    scaled.SetPalette(0, 256, src.palette().data());
    if (!StretchPicture(part, scaled, false)) return false;
    return BitBlt(dx, dy, dw, dh, scaled, 0, 0, rop);
}

} // namespace kentra
