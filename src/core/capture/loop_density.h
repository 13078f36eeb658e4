#pragma once
// Automatic loop-density measurement: the two loop periods and the lattice angle of a fabric
// picture, from its autocorrelation, and a lattice laid on the loops.
#include <string>

#include "core/capture/capture_lattice.h"

namespace kentra {

class TCorvanBitmap;

enum class LoopDensityStatus {
    Ok,
    TooSmall,  // fewer pixels than a few loops need
    NoPattern, // "no loop pattern found"
};

struct LoopVector {
    double x = 0;
    double y = 0;
};

struct LoopDensity {
    LoopDensityStatus status = LoopDensityStatus::NoPattern;
    // One wale step along a course (pointing right) and one course step along a wale (pointing
    // down), in pixels of the picture.
    LoopVector wale;
    LoopVector course;
    // A loop centre, in picture pixels.
    LoopVector origin;
    double walePitch = 0;    // distance between neighbouring wales
    double coursePitch = 0;  // distance between neighbouring courses
    double angleDegrees = 0; // of the courses against the picture's rows, clockwise positive
    double strength = 0;     // normalised autocorrelation at the weaker of the two periods

    bool ok() const { return status == LoopDensityStatus::Ok; }
};

// Densities of a measurement at u micrometres per pixel.
struct LoopDensityFigures {
    double walesPerCm = 0;
    double coursesPerCm = 0;
    double walesPerInch = 0;
    double coursesPerInch = 0;
};
LoopDensityFigures loopDensityFigures(const LoopDensity& d, double umPerDot);

// Measures the picture (any depth). Pictures larger than maxSide on a side are measured on their
// central maxSide x maxSide part.
LoopDensity measureLoopDensity(const TCorvanBitmap& picture, int maxSide = 1024);

// The lattice of the measured loops over the area [0, width) x [0, height), as many whole wales
// and courses as fit with a margin of `margin` pixels (at most kMaxLatticeSide each way). Empty
// when fewer than 2 x 2 fit.
CaptureLattice latticeOnLoops(const LoopDensity& d, int width, int height, int margin = 2);

// "walePitch", "coursePitch", "angleDegrees", the densities and the lattice as one JSON object.
std::string loopDensityJson(const LoopDensity& d, double umPerDot, const CaptureLattice& lattice);

} // namespace kentra
