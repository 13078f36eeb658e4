#pragma once
// The ranges of the machine figures a user types, in one place: the main window's settings edits,
// the text lapping editor and the command line keep to them, and the user guide lists them.
// Values outside are corrected to the nearest limit (settings) or refused (lapping texts), always
// with a message naming the field or the text.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kentra {

struct FigureRange {
    double min;
    double max;
    bool contains(double v) const { return v >= min && v <= max; }
    // The nearest value inside; NaN gives the minimum.
    double clamp(double v) const { return std::isnan(v) ? min : std::clamp(v, min, max); }
};

// Wale density (machine gauge), wales per inch: from the coarsest raschel to the finest tricot
// machines with room to spare.
constexpr FigureRange kGaugeRange{1, 100};
// Course density, courses per cm.
constexpr FigureRange kCpcRange{1, 200};
// Greige (machine) width in inches: the widest warp-knitting machines are about 300 inches.
constexpr FigureRange kWidthRange{1, 400};
// A guide position of the lapping, in needle spaces: as wide as the chart's default width.
constexpr int32_t kMaxLapPosition = 150;
constexpr FigureRange kLapPositionRange{0, kMaxLapPosition};

} // namespace kentra
