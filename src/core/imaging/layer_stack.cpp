/*
 * Composes stacked layers into what a view shows. LayerStack owns its layers through unique_ptr
 * and keeps, beside the current index, pre-composed bitmaps of the visible layers below and above
 * the current one. RebuildComposites refreshes those composites and Compose reads them, so any
 * change to what they hold needs a rebuild before the next Compose. overlayRow is the single
 * combining step for both: a set mask value keeps what is already in the row, and a clear one
 * takes the picture's pixel. Only the current picture carries the change notification, so AddLayer
 * and SetIndex detach it from the old picture before moving the index.
 */
#include "core/imaging/layer_stack.h"

#include <algorithm>
#include <cstring>

#include "core/imaging/pixel_ops.h"

namespace kentra {

namespace {

// The mask of one pixel as a byte to AND with each channel: 0xFF where the layer is transparent.
inline void maskBytes(const TCorvanBitmap& mask, const uint8_t* row, int x, uint8_t out[3]) {
    // A 1-bit mask gives the same byte for all three channels: 0xFF where the bit is set, so the
    // destination byte survives, and 0x00 where it is clear.
    if (mask.bits() == 1) {
        const uint8_t m = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 0xFF : 0x00;
        out[0] = out[1] = out[2] = m;
        return;
    }
    // Wider masks go through their colour, one byte per channel, so a non-white mask keeps from
    // below only the bits set in that channel's byte and takes the rest from the picture.
    const uint32_t c = mask.colorOfNative(pixel::get(row, mask.bits(), x));
    out[0] = uint8_t(c >> 16), out[1] = uint8_t(c >> 8), out[2] = uint8_t(c);
}

// A mask pixel counts as set only when its bit is 1 or its colour is white in all 24 bits; any
// other colour counts as clear.
inline bool maskSet(const TCorvanBitmap& mask, const uint8_t* row, int x) {
    if (mask.bits() == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1;
    return (mask.colorOfNative(pixel::get(row, mask.bits(), x)) & 0xFFFFFF) == 0xFFFFFF;
}

} // namespace

// x may be negative, because out[0] stands for picture pixel x, and only columns inside both
// picture and mask are written. Example: x = -2, n = 5 and a picture 10 wide give x0 = 0 and x1 =
// 3, and writing starts at the third pixel of out.
void overlayRow(uint8_t* out, int n, const TCorvanBitmap& picture, const TCorvanBitmap* mask, int x, int y) {
    if (picture.empty() || y < 0 || y >= picture.height()) return;
    // y < 0 has already returned above; a mask shorter than the picture leaves the whole row
    // untouched.
    if (mask && (mask->empty() || y >= mask->height())) return;
    const int x0 = std::max(x, 0);
    int x1 = std::min(x + n, picture.width());
    if (mask) x1 = std::min(x1, mask->width());
    if (x1 <= x0) return;
    const uint8_t* src = picture.scanLine(y);
    const uint8_t* mrow = mask ? mask->scanLine(y) : nullptr;
    uint8_t* d = out + 3 * (x0 - x);
    // fast only chooses the mask branch: with a 24-bit picture and a 1-bit mask, copying where the
    // bit is clear gives the same result as the AND/OR with all-zero or all-0xFF mask bytes.
    const bool fast = picture.bits() == 24 && (!mask || mask->bits() == 1);
    for (int px = x0; px < x1; ++px, d += 3) {
        uint8_t p[3];
        if (picture.bits() == 24) {
            std::memcpy(p, src + 3 * px, 3);
        } else {
            // Non-24-bit pictures are turned into their colour and split into three bytes in the
            // same order maskBytes uses.
            const uint32_t c = picture.colorOfNative(pixel::get(src, picture.bits(), px));
            p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
        }
        if (!mrow) {
            std::memcpy(d, p, 3);
        } else if (fast) {
            if (!((mrow[px >> 3] >> (7 - (px & 7))) & 1)) std::memcpy(d, p, 3);
        } else {
            uint8_t m[3];
            maskBytes(*mask, mrow, px, m);
            for (int k = 0; k < 3; ++k) d[k] = uint8_t((d[k] & m[k]) | (p[k] & ~m[k]));
        }
    }
}

// The background layer has no mask, and picturePlace_ must point at it from the start because
// PicturePlace hands out its address.
LayerStack::LayerStack() {
    auto bottom = std::make_unique<TCvLayer>();
    bottom->name = "Background";
    layers_.push_back(std::move(bottom));
    picturePlace_ = &layers_[0]->picture;
}

void LayerStack::setPictureChanged(std::function<void()> fn) {
    pictureChanged_ = std::move(fn);
    attachNotification();
}

// The lambda reads pictureChanged_ each time it fires, so replacing the function later needs no
// re-attachment; with no function, the notification is cleared.
void LayerStack::attachNotification() {
    picturePlace_ = &layers_[size_t(current_)]->picture;
    if (pictureChanged_)
        picturePlace_->setChangeNotification([this] {
            if (pictureChanged_) pictureChanged_();
        });
    else
        picturePlace_->setChangeNotification(nullptr);
}

bool LayerStack::AddLayer(const std::string& name, int width, const uint32_t* palette, uint32_t fillColor,
                          int bits, int height) {
    if (LayerCount() >= kMaxLayers) return false;
    auto layer = std::make_unique<TCvLayer>();
    layer->name = name;
    // Only a stack's first layer goes without a mask; the constructor already adds that one, so
    // layers added here get a mask.
    layer->hasMask = !layers_.empty();
    const bool eightBit = bits == 8 && palette;
    // Every failure up to the push returns before any member changes, because the new layer is
    // only a local until both of its bitmaps exist.
    if (!layer->picture.Create(width, height, eightBit ? palette : nullptr, eightBit ? 8 : 24)) return false;
    layer->picture.FillRect(fillColor, 0, 0, width, height);
    if (layer->hasMask) {
        if (!layer->mask.Create(width, height, nullptr, eightBit ? 8 : 1)) return false;
        // The mask starts all set (index 255 for 8 bits, 1 for 1 bit), so the new layer shows
        // nothing of its own until its mask is cleared.
        layer->mask.FillRect(PaletteIndex(eightBit ? 255 : 1), 0, 0, width, height);
    }
    // This reads 256 entries, so an 8-bit palette must hold at least that many.
    if (eightBit) std::copy(palette, palette + 256, palette_.begin());
    // The old current picture loses the notification before the index moves, so only the new one
    // reports changes.
    layers_[size_t(current_)]->picture.setChangeNotification(nullptr);
    layers_.push_back(std::move(layer));
    current_ = LayerCount() - 1;
    attachNotification();
    // The rebuild's result is ignored: the layer stays added even when a composite cannot be made.
    RebuildComposites();
    return true;
}

bool LayerStack::SetIndex(int i) {
    if (i < 0 || i >= LayerCount()) return false;
    if (i == current_) return true;
    TCorvanBitmap& next = layers_[size_t(i)]->picture;
    // The target's own region is dropped and the current one's is copied, so the selection follows
    // the switch; with no region, the target ends up with none.
    next.RemoveRegion();
    if (const PixelRegion* r = Picture().Region()) next.SetRegion(*r);
    Picture().setChangeNotification(nullptr);
    current_ = i;
    attachNotification();
    return RebuildComposites();
}

bool LayerStack::ResizeLayer(int w, int h, uint32_t fillColor) {
    if (w < 1 || h < 1) return false;
    bool ok = true;
    for (int i = 0; i < LayerCount(); ++i) {
        TCvLayer& l = *layers_[size_t(i)];
        // This is checked before resizing, so a picture that was empty is filled over its whole
        // new size.
        const bool fresh = l.picture.empty();
        // A failed layer is skipped while the rest still resize, so after false the layers may
        // differ in size.
        if (!l.picture.ResizeCanvas(w, h, fillColor)) {
            ok = false;
            continue;
        }
        if (fresh) l.picture.FillRect(fillColor, 0, 0, w, h);
        if (l.hasMask) {
            const uint32_t set = PaletteIndex(l.mask.bits() == 8 ? 255 : 1);
            if (l.mask.empty()) {
                if (l.mask.Create(w, h, nullptr, l.picture.bits() == 8 ? 8 : 1))
                    l.mask.FillRect(set, 0, 0, w, h);
                else
                    ok = false;
            } else if (!l.mask.ResizeCanvas(w, h, set)) {
                ok = false;
            }
        }
        // Only layers other than the current one get their preview redrawn at 500 x 500.
        if (i != current_) {
            if (l.preview.EnsureSize(kLayerPreviewSize, kLayerPreviewSize, nullptr, 24))
                StretchPicture(l.picture, l.preview, false);
            else
                ok = false;
        }
    }
    // The rebuild runs even after an earlier failure, and both results must hold for true.
    return RebuildComposites() && ok;
}

void LayerStack::dropComposites() {
    // Only the pointers are cleared; lowerOwn_, upperOwn_ and upperMaskOwn_ keep their memory for
    // the next rebuild.
    lower_ = upper_ = upperMask_ = nullptr;
}

bool LayerStack::RebuildComposites() {
    dropComposites();
    const int n = LayerCount();
    // With a single layer there is nothing to pre-compose, and Compose draws the current picture
    // alone.
    if (n < 2) return true;
    const TCorvanBitmap& cur = Picture();
    const int w = cur.width(), h = cur.height();
    if (current_ >= 1) {
        // When the only layer below is the visible bottom one, which has no mask, its picture
        // serves as the lower composite without a copy. Example: with layers 0..2, current 1 and
        // layer 0 visible, lower_ is layer 0's picture.
        if (current_ == 1 && layers_[0]->visible) {
            lower_ = &layers_[0]->picture;
        } else {
            // A reused buffer of the wrong depth is made again; the composite is 24-bit and the
            // size of the current picture.
            if (!lowerOwn_.EnsureSize(w, h, nullptr, 24) || lowerOwn_.bits() != 24) {
                if (!lowerOwn_.Create(w, h, nullptr, 24)) return false;
            }
            // The row starts from colour 0, which shows wherever no visible lower layer covers it,
            // including when all of them are hidden.
            lowerOwn_.FillRect(0, 0, 0, w, h);
            for (int y = 0; y < h; ++y) {
                uint8_t* row = lowerOwn_.scanLine(y);
                // Lower layers are overlaid bottom to top, each through its own mask.
                for (int i = 0; i < current_; ++i) {
                    const TCvLayer& l = *layers_[size_t(i)];
                    if (l.visible) overlayRow(row, w, l.picture, l.hasMask ? &l.mask : nullptr, 0, y);
                }
            }
            lower_ = &lowerOwn_;
        }
    }
    const int above = n - 1 - current_;
    // A single layer above is used as it stands, picture and mask; a hidden one leaves upper_
    // null.
    if (above == 1) {
        const TCvLayer& top = *layers_.back();
        if (top.visible) upper_ = &top.picture, upperMask_ = &top.mask;
    } else if (above >= 2) {
        const bool okPicture = (upperOwn_.EnsureSize(w, h, nullptr, 24) && upperOwn_.bits() == 24) ||
                               upperOwn_.Create(w, h, nullptr, 24);
        const bool okMask = (upperMaskOwn_.EnsureSize(w, h, nullptr, 1) && upperMaskOwn_.bits() == 1) ||
                            upperMaskOwn_.Create(w, h, nullptr, 1);
        if (!okPicture || !okMask) {
            // A failed buffer drops the lower composite too, so Compose then works without either
            // composite.
            dropComposites();
            return false;
        }
        upperOwn_.FillRect(0, 0, 0, w, h);
        // The combined mask starts all set, so a pixel stays see-through only where every visible
        // upper layer leaves it see-through.
        std::memset(upperMaskOwn_.pixels(), 0xFF, upperMaskOwn_.pixelBytes());
        for (int i = current_ + 1; i < n; ++i) {
            const TCvLayer& l = *layers_[size_t(i)];
            if (!l.visible) continue;
            for (int y = 0; y < h; ++y) {
                // Layers go bottom to top, so a higher layer's shown pixels overwrite lower ones
                // in upperOwn_.
                overlayRow(upperOwn_.scanLine(y), w, l.picture, &l.mask, 0, y);
                if (l.mask.empty() || y >= l.mask.height()) continue;
                uint8_t* um = upperMaskOwn_.scanLine(y);
                const uint8_t* lm = l.mask.scanLine(y);
                const int mw = std::min(w, l.mask.width());
                if (l.mask.bits() == 1) {
                    // Whole bytes of a 1-bit mask are ANDed at once and the bits of a last partial
                    // byte one by one. Example: mw = 13 ANDs byte 0 (x 0..7) and clears x 8..12
                    // singly.
                    for (int b = 0; b < mw / 8; ++b) um[b] &= lm[b];
                    for (int x = mw / 8 * 8; x < mw; ++x)
                        if (!maskSet(l.mask, lm, x)) pixel::put(um, 1, x, 0);
                } else {
                    // An 8-bit mask counts as set only where it is white, as maskSet decides.
                    for (int x = 0; x < mw; ++x)
                        if (!maskSet(l.mask, lm, x)) pixel::put(um, 1, x, 0);
                }
            }
        }
        upper_ = &upperOwn_, upperMask_ = &upperMaskOwn_;
    }
    return true;
}

void LayerStack::Compose(const PixelRect& r, TCorvanBitmap& out) const {
    // An empty rectangle leaves out as it was.
    if (r.empty()) return;
    if (!(out.EnsureSize(r.width(), r.height(), nullptr, 24) && out.bits() == 24) &&
        !out.Create(r.width(), r.height(), nullptr, 24))
        return;
    const TCvLayer& cur = *layers_[size_t(current_)];
    const int w = r.width();
    for (int row = 0; row < r.height(); ++row) {
        const int y = r.top + row;
        uint8_t* d = out.scanLine(row);
        // Each row starts white, which stays wherever no composite or picture covers the column.
        std::memset(d, 0xFF, size_t(3 * w));
        // Without a lower composite (current layer 0, a single layer, or a failed rebuild), the
        // current picture is drawn without its mask.
        if (lower_)
            overlayRow(d, w, *lower_, nullptr, r.left, y);
        else if (cur.visible)
            overlayRow(d, w, cur.picture, nullptr, r.left, y);
        if (lower_ && cur.visible)
            overlayRow(d, w, cur.picture, cur.hasMask ? &cur.mask : nullptr, r.left, y);
        // The upper composite goes last, through its combined mask, so upper layers cover the
        // current one.
        if (upper_) overlayRow(d, w, *upper_, upperMask_, r.left, y);
    }
}

} // namespace kentra
