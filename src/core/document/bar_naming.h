#pragma once
// How the program names the guide bars: "Layer 1" .. "Layer 6" from bar 0 up, or "GB 1" ..
// "GB 6" from the last bar down. The number k of a name is also the number of the bar's box in
// the chart's overlap and repeat sets, of its text editor page and of its selector button.
#include <string>

namespace kentra {

enum class BarNaming { Layer = 0, GuideBar = 1 };

// The value settings and design texts store: 0 the layer naming, anything else the GB naming.
constexpr BarNaming barNamingOf(int stored) {
    return stored != 0 ? BarNaming::GuideBar : BarNaming::Layer;
}
constexpr int storedBarNaming(BarNaming naming) {
    return naming == BarNaming::GuideBar ? 1 : 0;
}

// Number k (1..6) names bar k - 1 in the layer naming and bar barCount - k in the GB naming;
// -1 when the number names no bar.
int barOfBox(int box, BarNaming naming, int barCount);
// The number that names a bar; -1 when there is no such bar.
int boxOfBar(int bar, BarNaming naming, int barCount);
// "Layer k" or "GB k".
std::string barCaption(int box, BarNaming naming);

} // namespace kentra
