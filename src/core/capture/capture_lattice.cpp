/*
 * Builds, resizes and edits the grid tool's lattice of pixel points, and maps presses on it to a
 * bar's lapping. spreadLattice lays points out evenly, and interpolateLattice places them
 * bilinearly from the four corners. nearestLatticePoint finds the point under the pointer and
 * moveLatticePoint drags it, a corner drag rebuilding every point from the corners.
 * traceLatticePress writes a press into the bar's laps, copyLapping takes the window's copy of
 * them, and latticePath and drawLattice turn that copy and the points into drawing items.
 */
#include "core/capture/capture_lattice.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kentra {

LatticeSize correctLatticeSize(int wales, int courses) {
    LatticeSize s{wales, courses, false};
    // Either side below 2 resets both sides to 2, not just the small one: 1 x 7 gives 2 x 2.
    if (wales < 2 || courses < 2) return {2, 2, true};
    if (s.wales > kMaxLatticeSide) s.wales = kMaxLatticeSide, s.corrected = true;
    if (s.courses > kMaxLatticeSide) s.courses = kMaxLatticeSide, s.corrected = true;
    return s;
}

CaptureLattice spreadLattice(int wales, int courses, int visibleWidth, int visibleHeight) {
    CaptureLattice l;
    l.wales = wales;
    l.courses = courses;
    l.points.resize(size_t(wales) * size_t(courses));
    // Column i sits at i/W of the width inside the margins: W = 4 over 440 pixels gives x = 20,
    // 120, 220, 320. The product is taken in 64 bits so it cannot overflow before the division.
    for (int j = 0; j < courses; ++j)
        for (int i = 0; i < wales; ++i)
            l.at(i, j) = {int(int64_t(i) * (visibleWidth - 40) / wales + 20),
                          int(int64_t(j) * (visibleHeight - 40) / courses + 20)};
    return l;
}

CaptureLattice interpolateLattice(const CaptureLattice& from, int wales, int courses) {
    const int64_t W = from.wales, C = from.courses;
    const PixelPoint p00 = from.at(0, 0), pw0 = from.at(int(W - 1), 0), p0c = from.at(0, int(C - 1)),
                     pwc = from.at(int(W - 1), int(C - 1));
    CaptureLattice l;
    l.wales = wales;
    l.courses = courses;
    l.points.resize(size_t(wales) * size_t(courses));
    // w1 and c1 are divisors, so the new lattice needs at least 2 wales and 2 courses.
    const int64_t w1 = wales - 1, c1 = courses - 1;
    // Each column is first placed on the top and bottom edges, then each row between them.
    // Example: corner x of 20 and 320 with W = 4: i = 1 gives (2·20 + 320) / 3 = 120, and i = 2
    // gives 220.
    for (int i = 0; i < wales; ++i) {
        // Integer division per coordinate, as the points have always been placed.
        const int64_t tx = ((w1 - i) * p00.x + i * pw0.x) / w1, ty = ((w1 - i) * p00.y + i * pw0.y) / w1;
        const int64_t bx = ((w1 - i) * p0c.x + i * pwc.x) / w1, by = ((w1 - i) * p0c.y + i * pwc.y) / w1;
        for (int j = 0; j < courses; ++j)
            l.at(i, j) = {int(((c1 - j) * tx + j * bx) / c1), int(((c1 - j) * ty + j * by) / c1)};
    }
    return l;
}

LatticeIndex nearestLatticePoint(const CaptureLattice& lattice, PixelPoint p) {
    LatticeIndex best;
    // Strict < keeps the first of equal distances; an empty lattice returns the invalid index (-1,
    // -1).
    int64_t bestD = std::numeric_limits<int64_t>::max();
    for (int i = 0; i < lattice.wales; ++i)
        for (int j = 0; j < lattice.courses; ++j) {
            const PixelPoint q = lattice.at(i, j);
            // 64-bit differences, so the squared distance cannot overflow int.
            const int64_t dx = int64_t(q.x) - p.x, dy = int64_t(q.y) - p.y;
            const int64_t d = dx * dx + dy * dy;
            if (d < bestD) bestD = d, best = {i, j};
        }
    return best;
}

void moveLatticePoint(CaptureLattice& lattice, LatticeIndex index, PixelPoint to) {
    // Invalid or out-of-range indices leave the lattice unchanged.
    if (!index.valid() || index.i >= lattice.wales || index.j >= lattice.courses) return;
    lattice.at(index.i, index.j) = to;
    // A corner move discards any inner points fitted by hand.
    if (lattice.isCorner(index.i, index.j))
        lattice = interpolateLattice(lattice, lattice.wales, lattice.courses);
}

bool traceLatticePress(Vel& bar, int courseCount, const CaptureLattice& lattice, LatticeIndex index) {
    if (courseCount <= 0 || int(bar.laps.size()) < courseCount || !index.valid()) return false;
    // Rows count from the bottom and repeat every courseCount rows; positions count from the
    // right. C = 6, courseCount = 2: j = 5 gives k = 0 and j = 4 gives k = 1. W = 5, i = 4 gives b
    // = 0.
    const int k = (lattice.courses - index.j - 1) % courseCount;
    const int b = lattice.wales - index.i - 1;
    CourseLap& e = bar.laps[size_t(k)];
    // A press writes (b + 1, b). Pressing the same point again finds second == b and writes (b, b
    // + 1), and a third press goes back to (b + 1, b).
    if (b != e.second) {
        e.first = b + 1;
        e.second = b;
    } else {
        e.first = b;
        e.second = b + 1;
    }
    bar.UpdateTurnPoints();
    return true;
}

void copyLapping(std::vector<CourseLap>& copy, const Vel& bar, int courseCount) {
    // Only as many laps as both courseCount and the bar have are copied; a negative count copies
    // none.
    const size_t n = size_t(std::max(0, std::min(courseCount, int(bar.laps.size()))));
    copy.assign(bar.laps.begin(), bar.laps.begin() + std::ptrdiff_t(n));
}

void latticePath(const CaptureLattice& lattice, const std::vector<CourseLap>& copy,
                 std::vector<CaptureDrawing::Line>& out) {
    const int W = lattice.wales, C = lattice.courses;
    const size_t n = copy.size();
    if (n == 0 || lattice.empty()) return;
    // One line per pair of neighbouring rows, bottom up, from row C-i-1 to row C-i-2, the laps
    // cycling through the copy. C = 4 gives lines from row 3 to 2, 2 to 1 and 1 to 0.
    for (int i = 0; i + 2 <= C; ++i) {
        const CourseLap& ca = copy[size_t(i) % n];
        const CourseLap& ce = copy[size_t(i + 1) % n];
        // The smaller of a lap's two positions picks the column, counted from the right; a lap
        // outside the lattice draws no line.
        const int a = std::min(ca.first, ca.second), e = std::min(ce.first, ce.second);
        if (a < 0 || a >= W || e < 0 || e >= W) continue;
        out.push_back({lattice.at(W - a - 1, (C - i - 1) % C), lattice.at(W - e - 1, (C - i - 2) % C), 10});
    }
}

void drawLattice(const CaptureLattice& lattice, int pointSize, CaptureDrawing& out) {
    out.circles.reserve(out.circles.size() + lattice.points.size());
    for (const PixelPoint& p : lattice.points) out.circles.push_back({p, pointSize, true});
}

} // namespace kentra
