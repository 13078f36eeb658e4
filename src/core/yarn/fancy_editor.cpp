/*
 * Edits a 24-bit fancy-yarn layer together with a 1-bit mask in which a set bit marks a pixel that
 * is not fancy. PenLine and Dab paint both of them directly, while ChangeColour and DropFloat
 * first take an undo shot through BeginEdit. StartFloat lifts the selection into a floating copy
 * and keeps copies of the layer and mask. Before each repaint, FloatTo, ScaleTo, Mirror and Normal
 * restore those copies, so the float never leaves a trail. DropFloat commits the float and
 * EndFloat discards it; half-unit column rotation and dyed-colour sampling are free helpers.
 */
#include "core/yarn/fancy_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/colour/colour_convert.h"

namespace kentra {

namespace {

constexpr uint32_t kWhitePixel = 0xFFFFFF;

// Each pixel takes three bytes; the first byte maps to the value's high byte and the third to its
// low byte, so px and setPx are inverses.
inline uint32_t px(const TCorvanBitmap& p, int x, int y) {
    const uint8_t* q = p.scanLine(y) + 3 * x;
    return uint32_t(q[2]) | uint32_t(q[1]) << 8 | uint32_t(q[0]) << 16;
}
inline void setPx(TCorvanBitmap& p, int x, int y, uint32_t c) {
    uint8_t* q = p.scanLine(y) + 3 * x;
    q[0] = uint8_t(c >> 16), q[1] = uint8_t(c >> 8), q[2] = uint8_t(c);
}
// Mask rows hold one bit per pixel, most significant bit first: x 10 is bit 5 of byte 1.
inline bool bit(const TCorvanBitmap& m, int x, int y) {
    return (m.scanLine(y)[x >> 3] >> (7 - (x & 7))) & 1;
}
inline void setBit(TCorvanBitmap& m, int x, int y, bool on) {
    uint8_t* r = m.scanLine(y);
    const uint8_t b = uint8_t(0x80 >> (x & 7));
    if (on)
        r[x >> 3] |= b;
    else
        r[x >> 3] &= uint8_t(~b);
}
// paste uses this to skip float pixels with any channel at 255, so white lets the layer show
// through.
inline bool anyChannel255(uint32_t c) {
    return (c & 0xFF) == 0xFF || (c >> 8 & 0xFF) == 0xFF || (c >> 16 & 0xFF) == 0xFF;
}

// Nearest-pixel resampling of a picture (24 or 1 bit) to w x h.
void resample(const TCorvanBitmap& src, TCorvanBitmap& dst, int w, int h) {
    // dst takes the source's bit depth, so a picture and its mask keep their formats.
    dst.Create(w, h, nullptr, src.bits());
    for (int y = 0; y < h; ++y) {
        // 64-bit products avoid overflow; scaling a width of 10 to 4 maps x 0..3 to source columns
        // 0, 2, 5 and 7.
        const int sy = int(int64_t(y) * src.height() / h);
        for (int x = 0; x < w; ++x) {
            const int sx = int(int64_t(x) * src.width() / w);
            if (src.bits() == 24)
                setPx(dst, x, y, px(src, sx, sy));
            else
                setBit(dst, x, y, bit(src, sx, sy));
        }
    }
}

bool copyRect(const TCorvanBitmap& src, const PixelRect& r, TCorvanBitmap& dst) {
    if (!dst.Create(r.width(), r.height(), nullptr, src.bits())) return false;
    return dst.Blit(0, 0, r.width(), r.height(), src, r.left, r.top);
}

} // namespace

namespace {
void turnColumns(const TCorvanBitmap& in, TCorvanBitmap& out, int shift) {
    const int w = in.width();
    out.Create(w, in.height(), nullptr, in.bits());
    if (w <= 0) return;
    for (int y = 0; y < in.height(); ++y)
        for (int j = 0; j < w; ++j) {
            // Output column j takes input column (j + shift) mod w.
            const int src = (j + shift) % w;
            if (in.bits() == 24)
                setPx(out, j, y, px(in, src, y));
            else
                setBit(out, j, y, bit(in, src, y));
        }
}
} // namespace

void rotateHalfUnit(const TCorvanBitmap& in, TCorvanBitmap& out) {
    turnColumns(in, out, in.width() / 2);
}

void unrotateHalfUnit(const TCorvanBitmap& in, TCorvanBitmap& out) {
    // The shifts w/2 and w - w/2 add up to w, so this undoes rotateHalfUnit even for odd widths:
    // width 5 uses 2, then 3.
    turnColumns(in, out, in.width() - in.width() / 2);
}

bool TSimpleUndo::Undo(TCorvanBitmap& picture) {
    // With no saved shot, nothing changes. Otherwise the current picture is pushed, and the shot
    // before it is restored and removed; with one saved shot, two calls return to the starting
    // picture.
    if (shots_.empty()) return false;
    shots_.push_back(picture);
    if (shots_.size() < 2) return false;
    picture = std::move(shots_[shots_.size() - 2]);
    shots_.erase(shots_.end() - 2);
    return true;
}

std::array<uint32_t, 9> dyedSamples(const TCorvanBitmap& fancy, int x, int y) {
    std::array<uint32_t, 9> out{};
    // The pixel under the point, or white when the point lies outside the layer, stands in for
    // neighbours that are white or outside.
    const uint32_t picked =
        (x >= 0 && y >= 0 && x < fancy.width() && y < fancy.height()) ? px(fancy, x, y) : kWhitePixel;
    int i = 0;
    // Samples go row by row from the top-left neighbour; Dab picks one of the nine at random.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int sx = x + dx, sy = y + dy;
            uint32_t c = picked;
            if (sx >= 0 && sy >= 0 && sx < fancy.width() && sy < fancy.height()) {
                const uint32_t p = px(fancy, sx, sy);
                if (p != kWhitePixel) c = p;
            }
            out[size_t(i++)] = c;
        }
    return out;
}

std::optional<uint32_t> matchDesignColour(uint32_t pixel, const std::vector<uint32_t>& colours) {
    double h, l, s;
    TColor2HLS(pixel, h, l, s);
    std::optional<uint32_t> found;
    for (uint32_t c : colours) {
        double ch, cl, cs;
        TColor2HLS(c, ch, cl, cs);
        // Hue must lie within 1, saturation within 0.02 and lightness within 0.5 of the pixel's
        // values; when several colours match, the last one in the list wins.
        if (std::abs(ch - h) <= 1 && std::abs(cs - s) * 100 <= 2 && std::abs(cl - l) * 100 <= 50) found = c;
    }
    return found;
}

void FancyEditor::BeginEdit() {
    undo_.Clear();
    // History is reset to a single shot of the layer as it is now, and the mask is backed up
    // alongside it.
    undo_.Save(fancy_);
    maskBackup_ = mask_;
}

void FancyEditor::Undo() {
    if (mode_ != FloatMode::None) EndFloat();
    // A float is ended first, so the undo applies to the layer without it; the mask swaps with its
    // backup in step with the picture.
    if (undo_.Undo(fancy_) && !maskBackup_.empty()) std::swap(mask_, maskBackup_);
}

void FancyEditor::ClearLayer() {
    if (!fancy_.empty()) fancy_.FillRect(kWhitePixel, 0, 0, fancy_.width(), fancy_.height());
    // Filling with 0xFF sets every mask bit, which marks each pixel as not fancy, in line with the
    // white fill.
    if (!mask_.empty()) std::memset(mask_.pixels(), 0xFF, mask_.pixelBytes());
}

void FancyEditor::LayerResized() {
    // Undo shots and floats from before a resize no longer fit, so history, float mode and
    // selection are all cleared.
    maskBackup_ = mask_;
    undo_.Clear();
    mode_ = FloatMode::None;
    selection.reset();
}

void FancyEditor::Dab(int x, int y) {
    if (fancy_.empty() || mask_.empty()) return;
    // The pen spans x - left to x + right, truncated: width 3 at x 10 covers columns 8 to 10,
    // while width 1 covers only x.
    const double left = penWidth <= 1 ? 0.0 : penWidth * 0.5;
    const double right = penWidth <= 1 ? 1.0 : penWidth - penWidth * 0.5;
    const int x0 = std::max(0, int(x - left)), x1 = std::min(fancy_.width(), int(x + right));
    const int y0 = std::max(0, int(y - left)), y1 = std::min(fancy_.height(), int(y + right));
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) {
            uint32_t c = penColour & 0xFFFFFF;
            // Dyed mode replaces the pen colour with one of the nine samples, but never replaces
            // white, so erasing stays exact.
            if (dyed && c != kWhitePixel && random) c = samples[size_t(random->next() % 9)];
            setPx(fancy_, xx, yy, c);
            // White paint erases: the pixel stops being a fancy pixel.
            setBit(mask_, xx, yy, c == kWhitePixel);
        }
}

void FancyEditor::PenLine(int x0, int y0, int x1, int y1, int zoomIn, int zoomOut, int offsetX, int offsetY) {
    // Zoom factors below 1 are raised to 1, so the mapping never divides by zero.
    if (zoomIn < 1) zoomIn = 1;
    if (zoomOut < 1) zoomOut = 1;
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx - dy;
    for (;;) {
        // Bresenham steps run in view coordinates, and each point maps to the layer as v * zoomOut
        // / zoomIn + offset: view x 7 with zoomIn 2, zoomOut 1 and offset 0 lands on 3.
        Dab(int(int64_t(x0) * zoomOut / zoomIn) + offsetX, int(int64_t(y0) * zoomOut / zoomIn) + offsetY);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 > -dy) err -= dy, x0 += sx;
        if (e2 < dx) err += dx, y0 += sy;
    }
}

void FancyEditor::SelectRect(int x1, int y1, int x2, int y2) {
    // The corners are inclusive and may come in any order; the rectangle is made half-open and
    // clipped, so (5,5) and (2,3) give left 2, top 3, right 6, bottom 6.
    PixelRect r{std::max(0, std::min(x1, x2)), std::max(0, std::min(y1, y2)),
                std::min(fancy_.width(), std::max(x1, x2) + 1),
                std::min(fancy_.height(), std::max(y1, y2) + 1)};
    if (r.empty())
        selection.reset();
    else
        selection = r;
}

bool FancyEditor::StartFloat(FloatMode mode) {
    if (!selection || mode == FloatMode::None) return false;
    if (mode_ != FloatMode::None) EndFloat();
    // The keep copies hold the layer without the float, and every later repaint starts from them.
    fancyKeep_ = fancy_;
    maskKeep_ = mask_;
    if (!copyRect(fancy_, *selection, float_) || !copyRect(mask_, *selection, floatMask_)) return false;
    // The unscaled copies let ScaleTo always resample from the lifted selection rather than from
    // an earlier scaling.
    unscaled_ = float_;
    unscaledMask_ = floatMask_;
    floatRect_ = *selection;
    mode_ = mode;
    return true;
}

void FancyEditor::restoreBackups() {
    // Restoring is skipped when the keep copy no longer matches the layer's size.
    if (fancyKeep_.width() == fancy_.width() && fancyKeep_.height() == fancy_.height()) {
        std::memcpy(fancy_.pixels(), fancyKeep_.pixels(), fancy_.pixelBytes());
        std::memcpy(mask_.pixels(), maskKeep_.pixels(), mask_.pixelBytes());
    }
}

void FancyEditor::clampFloat(int& left, int& top) const {
    // The float is kept inside the layer, less margin_; a float wider or taller than that room is
    // pinned at 0.
    left = std::clamp(left, 0, std::max(0, fancy_.width() - float_.width() - margin_));
    top = std::clamp(top, 0, std::max(0, fancy_.height() - float_.height() - margin_));
}

void FancyEditor::paste(int left, int top) {
    for (int y = 0; y < float_.height(); ++y) {
        const int ty = top + y;
        if (ty < 0 || ty >= fancy_.height()) continue;
        for (int x = 0; x < float_.width(); ++x) {
            const int tx = left + x;
            if (tx < 0 || tx >= fancy_.width()) continue;
            const uint32_t c = px(float_, x, y);
            if (!anyChannel255(c)) setPx(fancy_, tx, ty, c);
            // A mask bit stays set only when both the layer and the float have it set, so a pixel
            // becomes fancy if it was fancy in either.
            setBit(mask_, tx, ty, bit(mask_, tx, ty) && bit(floatMask_, x, y));
        }
    }
    // This rectangle records where the float now sits; Mirror, Normal and ScaleTo read it, and
    // DropFloat turns it into the selection.
    floatRect_ = {left, top, left + float_.width(), top + float_.height()};
}

void FancyEditor::FloatTo(int x, int y) {
    if (mode_ == FloatMode::None) return;
    restoreBackups();
    // The point given becomes the float's centre.
    int left = x - float_.width() / 2, top = y - float_.height() / 2;
    clampFloat(left, top);
    paste(left, top);
}

void FancyEditor::DropFloat(int x, int y) {
    if (mode_ == FloatMode::None) return;
    restoreBackups();
    // The undo shot is taken after restoring, so Undo returns to the layer before this drop,
    // without the float.
    BeginEdit();
    if (mode_ == FloatMode::Move && selection) {
        // In Move mode the source area is blanked to white and marked as not fancy before the
        // paste.
        fancy_.FillRect(kWhitePixel, selection->left, selection->top, selection->right, selection->bottom);
        for (int yy = selection->top; yy < selection->bottom; ++yy)
            for (int xx = selection->left; xx < selection->right; ++xx) setBit(mask_, xx, yy, true);
    }
    int left = x - float_.width() / 2, top = y - float_.height() / 2;
    clampFloat(left, top);
    paste(left, top);
    // A move stops floating and selects the dropped area; a copy keeps floating on the stamped
    // layer as its new base, so it can be dropped again.
    if (mode_ == FloatMode::Move) {
        selection = floatRect_;
        mode_ = FloatMode::None;
    } else {
        fancyKeep_ = fancy_;
        maskKeep_ = mask_;
    }
}

void FancyEditor::EndFloat() {
    if (mode_ == FloatMode::None) return;
    // Ending a float discards it, and the layer returns to its keep copy.
    restoreBackups();
    mode_ = FloatMode::None;
}

void FancyEditor::Mirror(MirrorKind kind) {
    if (mode_ == FloatMode::None) return;
    // TopBottom calls only FlipVertical, LeftRight calls only FlipHorizontal, and any other kind
    // calls both.
    if (kind != MirrorKind::TopBottom) float_.FlipHorizontal(), floatMask_.FlipHorizontal();
    if (kind != MirrorKind::LeftRight) float_.FlipVertical(), floatMask_.FlipVertical();
    restoreBackups();
    paste(floatRect_.left, floatRect_.top);
}

void FancyEditor::Normal() {
    if (mode_ == FloatMode::None || !selection) return;
    const int w = float_.width(), h = float_.height();
    TCorvanBitmap f, m;
    // The float is rebuilt from the selection's kept content at its current size, which drops any
    // mirroring.
    copyRect(fancyKeep_, *selection, f);
    copyRect(maskKeep_, *selection, m);
    resample(f, float_, w, h);
    resample(m, floatMask_, w, h);
    restoreBackups();
    paste(floatRect_.left, floatRect_.top);
}

void FancyEditor::ScaleTo(int x, int y) {
    if (mode_ == FloatMode::None) return;
    const int left = floatRect_.left, top = floatRect_.top;
    // The float's top-left stays put and the point sets the far corner, clamped to at least 1 and
    // to the layer's edge: left 10 with x 40 gives width 30.
    const int w = std::clamp(x - left, 1, std::max(1, fancy_.width() - left));
    const int h = std::clamp(y - top, 1, std::max(1, fancy_.height() - top));
    resample(unscaled_, float_, w, h);
    resample(unscaledMask_, floatMask_, w, h);
    restoreBackups();
    paste(left, top);
}

void FancyEditor::ChangeColour(uint32_t from, uint32_t to) {
    if (fancy_.empty()) return;
    BeginEdit();
    // Without a selection the whole layer is searched; only exact matches on the low 24 bits
    // change, and the mask is left as it is.
    const PixelRect r = selection.value_or(PixelRect{0, 0, fancy_.width(), fancy_.height()});
    for (int y = std::max(0, r.top); y < std::min(r.bottom, fancy_.height()); ++y)
        for (int x = std::max(0, r.left); x < std::min(r.right, fancy_.width()); ++x)
            if (px(fancy_, x, y) == (from & 0xFFFFFF)) setPx(fancy_, x, y, to & 0xFFFFFF);
}

} // namespace kentra
