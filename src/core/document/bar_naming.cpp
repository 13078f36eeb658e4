/*
 * Converts between the number in a bar's name and the bar's index in either naming, and builds the
 * caption.
 */
#include "core/document/bar_naming.h"

#include "core/document/vel.h"

namespace kentra {

int barOfBox(int box, BarNaming naming, int barCount) {
    if (box < 1 || box > kMaxBars) return -1;
    // With barCount 4, box 1 is bar 0 in the layer naming and bar 3 in the GB naming; box 5 gives
    // -1 in both.
    const int b = naming == BarNaming::Layer ? box - 1 : barCount - box;
    return b >= 0 && b < barCount ? b : -1;
}

int boxOfBar(int bar, BarNaming naming, int barCount) {
    if (bar < 0 || bar >= barCount || bar >= kMaxBars) return -1;
    return naming == BarNaming::Layer ? bar + 1 : barCount - bar;
}

std::string barCaption(int box, BarNaming naming) {
    return (naming == BarNaming::Layer ? "Layer " : "GB ") + std::to_string(box);
}

} // namespace kentra
