#pragma once
// The layers of a layer view, composed bottom to top. A layer above the bottom one carries a mask
// of its own size: a set bit (white) lets the layers below show through, a clear bit shows the
// layer's pixel. The layers below and above the current one are kept pre-composed, so showing a
// change on the current layer costs one combination with each composite.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/pixel_region.h"

namespace kentra {

struct TCvLayer {
    bool hasMask = false;
    std::string name;
    bool visible = true;
    TCorvanBitmap picture;
    TCorvanBitmap mask;
    TCorvanBitmap preview; // 500 x 500, refreshed by ResizeLayer
};

constexpr int kMaxLayers = 99;
constexpr int kLayerPreviewSize = 500;

class LayerStack {
public:
    // One layer "Background" without a mask and with an empty picture, current.
    LayerStack();
    LayerStack(const LayerStack&) = delete;
    LayerStack& operator=(const LayerStack&) = delete;

    int LayerCount() const { return int(layers_.size()); }
    // Layers keep their address for the life of the stack.
    TCvLayer& Layer(int i) { return *layers_[size_t(i)]; }
    const TCvLayer& Layer(int i) const { return *layers_[size_t(i)]; }
    int Index() const { return current_; }
    TCorvanBitmap& Picture() { return layers_[size_t(current_)]->picture; }
    const TCorvanBitmap& Picture() const { return layers_[size_t(current_)]->picture; }
    // The place that always holds the current picture (for selections that follow the layer).
    TCorvanBitmap* const* PicturePlace() const { return &picturePlace_; }
    const std::array<uint32_t, 256>& Palette() const { return palette_; }

    // Appends a layer and makes it current. 8 bits with a palette gives an 8-bit layer (the
    // palette becomes the stack's), anything else a 24-bit one. False when 99 layers exist or a
    // picture cannot be made; nothing changes then.
    bool AddLayer(const std::string& name, int width, const uint32_t* palette, uint32_t fillColor, int bits,
                  int height);
    // Makes layer i current, carrying the selection region over. False for an index out of range.
    bool SetIndex(int i);
    // Every picture to w x h (new parts in fillColor, masks transparent); previews redrawn.
    bool ResizeLayer(int w, int h, uint32_t fillColor);
    // After layers were shown or hidden, or drawn into below or above the current one.
    bool RebuildComposites();

    // Called when the current picture is created, resized or stretched.
    void setPictureChanged(std::function<void()> fn);

    // The picture rectangle r as it shows, into out (24 bits, r's size, reused between calls).
    // Pixels outside the current picture are white.
    void Compose(const PixelRect& r, TCorvanBitmap& out) const;

    // For tests: the composites in use (nullptr when there is none).
    const TCorvanBitmap* Lower() const { return lower_; }
    const TCorvanBitmap* Upper() const { return upper_; }
    const TCorvanBitmap* UpperMask() const { return upperMask_; }

private:
    void dropComposites();
    void attachNotification();
    std::vector<std::unique_ptr<TCvLayer>> layers_;
    int current_ = 0;
    TCorvanBitmap* picturePlace_ = nullptr;
    std::array<uint32_t, 256> palette_{};
    TCorvanBitmap lowerOwn_, upperOwn_, upperMaskOwn_;
    const TCorvanBitmap* lower_ = nullptr;
    const TCorvanBitmap* upper_ = nullptr;
    const TCorvanBitmap* upperMask_ = nullptr;
    std::function<void()> pictureChanged_;
};

// out := (out AND mask) OR (picture AND NOT mask) over the row of n pixels starting at picture
// pixel (x, y), out holding 24-bit pixels. Pixels outside picture or mask leave out unchanged.
void overlayRow(uint8_t* out, int n, const TCorvanBitmap& picture, const TCorvanBitmap* mask, int x, int y);

} // namespace kentra
