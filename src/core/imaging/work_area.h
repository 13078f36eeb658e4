#pragma once
// The selection of a layer picture for the move and copy tools: the region lives on the target
// picture itself; the work area keeps its bounding rectangle and a mask of it (white inside).
#include <optional>
#include <vector>

#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/pixel_region.h"

namespace kentra {

// Regions larger than this, as platform data, count as complex.
constexpr size_t kComplexRegionBytes = 4000;

class TCvWorkArea {
public:
    // place holds the target picture and may change to another picture (the current layer).
    explicit TCvWorkArea(TCorvanBitmap* const* place) : place_(place) {}

    TCorvanBitmap* Target() const { return place_ ? *place_ : nullptr; }
    // Drops the old mask; with a region, builds the mask of its bounding rectangle (1 bit, or
    // 8 bits with a grey palette on an 8-bit target). False when the mask cannot be made.
    bool SetRegion(const PixelRegion* region);
    // The picture's region becomes the rectangle with both corners included (clipped to the
    // picture), and the mask follows it.
    bool SelectRect(TCorvanBitmap& picture, int x1, int y1, int x2, int y2);
    void ClearSelection(bool dropSaved);
    // When the target has a region: hands a copy out (when asked), removes it and the mask, and
    // returns the picture rectangle whose outline needs repainting.
    std::optional<PixelRect> DropSelection(std::optional<PixelRegion>* oldRegion);

    const PixelRect& Bounds() const { return bounds_; }
    bool Complex() const { return complex_; }
    const TCorvanBitmap& Mask() const { return mask_; }
    std::vector<PixelRegion>& SavedRegions() { return saved_; }

private:
    TCorvanBitmap* const* place_;
    std::vector<PixelRegion> saved_;
    PixelRect bounds_;
    bool complex_ = false;
    TCorvanBitmap mask_;
};

} // namespace kentra
