#include "core/capture/loop_density.h"

#include "core/imaging/corvan_bitmap.h"
#include "core/io/json_writer.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace kentra {

namespace {

constexpr double kPi = 3.141592653589793;
// A period needs at least this many pixels, and the picture this many periods of it.
constexpr double kMinPitch = 2.5;
constexpr double kMinRepeats = 3.0;
// A loop period is a peak of the normalised autocorrelation at least this high, standing out of
// the valley between it and the origin by at least this much.
constexpr double kMinPeak = 0.15;
constexpr double kMinProminence = 0.12;
// Peaks of the repeat reach this share of the highest peak, and at least kMinRepeatPeak; a loop
// lattice finer than the repeat needs peaks of kSplitShare of the repeat's at all its points, and
// splits a repeat into at most kMaxSplit loops each way.
constexpr double kRepeatShare = 0.6;
constexpr double kMinRepeatPeak = 0.3;
constexpr double kSplitShare = 0.2;
constexpr int kMaxSplit = 4;
// The two periods must differ in direction by at least this angle.
constexpr double kMinBasisAngle = 25.0 * kPi / 180.0;

struct FftwBuffer {
    explicit FftwBuffer(size_t bytes) : p(fftw_malloc(bytes)) {}
    ~FftwBuffer() { fftw_free(p); }
    FftwBuffer(const FftwBuffer&) = delete;
    FftwBuffer& operator=(const FftwBuffer&) = delete;
    void* p;
};

// A size of at least n whose only prime factors are 2, 3 and 5: the transforms are fastest there.
int fftSize(int n) {
    for (int m = std::max(n, 1);; ++m) {
        int k = m;
        for (int f : {2, 3, 5})
            while (k % f == 0) k /= f;
        if (k == 1) return m;
    }
}

// The grey values of the measured part, mean removed.
struct GreyField {
    int w = 0, h = 0;
    int x0 = 0, y0 = 0; // place of the part in the picture
    std::vector<double> v;
    double at(int x, int y) const { return v[size_t(y) * size_t(w) + size_t(x)]; }
};

GreyField greyField(const TCorvanBitmap& pic, int maxSide) {
    GreyField g;
    g.w = std::min(pic.width(), maxSide);
    g.h = std::min(pic.height(), maxSide);
    g.x0 = (pic.width() - g.w) / 2;
    g.y0 = (pic.height() - g.h) / 2;
    g.v.resize(size_t(g.w) * size_t(g.h));
    double sum = 0;
    for (int y = 0; y < g.h; ++y) {
        const uint8_t* row = pic.scanLine(g.y0 + y);
        for (int x = 0; x < g.w; ++x) {
            uint32_t c;
            if (pic.bits() == 24) {
                const uint8_t* p = row + size_t(g.x0 + x) * 3;
                c = uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
            } else {
                // 8 bits give the palette index, 1 bit the colour itself.
                c = pic.GetPixel(g.x0 + x, g.y0 + y);
                if (pic.bits() == 8) c = pic.colorOfNative(c);
            }
            const double grey = 0.299 * (c & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * ((c >> 16) & 0xFF);
            g.v[size_t(y) * size_t(g.w) + size_t(x)] = grey;
            sum += grey;
        }
    }
    const double mean = sum / double(g.v.size());
    for (double& d : g.v) d -= mean;
    return g;
}

// Normalised, unbiased autocorrelation of a field for shifts below its size: the field is padded
// to twice its size so the circular correlation of the transform is the linear one, and every
// shift is divided by the number of pixel pairs it overlaps.
class Autocorrelation {
public:
    explicit Autocorrelation(const GreyField& g) : w_(g.w), h_(g.h) {
        P_ = fftSize(2 * g.w);
        Q_ = fftSize(2 * g.h);
        const size_t n = size_t(P_) * size_t(Q_), nc = size_t(Q_) * size_t(P_ / 2 + 1);
        FftwBuffer in(sizeof(double) * n), out(sizeof(fftw_complex) * nc);
        auto* r = static_cast<double*>(in.p);
        auto* c = static_cast<fftw_complex*>(out.p);
        fftw_plan fwd = fftw_plan_dft_r2c_2d(Q_, P_, r, c, FFTW_ESTIMATE);
        fftw_plan back = fftw_plan_dft_c2r_2d(Q_, P_, c, r, FFTW_ESTIMATE);
        std::fill(r, r + n, 0.0);
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) r[size_t(y) * size_t(P_) + size_t(x)] = g.at(x, y);
        fftw_execute(fwd);
        for (size_t i = 0; i < nc; ++i) {
            c[i][0] = c[i][0] * c[i][0] + c[i][1] * c[i][1];
            c[i][1] = 0;
        }
        fftw_execute(back);
        fftw_destroy_plan(fwd);
        fftw_destroy_plan(back);
        ac_.assign(r, r + n);
        zero_ = ac_[0] / (double(w_) * h_);
    }

    bool flat() const { return !(zero_ > 1e-9); }
    // rho(dx, dy) for |dx| < w, |dy| < h.
    double operator()(int dx, int dy) const {
        const size_t x = size_t((dx % P_ + P_) % P_), y = size_t((dy % Q_ + Q_) % Q_);
        const double pairs = double(w_ - std::abs(dx)) * double(h_ - std::abs(dy));
        return ac_[y * size_t(P_) + x] / pairs / zero_;
    }
    double bilinear(double x, double y) const {
        const int ix = int(std::floor(x)), iy = int(std::floor(y));
        const double fx = x - ix, fy = y - iy;
        return (1 - fx) * (1 - fy) * (*this)(ix, iy) + fx * (1 - fy) * (*this)(ix + 1, iy) +
               (1 - fx) * fy * (*this)(ix, iy + 1) + fx * fy * (*this)(ix + 1, iy + 1);
    }
    int w() const { return w_; }
    int h() const { return h_; }

private:
    int w_, h_, P_ = 0, Q_ = 0;
    std::vector<double> ac_;
    double zero_ = 0;
};

struct Peak {
    int dx = 0, dy = 0;
    double rho = 0;
    double len() const { return std::hypot(double(dx), double(dy)); }
};

bool isLocalMax(const Autocorrelation& ac, int dx, int dy) {
    const double v = ac(dx, dy);
    for (int ey = -1; ey <= 1; ++ey)
        for (int ex = -1; ex <= 1; ++ex)
            if ((ex || ey) && ac(dx + ex, dy + ey) > v) return false;
    return true;
}

// How far the peak stands out of the lowest point on the way to it from the origin.
double prominence(const Autocorrelation& ac, const Peak& p) {
    const int steps = std::max(8, int(std::ceil(p.len() * 2)));
    double low = p.rho;
    for (int k = 1; k < steps; ++k) {
        const double t = double(k) / steps;
        low = std::min(low, ac.bilinear(t * p.dx, t * p.dy));
    }
    return p.rho - low;
}

// Sub-pixel place of the peak at (dx, dy) by a parabola through its neighbours on each axis.
LoopVector subPixel(const Autocorrelation& ac, int dx, int dy) {
    auto vertex = [](double a, double b, double c) {
        const double d = a - 2 * b + c;
        return d < 0 ? std::clamp(0.5 * (a - c) / d, -0.5, 0.5) : 0.0;
    };
    return {dx + vertex(ac(dx - 1, dy), ac(dx, dy), ac(dx + 1, dy)),
            dy + vertex(ac(dx, dy - 1), ac(dx, dy), ac(dx, dy + 1))};
}

// A period from the peaks at its multiples: each multiple is searched near where the estimate so
// far puts it, and the period is the least-squares slope through the origin.
LoopVector refine(const Autocorrelation& ac, LoopVector v, double limitX, double limitY) {
    double sx = 0, sy = 0, snn = 0;
    const double base = ac(int(std::lround(v.x)), int(std::lround(v.y)));
    for (int n = 1;; ++n) {
        const double tx = n * v.x, ty = n * v.y;
        if (std::fabs(tx) > limitX || std::fabs(ty) > limitY) break;
        int bx = int(std::lround(tx)), by = int(std::lround(ty));
        double best = -2;
        const int cx = bx, cy = by;
        for (int ey = -2; ey <= 2; ++ey)
            for (int ex = -2; ex <= 2; ++ex) {
                const double r = ac(cx + ex, cy + ey);
                if (r > best) best = r, bx = cx + ex, by = cy + ey;
            }
        if (best < 0.5 * base) break; // the period no longer holds this far out
        const LoopVector p = subPixel(ac, bx, by);
        sx += n * p.x;
        sy += n * p.y;
        snn += double(n) * n;
        v = {sx / snn, sy / snn};
    }
    return v;
}

double cross(LoopVector a, LoopVector b) {
    return a.x * b.y - a.y * b.x;
}
double dot(LoopVector a, LoopVector b) {
    return a.x * b.x + a.y * b.y;
}
double length(LoopVector a) {
    return std::hypot(a.x, a.y);
}

// Shortest basis of the lattice two vectors span.
void reduceBasis(LoopVector& a, LoopVector& b) {
    for (int guard = 0; guard < 64; ++guard) {
        if (length(b) < length(a)) std::swap(a, b);
        const double m = std::round(dot(a, b) / dot(a, a));
        if (m == 0) break;
        b = {b.x - m * a.x, b.y - m * a.y};
    }
}

// The highest autocorrelation at the four whole pixels around a place: the peak of a period
// that is no whole number of pixels.
double peakNear(const Autocorrelation& ac, LoopVector v) {
    const int x = int(std::floor(v.x)), y = int(std::floor(v.y));
    if (std::abs(x) + 2 >= ac.w() || std::abs(y) + 2 >= ac.h()) return -2;
    double best = -2;
    for (int ey = 0; ey <= 1; ++ey)
        for (int ex = 0; ex <= 1; ++ex) best = std::max(best, ac(x + ex, y + ey));
    return best;
}

// A split point of the repeat: its peak height, or -2 when it does not stand out of the valley
// towards the origin (a point on the slope of the origin's own peak is no loop). The valley is
// looked for on the way to the highest of the four pixels around the point: with loops of a few
// pixels, the pixel nearer the origin is higher than the point itself on the origin peak's slope,
// and measured against the point it would stand out of a valley that is not there.
double splitPeak(const Autocorrelation& ac, LoopVector v) {
    const int x = int(std::floor(v.x)), y = int(std::floor(v.y));
    if (std::abs(x) + 2 >= ac.w() || std::abs(y) + 2 >= ac.h()) return -2;
    double rho = -2;
    int px = x, py = y;
    for (int ey = 0; ey <= 1; ++ey)
        for (int ex = 0; ex <= 1; ++ex)
            if (ac(x + ex, y + ey) > rho) rho = ac(x + ex, y + ey), px = x + ex, py = y + ey;
    const int steps = std::max(8, int(std::ceil(std::hypot(double(px), double(py)) * 2)));
    double low = rho;
    for (int k = 1; k < steps; ++k)
        low = std::min(low, ac.bilinear(double(px) * k / steps, double(py) * k / steps));
    return rho - low >= kMinProminence ? rho : -2;
}

// The shortest vector equal to v up to whole repeats A and B.
LoopVector reduceInto(LoopVector v, LoopVector A, LoopVector B) {
    const double det = cross(A, B);
    const double t1 = cross(v, B) / det, t2 = cross(A, v) / det;
    LoopVector best = v;
    for (int e1 = -1; e1 <= 1; ++e1)
        for (int e2 = -1; e2 <= 1; ++e2) {
            const double f1 = std::round(t1) + e1, f2 = std::round(t2) + e2;
            const LoopVector r{v.x - f1 * A.x - f2 * B.x, v.y - f1 * A.y - f2 * B.y};
            if (length(r) < length(best)) best = r;
        }
    return best;
}

// Where the loops are: the picture folded onto one lattice cell, the brightest place of the
// averaged cell.
LoopVector loopOrigin(const GreyField& g, LoopVector a, LoopVector b) {
    constexpr int kBins = 24;
    const double det = cross(a, b);
    if (!(std::fabs(det) > 0)) return {double(g.x0), double(g.y0)};
    std::vector<double> sum(kBins * kBins, 0.0);
    std::vector<int> count(kBins * kBins, 0);
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            // Lattice coordinates of the pixel.
            double t1 = (b.y * x - b.x * y) / det, t2 = (-a.y * x + a.x * y) / det;
            t1 -= std::floor(t1);
            t2 -= std::floor(t2);
            const int i = std::min(kBins - 1, int(t1 * kBins)), j = std::min(kBins - 1, int(t2 * kBins));
            sum[size_t(j * kBins + i)] += g.at(x, y);
            ++count[size_t(j * kBins + i)];
        }
    // Smoothed over the neighbouring bins (cyclically), so one noisy bin does not win.
    int bi = 0, bj = 0;
    double best = -1e300;
    for (int j = 0; j < kBins; ++j)
        for (int i = 0; i < kBins; ++i) {
            double s = 0;
            int c = 0;
            for (int ej = -1; ej <= 1; ++ej)
                for (int ei = -1; ei <= 1; ++ei) {
                    const size_t k = size_t(((j + ej + kBins) % kBins) * kBins + (i + ei + kBins) % kBins);
                    s += sum[k];
                    c += count[k];
                }
            if (c > 0 && s / c > best) best = s / c, bi = i, bj = j;
        }
    const double t1 = (bi + 0.5) / kBins, t2 = (bj + 0.5) / kBins;
    return {g.x0 + t1 * a.x + t2 * b.x, g.y0 + t1 * a.y + t2 * b.y};
}

} // namespace

LoopDensityFigures loopDensityFigures(const LoopDensity& d, double umPerDot) {
    LoopDensityFigures f;
    if (!d.ok() || !(umPerDot > 0)) return f;
    f.walesPerCm = 10000.0 / (d.walePitch * umPerDot);
    f.coursesPerCm = 10000.0 / (d.coursePitch * umPerDot);
    f.walesPerInch = f.walesPerCm * 2.54;
    f.coursesPerInch = f.coursesPerCm * 2.54;
    return f;
}

LoopDensity measureLoopDensity(const TCorvanBitmap& picture, int maxSide) {
    LoopDensity d;
    maxSide = std::max(maxSide, 16);
    const int minSide = int(std::ceil(kMinPitch * kMinRepeats * 2));
    if (picture.empty() || picture.width() < minSide || picture.height() < minSide) {
        d.status = LoopDensityStatus::TooSmall;
        return d;
    }
    const GreyField g = greyField(picture, maxSide);
    const Autocorrelation ac(g);
    if (ac.flat()) return d;

    // Peaks in one half plane (the autocorrelation is symmetric), ordered by length.
    const int rx = int(g.w / kMinRepeats), ry = int(g.h / kMinRepeats);
    std::vector<Peak> peaks;
    for (int dy = 0; dy <= ry; ++dy)
        for (int dx = -rx; dx <= rx; ++dx) {
            if (dy == 0 && dx <= 0) continue;
            Peak p{dx, dy, ac(dx, dy)};
            if (p.rho < kMinPeak || p.len() < kMinPitch || !isLocalMax(ac, dx, dy)) continue;
            peaks.push_back(p);
        }
    std::sort(peaks.begin(), peaks.end(), [](const Peak& a, const Peak& b) { return a.len() < b.len(); });

    // The repeat of the picture: the two shortest independent peaks nearly as high as the highest.
    double top = 0;
    for (const Peak& p : peaks) top = std::max(top, p.rho);
    const Peak* first = nullptr;
    const Peak* second = nullptr;
    for (const Peak& p : peaks) {
        if (p.rho < kRepeatShare * top || prominence(ac, p) < kMinProminence) continue;
        if (!first) {
            first = &p;
            continue;
        }
        const double s =
            std::fabs(double(first->dx) * p.dy - double(first->dy) * p.dx) / (first->len() * p.len());
        if (s >= std::sin(kMinBasisAngle)) {
            second = &p;
            break;
        }
    }
    if (!first || !second) return d;

    const double limitX = g.w * 0.45, limitY = g.h * 0.45;
    LoopVector A = refine(ac, {double(first->dx), double(first->dy)}, limitX, limitY);
    LoopVector B = refine(ac, {double(second->dx), double(second->dy)}, limitX, limitY);
    reduceBasis(A, B);
    // The wale direction is the one nearer the picture's rows; it points right, the course step down.
    if (std::fabs(A.y) * std::fabs(B.x) > std::fabs(B.y) * std::fabs(A.x)) std::swap(A, B);
    if (A.x < 0) A = {-A.x, -A.y};
    if (B.y < 0) B = {-B.x, -B.y};
    const double repeatRho = std::min(peakNear(ac, A), peakNear(ac, B));
    if (repeatRho < kMinRepeatPeak) return d;
    // Loops stand apart in every direction; stripes or a ridge do not. Apart is measured on a
    // circle a third of the shorter period wide, or, for loops much wider than they are tall, a third
    // of the way towards each neighbouring repeat: the ridge of stripes runs along one of those
    // ways and fails both.
    auto standsApart = [&](auto offset) {
        for (const LoopVector v : {A, B})
            for (int k = 0; k < 8; ++k) {
                const LoopVector o = offset(k);
                if (peakNear(ac, v) - ac.bilinear(v.x + o.x, v.y + o.y) < kMinProminence) return false;
            }
        return true;
    };
    const double around = 0.35 * std::min(length(A), length(B));
    const bool round = standsApart([&](int k) {
        const double t = k * kPi / 4;
        return LoopVector{around * std::cos(t), around * std::sin(t)};
    });
    const bool alongRepeats = round || standsApart([&](int k) {
                                  // The eight neighbouring repeats: +-A, +-B, +-(A + B), +-(A - B).
                                  static constexpr int kWays[8][2] = {{1, 0}, {-1, 0},  {0, 1},  {0, -1},
                                                                      {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
                                  const double i = kWays[k][0] * 0.35, j = kWays[k][1] * 0.35;
                                  return LoopVector{i * A.x + j * B.x, i * A.y + j * B.y};
                              });
    if (!alongRepeats) return d;

    // A repeat often spans several wales or courses whose loops differ (lapping, threading): the
    // loops are the finest even split of the repeat whose every point is still a clear peak.
    LoopVector a = A, b = B;
    int bestIndex = 1;
    double bestLow = repeatRho;
    for (int pw = 1; pw <= kMaxSplit; ++pw)
        for (int qc = 1; qc <= kMaxSplit; ++qc)
            for (int k = 0; k < qc; ++k) {
                if (pw * qc < bestIndex) continue;
                const LoopVector ca{A.x / pw, A.y / pw};
                const LoopVector cb{(B.x + k * ca.x) / qc, (B.y + k * ca.y) / qc};
                if (length(ca) < kMinPitch || std::fabs(cross(ca, cb)) / length(ca) < kMinPitch) continue;
                double low = repeatRho;
                for (int m = 0; m < pw && low >= kSplitShare * repeatRho; ++m)
                    for (int n = 0; n < qc && low >= kSplitShare * repeatRho; ++n)
                        if (m || n)
                            low = std::min(
                                low,
                                splitPeak(ac, reduceInto({m * ca.x + n * cb.x, m * ca.y + n * cb.y}, A, B)));
                if (low < kSplitShare * repeatRho) continue;
                if (pw * qc > bestIndex || low > bestLow) bestIndex = pw * qc, bestLow = low, a = ca, b = cb;
            }
    // The course step nearest to straight across the rows.
    const double shift = std::round(dot(a, b) / dot(a, a));
    b = {b.x - shift * a.x, b.y - shift * a.y};
    if (b.y < 0) b = {-b.x, -b.y};
    const double area = std::fabs(cross(a, b));

    d.wale = a;
    d.course = b;
    // Wales are counted along the rows of loops, courses as the distance between the rows.
    d.walePitch = length(a);
    d.coursePitch = area / length(a);
    d.angleDegrees = std::atan2(a.y, a.x) * 180.0 / kPi;
    if (d.angleDegrees == 0) d.angleDegrees = 0; // never "-0"
    d.strength = bestLow;
    d.origin = loopOrigin(g, a, b);
    d.status = LoopDensityStatus::Ok;
    return d;
}

CaptureLattice latticeOnLoops(const LoopDensity& d, int width, int height, int margin) {
    CaptureLattice l;
    if (!d.ok() || width <= 2 * margin || height <= 2 * margin) return l;
    // Columns follow the wale lines straight across the rows: the lattice stands for needle
    // positions and courses, and a loop that leans or zigzags stays near its column.
    const LoopVector a = d.wale;
    const double along = dot(d.course, a) / dot(a, a);
    const LoopVector b{d.course.x - along * a.x, d.course.y - along * a.y};
    const double det = cross(a, b);
    auto point = [&](int i, int j) -> LoopVector {
        return {d.origin.x + i * a.x + j * b.x, d.origin.y + i * a.y + j * b.y};
    };
    auto inside = [&](int i, int j) {
        const LoopVector p = point(i, j);
        return p.x >= margin && p.y >= margin && p.x <= width - 1 - margin && p.y <= height - 1 - margin;
    };
    // Start at the loop nearest the middle of the area.
    const double cx = width / 2.0 - d.origin.x, cy = height / 2.0 - d.origin.y;
    int i0 = int(std::lround((b.y * cx - b.x * cy) / det)),
        j0 = int(std::lround((-a.y * cx + a.x * cy) / det));
    if (!inside(i0, j0)) return l;
    int i1 = i0, j1 = j0;
    // Grow the block of lattice cells side by side while its corners stay inside; the area is
    // convex, so the points between the corners are inside too.
    for (bool grown = true; grown;) {
        grown = false;
        if (i1 - i0 + 1 < kMaxLatticeSide && inside(i0 - 1, j0) && inside(i0 - 1, j1)) --i0, grown = true;
        if (i1 - i0 + 1 < kMaxLatticeSide && inside(i1 + 1, j0) && inside(i1 + 1, j1)) ++i1, grown = true;
        if (j1 - j0 + 1 < kMaxLatticeSide && inside(i0, j0 - 1) && inside(i1, j0 - 1)) --j0, grown = true;
        if (j1 - j0 + 1 < kMaxLatticeSide && inside(i0, j1 + 1) && inside(i1, j1 + 1)) ++j1, grown = true;
    }
    if (i1 == i0 || j1 == j0) return l;
    l.wales = i1 - i0 + 1;
    l.courses = j1 - j0 + 1;
    l.points.resize(size_t(l.wales) * size_t(l.courses));
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            const LoopVector p = point(i, j);
            l.at(i - i0, j - j0) = {int(std::floor(p.x + 0.5)), int(std::floor(p.y + 0.5))};
        }
    return l;
}

std::string loopDensityJson(const LoopDensity& d, double umPerDot, const CaptureLattice& lattice) {
    const LoopDensityFigures f = loopDensityFigures(d, umPerDot);
    // Figures to a fixed number of decimals, printed without a tail of binary noise.
    auto r = [](double v, int decimals) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
        return std::strtod(buf, nullptr);
    };
    JsonWriter j(false);
    j.beginObject();
    j.key("walePitch").value(r(d.walePitch, 4));
    j.key("coursePitch").value(r(d.coursePitch, 4));
    j.key("angleDegrees").value(r(d.angleDegrees, 3));
    j.key("walesPerCm").value(r(f.walesPerCm, 3));
    j.key("coursesPerCm").value(r(f.coursesPerCm, 3));
    j.key("wpi").value(r(f.walesPerInch, 3));
    j.key("cpc").value(r(f.coursesPerCm, 3));
    j.key("lattice").beginObject();
    j.key("wales").value(lattice.wales);
    j.key("courses").value(lattice.courses);
    j.key("points").beginArray();
    for (const PixelPoint& p : lattice.points) j.beginArray().value(p.x).value(p.y).endArray();
    j.endArray();
    j.endObject();
    j.endObject();
    return j.str();
}

} // namespace kentra
