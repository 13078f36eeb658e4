#pragma once
// The lattice of the capture window's grid tool: wales x courses points laid over the picture,
// fitted to the loops by dragging, and the tracing of a bar's lapping on it.
#include <vector>

#include "core/capture/capture_shapes.h"
#include "core/document/vel.h"
#include "core/imaging/pixel_region.h"

namespace kentra {

// A lattice of more points than this would only freeze the window while it is drawn and searched.
constexpr int kMaxLatticeSide = 500;

struct CaptureLattice {
    int wales = 0;                  // W, columns counted from the left
    int courses = 0;                // C, rows counted from the top
    std::vector<PixelPoint> points; // point (i, j) at i + j * W

    bool empty() const { return points.empty(); }
    PixelPoint& at(int i, int j) { return points[size_t(i) + size_t(j) * size_t(wales)]; }
    const PixelPoint& at(int i, int j) const { return points[size_t(i) + size_t(j) * size_t(wales)]; }
    bool isCorner(int i, int j) const { return (i == 0 || i == wales - 1) && (j == 0 || j == courses - 1); }
};

// The W and C the fields give: either below 2 sets both to 2; above the limit is clamped.
struct LatticeSize {
    int wales = 2;
    int courses = 2;
    bool corrected = false; // the fields must show the corrected values
};
LatticeSize correctLatticeSize(int wales, int courses);

// Points spread evenly over the visible part (visibleWidth x visibleHeight) with a 20-pixel margin.
CaptureLattice spreadLattice(int wales, int courses, int visibleWidth, int visibleHeight);
// A W x C lattice interpolated bilinearly between the four corner points of `from` (which must
// not be empty).
CaptureLattice interpolateLattice(const CaptureLattice& from, int wales, int courses);

// Index (i, j) of the point nearest to p; the first found among equals, columns scanned first.
struct LatticeIndex {
    int i = -1;
    int j = -1;
    bool valid() const { return i >= 0; }
};
LatticeIndex nearestLatticePoint(const CaptureLattice& lattice, PixelPoint p);

// Moves one point; a corner re-interpolates every other point from the four corners.
void moveLatticePoint(CaptureLattice& lattice, LatticeIndex index, PixelPoint to);

// A press at lattice point (i, j) in path mode: the course and position it stands for get the
// overlap, reversed on a second press at the same point. Turn points are recomputed. False when
// the bar has no courses.
bool traceLatticePress(Vel& bar, int courseCount, const CaptureLattice& lattice, LatticeIndex index);

// The window's copy of a bar's lapping, grown or shrunk to the course count.
void copyLapping(std::vector<CourseLap>& copy, const Vel& bar, int courseCount);

// The thick path of the lapping copy over the lattice (lines of width 10).
void latticePath(const CaptureLattice& lattice, const std::vector<CourseLap>& copy,
                 std::vector<CaptureDrawing::Line>& out);

// Lattice points as filled circles of radius pointSize.
void drawLattice(const CaptureLattice& lattice, int pointSize, CaptureDrawing& out);

} // namespace kentra
