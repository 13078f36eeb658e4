/*
 * Keeps the work area's mask and bounds in step with the target picture's region. SetRegion
 * rebuilds both from any region, and the selection calls change the picture's region first and
 * then rebuild from it. The mask spans only the region's bounding rectangle, so spans are shifted
 * by its top-left corner.
 */
#include "core/imaging/work_area.h"

#include <algorithm>

#include "core/imaging/pixel_ops.h"

namespace kentra {

bool TCvWorkArea::SetRegion(const PixelRegion* region) {
    // Reset before any check, so a null or empty region leaves no mask, empty bounds and true.
    mask_.Clear();
    bounds_ = {};
    complex_ = false;
    if (!region || region->empty()) return true;
    complex_ = region->dataSize() > kComplexRegionBytes;
    bounds_ = region->bounds();
    const TCorvanBitmap* target = Target();
    const bool eightBit = target && target->bits() == 8;
    // The default 8-bit palette is the grey ramp, entry i = (i, i, i).
    if (!mask_.Create(bounds_.width(), bounds_.height(), nullptr, eightBit ? 8 : 1)) return false;
    mask_.FillRect(PaletteIndex(0), 0, 0, bounds_.width(), bounds_.height());
    const uint32_t white = PaletteIndex(eightBit ? 255 : 1);
    region->forEachSpan([&](int y, int x0, int x1) {
        // With bounds left 10, a span starting at x 12 fills the mask from column 2.
        pixel::fillSpan(mask_.scanLine(y - bounds_.top), mask_.bits(), x0 - bounds_.left, x1 - bounds_.left,
                        mask_.nativeColor(white));
    });
    return true;
}

bool TCvWorkArea::SelectRect(TCorvanBitmap& picture, int x1, int y1, int x2, int y2) {
    // The +1 includes both corners: (5,5) and (2,8) give columns 2 to 5 and rows 5 to 8.
    picture.SetRegion(
        PixelRegion::rect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1));
    return SetRegion(picture.Region());
}

void TCvWorkArea::ClearSelection(bool dropSaved) {
    if (TCorvanBitmap* t = Target()) t->RemoveRegion();
    SetRegion(nullptr);
    if (dropSaved) saved_.clear();
}

std::optional<PixelRect> TCvWorkArea::DropSelection(std::optional<PixelRegion>* oldRegion) {
    TCorvanBitmap* t = Target();
    if (!t || !t->HasRegion()) return std::nullopt;
    // Bounds and the copy are read before RemoveRegion, while the picture still holds the region.
    const PixelRect r = t->Region()->bounds();
    if (oldRegion) *oldRegion = *t->Region();
    t->RemoveRegion();
    SetRegion(nullptr);
    return r;
}

} // namespace kentra
