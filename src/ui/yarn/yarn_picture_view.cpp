/*
 * Paints the yarn picture for TCvImage. Each paint composes only the visible part of the base
 * picture into a 24-bit scratch bitmap, lays the fancy picture over it wherever the one-bit mask
 * is clear, and stretches the result onto the surface. The overlay pass then draws the selection
 * outline in its current crawl phase and the rubber band. The three pictures are held only as
 * pointers set by SetLayers, so they must stay alive while the view can repaint.
 */
#include "ui/yarn/yarn_picture_view.h"

#include "core/imaging/image_view.h"
#include "core/imaging/pixel_painter.h"

#include <cstring>

using namespace kentra;

TYarnPictureView::TYarnPictureView(QWidget* parent) : TCvImage(parent) {
    SetColor(0xE0E0E0);
}

void TYarnPictureView::SetLayers(const TCorvanBitmap* base, const TCorvanBitmap* fancy,
                                 const TCorvanBitmap* mask) {
    base_ = base;
    fancy_ = fancy;
    mask_ = mask;
    SetPositionX(PositionX());
    SetPositionY(PositionY());
    update();
}

void TYarnPictureView::SetSelection(std::optional<PixelRect> r) {
    selection_ = r;
    update();
}

void TYarnPictureView::SetRubberBand(std::optional<PixelRect> r) {
    rubber_ = r;
    update();
}

void TYarnPictureView::Crawl() {
    if (!selection_) return;
    phase_ = (phase_ + 1) % 8;
    update();
}

void TYarnPictureView::renderShown(const ViewGeometry& g, TCorvanBitmap& surface) {
    const ShownArea a = g.shown();
    // Without a base picture or a visible area, the surface is filled with the background colour
    // set in the constructor.
    if (!base_ || base_->empty() || a.source.empty()) {
        stretchShown(TCorvanBitmap(), 0, 0, g, surface, Color());
        return;
    }
    const PixelRect& s = a.source;
    composed_.EnsureSize(s.width(), s.height(), nullptr, 24);
    // The fancy layer is laid over only when it and the mask exist and both match the base
    // picture's width.
    const bool layered =
        fancy_ && mask_ && fancy_->width() == base_->width() && mask_->width() == base_->width();
    for (int y = 0; y < s.height(); ++y) {
        uint8_t* out = composed_.scanLine(y);
        std::memcpy(out, base_->scanLine(s.top + y) + 3 * s.left, size_t(s.width()) * 3);
        if (!layered) continue;
        const uint8_t* f = fancy_->scanLine(s.top + y);
        const uint8_t* m = mask_->scanLine(s.top + y);
        for (int x = 0; x < s.width(); ++x) {
            const int px = s.left + x;
            // The mask holds one bit per pixel, most significant bit first: pixel 10 is bit 5 of
            // byte 1. A clear bit lets the fancy pixel replace the base pixel.
            if (!((m[px >> 3] >> (7 - (px & 7))) & 1)) std::memcpy(out + 3 * x, f + 3 * px, 3);
        }
    }
    stretchShown(composed_, s.left, s.top, g, surface, Color());
}

void TYarnPictureView::renderOverlay(const ViewGeometry& g, TCorvanBitmap& surface) {
    if (selection_)
        drawRegionOutline(
            surface, g,
            PixelRegion::rect(selection_->left, selection_->top, selection_->right, selection_->bottom),
            phase_);
    if (rubber_) {
        const PixelRect c = pictureRectOnControl(g, *rubber_);
        if (!c.empty())
            if (auto dc = surface.GetDC()) dc->FrameRect(c.left, c.top, c.right, c.bottom, 0x000000);
    }
}
