#pragma once
// Drawing on a fancy layer (a 24-bit picture with a 1-bit mask, a set bit meaning "no fancy
// pixel"): pen dabs along digital lines, the rectangle selection, move and copy of a floating
// selection with its mirrors and scaling, colour replacement, and the one-step undo with its mask
// backup. The Yarn Maker and the yarn repeat window share it.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/pixel_region.h"
#include "core/simulation/random.h"

namespace kentra {

// Snapshots of the fancy layer; Undo swaps the layer with its latest snapshot, so a second Undo
// redoes.
class TSimpleUndo {
public:
    void Clear() { shots_.clear(); }
    void Save(const TCorvanBitmap& picture) { shots_.push_back(picture); }
    int Count() const { return int(shots_.size()); }
    const TCorvanBitmap* Latest() const { return shots_.empty() ? nullptr : &shots_.back(); }
    // Saves the current picture; with two snapshots then held, restores the older and drops it.
    bool Undo(TCorvanBitmap& picture);

private:
    std::vector<TCorvanBitmap> shots_;
};

// The sample table of a dyed-yarn pick: the 3 x 3 block around (x, y); positions outside the
// picture or pure white take the picked colour.
std::array<uint32_t, 9> dyedSamples(const TCorvanBitmap& fancy, int x, int y);
// Pen colour picked from the base layer for a generated yarn: the last design colour within 1
// degree of hue, 2 of saturation and 50 of lightness (0..100 scales) of the pixel.
std::optional<uint32_t> matchDesignColour(uint32_t pixel, const std::vector<uint32_t>& colours);

// The repeat window shows a unit turned by half its width, so that the seam between its end and
// its start lies in the middle: out column j holds in column (j + w div 2) mod w.
void rotateHalfUnit(const TCorvanBitmap& in, TCorvanBitmap& out);
// The inverse turn.
void unrotateHalfUnit(const TCorvanBitmap& in, TCorvanBitmap& out);

enum class MirrorKind { LeftRight, TopBottom, Both };

class FancyEditor {
public:
    // margin: how much further in from the right and bottom a dropped selection is kept (the Yarn
    // Maker keeps one pixel, the repeat window none).
    FancyEditor(TCorvanBitmap& fancy, TCorvanBitmap& mask, int margin)
        : fancy_(fancy), mask_(mask), margin_(margin) {}

    TCorvanBitmap& fancy() { return fancy_; }
    TCorvanBitmap& mask() { return mask_; }
    TSimpleUndo& undoStore() { return undo_; }

    // --- undo ---
    // Before an edit: the store is cleared and holds the whole layer, and the mask is backed up.
    void BeginEdit();
    // One step of undo, pressed again one of redo. Ends a running move or copy first.
    void Undo();
    void ClearUndo() { undo_.Clear(); }
    // Clears layer and mask to "no fancy pixel".
    void ClearLayer();
    // After the layer pictures were resized: the backup follows.
    void LayerResized();

    // --- pen ---
    uint32_t penColour = 0xFFFFFF;
    int penWidth = 2;
    bool dyed = false;
    std::array<uint32_t, 9> samples{};
    SimRandom* random = nullptr;
    // One dab centred on picture pixel (x, y).
    void Dab(int x, int y);
    // The pen from view point (x0, y0) to (x1, y1) (both included): a dab at every point of the
    // digital line, each turned into picture pixels (times zoomOut div zoomIn, plus the offsets).
    void PenLine(int x0, int y0, int x1, int y1, int zoomIn, int zoomOut, int offsetX, int offsetY);

    // --- selection (corners inclusive, clipped to the layer) ---
    std::optional<PixelRect> selection;
    void SelectRect(int x1, int y1, int x2, int y2);

    // --- move and copy ---
    enum class FloatMode { None, Move, Copy };
    FloatMode floatMode() const { return mode_; }
    // Starts the tool on the selection; false without one.
    bool StartFloat(FloatMode mode);
    // The floating selection centred on (x, y), clamped into the layer, over the backups.
    void FloatTo(int x, int y);
    // A click: the selection is put down at the clamped position around (x, y).
    void DropFloat(int x, int y);
    // Leaves the tool; a selection not dropped leaves no trace.
    void EndFloat();
    void Mirror(MirrorKind kind);
    // Reloads the floating selection from the selection's rectangle, scaled to its current size.
    void Normal();
    // Scales from the unscaled selection to the size from the selection's top-left corner to
    // (x, y), kept inside the layer, pasted at that corner.
    void ScaleTo(int x, int y);
    const TCorvanBitmap& Floating() const { return float_; }
    PixelRect FloatRect() const { return floatRect_; }

    // Every fancy pixel inside the selection's rectangle (the whole layer without one) equal to
    // `from` becomes `to`. Stored for undo.
    void ChangeColour(uint32_t from, uint32_t to);

private:
    void paste(int left, int top);
    void clampFloat(int& left, int& top) const;
    void restoreBackups();
    TCorvanBitmap& fancy_;
    TCorvanBitmap& mask_;
    int margin_;
    TSimpleUndo undo_;
    TCorvanBitmap maskBackup_;
    FloatMode mode_ = FloatMode::None;
    TCorvanBitmap fancyKeep_, maskKeep_;
    TCorvanBitmap float_, floatMask_;
    TCorvanBitmap unscaled_, unscaledMask_;
    PixelRect floatRect_;
};

} // namespace kentra
