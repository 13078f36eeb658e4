#pragma once
// A stack of layer pictures shown composed, with the crawling outline of the current picture's
// selection. The windows draw into the layer pictures and ask the control to repaint.
#include "core/imaging/layer_stack.h"
#include "core/imaging/pixel_painter.h"
#include "core/imaging/work_area.h"
#include "ui/imaging/cv_image.h"

#include <functional>
#include <optional>
#include <string>

class TCvLayerImage : public TCvImage {
    Q_OBJECT
public:
    explicit TCvLayerImage(QWidget* parent = nullptr);

    kentra::LayerStack& Layers() { return layers_; }
    kentra::TCorvanBitmap& Picture() { return layers_.Picture(); }
    int Index() const { return layers_.Index(); }

    bool AddLayer(const std::string& name, int width, const uint32_t* palette, uint32_t fillColor, int bits,
                  int height);
    bool SetIndex(int i);
    bool ResizeLayer(int w, int h, uint32_t fillColor);
    // Rebuilds the pre-composed layers (after showing or hiding a layer, or drawing into one that
    // is not current) and repaints.
    bool LayersChanged();

    uint32_t BorderColor() const { return borderColor_; }
    void SetBorderColor(uint32_t color) { borderColor_ = color; }

    // Advances the selection outline by one phase and shows it; nothing while the current
    // picture's surface is out or it has no selection. The outline is always drawn with the
    // striped pattern, whatever the flag.
    void OutlineBitmapRgn(bool drawBySdk);
    int OutlinePhase() const { return outlinePhase_; }
    // Repaints the control pixels that show the picture rectangle r (and the outline around it).
    void RepaintPictureRect(const kentra::PixelRect& r);

    // Called with the off-screen surface before the grid is drawn.
    std::function<void(TCvLayerImage*, kentra::PixelPainter&)> OnPaintRange;

protected:
    const kentra::TCorvanBitmap* shownPicture() const override { return &layers_.Picture(); }
    void renderShown(const kentra::ViewGeometry& g, kentra::TCorvanBitmap& surface) override;
    void renderOverlay(const kentra::ViewGeometry& g, kentra::TCorvanBitmap& surface) override;

private:
    kentra::LayerStack layers_;
    kentra::TCorvanBitmap composed_;
    uint32_t borderColor_ = 0;
    int outlinePhase_ = 0;
    bool outlineOn_ = false;
};

// Drops the selection of the work area's target and repaints where its outline was.
bool DropSelection(kentra::TCvWorkArea& area, TCvLayerImage& image,
                   std::optional<kentra::PixelRegion>* oldRegion);
