#include "core/simulation/yarnmap.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/yarn/yarn.h"

namespace kentra {

namespace {

uint8_t clampByte(double v) {
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return uint8_t(v);
}

void fillBackground(TCorvanBitmap& pic, int color) {
    const uint8_t b = uint8_t((color >> 16) & 0xFF), g = uint8_t((color >> 8) & 0xFF),
                  r = uint8_t(color & 0xFF);
    if (pic.height() < 1) return;
    uint8_t* first = pic.scanLine(0);
    for (int x = 0; x < pic.width(); ++x) {
        first[3 * x] = b;
        first[3 * x + 1] = g;
        first[3 * x + 2] = r;
    }
    for (int y = 1; y < pic.height(); ++y) std::memcpy(pic.scanLine(y), first, size_t(pic.width()) * 3);
}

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
    void set(double k, double l, double h) {
        flat = std::fabs(k) < 1e-12;
        kInv = flat ? 0.0 : 1.0 / k;
        lo = l, hi = h;
    }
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

struct Yarnmap::Style {
    double W = 0;
    double half = 0;
    bool picture = false;
    double red = 0, green = 0, blue = 0, trans = 0.3, refl = 0.3;
    const uint8_t* image = nullptr;
    int pw = 0, ph = 0;
    int offset = 0;
};

Yarnmap::Yarnmap(int rw, int rh, int bg, int fz, bool coc, bool back, double z, SimRandom& random,
                 YarnmapScratch* scratch)
    : repeatWidth(rw), repeatHeight(rh), fuzz(fz), backView(back ? 1 : 0), colorOnColor(coc ? 1 : 0),
      background(bg), random_(random), scratch_(scratch ? scratch : &ownScratch_) {
    zoom = (z >= 1 && z < 1e6) ? int(z) : 1;
    std::vector<YarnSegment>* lists[5] = {&lastBarFloats, &heads, &bodies, &legs, &firstBarFloats};
    for (int i = 0; i < 5; ++i) {
        lists[i]->swap(scratch_->segments[size_t(i)]);
        lists[i]->clear();
    }
}

Yarnmap::~Yarnmap() {
    std::vector<YarnSegment>* lists[5] = {&lastBarFloats, &heads, &bodies, &legs, &firstBarFloats};
    for (int i = 0; i < 5; ++i) lists[i]->swap(scratch_->segments[size_t(i)]);
}

double Yarnmap::yarnWidth(const Yarn& y) const {
    const double ln = y.filaments >= 1 ? std::log(double(y.filaments)) : 0.0;
    const double inner = y.count * (3 * ln + 2) / (1.38 * 3.14 * 9000 * 100);
    if (!(inner > 0)) return 0.0;
    return 2 * std::sqrt(inner) * 41 * zoom;
}

double Yarnmap::loopSizeFactor(int order) {
    static const double f[6] = {0.8, 1.0, 1.2, 1.4, 1.6, 1.8};
    return order >= 0 && order < 6 ? f[order] : 0.0;
}

void Yarnmap::makeLink(int bar, Yarn* yarn, int kind, const SimPoint& a, const SimPoint& b) {
    const SimPoint a1{0.9 * a.x + 0.1 * b.x, 0.9 * a.y + 0.1 * b.y};
    const SimPoint b1{0.1 * a.x + 0.9 * b.x, 0.1 * a.y + 0.9 * b.y};
    heads.push_back({bar, a.x, a.y, a1.x, a1.y, yarn});
    std::vector<YarnSegment>& middle =
        (kind == 2 || kind == 4) ? lastBarFloats : ((kind == 3 || kind == 5) ? firstBarFloats : bodies);
    middle.push_back({bar, a1.x, a1.y, b1.x, b1.y, yarn});
    bodies.push_back({bar, b1.x, b1.y, b.x, b.y, yarn});
}

void Yarnmap::makeLoop(int bar, Yarn* yarn, int order, int lapType, const SimPoint& P, const SimPoint& s,
                       const SimPoint& H, const SimPoint& h) {
    const double E = loopSizeFactor(order);
    const double w = yarn ? yarnWidth(*yarn) : 0.0;
    SimPoint leg1, leg2;
    if (lapType == 0) {
        leg1 = leg2 = {P.x - s.x, P.y - s.y};
    } else if (lapType == 2) {
        leg1 = leg2 = {P.x + s.x, P.y + s.y};
    } else {
        leg1 = {P.x + s.x, P.y + s.y};
        leg2 = {P.x - s.x, P.y - s.y};
    }
    const SimPoint D{H.x - (leg1.x + leg2.x) / 2, H.y - (leg1.y + leg2.y) / 2};
    const double hl = std::sqrt(h.x * h.x + h.y * h.y);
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
    heads.push_back({bar, T0.x, T0.y, N1.x, N1.y, yarn});
    heads.push_back({bar, T0.x, T0.y, N2.x, N2.y, yarn});
    bodies.push_back({bar, N1.x, N1.y, R1.x, R1.y, yarn});
    bodies.push_back({bar, N2.x, N2.y, R2.x, R2.y, yarn});
    legs.push_back({bar, R1.x, R1.y, V1.x, V1.y, yarn});
    legs.push_back({bar, V1.x, V1.y, leg1.x, leg1.y, yarn});
    legs.push_back({bar, R2.x, R2.y, V2.x, V2.y, yarn});
    legs.push_back({bar, V2.x, V2.y, leg2.x, leg2.y, yarn});
}

void Yarnmap::nodeSegments(int w, int c) {
    Tricot& g = *grid;
    const Octopus& n = g.nodeAt(w, c);
    const SimPoint P = g.position(w, c);
    const SimPoint s{n.sideX, n.sideY};
    if (n.continues) {
        const Octopus& next = g.nodeAt(w, int64_t(c) + 1);
        int orderBars[64];
        int orders = 0;
        for (const LoopRecord& l : n.loops) {
            int order = -1;
            for (int i = 0; i < orders; ++i)
                if (orderBars[i] == l.bar) order = i;
            if (order < 0) {
                order = orders;
                if (orders < 64) orderBars[orders++] = l.bar;
            }
            if (l.mark != 0 || !next.active) continue;
            makeLoop(l.bar, l.yarn, order, l.lapType, P, s, g.position(w, int64_t(c) + 1),
                     {next.sideX, next.sideY});
        }
    }
    for (const YarnLink& l : n.yarnLinks) {
        if (l.kind == 0 || l.mark != 0) continue;
        SimPoint a, b;
        g.yarnLinkEnds(w, c, l, a, b);
        makeLink(l.bar, l.yarn, l.kind, a, b);
    }
    for (const InlayLink& l : n.inlayLinks) {
        if (l.kind == 0 || l.mark != 0) continue;
        makeLink(l.bar, l.yarn, l.kind, g.inlayPoint(w, c, l.fromSide),
                 g.inlayPoint(l.wale, l.course, l.toSide));
    }
}

void Yarnmap::buildSegments(Tricot& g) {
    grid = &g;
    fuzz = std::clamp(fuzz, 0, 99);
    lastBarFloats.clear(), heads.clear(), bodies.clear(), legs.clear(), firstBarFloats.clear();
    if (!g.valid()) return;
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
            g.computeSideVector(w, c, jx, jy);
        }
    // Reserve once: large designs make millions of segments.
    size_t loops = 0, links = 0, floats = 0;
    for (const Octopus& n : g.nodes) {
        if (!n.active) continue;
        if (n.continues) loops += n.loops.size();
        for (const YarnLink& l : n.yarnLinks) links += 1, floats += l.kind >= 2;
        for (const InlayLink& l : n.inlayLinks) links += 1, floats += l.kind >= 2;
    }
    heads.reserve(2 * loops + links);
    bodies.reserve(2 * loops + 2 * links);
    legs.reserve(4 * loops);
    lastBarFloats.reserve(floats);
    firstBarFloats.reserve(floats);
    for (int w = 0; w < g.wales; ++w)
        for (int c = 0; c < g.courses; ++c)
            if (g.nodeAt(w, c).active) nodeSegments(w, c);
}

void Yarnmap::drawCopy(TCorvanBitmap& pic, const Style& st, double ax, double ay, double bx, double by) {
    const double ex = bx - ax, ey = by - ay;
    const double len = std::sqrt(ex * ex + ey * ey);
    if (len == 0) return;
    const double dx = ex / len, dy = ey / len;
    const double nx = -(by - ay) / len, ny = (bx - ax) / len;
    const double grow = st.half + 1;
    const double bx0 = std::min(ax, bx) - grow, bx1 = std::max(ax, bx) + grow;
    const double by0 = std::min(ay, by) - grow, by1 = std::max(ay, by) + grow;
    const int W = pic.width(), H = pic.height();
    if (bx1 < 0 || by1 < 0 || bx0 > W - 1 || by0 > H - 1) return;
    const int xStart = std::max(0, int(std::ceil(bx0))), xEnd = std::min(W - 1, int(std::floor(bx1)));
    const int yStart = std::max(0, int(std::ceil(by0))), yEnd = std::min(H - 1, int(std::floor(by1)));
    Band alongBand, acrossBand;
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
            const uint8_t* row = pic.scanLine(y0 + k);
            __builtin_prefetch(row + 3 * size_t(spanStart[k]), 1);
            __builtin_prefetch(row + 3 * size_t(spanEnd[k]) + 2, 1);
        }
        for (int k = 0; k < rows; ++k) {
            const int y = y0 + k;
            const double vy = y - ay;
            uint8_t* row = pic.scanLine(y);
            for (int x = spanStart[k]; x <= spanEnd[k]; ++x) {
                const double vx = x - ax;
                const double along = vx * dx + vy * dy;
                const double across = vx * nx + vy * ny;
                const double aa = std::fabs(across);
                if (!(along >= 0 && along <= len && aa <= st.half)) continue;
                uint8_t* px = row + 3 * size_t(x);
                if (st.picture) {
                    const int col = int((int64_t(along / st.W * 100) % st.pw + st.offset) % st.pw);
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
                    const double h = (1 - t * t) * 96 * st.refl - t * t * 48 * (st.refl + 1);
                    px[0] = clampByte(px[0] * (1 - a) + a * st.blue + h);
                    px[1] = clampByte(px[1] * (1 - a) + a * st.green + h);
                    px[2] = clampByte(px[2] * (1 - a) + a * st.red + h);
                }
            }
        }
    }
}

bool Yarnmap::styleOf(Yarn& y, Style& st) const {
    st = Style{};
    const int pw = y.imageWidth();
    if (y.hasImage && pw > 0 && y.image.size() >= size_t(pw) * 300 && y.resolution > 0) {
        const double count = std::clamp(std::trunc(y.count), -32768.0, 32767.0);
        const double D = yarnDiameter(uint16_t(std::min(y.resolution, 65535)), int16_t(count), y.countUnit);
        if (D > 0 && std::isfinite(D)) {
            y.thickness = D * 25.4 / y.resolution;
            st.picture = true;
            st.W = y.thickness * 41 * zoom;
            st.image = y.image.data();
            st.pw = pw;
            st.ph = kYarnImageRows;
        }
    }
    if (!st.picture) {
        st.W = yarnWidth(y);
        if (st.W < 1) st.W = std::pow(st.W, 0.25);
        st.red = double(y.color & 0xFF);
        st.green = double((y.color >> 8) & 0xFF);
        st.blue = double((y.color >> 16) & 0xFF);
        st.trans = y.transmittance;
        st.refl = y.reflectance;
    }
    st.half = st.W / 2;
    return st.W > 0 && std::isfinite(st.W);
}

void Yarnmap::drawSegment(TCorvanBitmap& pic, const YarnSegment& s) {
    if (!s.yarn || pic.empty()) return;
    Style st;
    if (styleOf(*s.yarn, st)) drawStyled(pic, s, st);
}

void Yarnmap::drawStyled(TCorvanBitmap& pic, const YarnSegment& s, Style& st) {
    // A yarn picture starts at a fresh random column for every segment.
    if (st.picture) st.offset = imageOffset_ = random_.next() % st.pw;
    const double ax = backView ? s.x0 : repeatWidth - 1 - s.x0;
    const double bx = backView ? s.x1 : repeatWidth - 1 - s.x1;
    const double ay = repeatHeight - 1 - s.y0;
    const double by = repeatHeight - 1 - s.y1;
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
    const double grow = st.half + 1;
    if (std::min(ax, bx) - grow >= 0 && std::max(ax, bx) + grow <= repeatWidth - 1 &&
        std::min(ay, by) - grow >= 0 && std::max(ay, by) + grow <= repeatHeight - 1) {
        // Wholly inside the repeat: every shifted copy would fall outside.
        drawCopy(pic, st, ax, ay, bx, by);
        return;
    }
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
            drawCopy(pic, st, ax - ox, ay - oy, bx - ox, by - oy);
        }
}

bool Yarnmap::drawAll(TCorvanBitmap& pic, PercentReporter& report) {
    fillBackground(pic, background);
    // Styles depend on the yarn only: work them out once per picture.
    std::vector<std::pair<Yarn*, Style>> styles;
    std::vector<uint8_t> usable;
    auto styleFor = [&](Yarn* y) -> Style* {
        for (size_t i = 0; i < styles.size(); ++i)
            if (styles[i].first == y) return usable[i] ? &styles[i].second : nullptr;
        styles.emplace_back(y, Style{});
        usable.push_back(styleOf(*y, styles.back().second) ? 1 : 0);
        return usable.back() ? &styles.back().second : nullptr;
    };
    std::vector<YarnSegment>* front[5] = {&firstBarFloats, &legs, &bodies, &heads, &lastBarFloats};
    std::vector<uint32_t>& order = scratch_->order;
    for (int li = 0; li < 5; ++li) {
        const std::vector<YarnSegment>& list = *front[backView ? 4 - li : li];
        if (list.empty()) continue;
        // Bars are drawn one after the other, each in list order: sort once by bar (stable)
        // rather than reading the whole list once per bar.
        int minBar = list[0].bar, maxBar = list[0].bar;
        for (const YarnSegment& s : list) minBar = std::min(minBar, s.bar), maxBar = std::max(maxBar, s.bar);
        maxBar = std::max(maxBar, 0);
        minBar = std::max(minBar, 0);
        const size_t bars = size_t(maxBar - minBar) + 1;
        std::vector<uint32_t> starts(bars + 1, 0);
        for (const YarnSegment& s : list)
            if (s.bar >= minBar) ++starts[size_t(s.bar - minBar) + 1];
        for (size_t b = 0; b < bars; ++b) starts[b + 1] += starts[b];
        order.resize(starts[bars]);
        {
            std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i].bar >= minBar) order[next[size_t(list[i].bar - minBar)]++] = uint32_t(i);
        }
        for (size_t step = 0; step < bars; ++step) {
            const size_t b = backView ? bars - 1 - step : step;
            for (uint32_t k = starts[b]; k < starts[b + 1]; ++k) {
                const YarnSegment& s = list[order[k]];
                if (s.yarn)
                    if (Style* st = styleFor(s.yarn)) drawStyled(pic, s, *st);
                ++count;
                if ((count & 0xFF) == 0) {
                    report(int(count * 100 / total));
                    if (report.cancelled()) return false;
                }
            }
        }
    }
    return true;
}

bool Yarnmap::anyYarnPicture() const {
    const Yarn* last = nullptr;
    Style st;
    for (const std::vector<YarnSegment>* list : {&lastBarFloats, &heads, &bodies, &legs, &firstBarFloats})
        for (const YarnSegment& s : *list) {
            if (!s.yarn || s.yarn == last) continue;
            last = s.yarn;
            if (styleOf(*s.yarn, st) && st.picture) return true;
        }
    return false;
}

bool Yarnmap::drawSegments(TCorvanBitmap& picture, const SimProgress* progress, bool randomness) {
    PercentReporter report(progress);
    report(0);
    if (picture.empty() || picture.bits() != 24 || repeatWidth < 1 || repeatHeight < 1) return false;
    const int64_t segments =
        int64_t(lastBarFloats.size() + heads.size() + bodies.size() + legs.size() + firstBarFloats.size());
    const int pictures = randomness ? 8 : 1;
    total = std::max<int64_t>(1, segments * pictures);
    count = 0;
    if (randomness && progress) progress->caption(CaptionYarnEffect);
    // The eight pictures differ only where a yarn is drawn with its picture (a random start
    // column per segment); with plain yarns they are one picture, drawn once.
    const int distinct = randomness && anyYarnPicture() ? 8 : 1;
    for (int k = 0; k < pictures; ++k) {
        if (k < distinct) {
            TCorvanBitmap& rep = scratch_->repeats[size_t(k)];
            if (!ensure24(rep, repeatWidth, repeatHeight)) return false;
            if (!drawAll(rep, report)) return false;
        }
        if (randomness) report(12 * (k + 1));
    }
    if (!randomness) {
        tileRepeat(scratch_->repeats[0], picture);
    } else {
        const int pw = picture.width(), ph = picture.height();
        for (int i = 0; i <= pw / repeatWidth; ++i)
            for (int j = 0; j <= ph / repeatHeight; ++j) {
                const int pick = random_.next() % 8;
                const TCorvanBitmap& rep = scratch_->repeats[size_t(pick < distinct ? pick : 0)];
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

bool Yarnmap::meshShade(TCorvanBitmap& picture, const std::vector<double>& shades,
                        const SimProgress* progress) {
    Tricot& g = *grid;
    const int W = g.wales, C = g.courses;
    TCorvanBitmap& rep = scratch_->meshRepeat;
    if (!copyFirstRepeat(picture, rep, repeatWidth, repeatHeight)) return false;
    std::vector<uint8_t>& present = scratch_->present;
    present.assign(size_t(W) * size_t(C), 0);
    for (size_t i = 0; i < present.size(); ++i) present[i] = g.nodes[i].active;
    buildMeshQuads(g, present, repeatWidth, repeatHeight, scratch_->quads);
    PercentReporter report(progress);
    const double wp = g.walePitch, cp = g.coursePitch;
    const int rw = repeatWidth, rh = repeatHeight;
    for (int w = 0; w < W; ++w) {
        report(w * 100 / W);
        if (report.cancelled()) return false;
        const int w1 = (w + 1) % W;
        for (int c = 0; c < C; ++c) {
            const MeshQuad& q = scratch_->quads[size_t(c) * W + w];
            if (!q.drawable()) continue;
            const int c1 = (c + 1) % C;
            const double sOwn = shades[size_t(c) * W + w], sRight = shades[size_t(c) * W + w1];
            const double sDiag = shades[size_t(c1) * W + w1], sUp = shades[size_t(c1) * W + w];
            forEachQuadPixel(q, true, [&](int x, int y) {
                const double dl = q.left.distance(x, y), dr = q.rightEdge.distance(x, y);
                const double db = q.bottom.distance(x, y), dt = q.top.distance(x, y);
                double fx = 0, fy = 0;
                if (dl + dr != 0 && db + dt != 0) {
                    fx = std::trunc(dl * wp / (dl + dr));
                    fy = std::trunc(db * cp / (db + dt));
                }
                const double G = fx / wp, U = fy / cp;
                const double factor =
                    ((1 - G) * sOwn + G * sRight) * (1 - U) + ((1 - G) * sUp + G * sDiag) * U;
                int xm = x % rw, ym = y % rh;
                if (xm < 0) xm += rw;
                if (ym < 0) ym += rh;
                uint8_t* px = rep.scanLine(rh - 1 - ym) + 3 * size_t(backView ? xm : rw - 1 - xm);
                px[0] = clampByte(std::trunc(px[0] * factor));
                px[1] = clampByte(std::trunc(px[1] * factor));
                px[2] = clampByte(std::trunc(px[2] * factor));
            });
        }
    }
    tileRepeat(rep, picture);
    return true;
}

bool Yarnmap::spandexEffect(TCorvanBitmap& picture, int effect, const SimProgress* progress, bool invert,
                            int intensity) {
    if (!grid || (effect != 1 && effect != 2)) return true;
    Tricot& g = *grid;
    const int W = g.wales, C = g.courses;
    if (W < 2 || C < 2) return true;
    PercentReporter report(progress);
    report(0);
    const size_t n = size_t(W) * size_t(C);
    std::vector<uint8_t> spandex(n, 0);
    std::vector<int> covering(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const Octopus& node = g.nodes[i];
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
    if (effect == 1) {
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
                for (int k = 0; k < len; ++k) {
                    int i = (start + step * k) % len;
                    if (i < 0) i += len;
                    auto [w, c] = cell(i);
                    counter = sp(w, c) ? 0 : counter + 1;
                    at(w, c) *= counter;
                }
            }
        }
        for (double& v : h) v = std::sqrt(std::sqrt(v)) * intensity * 0.1;
    }
    for (int64_t k = 0; k < int64_t(16) * W * C; ++k) {
        const int w = random_.next() % W;
        const int c = random_.next() % C;
        double sum = 0;
        for (int dc = -1; dc <= 1; ++dc)
            for (int dw = -1; dw <= 1; ++dw) sum += at((w + dw + W) % W, (c + dc + C) % C);
        at(w, c) = 0.95 * at(w, c) + 0.05 * (sum / 9);
    }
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
