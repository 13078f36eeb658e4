/*
 * Implements the layered control by delegating layer operations to the layer stack and following
 * each one with a repaint, whatever its result. A paint composes only the shown source rectangle
 * into composed_ and stretches it onto the surface. It then hands the surface to OnPaintRange and,
 * once an outline has been started, draws the selection outline over the grid.
 */
#include "ui/imaging/cv_layer_image.h"

using namespace kentra;

TCvLayerImage::TCvLayerImage(QWidget* parent) : TCvImage(parent) {
    // The stack reports picture changes, so drawing into a layer repaints without the caller
    // asking.
    layers_.setPictureChanged([this] { update(); });
}

bool TCvLayerImage::AddLayer(const std::string& name, int width, const uint32_t* palette, uint32_t fillColor,
                             int bits, int height) {
    if (!layers_.AddLayer(name, width, palette, fillColor, bits, height)) return false;
    update();
    return true;
}

bool TCvLayerImage::SetIndex(int i) {
    const bool ok = layers_.SetIndex(i);
    update();
    return ok;
}

bool TCvLayerImage::ResizeLayer(int w, int h, uint32_t fillColor) {
    const bool ok = layers_.ResizeLayer(w, h, fillColor);
    update();
    return ok;
}

bool TCvLayerImage::LayersChanged() {
    const bool ok = layers_.RebuildComposites();
    update();
    return ok;
}

void TCvLayerImage::renderShown(const ViewGeometry& g, TCorvanBitmap& surface) {
    const ShownArea a = g.shown();
    if (!a.source.empty()) {
        // Only the visible source rectangle is composed, not the whole stack.
        layers_.Compose(a.source, composed_);
        stretchShown(composed_, a.source.left, a.source.top, g, surface, Color());
    } else {
        stretchShown(TCorvanBitmap(), 0, 0, g, surface, Color());
    }
    if (OnPaintRange && !surface.empty()) {
        // OnPaintRange is called only when the surface provides a drawing context.
        if (auto dc = surface.GetDC()) OnPaintRange(this, *dc);
    }
}

void TCvLayerImage::renderOverlay(const ViewGeometry& g, TCorvanBitmap& surface) {
    const TCorvanBitmap& pic = layers_.Picture();
    if (outlineOn_ && pic.HasRegion()) drawRegionOutline(surface, g, *pic.Region(), outlinePhase_);
}

void TCvLayerImage::OutlineBitmapRgn(bool) {
    const TCorvanBitmap& pic = layers_.Picture();
    if (pic.dcInUse() || !pic.HasRegion()) return;
    // The phase cycles through 0 to 7 (7 wraps to 0), shifting the stripes at each call. Only the
    // control area over the region's bounds is repainted.
    outlinePhase_ = (outlinePhase_ + 1) % 8;
    outlineOn_ = true;
    RepaintPictureRect(pic.Region()->bounds());
}

void TCvLayerImage::RepaintPictureRect(const PixelRect& r) {
    const PixelRect c = pictureRectOnControl(view(), r);
    if (!c.empty()) update(QRect(c.left, c.top, c.width(), c.height()));
}

bool DropSelection(TCvWorkArea& area, TCvLayerImage& image, std::optional<PixelRegion>* oldRegion) {
    const auto r = area.DropSelection(oldRegion);
    if (!r) return false;
    image.RepaintPictureRect(*r);
    return true;
}
