#pragma once
// Scale, ticks and labels of the rulers along the chart, the design view and the yarn pictures.
// The widgets draw what these functions place.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kentra {

enum class RulerUnit { Dot, Inch, Cm };

struct RulerScale {
    int divisions = 10;  // N
    int tickDivisor = 4; // P
    double spacing = 10; // O, pixels between minor ticks
    double step = 0.1;   // q, value per minor tick
};
// Spacing refined (zoom >= 1) or coarsened (zoom < 1) until labelled ticks stay apart.
RulerScale rulerScale(RulerUnit unit, int dpi, double zoom);

// Tick level: 0 spans the band, larger is shorter.
int rulerTickLevel(RulerUnit unit, int64_t index, int divisions);
// A value as a reduced fraction (numerator, denominator) from its decimal digits.
std::pair<int32_t, int32_t> reducedFraction(double v);
// Label text: "%d" or "%d/%d" for inches, two decimals for the other units.
std::string rulerLabel(RulerUnit unit, double value);

struct RulerTick {
    int pos = 0;       // pixel along the band
    int64_t index = 0; // i
    int level = 0;
    bool labelled = false;
    std::string label; // set when labelled
};

// Bottom band of the two-band ruler (bottom-right origin): ticks at x = trunc(W - T - offset),
// until x < 0. Right band: y = trunc(H - T - 1 - offset), until y < 0. An empty band draws nothing.
std::vector<RulerTick> rulerBottomTicks(RulerUnit unit, int dpi, double zoom, int startX, int width,
                                        int thick);
std::vector<RulerTick> rulerRightTicks(RulerUnit unit, int dpi, double zoom, int startY, int height,
                                       int thick);

// The one-band ruler: orientations as stored (0 vertical from the top, 1 horizontal from the
// left, 2 vertical from the bottom). Horizontal: x = d until x > W; from the top: y = d until
// y > H; from the bottom: y = H - d - 1 until y < 0; d = trunc(offset).
enum class RulerOrientation { RVert = 0, RHori = 1, BVert = 2 };
std::vector<RulerTick> singleRulerTicks(RulerUnit unit, RulerOrientation o, int dpi, double zoom, int start,
                                        int width, int height);
// Where a tick line ends across the band: trunc(extent / P * level) for the one-band ruler.
int singleRulerTickEnd(int extent, int tickDivisor, int level);
// For the two-band ruler: extent - level * (thick / P).
int bandTickEnd(int extent, int thick, int tickDivisor, int level);

} // namespace kentra
