#pragma once
// A set of pixels of a picture: the selection region, and the shapes that fills are confined to.
// Kept as a byte mask over its bounding rectangle.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kentra {

struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
    bool empty() const { return right <= left || bottom <= top; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const PixelRect&) const = default;
};

struct PixelPoint {
    int x = 0, y = 0;
};

enum class PolyFillMode { Alternate, Winding };
enum class RegionCombine { And, Or, Xor, Diff, Copy };

class PixelRegion {
public:
    PixelRegion() = default;
    static PixelRegion rect(int left, int top, int right, int bottom);
    // The ellipse inscribed in the rectangle (right and bottom exclusive).
    static PixelRegion ellipse(int left, int top, int right, int bottom);
    // Pixels whose centres lie inside the polygon.
    static PixelRegion polygon(const std::vector<PixelPoint>& points, PolyFillMode mode);
    // Pixels where mask[y * stride + x] is non-zero, placed with its top left at (x0, y0).
    static PixelRegion fromMask(const uint8_t* mask, int width, int height, int stride, int x0 = 0,
                                int y0 = 0);

    bool empty() const { return bounds_.empty(); }
    PixelRect bounds() const { return bounds_; }
    bool contains(int x, int y) const;
    void offset(int dx, int dy);
    void combine(const PixelRegion& other, RegionCombine op);
    void intersect(const PixelRect& r);
    bool operator==(const PixelRegion& other) const;

    // Calls fn(y, x0, x1) for every horizontal run of member pixels, x1 exclusive, top to bottom.
    template <class Fn> void forEachSpan(Fn&& fn) const {
        const int w = bounds_.width();
        for (int y = 0; y < bounds_.height(); ++y) {
            const uint8_t* row = mask_.data() + size_t(y) * size_t(w);
            int x = 0;
            while (x < w) {
                while (x < w && !row[x]) ++x;
                int s = x;
                while (x < w && row[x]) ++x;
                if (x > s) fn(bounds_.top + y, bounds_.left + s, bounds_.left + x);
            }
        }
    }
    // Member pixels with a 4-neighbour outside the region: the one-pixel frame of the region.
    template <class Fn> void forEachFramePixel(Fn&& fn) const {
        for (int y = bounds_.top; y < bounds_.bottom; ++y)
            for (int x = bounds_.left; x < bounds_.right; ++x)
                if (contains(x, y) && (!contains(x - 1, y) || !contains(x + 1, y) || !contains(x, y - 1) ||
                                       !contains(x, y + 1)))
                    fn(x, y);
    }
    // Number of horizontal runs, and the size the region would take as a list of rectangles
    // (a 32-byte header and 16 bytes a rectangle): windows use it to tell simple from complex regions.
    int spanCount() const;
    size_t dataSize() const { return 32 + 16 * size_t(spanCount()); }

private:
    void setBounds(const PixelRect& r);
    void trim();
    PixelRect bounds_;
    std::vector<uint8_t> mask_; // bounds_.width() * bounds_.height(), 1 = member
};

} // namespace kentra
