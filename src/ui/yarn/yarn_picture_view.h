#pragma once
// The yarn picture of the Yarn Maker and the repeat window: a base layer with a fancy layer over
// it wherever the mask is clear, and the crawling outline of the rectangle selection. The
// pictures belong to the window; the view only shows them.
#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/pixel_region.h"
#include "ui/imaging/cv_image.h"

#include <optional>

class TYarnPictureView : public TCvImage {
    Q_OBJECT
public:
    explicit TYarnPictureView(QWidget* parent = nullptr);

    void SetLayers(const kentra::TCorvanBitmap* base, const kentra::TCorvanBitmap* fancy,
                   const kentra::TCorvanBitmap* mask);
    void SetSelection(std::optional<kentra::PixelRect> r);
    // A dotted rectangle while a selection is being drawn.
    void SetRubberBand(std::optional<kentra::PixelRect> r);
    // Next phase of the selection outline (the one-second timer).
    void Crawl();
    // Picture pixel under a control point.
    QPoint pictureAt(int x, int y) const { return QPoint(CanvasToBitmapX(x), CanvasToBitmapY(y)); }

protected:
    const kentra::TCorvanBitmap* shownPicture() const override { return base_; }
    void renderShown(const kentra::ViewGeometry& g, kentra::TCorvanBitmap& surface) override;
    void renderOverlay(const kentra::ViewGeometry& g, kentra::TCorvanBitmap& surface) override;

private:
    const kentra::TCorvanBitmap* base_ = nullptr;
    const kentra::TCorvanBitmap* fancy_ = nullptr;
    const kentra::TCorvanBitmap* mask_ = nullptr;
    kentra::TCorvanBitmap composed_;
    std::optional<kentra::PixelRect> selection_, rubber_;
    int phase_ = 0;
};
