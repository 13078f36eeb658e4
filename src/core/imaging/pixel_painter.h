#pragma once
// The drawing surface of a picture: pens, brushes and binary raster modes over the picture's rows.
// Lines follow the usual device rules: a line includes its start and excludes its end pixel,
// rectangles and ellipses exclude their right and bottom edges, arcs run counter-clockwise.
#include <cstdint>
#include <vector>

#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/pixel_region.h"

namespace kentra {

// Binary raster modes (pen against destination), the platform's values.
enum Rop2Mode : int {
    R2_BLACK = 1,
    R2_NOTMERGEPEN = 2,
    R2_MASKNOTPEN = 3,
    R2_NOTCOPYPEN = 4,
    R2_MASKPENNOT = 5,
    R2_NOT = 6,
    R2_XORPEN = 7,
    R2_NOTMASKPEN = 8,
    R2_MASKPEN = 9,
    R2_NOTXORPEN = 10,
    R2_NOP = 11,
    R2_MERGENOTPEN = 12,
    R2_COPYPEN = 13,
    R2_MERGEPENNOT = 14,
    R2_MERGEPEN = 15,
    R2_WHITE = 16,
};

enum class FloodMode { Border, Surface };

class PixelPainter {
public:
    ~PixelPainter();
    PixelPainter(const PixelPainter&) = delete;
    PixelPainter& operator=(const PixelPainter&) = delete;

    // nullptr once the picture is gone or the surface was released without this object.
    TCorvanBitmap* picture() const { return bitmap_; }

    void SetPen(uint32_t color, int width = 1);
    void SetNullPen() { penOn_ = false; }
    void SetBrush(uint32_t color);
    void SetNullBrush() { brushOn_ = false; }
    void SetRop2(int mode) { rop2_ = (mode >= 1 && mode <= 16) ? mode : R2_COPYPEN; }
    int Rop2() const { return rop2_; }
    void SetPolyFillMode(PolyFillMode m) { fillMode_ = m; }
    // Drawing is confined to the picture and to this rectangle.
    void SetClipRect(int left, int top, int right, int bottom);
    void ResetClip();

    void MoveTo(int x, int y) { pos_ = {x, y}; }
    PixelPoint CurrentPosition() const { return pos_; }
    void LineTo(int x, int y);
    void Line(int x0, int y0, int x1, int y1) {
        MoveTo(x0, y0);
        LineTo(x1, y1);
    }
    void Polyline(const std::vector<PixelPoint>& pts);
    // Outline with the pen, inside with the brush.
    void Rectangle(int left, int top, int right, int bottom);
    void Ellipse(int left, int top, int right, int bottom);
    void Polygon(const std::vector<PixelPoint>& pts);
    // The part of the ellipse inscribed in the rectangle from the radial through (xs, ys)
    // counter-clockwise to the radial through (xe, ye); equal radials draw the whole ellipse.
    void Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);

    // Brush-less fills in a given colour; they ignore the raster mode.
    void FillRect(int left, int top, int right, int bottom, uint32_t color);
    void FrameRect(int left, int top, int right, int bottom, uint32_t color);
    void FillRegion(const PixelRegion& r, uint32_t color);
    // Inverts the pixels of the region (the raster mode is not used).
    void InvertRegion(const PixelRegion& r);
    void SetPixel(int x, int y, uint32_t color);
    uint32_t GetPixel(int x, int y) const;

    // Fills with the brush from (x, y): Border fills up to pixels of `color`, Surface fills the
    // pixels of `color`; 4-connected. False when the start pixel does not qualify.
    bool FloodFill(int x, int y, uint32_t color, FloodMode mode);

    // Block transfers into this surface from a picture (its surface must not be out, unless it is
    // this surface's own picture).
    bool BitBlt(int dx, int dy, int w, int h, const TCorvanBitmap& src, int sx, int sy,
                uint32_t rop = SRCCOPY);
    // Nearest-pixel stretching of the source rectangle onto the destination rectangle.
    bool StretchBlt(int dx, int dy, int dw, int dh, const TCorvanBitmap& src, int sx, int sy, int sw, int sh,
                    uint32_t rop = SRCCOPY);

private:
    friend class TCorvanBitmap;
    explicit PixelPainter(TCorvanBitmap& b);
    PixelRect clipBox() const;
    void plot(int x, int y, uint32_t v);
    void span(int y, int x0, int x1, uint32_t v, int mode);
    void applyRegion(const PixelRegion& r, uint32_t v, int mode);
    void stampStroke(std::vector<uint8_t>& mask, const PixelRect& box, int x, int y) const;
    PixelRegion strokePoints(const std::vector<PixelPoint>& pts) const;
    void strokeLinePoints(int x0, int y0, int x1, int y1, bool includeEnd,
                          std::vector<PixelPoint>& out) const;
    std::vector<PixelPoint> ellipsePoints(int left, int top, int right, int bottom) const;

    TCorvanBitmap* bitmap_;
    bool penOn_ = true;
    uint32_t penColor_ = 0;
    int penWidth_ = 1;
    bool brushOn_ = true;
    uint32_t brushColor_ = 0xFFFFFF;
    int rop2_ = R2_COPYPEN;
    PolyFillMode fillMode_ = PolyFillMode::Alternate;
    bool clipOn_ = false;
    PixelRect clip_;
    PixelPoint pos_;
};

} // namespace kentra
