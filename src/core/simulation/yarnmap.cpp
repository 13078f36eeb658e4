/*
 * Turns a relaxed Tricot grid into a drawn fabric picture, then optionally shades that picture
 * over the node mesh. buildSegments sets every active node's side vector, adding fuzz jitter.
 * Unless streamed, it then stores each node's loops and links as short segments in five lists:
 * first-bar floats, legs, bodies, heads and last-bar floats. When streamed, those segments are
 * rebuilt from the grid node by node whenever they are needed. drawSegments makes one Style per
 * yarn and then takes one of two paths. If no yarn uses a picture, it draws the repeat in row
 * bands, possibly on the pool, through findBandItems and collectBand. Otherwise it draws whole
 * repeats on the calling thread, and the repeat is tiled over the picture. meshShade scales pixels
 * by node shades interpolated over the mesh; spandexEffect and runInBrightness compute those
 * shades. The constructor and destructor swap the segment lists with the scratch, so their
 * capacity outlives one Yarnmap.
 */
#include "core/simulation/yarnmap.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/imaging/clamp_byte.h"
#include "core/yarn/yarn.h"

namespace kentra {

namespace {

// Colour byte 0 is red and byte 2 is blue, and pixels are stored blue, green, red. Only the first
// row is filled pixel by pixel; the later rows are memcpy'd from it. An empty range (rowLo >
// rowHi) writes nothing.
void fillRows(const RepeatView& v, int rowLo, int rowHi, int color) {
    const uint8_t b = uint8_t((color >> 16) & 0xFF), g = uint8_t((color >> 8) & 0xFF),
                  r = uint8_t(color & 0xFF);
    if (rowLo > rowHi) return;
    uint8_t* first = v.row(rowLo);
    for (int x = 0; x < v.width; ++x) {
        first[3 * x] = b;
        first[3 * x + 1] = g;
        first[3 * x + 2] = r;
    }
    for (int y = rowLo + 1; y <= rowHi; ++y) std::memcpy(v.row(y), first, size_t(v.width) * 3);
}

// A bitmap of another depth is cleared first, so EnsureSize always works on a 24-bit one; the
// result is EnsureSize's success.
bool ensure24(TCorvanBitmap& pic, int w, int h) {
    if (!pic.empty() && pic.bits() != 24) pic.Clear();
    return pic.EnsureSize(w, h, nullptr, 24);
}

// The x values of a row where lo <= f0 + k x <= hi, as a linear function of f0 with a pixel to
// spare: rows then only cost multiplications. kInv is 1 / k; flat lines take the whole row.
struct Band {
    bool flat = false;
    double kInv = 0;
    double lo = 0, hi = 0;
    // A slope under 1e-12 in magnitude counts as flat, so kInv never holds a huge reciprocal.
    void set(double k, double l, double h) {
        flat = std::fabs(k) < 1e-12;
        kInv = flat ? 0.0 : 1.0 / k;
        lo = l, hi = h;
    }
    // Example: k = 0.5, lo = 0, hi = 10, f0 = 2 gives a = -4 and b = 16, so x0 = -5 and x1 = 17. A
    // negative k reverses a and b, hence the swap. A flat band is all of the row or none of it,
    // with a 1e-9 tolerance.
    bool solve(double f0, double& x0, double& x1) const {
        if (flat) {
            if (f0 < lo - 1e-9 || f0 > hi + 1e-9) return false;
            x0 = -1e300;
            x1 = 1e300;
            return true;
        }
        double a = (lo - f0) * kInv, b = (hi - f0) * kInv;
        if (a > b) std::swap(a, b);
        x0 = a - 1;
        x1 = b + 1;
        return true;
    }
};

} // namespace

Yarnmap::Yarnmap(int rw, int rh, int bg, int fz, bool coc, bool back, double z, SimRandom& random,
                 YarnmapScratch* scratch)
    : repeatWidth(rw), repeatHeight(rh), fuzz(fz), backView(back ? 1 : 0), colorOnColor(coc ? 1 : 0),
      background(bg), random_(random), scratch_(scratch ? scratch : &ownScratch_) {
    // Example: z = 2.7 gives zoom 2; a zoom below 1, at or above 1e6, or NaN falls back to 1.
    zoom = (z >= 1 && z < 1e6) ? int(z) : 1;
    const Lists lists = ownLists();
    // The lists take over the scratch's vectors, keeping their capacity, and are emptied. The
    // destructor swaps them back, so the next Yarnmap on the same scratch starts with that
    // capacity.
    for (int i = 0; i < 5; ++i) {
        lists[size_t(i)]->swap(scratch_->segments[size_t(i)]);
        lists[size_t(i)]->clear();
    }
}

Yarnmap::~Yarnmap() {
    const Lists lists = ownLists();
    for (int i = 0; i < 5; ++i) lists[size_t(i)]->swap(scratch_->segments[size_t(i)]);
}

// The index order 0 to 4 (first-bar floats, legs, bodies, heads, last-bar floats) is the front
// drawing order; drawLists walks it backwards for the back view. makeLink and makeLoop write by
// these indices.
Yarnmap::Lists Yarnmap::ownLists() const {
    // The stored lists, writable for buildSegments; const callers only read through them.
    Yarnmap* self = const_cast<Yarnmap*>(this);
    return {&self->firstBarFloats, &self->legs, &self->bodies, &self->heads, &self->lastBarFloats};
}

int Yarnmap::threadCount() const {
    return pool_ ? pool_->threads() : 1;
}

// Example at zoom 1: 1 filament (ln 0) and count 100 give inner = 200 / (1.38 * 3.14 * 900000),
// about 5.13e-5. That yields a width of about 0.59 px. A count of zero or less, or NaN, gives
// width 0.
double Yarnmap::yarnWidth(const Yarn& y) const {
    const double ln = y.filaments >= 1 ? std::log(double(y.filaments)) : 0.0;
    const double inner = y.count * (3 * ln + 2) / (1.38 * 3.14 * 9000 * 100);
    if (!(inner > 0)) return 0.0;
    return 2 * std::sqrt(inner) * 41 * zoom;
}

// order is the rank of the loop's bar at its node. Ranks past 5 give factor 0, which collapses the
// loop's head onto H.
double Yarnmap::loopSizeFactor(int order) {
    static const double f[6] = {0.8, 1.0, 1.2, 1.4, 1.6, 1.8};
    return order >= 0 && order < 6 ? f[order] : 0.0;
}

void Yarnmap::makeLink(const Lists& out, int bar, Yarn* yarn, LinkKind kind, const SimPoint& a,
                       const SimPoint& b) const {
    // Example: a = (0,0) and b = (10,0). The heads list gets (0,0)-(1,0), the float or body list
    // gets (1,0)-(9,0), and bodies gets (9,0)-(10,0).
    const SimPoint a1{0.9 * a.x + 0.1 * b.x, 0.9 * a.y + 0.1 * b.y};
    const SimPoint b1{0.1 * a.x + 0.9 * b.x, 0.1 * a.y + 0.9 * b.y};
    out[3]->push_back({bar, a.x, a.y, a1.x, a1.y, yarn});
    std::vector<YarnSegment>& middle =
        isLastBarFloat(kind) ? *out[4] : (isFirstBarFloat(kind) ? *out[0] : *out[2]);
    middle.push_back({bar, a1.x, a1.y, b1.x, b1.y, yarn});
    out[2]->push_back({bar, b1.x, b1.y, b.x, b.y, yarn});
}

void Yarnmap::makeLoop(const Lists& out, int bar, Yarn* yarn, int order, int lapType, const SimPoint& P,
                       const SimPoint& s, const SimPoint& H, const SimPoint& h) const {
    // The loop's eight pieces are two head pieces from T0, two bodies N to R, and four legs R to V
    // to the foot. P is the node, s its side vector, H the next course's node and h that node's
    // side vector.
    const double E = loopSizeFactor(order);
    const double w = yarn ? yarnWidth(*yarn) : 0.0;
    SimPoint leg1, leg2;
    // lapType 0 puts both feet at P - s and 2 puts both at P + s. Every other value splits the
    // feet to opposite sides.
    if (lapType == 0) {
        leg1 = leg2 = {P.x - s.x, P.y - s.y};
    } else if (lapType == 2) {
        leg1 = leg2 = {P.x + s.x, P.y + s.y};
    } else {
        leg1 = {P.x + s.x, P.y + s.y};
        leg2 = {P.x - s.x, P.y - s.y};
    }
    // D runs from the midpoint of the feet to H. T0 lies 0.2 E of D beyond H, so longer loops
    // reach further past the head node.
    const SimPoint D{H.x - (leg1.x + leg2.x) / 2, H.y - (leg1.y + leg2.y) / 2};
    const double hl = std::sqrt(h.x * h.x + h.y * h.y);
    // A zero h leaves u zero, which drops the width push instead of dividing by zero.
    const SimPoint u = hl != 0 ? SimPoint{h.x / hl, h.y / hl} : SimPoint{0, 0};
    const SimPoint T0{H.x + 0.2 * E * D.x, H.y + 0.2 * E * D.y};
    const SimPoint N1{H.x + 0.1 * E * D.x + 0.8 * E * h.x + 0.2 * w * E * u.x,
                      H.y + 0.1 * E * D.y + 0.8 * E * h.y + 0.2 * w * E * u.y};
    const SimPoint R1{H.x + E * h.x + 0.3 * w * E * u.x, H.y + E * h.y + 0.3 * w * E * u.y};
    const SimPoint V1{H.x - 0.5 * (H.x - leg1.x) + 0.5 * E * h.x + 0.2 * w * E * u.x,
                      H.y - 0.5 * (H.y - leg1.y) + 0.5 * E * h.y + 0.2 * w * E * u.y};
    const SimPoint N2{H.x + 0.1 * E * D.x - 0.8 * E * h.x - 0.2 * w * E * u.x,
                      H.y + 0.1 * E * D.y - 0.8 * E * h.y - 0.2 * w * E * u.y};
    const SimPoint R2{H.x - E * h.x - 0.3 * w * E * u.x, H.y - E * h.y - 0.3 * w * E * u.y};
    const SimPoint V2{H.x - 0.5 * (H.x - leg2.x) - 0.5 * E * h.x - 0.2 * w * E * u.x,
                      H.y - 0.5 * (H.y - leg2.y) - 0.5 * E * h.y - 0.2 * w * E * u.y};
    out[3]->push_back({bar, T0.x, T0.y, N1.x, N1.y, yarn});
    out[3]->push_back({bar, T0.x, T0.y, N2.x, N2.y, yarn});
    out[2]->push_back({bar, N1.x, N1.y, R1.x, R1.y, yarn});
    out[2]->push_back({bar, N2.x, N2.y, R2.x, R2.y, yarn});
    out[1]->push_back({bar, R1.x, R1.y, V1.x, V1.y, yarn});
    out[1]->push_back({bar, V1.x, V1.y, leg1.x, leg1.y, yarn});
    out[1]->push_back({bar, R2.x, R2.y, V2.x, V2.y, yarn});
    out[1]->push_back({bar, V2.x, V2.y, leg2.x, leg2.y, yarn});
}

// Output order per node is loops, then yarn links, then inlay links. Loops are made only when the
// node continues and the node one course up is active.
void Yarnmap::nodeSegments(const Lists& out, int w, int c) const {
    const Tricot& g = *grid;
    const Octopus& n = g.nodeAt(w, c);
    const SimPoint P = g.position(w, c);
    const SimPoint s{n.sideX, n.sideY};
    if (n.continues) {
        const Octopus& next = g.nodeAt(w, int64_t(c) + 1);
        int orderBars[64];
        int orders = 0;
        for (const LoopRecord& l : n.loops) {
            // The rank is counted before the skip at the next step, so marked loops still hold
            // their bar's rank. Only the first 64 distinct bars are remembered; later new bars get
            // rank 64 and size factor 0.
            int order = -1;
            for (int i = 0; i < orders; ++i)
                if (orderBars[i] == l.bar) order = i;
            if (order < 0) {
                order = orders;
                if (orders < 64) orderBars[orders++] = l.bar;
            }
            if (l.mark != 0 || !next.active) continue;
            makeLoop(out, l.bar, l.yarn, order, l.lapType, P, s, g.position(w, int64_t(c) + 1),
                     {next.sideX, next.sideY});
        }
    }
    for (const YarnLink& l : n.yarnLinks) {
        if (l.kind == LinkKind::Off || l.mark != 0) continue;
        SimPoint a, b;
        g.yarnLinkEnds(w, c, l, a, b);
        makeLink(out, l.bar, l.yarn, l.kind, a, b);
    }
    for (const InlayLink& l : n.inlayLinks) {
        if (l.kind == LinkKind::Off || l.mark != 0) continue;
        // The far end's wale and course go to inlayPoint as stored in the link.
        makeLink(out, l.bar, l.yarn, l.kind, g.inlayPoint(w, c, l.fromSide),
                 g.inlayPoint(l.wale, l.course, l.toSide));
    }
}

void Yarnmap::buildSegments(Tricot& g) {
    grid = &g;
    // fuzz is clamped into 0..99 and stays clamped for later calls. An invalid grid leaves all
    // five lists empty.
    fuzz = std::clamp(fuzz, 0, 99);
    lastBarFloats.clear(), heads.clear(), bodies.clear(), legs.clear(), firstBarFloats.clear();
    if (!g.valid()) return;
    // Example: fuzz 10 at zoom 1 gives f = 123 and m = 124, so each jitter lies in -0.615..0.615.
    // A node whose lower neighbour is inactive gets no jitter and takes no random numbers, which
    // changes the later draws.
    const double f = fuzz * zoom * 12.3;
    const int m = int(f + 1);
    for (int w = 0; w < g.wales; ++w)
        for (int c = 0; c < g.courses; ++c) {
            if (!g.nodeAt(w, c).active) continue;
            double jx = 0, jy = 0;
            if (g.nodeAt(w, int64_t(c) - 1).active) {
                jx = (random_.next() % m - f / 2) * 0.01;
                jy = (random_.next() % m - f / 2) * 0.01;
            }
            // All side vectors are set before any segment is made, since nodeSegments reads both
            // this node's and the next course's side vector.
            g.computeSideVector(w, c, jx, jy);
        }
    // In streamed mode the segments are rebuilt later from the grid, so nothing is stored here.
    if (streamed) return;
    // Reserve once: large designs make millions of segments.
    size_t loops = 0, links = 0, floats = 0;
    for (const Octopus& n : g.nodes) {
        if (!n.active) continue;
        if (n.continues) loops += n.loops.size();
        // This is an upper bound: marked and Off links and loops with an inactive head are counted
        // too. Each float is reserved in both float lists, since the count does not tell which one
        // it joins.
        for (const YarnLink& l : n.yarnLinks) links += 1, floats += isFloat(l.kind);
        for (const InlayLink& l : n.inlayLinks) links += 1, floats += isFloat(l.kind);
    }
    heads.reserve(2 * loops + links);
    bodies.reserve(2 * loops + 2 * links);
    legs.reserve(4 * loops);
    lastBarFloats.reserve(floats);
    firstBarFloats.reserve(floats);
    const Lists lists = ownLists();
    for (int w = 0; w < g.wales; ++w)
        for (int c = 0; c < g.courses; ++c)
            if (g.nodeAt(w, c).active) nodeSegments(lists, w, c);
}

// Paints one copy of a segment as a strip of half-width st.half around a-b. It is clipped to the
// picture and to rows rowLo..rowHi, and the strip ends are square.
void Yarnmap::drawCopy(const RepeatView& pic, int rowLo, int rowHi, const Style& st, int offset, double ax,
                       double ay, double bx, double by) const {
    const double ex = bx - ax, ey = by - ay;
    const double len = std::sqrt(ex * ex + ey * ey);
    if (len == 0) return;
    const double dx = ex / len, dy = ey / len;
    // n is the unit direction turned by 90 degrees, so across is the signed distance from the
    // yarn's axis.
    const double nx = -(by - ay) / len, ny = (bx - ax) / len;
    const double grow = st.half + 1;
    const double bx0 = std::min(ax, bx) - grow, bx1 = std::max(ax, bx) + grow;
    const double by0 = std::min(ay, by) - grow, by1 = std::max(ay, by) + grow;
    const int W = pic.width, H = pic.height;
    if (bx1 < 0 || by1 < 0 || bx0 > W - 1 || by0 > H - 1) return;
    // Only the rows of the band being drawn: each band gets the same pixels as a whole drawing.
    if (by1 < rowLo || by0 > rowHi) return;
    const int xStart = std::max(0, int(std::ceil(bx0))), xEnd = std::min(W - 1, int(std::floor(bx1)));
    const int yStart = std::max(rowLo, int(std::ceil(by0))), yEnd = std::min(rowHi, int(std::floor(by1)));
    Band alongBand, acrossBand;
    // along = x*dx + (vy*dy - ax*dx), which is why each row's f0 below is vy*dy - ax*dx.
    alongBand.set(dx, 0, len);
    acrossBand.set(nx, -st.half, st.half);
    const double fade = 1 - st.trans;
    // Rows go in blocks: the spans of a block are found (and their pixels fetched) first, so
    // that the memory waits of a block's rows overlap instead of queueing one row at a time.
    constexpr int kBlock = 32;
    int spanStart[kBlock], spanEnd[kBlock];
    for (int y0 = yStart; y0 <= yEnd; y0 += kBlock) {
        const int rows = std::min(kBlock, yEnd - y0 + 1);
        for (int k = 0; k < rows; ++k) {
            const double vy = y0 + k - ay;
            // Only the pixels of this row near the band are visited; the exact test below decides.
            spanStart[k] = 1, spanEnd[k] = 0;
            double a0, a1, c0, c1;
            if (!alongBand.solve(vy * dy - ax * dx, a0, a1)) continue;
            if (!acrossBand.solve(vy * ny - ax * nx, c0, c1)) continue;
            const double lo = std::max({a0, c0, double(xStart)}), hi = std::min({a1, c1, double(xEnd)});
            if (lo > hi) continue;
            spanStart[k] = int(std::ceil(lo));
            spanEnd[k] = int(std::floor(hi));
            if (spanStart[k] > spanEnd[k]) continue;
            const uint8_t* row = pic.row(y0 + k);
            __builtin_prefetch(row + 3 * size_t(spanStart[k]), 1);
            __builtin_prefetch(row + 3 * size_t(spanEnd[k]) + 2, 1);
        }
        for (int k = 0; k < rows; ++k) {
            const int y = y0 + k;
            const double vy = y - ay;
            uint8_t* row = pic.row(y);
            for (int x = spanStart[k]; x <= spanEnd[k]; ++x) {
                const double vx = x - ax;
                const double along = vx * dx + vy * dy;
                const double across = vx * nx + vy * ny;
                const double aa = std::fabs(across);
                // The band spans carry a pixel to spare, so this exact test decides.
                if (!(along >= 0 && along <= len && aa <= st.half)) continue;
                uint8_t* px = row + 3 * size_t(x);
                if (st.picture) {
                    // The picture column advances by 100 image columns per yarn width along the
                    // yarn, shifted by offset. The row is centred on the axis and wrapped into
                    // 0..ph-1. Image pixels with every channel at 235 or more are not copied.
                    const int col = int((int64_t(along / st.W * 100) % st.pw + offset) % st.pw);
                    int64_t r = int64_t(across / st.W * 100 + st.ph / 2) % st.ph;
                    if (r < 0) r += st.ph;
                    const uint8_t* src = st.image + (size_t(r) * size_t(st.pw) + size_t(col)) * 3;
                    if (src[0] < 235 || src[1] < 235 || src[2] < 235) {
                        px[0] = src[0];
                        px[1] = src[1];
                        px[2] = src[2];
                    }
                    continue;
                }
                // t runs from 0 on the axis to 1 at the edge, and g is the edge pixel's partial
                // cover. Example: at the axis with transmittance 0, a = 1, the full yarn colour.
                // With transmittance 0.5, a = 0.5.
                const double t = aa / st.half;
                const double g = std::min(1.0, st.half - aa);
                // The root of 1 is 1: most pixels of a yarn wider than two pixels skip it.
                const double a =
                    std::sqrt(1 - t * t) * (0.5 - (1 - fade * (g == 1.0 ? 1.0 : std::sqrt(g)))) + 0.5;
                if (colorOnColor) {
                    px[0] = clampByte(px[0] * (1 - a) + a * st.blue);
                    px[1] = clampByte(px[1] * (1 - a) + a * st.green);
                    px[2] = clampByte(px[2] * (1 - a) + a * st.red);
                } else {
                    // Example: reflectance 0.5 adds +48 at the axis and -72 at the edge.
                    // Colour-on-colour skips this highlight.
                    const double h = (1 - t * t) * 96 * st.refl - t * t * 48 * (st.refl + 1);
                    px[0] = clampByte(px[0] * (1 - a) + a * st.blue + h);
                    px[1] = clampByte(px[1] * (1 - a) + a * st.green + h);
                    px[2] = clampByte(px[2] * (1 - a) + a * st.red + h);
                }
            }
        }
    }
}

namespace {
// A stored picture diameter beyond this is not a yarn's: the count decides instead.
constexpr double kMaxPictureYarnMm = 100.0;
} // namespace

bool Yarnmap::styleOf(Yarn& y, Style& st) const {
    st = Style{};
    const int pw = y.imageWidth();
    // A picture is used only if the image holds at least pw * 300 bytes and the resolution is
    // positive. If no usable diameter is found, the plain branch below applies.
    if (y.hasImage && pw > 0 && y.image.size() >= size_t(pw) * 300 && y.resolution > 0) {
        // The diameter the picture was made with stays: a count converted to denier would give a
        // slightly different one through the unit's own diameter constant.
        double mm = y.thickness;
        if (!(mm > 0 && mm < kMaxPictureYarnMm)) {
            // The count is cut to int16 range and the resolution capped at 65535 to fit
            // yarnDiameter's arguments. A non-positive or non-finite result leaves mm at 0.
            const double count = std::clamp(std::trunc(y.count), -32768.0, 32767.0);
            const double D =
                yarnDiameter(uint16_t(std::min(y.resolution, 65535)), int16_t(count), y.countUnit);
            mm = D > 0 && std::isfinite(D) ? D * 25.4 / y.resolution : 0.0;
        }
        if (mm > 0 && std::isfinite(mm)) {
            // The diameter is written back to the yarn, so a yarn's thickness changes as a side
            // effect of making its style.
            y.thickness = mm;
            st.picture = true;
            st.W = y.thickness * 41 * zoom;
            st.image = y.image.data();
            st.pw = pw;
            st.ph = kYarnImageRows;
        }
    }
    if (!st.picture) {
        st.W = yarnWidth(y);
        // Widths under one pixel are raised toward 1: 0.0625 becomes 0.5, and 0 stays 0.
        if (st.W < 1) st.W = std::pow(st.W, 0.25);
        st.red = double(y.color & 0xFF);
        st.green = double((y.color >> 8) & 0xFF);
        st.blue = double((y.color >> 16) & 0xFF);
        st.trans = y.transmittance;
        st.refl = y.reflectance;
    }
    st.half = st.W / 2;
    // A false result, for a zero, negative or non-finite width, keeps this yarn from being drawn.
    return st.W > 0 && std::isfinite(st.W);
}

void Yarnmap::drawSegment(TCorvanBitmap& pic, const YarnSegment& s) {
    if (!s.yarn || pic.empty()) return;
    Style st;
    if (!styleOf(*s.yarn, st)) return;
    // A yarn picture starts at a fresh random column for every segment.
    const int offset = st.picture ? random_.next() % st.pw : 0;
    // The style is recomputed on every call, and all rows of the picture are drawn.
    drawStyled(RepeatView::of(pic, pic.width(), pic.height()), 0, pic.height() - 1, s, st, offset);
}

void Yarnmap::drawStyled(const RepeatView& pic, int rowLo, int rowHi, const YarnSegment& s, const Style& st,
                         int offset) const {
    // Course 0 is at the bottom of the picture. x is mirrored unless backView, so the front is
    // seen from its face.
    const double ax = backView ? s.x0 : repeatWidth - 1 - s.x0;
    const double bx = backView ? s.x1 : repeatWidth - 1 - s.x1;
    const double ay = repeatHeight - 1 - s.y0;
    const double by = repeatHeight - 1 - s.y1;
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
    const double grow = st.half + 1;
    if (std::min(ax, bx) - grow >= 0 && std::max(ax, bx) + grow <= repeatWidth - 1 &&
        std::min(ay, by) - grow >= 0 && std::max(ay, by) + grow <= repeatHeight - 1) {
        // Wholly inside the repeat: every shifted copy would fall outside.
        drawCopy(pic, rowLo, rowHi, st, offset, ax, ay, bx, by);
        return;
    }
    // Segments reaching past an edge are also drawn shifted by whole repeats, over one tile beyond
    // those touched, so they wrap. Example: width 100, ax = -5, bx = 20 gives tiles -2..1. The
    // copy for i = -1 lies at 95..120 and paints columns 95..99.
    auto tile = [](double v, int size) { return std::floor(v / size); };
    const double ti0 = std::min(tile(ax, repeatWidth), tile(bx, repeatWidth)) - 1;
    const double ti1 = std::max(tile(ax, repeatWidth), tile(bx, repeatWidth)) + 1;
    const double tj0 = std::min(tile(ay, repeatHeight), tile(by, repeatHeight)) - 1;
    const double tj1 = std::max(tile(ay, repeatHeight), tile(by, repeatHeight)) + 1;
    // A segment far longer than the repeat is not a yarn piece of this fabric.
    if (ti1 - ti0 > 64 || tj1 - tj0 > 64) return;
    // The copy of tile (i, j) is moved back by i repeats so that it lands in the picture.
    for (double i = ti0; i <= ti1; ++i)
        for (double j = tj0; j <= tj1; ++j) {
            const double ox = i * repeatWidth, oy = j * repeatHeight;
            drawCopy(pic, rowLo, rowHi, st, offset, ax - ox, ay - oy, bx - ox, by - oy);
        }
}

// Calls fn(band) for every band of rows the segment's copies may reach (a row to spare on each
// side: a band too many draws nothing, a band too few would lose pixels).
template <class Fn>
void Yarnmap::segmentBands(const YarnSegment& s, const Style& st, int bandRows, Fn&& fn) const {
    // Uses the same flip, growth and tile range as drawStyled, so every band reported holds rows
    // drawStyled may paint. fn can be called more than once for a band across tile copies. Band b
    // covers rows b*bandRows to (b+1)*bandRows-1.
    const double ax = backView ? s.x0 : repeatWidth - 1 - s.x0;
    const double bx = backView ? s.x1 : repeatWidth - 1 - s.x1;
    const double ay = repeatHeight - 1 - s.y0;
    const double by = repeatHeight - 1 - s.y1;
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
    const double grow = st.half + 1;
    const int H = repeatHeight;
    auto rows = [&](double lo, double hi) {
        lo -= 1, hi += 1;
        if (hi < 0 || lo > H - 1) return;
        const int r0 = lo <= 0 ? 0 : int(std::ceil(lo));
        const int r1 = hi >= H - 1 ? H - 1 : int(std::floor(hi));
        for (int b = r0 / bandRows; b <= r1 / bandRows; ++b) fn(b);
    };
    const double lo = std::min(ay, by) - grow, hi = std::max(ay, by) + grow;
    if (std::min(ax, bx) - grow >= 0 && std::max(ax, bx) + grow <= repeatWidth - 1 && lo >= 0 &&
        hi <= H - 1) {
        rows(lo, hi);
        return;
    }
    auto tile = [](double v, int size) { return std::floor(v / size); };
    const double ti0 = std::min(tile(ax, repeatWidth), tile(bx, repeatWidth)) - 1;
    const double ti1 = std::max(tile(ax, repeatWidth), tile(bx, repeatWidth)) + 1;
    const double tj0 = std::min(tile(ay, H), tile(by, H)) - 1;
    const double tj1 = std::max(tile(ay, H), tile(by, H)) + 1;
    // Only vertical shifts change rows, but the horizontal tile count is checked too, so a segment
    // drawStyled refuses gets no bands.
    if (ti1 - ti0 > 64 || tj1 - tj0 > 64) return;
    for (double j = tj0; j <= tj1; ++j) rows(lo - j * H, hi - j * H);
}

void Yarnmap::prepareStyles() {
    // Holds one Style per distinct yarn, in order of first use. last skips the linear search for
    // runs of one yarn. Unusable styles are kept with usable false, so they are not made again.
    styleTable_.clear();
    const Yarn* last = nullptr;
    auto add = [&](Yarn* y) {
        if (!y || y == last) return;
        last = y;
        for (const auto& e : styleTable_)
            if (e.first == y) return;
        Style st;
        st.usable = styleOf(*y, st);
        styleTable_.emplace_back(y, st);
    };
    if (!streamed) {
        for (const std::vector<YarnSegment>* list : ownLists())
            for (const YarnSegment& s : *list) add(s.yarn);
        return;
    }
    // The yarns that will be drawn (the picture thickness is written for those only).
    const Tricot& g = *grid;
    for (int w = 0; w < g.wales; ++w)
        for (int c = 0; c < g.courses; ++c) {
            const Octopus& n = g.nodeAt(w, c);
            if (!n.active) continue;
            if (n.continues && g.nodeAt(w, int64_t(c) + 1).active)
                for (const LoopRecord& l : n.loops)
                    if (l.mark == 0) add(l.yarn);
            for (const YarnLink& l : n.yarnLinks)
                if (l.kind != LinkKind::Off && l.mark == 0) add(l.yarn);
            for (const InlayLink& l : n.inlayLinks)
                if (l.kind != LinkKind::Off && l.mark == 0) add(l.yarn);
        }
}

// Returns null for an unknown yarn or one with an unusable style, and callers then skip the
// segment.
const Yarnmap::Style* Yarnmap::styleFor(const Yarn* y) const {
    for (const auto& e : styleTable_)
        if (e.first == y) return e.second.usable ? &e.second : nullptr;
    return nullptr;
}

int64_t Yarnmap::segmentCount() const {
    if (!streamed || !grid) {
        int64_t n = 0;
        for (const std::vector<YarnSegment>* list : ownLists()) n += int64_t(list->size());
        return n;
    }
    // In streamed mode each active node's segments are built into a temporary and only counted, so
    // this costs a full segment build.
    BandSegments b;
    const Lists out = {&b.lists[0], &b.lists[1], &b.lists[2], &b.lists[3], &b.lists[4]};
    int64_t n = 0;
    for (int w = 0; w < grid->wales; ++w)
        for (int c = 0; c < grid->courses; ++c) {
            if (!grid->nodeAt(w, c).active) continue;
            for (auto& l : b.lists) l.clear();
            nodeSegments(out, w, c);
            for (auto& l : b.lists) n += int64_t(l.size());
        }
    return n;
}

void Yarnmap::findBandItems(int bandRows, int bands) {
    YarnmapScratch& sc = *scratch_;
    const int threads = threadCount();
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>>& chunks = sc.chunkMarks;
    // Fills bandFirst and bandItems: for each band, the items that may paint its rows, in drawing
    // order.
    if (!streamed) {
        // Stored segments are numbered through the lists in front drawing order.
        chunks.resize(1);
        chunks[0].clear();
        uint32_t id = 0;
        // A segment can reach one band through several tile copies. lastOf keeps its id in that
        // band only once.
        std::vector<int64_t> lastOf(size_t(bands), -1);
        for (int li = 0; li < 5; ++li) {
            // listBase_[li] is the first id of list li, and listBase_[5] is the total, which
            // collectBand uses to map ids back to lists.
            listBase_[size_t(li)] = id;
            for (const YarnSegment& s : *ownLists()[size_t(li)]) {
                if (const Style* st = s.yarn ? styleFor(s.yarn) : nullptr)
                    segmentBands(s, *st, bandRows, [&](int b) {
                        if (lastOf[size_t(b)] == int64_t(id)) return;
                        lastOf[size_t(b)] = int64_t(id);
                        chunks[0].push_back({uint32_t(b), id});
                    });
                ++id;
            }
        }
        listBase_[5] = id;
    } else {
        // Nodes are numbered wale by wale, the order in which their segments join the lists.
        const Tricot& g = *grid;
        // A key is w * courses + c, the order the whole drawing visits nodes, and collectBand
        // decodes it the same way.
        const int64_t nodes = int64_t(g.wales) * g.courses;
        // Example: 1000 nodes in 32 chunks gives chunk 0 keys 0..30 and chunk 1 keys 31..61. Each
        // chunk writes only its own marks list, so workers share no output.
        const int count = threads > 1 ? threads * 8 : 1;
        chunks.resize(size_t(count));
        auto task = [&](int k, int worker) {
            BandSegments& bs = sc.threads[size_t(worker)];
            std::vector<std::pair<uint32_t, uint32_t>>& marks = chunks[size_t(k)];
            marks.clear();
            const Lists out = {&bs.lists[0], &bs.lists[1], &bs.lists[2], &bs.lists[3], &bs.lists[4]};
            for (int64_t key = nodes * k / count; key < nodes * (k + 1) / count; ++key) {
                const int w = int(key / g.courses), c = int(key % g.courses);
                if (!g.nodeAt(w, c).active) continue;
                for (auto& l : bs.lists) l.clear();
                nodeSegments(out, w, c);
                // seen lists the bands this node already marked; it is cleared per node.
                bs.seen.clear();
                for (const auto& l : bs.lists)
                    for (const YarnSegment& s : l)
                        if (const Style* st = s.yarn ? styleFor(s.yarn) : nullptr)
                            segmentBands(s, *st, bandRows, [&](int b) {
                                if (std::find(bs.seen.begin(), bs.seen.end(), uint32_t(b)) != bs.seen.end())
                                    return;
                                bs.seen.push_back(uint32_t(b));
                                marks.push_back({uint32_t(b), uint32_t(key)});
                            });
            }
        };
        if (pool_)
            pool_->run(count, task);
        else
            for (int k = 0; k < count; ++k) task(k, 0);
    }
    // Gather by band, keeping the numbering's order within each band.
    std::vector<uint32_t>& first = sc.bandFirst;
    // This is a counting sort. Counts go at [band + 2], the prefix sum turns [band + 1] into each
    // band's start, and scattering advances [band + 1] to its end. Example: two bands with 3 and 1
    // items give [0,0,3,1], then [0,0,3,4], then after scattering [0,3,4,4]. pop_back leaves
    // [0,3,4]. Chunks are read in order, so each band keeps the numbering's order.
    first.assign(size_t(bands) + 2, 0);
    for (const auto& marks : chunks)
        for (const auto& m : marks) ++first[m.first + 2];
    for (int b = 0; b < bands; ++b) first[size_t(b) + 2] += first[size_t(b) + 1];
    sc.bandItems.resize(first[size_t(bands) + 1]);
    for (const auto& marks : chunks)
        for (const auto& m : marks) sc.bandItems[first[m.first + 1]++] = m.second;
    first.pop_back();
}

void Yarnmap::collectBand(int band, BandSegments& out) const {
    for (auto& l : out.lists) l.clear();
    const YarnmapScratch& sc = *scratch_;
    const uint32_t* items = sc.bandItems.data();
    const uint32_t from = sc.bandFirst[size_t(band)], to = sc.bandFirst[size_t(band) + 1];
    // Each listed node's segments are rebuilt whole. Pieces outside the band are dropped by the
    // row clip in drawCopy.
    if (streamed) {
        const Lists lists = {&out.lists[0], &out.lists[1], &out.lists[2], &out.lists[3], &out.lists[4]};
        for (uint32_t k = from; k < to; ++k)
            nodeSegments(lists, int(items[k] / grid->courses), int(items[k] % grid->courses));
        return;
    }
    const auto own = ownLists();
    int li = 0;
    for (uint32_t k = from; k < to; ++k) {
        const uint32_t id = items[k];
        while (id >= listBase_[size_t(li) + 1]) ++li;
        out.lists[size_t(li)].push_back((*own[size_t(li)])[id - listBase_[size_t(li)]]);
    }
}

bool Yarnmap::drawLists(const RepeatView& v, int rowLo, int rowHi, const ConstLists& lists,
                        std::vector<uint32_t>& order, PercentReporter* report) {
    for (int li = 0; li < 5; ++li) {
        // The back view draws the lists in reverse, last-bar floats first. Within a list it also
        // draws bars from the highest down.
        const std::vector<YarnSegment>& list = *lists[size_t(backView ? 4 - li : li)];
        if (list.empty()) continue;
        // Bars are drawn one after the other, each in list order: sort once by bar (stable)
        // rather than reading the whole list once per bar.
        int minBar = list[0].bar, maxBar = list[0].bar;
        for (const YarnSegment& s : list) minBar = std::min(minBar, s.bar), maxBar = std::max(maxBar, s.bar);
        maxBar = std::max(maxBar, 0);
        // minBar is at least 0, so segments with a negative bar are not put in order and not
        // drawn.
        minBar = std::max(minBar, 0);
        const size_t bars = size_t(maxBar - minBar) + 1;
        uint32_t startsSmall[65];
        std::vector<uint32_t> startsBig;
        uint32_t* starts = startsSmall;
        // Up to 64 bars use stack arrays; more use heap vectors.
        if (bars + 1 > 65) {
            startsBig.assign(bars + 1, 0);
            starts = startsBig.data();
        } else {
            std::fill(startsSmall, startsSmall + bars + 1, 0u);
        }
        for (const YarnSegment& s : list)
            if (s.bar >= minBar) ++starts[size_t(s.bar - minBar) + 1];
        for (size_t b = 0; b < bars; ++b) starts[b + 1] += starts[b];
        order.resize(starts[bars]);
        {
            uint32_t nextSmall[64];
            std::vector<uint32_t> nextBig;
            uint32_t* next = nextSmall;
            if (bars > 64) {
                nextBig.assign(starts, starts + bars);
                next = nextBig.data();
            } else {
                std::copy(starts, starts + bars, nextSmall);
            }
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i].bar >= minBar) order[next[size_t(list[i].bar - minBar)]++] = uint32_t(i);
        }
        for (size_t step = 0; step < bars; ++step) {
            const size_t b = backView ? bars - 1 - step : step;
            for (uint32_t k = starts[b]; k < starts[b + 1]; ++k) {
                const YarnSegment& s = list[order[k]];
                if (const Style* st = s.yarn ? styleFor(s.yarn) : nullptr) {
                    // A yarn picture starts at a fresh random column for every segment (drawn
                    // only on the calling thread, in the whole drawing order).
                    const int offset = st->picture ? random_.next() % st->pw : 0;
                    drawStyled(v, rowLo, rowHi, s, *st, offset);
                }
                if (!report) continue;
                // count and total carry across calls, so percentages cover the whole drawing.
                // Every 256 segments the percentage is sent and cancellation is checked. A banded
                // call passes no reporter and is never cancelled midway.
                ++count;
                if ((count & 0xFF) == 0) {
                    (*report)(int(count * 100 / total));
                    if (report->cancelled()) return false;
                }
            }
        }
    }
    return true;
}

// Paints the whole repeat in one pass on the calling thread. In streamed mode it draws from
// threads[0]'s lists, which the caller must fill first.
bool Yarnmap::drawWhole(TCorvanBitmap& repeat, PercentReporter& report) {
    const RepeatView v = RepeatView::of(repeat, repeatWidth, repeatHeight);
    fillRows(v, 0, repeatHeight - 1, background);
    BandSegments& b = scratch_->threads[0];
    ConstLists lists;
    if (streamed) {
        lists = {&b.lists[0], &b.lists[1], &b.lists[2], &b.lists[3], &b.lists[4]};
    } else {
        const Lists own = ownLists();
        for (int i = 0; i < 5; ++i) lists[size_t(i)] = own[size_t(i)];
    }
    return drawLists(v, 0, repeatHeight - 1, lists, b.order, &report);
}

// Each band task clears its own rows to the background and draws its segments clipped to those
// rows. Bands therefore share no pixels and can run in any order on the pool.
bool Yarnmap::drawBanded(TCorvanBitmap& picture, PercentReporter& report, int pictures) {
    const int rw = repeatWidth, rh = repeatHeight;
    // The repeat is drawn in place as the picture's first tile, band by band, and each band is
    // copied to the other tiles while its rows are still in the cache.
    const bool direct = picture.width() >= rw && picture.height() >= rh;
    TCorvanBitmap* target = &picture;
    if (!direct) {
        if (!ensure24(scratch_->repeats[0], rw, rh)) return false;
        target = &scratch_->repeats[0];
    }
    const RepeatView v = RepeatView::of(*target, rw, rh);
    const int rows = bandRowsFor(rw, rh, threadCount());
    const int bands = (rh + rows - 1) / rows;
    findBandItems(rows, bands);
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    auto task = [&](int b, int worker) {
        // After a cancel, the remaining tasks return at once and the call reports false.
        if (stop.load(std::memory_order_relaxed)) return;
        if (report.cancelled()) {
            stop.store(true);
            return;
        }
        BandSegments& bs = scratch_->threads[size_t(worker)];
        collectBand(b, bs);
        const int r0 = b * rows, r1 = std::min(rh, r0 + rows) - 1;
        fillRows(v, r0, r1, background);
        const ConstLists lists = {&bs.lists[0], &bs.lists[1], &bs.lists[2], &bs.lists[3], &bs.lists[4]};
        drawLists(v, r0, r1, lists, bs.order, nullptr);
        // The finished rows are copied to the other tiles at once, which is what the existing
        // comment on this path relies on.
        if (direct) tileRowsInPlace(picture, rw, rh, r0, r1 + 1);
        done.fetch_add(1, std::memory_order_relaxed);
    };
    // Example: with 8 pictures the bands end at 100 / 8, which truncates to 12 percent. The 12 *
    // (k + 1) steps in drawSegments then carry on from there.
    auto tick = [&] { report(int(int64_t(done.load()) * 100 / (int64_t(bands) * pictures))); };
    if (pool_) {
        pool_->run(bands, task, tick);
    } else {
        for (int b = 0; b < bands; ++b) {
            task(b, 0);
            tick();
        }
    }
    if (stop.load() || report.cancelled()) return false;
    if (!direct) tileRepeat(scratch_->repeats[0], picture, pool_);
    return true;
}

bool Yarnmap::drawSegments(TCorvanBitmap& picture, const SimProgress* progress, bool randomness) {
    PercentReporter report(progress);
    report(0);
    // Needs a non-empty 24-bit picture and a repeat of at least one pixel each way; in streamed
    // mode it also needs a grid.
    if (picture.empty() || picture.bits() != 24 || repeatWidth < 1 || repeatHeight < 1) return false;
    if (streamed && !grid) return false;
    scratch_->threads.resize(size_t(std::max(1, threadCount())));
    prepareStyles();
    const int pictures = randomness ? 8 : 1;
    count = 0;
    if (randomness && progress) progress->caption(CaptionYarnEffect);
    bool anyPicture = false;
    for (const auto& e : styleTable_) anyPicture = anyPicture || (e.second.usable && e.second.picture);
    if (!anyPicture) {
        // Plain yarns: the eight pictures of "randomness" would be one picture, drawn once; the
        // tile choices are still drawn from the generator.
        total = 1;
        if (!drawBanded(picture, report, pictures)) return false;
        // These draws match the tile picks of the picture path: (pw / repeatWidth + 1) * (ph /
        // repeatHeight + 1) numbers, which keeps the generator's later values the same.
        if (randomness) {
            for (int k = 0; k < pictures; ++k) report(12 * (k + 1));
            const int pw = picture.width(), ph = picture.height();
            for (int i = 0; i <= pw / repeatWidth; ++i)
                for (int j = 0; j <= ph / repeatHeight; ++j) random_.next();
        }
        report(100);
        return true;
    }
    // Yarns drawn with their picture take a random start column per segment, in drawing order:
    // the whole repeat is drawn on this thread, segment after segment.
    if (streamed) {
        // Every segment is built once into threads[0]. That count sets total, and drawWhole reuses
        // these lists for each of the pictures.
        BandSegments& b = scratch_->threads[0];
        for (auto& l : b.lists) l.clear();
        const Lists out = {&b.lists[0], &b.lists[1], &b.lists[2], &b.lists[3], &b.lists[4]};
        for (int w = 0; w < grid->wales; ++w)
            for (int c = 0; c < grid->courses; ++c)
                if (grid->nodeAt(w, c).active) nodeSegments(out, w, c);
        int64_t n = 0;
        for (const auto& l : b.lists) n += int64_t(l.size());
        total = std::max<int64_t>(1, n * pictures);
    } else {
        total = std::max<int64_t>(1, segmentCount() * pictures);
    }
    for (int k = 0; k < pictures; ++k) {
        TCorvanBitmap& rep = scratch_->repeats[size_t(k)];
        if (!ensure24(rep, repeatWidth, repeatHeight)) return false;
        if (!drawWhole(rep, report)) return false;
        if (randomness) report(12 * (k + 1));
    }
    if (!randomness) {
        tileRepeat(scratch_->repeats[0], picture, pool_);
    } else {
        const int pw = picture.width(), ph = picture.height();
        for (int i = 0; i <= pw / repeatWidth; ++i)
            for (int j = 0; j <= ph / repeatHeight; ++j) {
                const int pick = random_.next() % 8;
                const TCorvanBitmap& rep = scratch_->repeats[size_t(pick)];
                const int n = std::min(repeatWidth, pw - i * repeatWidth);
                if (n <= 0) continue;
                for (int y = 0; y < repeatHeight && j * repeatHeight + y < ph; ++y)
                    std::memcpy(picture.scanLine(j * repeatHeight + y) + size_t(i) * repeatWidth * 3,
                                rep.scanLine(y), size_t(n) * 3);
            }
    }
    report(100);
    return true;
}

// Scales every pixel of the first repeat by a factor taken from the four node shades of the mesh
// quad it falls in. Shades are indexed course by course, like the grid's nodes.
bool Yarnmap::meshShade(TCorvanBitmap& picture, const std::vector<double>& shades,
                        const SimProgress* progress) {
    Tricot& g = *grid;
    const int W = g.wales, C = g.courses;
    const int rw = repeatWidth, rh = repeatHeight;
    if (picture.empty() || picture.bits() != 24 || rw < 1 || rh < 1) return false;
    // The first tile is shaded in place and then copied; a picture smaller than one repeat is
    // shaded through a copy.
    const bool direct = picture.width() >= rw && picture.height() >= rh;
    TCorvanBitmap* target = &picture;
    if (!direct) {
        if (!copyFirstRepeat(picture, scratch_->meshRepeat, rw, rh)) return false;
        target = &scratch_->meshRepeat;
    }
    const RepeatView rep = RepeatView::of(*target, rw, rh);
    std::vector<uint8_t>& present = scratch_->present;
    // present holds the nodes' active flags in node order, which buildMeshQuads reads.
    present.assign(size_t(W) * size_t(C), 0);
    for (size_t i = 0; i < present.size(); ++i) present[i] = g.nodes[i].active;
    buildMeshQuads(g, present, rw, rh, scratch_->quads);
    QuadBands& qb = scratch_->quadBands;
    bandQuads(scratch_->quads, W, true, rh, bandRowsFor(rw, rh, threadCount()), qb);
    PercentReporter report(progress);
    const double wp = g.walePitch, cp = g.coursePitch;
    // Each band shades the pixels whose row (y mod height) it owns, quad after quad in their
    // own order: every pixel gets its factors in the order of one pass over all quads.
    auto shadeBand = [&](int b) {
        for (uint32_t k = qb.first[size_t(b)]; k < qb.first[size_t(b) + 1]; ++k) {
            const uint32_t index = qb.quads[k];
            const MeshQuad& q = scratch_->quads[index];
            const int w = int(index % uint32_t(W)), c = int(index / uint32_t(W));
            // The right and upper neighbours wrap at the grid's edges, so edge quads take shades
            // from the opposite side.
            const int w1 = (w + 1) % W, c1 = (c + 1) % C;
            const double sOwn = shades[size_t(c) * W + w], sRight = shades[size_t(c) * W + w1];
            const double sDiag = shades[size_t(c1) * W + w1], sUp = shades[size_t(c1) * W + w];
            forEachQuadPixelInBand(q, true, qb, b, [&](int x, int y) {
                const double dl = q.left.distance(x, y), dr = q.rightEdge.distance(x, y);
                const double db = q.bottom.distance(x, y), dt = q.top.distance(x, y);
                double fx = 0, fy = 0;
                if (dl + dr != 0 && db + dt != 0) {
                    // The position in the quad is truncated to whole pitch units. Example: pitch
                    // 10, dl = 3, dr = 7 gives fx = 3 and G = 0.3. A quad of zero extent gives G =
                    // U = 0, the own node's shade.
                    fx = std::trunc(dl * wp / (dl + dr));
                    fy = std::trunc(db * cp / (db + dt));
                }
                const double G = fx / wp, U = fy / cp;
                const double factor =
                    ((1 - G) * sOwn + G * sRight) * (1 - U) + ((1 - G) * sUp + G * sDiag) * U;
                int xm = x % rw, ym = y % rh;
                if (xm < 0) xm += rw;
                if (ym < 0) ym += rh;
                // The pixel is wrapped into the repeat and flipped the way drawStyled flips
                // segments.
                uint8_t* px = rep.row(rh - 1 - ym) + 3 * size_t(backView ? xm : rw - 1 - xm);
                px[0] = clampByte(std::trunc(px[0] * factor));
                px[1] = clampByte(std::trunc(px[1] * factor));
                px[2] = clampByte(std::trunc(px[2] * factor));
            });
        }
    };
    if (!shadeQuadBands(qb, pool_, report, shadeBand, direct ? &picture : nullptr, rw)) return false;
    if (!direct) tileRepeat(scratch_->meshRepeat, picture, pool_);
    return true;
}

bool Yarnmap::spandexEffect(TCorvanBitmap& picture, SpandexEffect effect, const SimProgress* progress,
                            bool invert, int intensity) {
    if (!grid || effect == SpandexEffect::None) return true;
    Tricot& g = *grid;
    const int W = g.wales, C = g.courses;
    // Grids under 2 x 2 are left as drawn, with success reported.
    if (W < 2 || C < 2) return true;
    PercentReporter report(progress);
    report(0);
    const size_t n = size_t(W) * size_t(C);
    std::vector<uint8_t> spandex(n, 0);
    std::vector<int> covering(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const Octopus& node = g.nodes[i];
        // A node counts as spandex if it is active, continues and has a loop of spandex yarn.
        // covering counts the distinct non-spandex bars above its highest spandex bar; only bars
        // below 64 count.
        if (!node.active || !node.continues) continue;
        int topSpandexBar = -1;
        for (const LoopRecord& l : node.loops)
            if (l.yarn && l.yarn->material == kMaterialSpandex)
                topSpandexBar = std::max(topSpandexBar, l.bar);
        if (topSpandexBar < 0) continue;
        spandex[i] = 1;
        uint64_t bars = 0;
        for (const LoopRecord& l : node.loops)
            if (l.yarn && l.yarn->material != kMaterialSpandex && l.bar > topSpandexBar && l.bar < 64)
                bars |= uint64_t(1) << l.bar;
        covering[i] = std::popcount(bars);
    }
    std::vector<double> h(n, 0.0);
    auto at = [&](int w, int c) -> double& { return h[size_t(c) * W + size_t(w)]; };
    if (effect == SpandexEffect::Solid) {
        // Example: intensity 5 gives v = 1, so a spandex node covered by 2 bars gets 1 + 3 = 4.
        // Every node, active or not, then gets noise of -0.08..0.1.
        const double v = intensity * 0.2;
        for (size_t i = 0; i < n; ++i) {
            if (g.nodes[i].active) {
                if (invert)
                    h[i] = spandex[i] ? -1 - v * (covering[i] + 1) : -1;
                else
                    h[i] = spandex[i] ? 1 + v * (covering[i] + 1) : 1;
            }
            h[i] += 0.1 - (random_.next() % 10) * 0.02;
        }
    } else {
        std::fill(h.begin(), h.end(), 1.0);
        auto sp = [&](int w, int c) { return spandex[size_t(c) * W + size_t(w)] != 0; };
        // Each cell is multiplied by its distance from the previous spandex cell, in four directions.
        for (int dir = 0; dir < 4; ++dir) {
            const bool alongWale = dir < 2;
            const int lines = alongWale ? W : C, len = alongWale ? C : W;
            const int step = (dir == 0 || dir == 2) ? 1 : -1;
            for (int line = 0; line < lines; ++line) {
                auto cell = [&](int i) -> std::pair<int, int> {
                    return alongWale ? std::pair<int, int>{line, i} : std::pair<int, int>{i, line};
                };
                int start = -1;
                for (int i = 0; i < len && start < 0; ++i) {
                    auto [w, c] = cell(i);
                    if (sp(w, c)) start = i;
                }
                if (start < 0) continue;
                int counter = 0;
                // The walk wraps once round the line from its first spandex cell, so the counter
                // is right everywhere. Lines with no spandex are left unchanged for that
                // direction.
                for (int k = 0; k < len; ++k) {
                    int i = (start + step * k) % len;
                    if (i < 0) i += len;
                    auto [w, c] = cell(i);
                    counter = sp(w, c) ? 0 : counter + 1;
                    at(w, c) *= counter;
                }
            }
        }
        // Example: distances 1, 2, 3 and 4 make 24, whose fourth root is about 2.21, times
        // intensity * 0.1. Spandex cells end at 0.
        for (double& v : h) v = std::sqrt(std::sqrt(v)) * intensity * 0.1;
    }
    // Smoothing makes 16 random picks per node. Each pulls the picked cell 5 percent toward the
    // mean of its wrapped 3 x 3 neighbourhood.
    for (int64_t k = 0; k < int64_t(16) * W * C; ++k) {
        const int w = random_.next() % W;
        const int c = random_.next() % C;
        double sum = 0;
        for (int dc = -1; dc <= 1; ++dc)
            for (int dw = -1; dw <= 1; ++dw) sum += at((w + dw + W) % W, (c + dc + C) % C);
        at(w, c) = 0.95 * at(w, c) + 0.05 * (sum / 9);
    }
    // Each node is lit from the fixed direction (-8, 15, 30), using the normal from forward
    // differences that wrap. Example: a flat area gives dot = 30 / sqrt(1189), about 0.870, so its
    // shade is about 1.305. Faces turned away get 0.
    const double ll = std::sqrt(8.0 * 8 + 15 * 15 + 30 * 30);
    const double lx = -8 / ll, ly = 15 / ll, lz = 30 / ll;
    std::vector<double> shades(n, 0.0);
    for (int c = 0; c < C; ++c)
        for (int w = 0; w < W; ++w) {
            const double dr = at((w + 1) % W, c) - at(w, c);
            const double du = at(w, (c + 1) % C) - at(w, c);
            const double nl = std::sqrt(dr * dr + du * du + 1);
            const double dot = (-dr / nl) * lx + (-du / nl) * ly + (1 / nl) * lz;
            shades[size_t(c) * W + w] = dot > 0 ? 1.5 * dot : 0.0;
        }
    if (!meshShade(picture, shades, progress)) return false;
    report(100);
    return true;
}

bool Yarnmap::runInBrightness(TCorvanBitmap& picture, const BarFlags& flags, const SimProgress* progress) {
    if (!grid) return true;
    Tricot& g = *grid;
    const int W = g.wales, C = g.courses;
    if (W < 2 || C < 2) return true;
    // Does nothing when no bar flag is set or every node's run-in shift is 0. The flags only gate
    // the effect; they are not read per bar.
    if (std::none_of(flags.begin(), flags.end(), [](uint8_t f) { return f != 0; })) return true;
    if (std::all_of(g.nodes.begin(), g.nodes.end(), [](const Octopus& o) { return o.runInShift == 0; }))
        return true;
    PercentReporter report(progress);
    report(0);
    const size_t n = size_t(W) * size_t(C);
    std::vector<double> shades(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        double h = 0;
        if (g.nodes[i].active) {
            // Example: shift 4 on the front gives h = 2 plus noise, a shade near 17 / 15, about
            // 1.13. The back view reverses the sign. Inactive nodes get noise only, a shade near
            // 1.
            const int shift = std::clamp(g.nodes[i].runInShift, -10, 10);
            h = shift * (backView ? -0.5 : 0.5);
        }
        h += 0.1 - (random_.next() % 10) * 0.02;
        shades[i] = (h + 15) / 15;
    }
    if (!meshShade(picture, shades, progress)) return false;
    report(100);
    return true;
}

} // namespace kentra
