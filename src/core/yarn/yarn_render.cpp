/*
 * Renders a yarn picture from its component records. setupYarnGeometry derives the diameter, body
 * thickness, twist pitches, zoom and picture width from the total count. renderYarn fills each
 * component's colour pattern and shades its twist. With several components it lays them out as
 * stacked strips, diagonal bands or short segments. It then centres the body in a white picture
 * and can add hair. The other functions serve the fancy layer: rebuilding it from a stored
 * picture, setting it aside, recolouring it on the way back, composing it over the base, and
 * building the import and overview pictures.
 */
#include "core/yarn/yarn_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <numeric>

#include "core/colour/colour_convert.h"
#include "core/imaging/pixel_ops.h"
#include "core/yarn/yarn.h"

namespace kentra {

namespace {

constexpr uint32_t kWhite24 = 0xFFFFFF;

// Halves round up for non-negative values only: -0.7 gives int(-0.2) = 0.
int roundHalfUp(double v) {
    return int(v + 0.5);
}

// Byte p[0] becomes the high byte: bytes 10, 20, 30 read as 0x0A141E.
inline uint32_t pixelAt(const uint8_t* row, int x) {
    const uint8_t* p = row + 3 * x;
    return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
}
inline void setPixel(uint8_t* row, int x, uint32_t c) {
    uint8_t* p = row + 3 * x;
    p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
}
// Each of the three channels may differ by at most 1: 0x808080 and 0x817F80 match, while 0x808080
// and 0x828080 do not.
inline bool near1(uint32_t a, uint32_t b) {
    for (int sh = 0; sh < 24; sh += 8) {
        const int d = int(a >> sh & 0xFF) - int(b >> sh & 0xFF);
        if (d < -1 || d > 1) return false;
    }
    return true;
}
inline bool maskSet(const TCorvanBitmap& mask, int x, int y) {
    return (mask.scanLine(y)[x >> 3] >> (7 - (x & 7))) & 1;
}
inline void putMask(TCorvanBitmap& mask, int x, int y, bool set) {
    uint8_t* row = mask.scanLine(y);
    const uint8_t m = uint8_t(0x80 >> (x & 7));
    if (set)
        row[x >> 3] |= m;
    else
        row[x >> 3] &= uint8_t(~m);
}

struct Hls {
    double h = 0, l = 0, s = 0;
};
Hls hlsOf(uint32_t c) {
    Hls r;
    TColor2HLS(c, r.h, r.l, r.s);
    return r;
}

// -3 mod 5 gives 2 instead of C++'s -3.
int posMod(int64_t a, int64_t n) {
    int64_t r = a % n;
    return int(r < 0 ? r + n : r);
}

// Stage times are the thread's CPU time, so that a busy machine does not skew the comparison.
struct Clock {
    using time_point = int64_t;
    static time_point now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        // The time is given in nanoseconds, so every stage lap can be added without conversion.
        return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
};
int64_t nsSince(Clock::time_point t) {
    return Clock::now() - t;
}

} // namespace

// An index out of range uses colour 0. Pure white and zero are nudged by one, because the
// fancy-layer code treats exactly 0 and 0xFFFFFF as empty, so a yarn colour never reads as empty.
uint32_t componentColour(const TInfor& c, int i) {
    if (i < 0 || i >= kMaxComponentColors) i = 0;
    const auto& q = c.colors[size_t(i)];
    uint32_t v = uint32_t(q[2]) | uint32_t(q[1]) << 8 | uint32_t(q[0]) << 16;
    if (v == 0xFFFFFF) return 0xFEFEFE;
    if (v == 0) return 0x010101;
    return v;
}

// Each component gives colorCount colours, clamped to 1..kMaxComponentColors. Colours past
// kMaxDesignColours are dropped.
std::vector<uint32_t> designColours(const std::vector<TInfor>& components) {
    std::vector<uint32_t> out;
    for (const TInfor& c : components)
        for (int i = 0; i < std::clamp(c.colorCount, 1, kMaxComponentColors); ++i)
            if (out.size() < size_t(kMaxDesignColours)) out.push_back(componentColour(c, i));
    return out;
}

uint32_t darkerShade(uint32_t colour) {
    const Hls h = hlsOf(colour);
    // Lightness drops by 0.1 and is floored at 0, keeping hue and saturation.
    return HLS2TColor(h.h, std::max(0.0, h.l - 0.1), h.s);
}

int32_t componentCountIn(const TInfor& c, uint8_t totalUnit) {
    const int32_t n = c.countUnit == totalUnit
                          ? c.count
                          : convertCount(double(std::max(c.count, 1)), c.countUnit, totalUnit);
    // The clamp to 1..INT16_MAX keeps the count inside the int16_t that yarnDiameter takes.
    return std::clamp<int32_t>(n, 1, INT16_MAX);
}

// Gives the least common multiple of the positive pitches; 12 and 18 give 12 / 6 × 18 = 36. Zeros
// are skipped. The result is 0 when no pitch is positive or the product would overflow.
int64_t twistRepeat(const std::vector<int>& pitches) {
    int64_t r = 0;
    for (int p : pitches) {
        if (p <= 0) continue;
        if (r == 0) {
            r = p;
            continue;
        }
        const int64_t g = std::gcd(r, int64_t(p));
        int64_t out = 0;
        if (__builtin_mul_overflow(r / g, int64_t(p), &out)) return 0;
        r = out;
    }
    return r;
}

// g is assigned only on success, so a failure leaves the caller's geometry as it was.
bool setupYarnGeometry(int32_t totalCount, uint8_t totalUnit, const std::vector<TInfor>& components,
                       int32_t tpi, int lengthPixels, YarnGeometry& g) {
    YarnGeometry n;
    const double R = kYarnMakerResolution;
    n.diameterPixels =
        yarnDiameter(kYarnMakerResolution, int16_t(std::clamp<int32_t>(totalCount, 1, INT16_MAX)), totalUnit);
    n.diameterMm = 25.4 / R * n.diameterPixels;
    const double D = n.diameterPixels;
    // A yarn thinner than kMinYarnBody pixels is drawn kMinYarnBody thick. Pitches and component
    // diameters are magnified by the same factor, so proportions hold.
    if (D >= kMinYarnBody) {
        n.thickness = std::min(int(D), kYarnPictureRows);
        n.pitchScale = 1.0;
    } else {
        n.thickness = kMinYarnBody;
        n.pitchScale = kMinYarnBody / D;
    }
    const double s = n.pitchScale;
    // Pitch is the pixel length of one turn, R × s / |tpi| rounded half up with a minimum of 1. A
    // tpi of 0 leaves the default pitch.
    if (tpi != 0) n.pitch = std::max(1, roundHalfUp(R * s / std::abs(double(tpi))));
    std::vector<int> pitches{n.pitch};
    for (const TInfor& c : components) {
        const double Dk =
            yarnDiameter(kYarnMakerResolution, int16_t(componentCountIn(c, totalUnit)), totalUnit);
        n.componentDiameters.push_back(std::clamp(int(s * Dk), 1, kYarnPictureRows));
        // A component with tpi 0 has pitch 0, which later means untwisted; it is skipped by
        // twistRepeat.
        const int pk = c.tpi != 0 ? std::max(1, roundHalfUp(R * s / std::abs(double(c.tpi)))) : 0;
        n.componentPitches.push_back(pk);
        pitches.push_back(pk);
    }
    n.repeat = twistRepeat(pitches);
    const double Z = 16.0 / s;
    n.scale = s;
    // With s = 3, Z = 5.33 gives zoomIn 5 and a scale of 3.2, so the scale is moved to a whole
    // zoom step.
    if (Z >= 2) {
        n.zoomIn = int(Z);
        n.zoomOut = 1;
        n.scale = 16.0 / n.zoomIn;
    } else {
        n.zoomIn = std::max(1, int(16 * D));
        n.zoomOut = 10;
    }
    n.lengthPixels = lengthPixels;
    const double w = std::round(lengthPixels * n.scale);
    // The length must fit int16_t and the width 1..kMaxYarnPictureWidth; the negated test also
    // rejects NaN.
    if (lengthPixels < 1 || lengthPixels > INT16_MAX || !(w >= 1) || w > kMaxYarnPictureWidth) return false;
    n.width = int(w);
    g = std::move(n);
    return true;
}

// The yarn's own TPI wins. A single component then falls back to the yarn's TPM, and several
// components use the component's TPI, then its TPM. The result is truncated, and 0 means no
// shading.
int shadingPitch(double s, int32_t yarnTpi, int32_t yarnTpm, int componentCount, const TInfor& c) {
    const double perInch = kYarnMakerResolution * s - 1;
    const double perMetre = kYarnPixelsPerMetre * s - 1;
    if (yarnTpi != 0) return std::max(0, int(perInch / std::abs(double(yarnTpi))));
    if (componentCount == 1) {
        // A twist below one turn per inch is known only per metre; without either there is none.
        return yarnTpm != 0 ? std::max(0, int(perMetre / std::abs(double(yarnTpm)))) : 0;
    }
    if (c.tpi != 0) return std::max(0, int(perInch / std::abs(double(c.tpi))));
    return c.tpm != 0 ? std::max(0, int(perMetre / std::abs(double(c.tpm)))) : 0;
}

// Fills 100 slots for random picks: every colour except the last takes as many slots as its first
// entry's value. The last colour fills the remainder. With three colours valued 30 and 20, slots
// 0–29 get 0, 30–49 get 1 and 50–99 get 2.
void melangeTable(const TInfor& c, uint8_t table[100]) {
    const int n = std::clamp(c.colorCount, 1, kMaxComponentColors);
    int pos = 0;
    for (int i = 0; i < n - 1 && pos < 100; ++i) {
        int density = 0;
        for (const TInforEntry& e : c.entries)
            if (e.colorIndex == i) {
                density = e.value;
                break;
            }
        for (int d = 0; d < density && pos < 100; ++d) table[pos++] = uint8_t(i);
    }
    while (pos < 100) table[pos++] = uint8_t(n - 1);
}

// Melange draws a random colour per pixel, but only when the design as a whole has more than one
// colour. Every other type builds one row and copies it down the strip. Direction 1 mirrors the
// row.
void fillColourPattern(TCorvanBitmap& strip, int top, int h, const TInfor& c, double s, SimRandom& random,
                       int designColourTotal) {
    const int W = strip.width();
    if (W <= 0 || h <= 0) return;
    const int n = std::clamp(c.colorCount, 1, kMaxComponentColors);
    uint32_t col[kMaxComponentColors];
    for (int i = 0; i < n; ++i) col[i] = componentColour(c, i);
    auto value = [&](int i) {
        for (const TInforEntry& e : c.entries)
            if (e.colorIndex == i) return int(e.value);
        return 0;
    };
    const bool mirror = c.twistDirection == 1;
    if (c.type == kYarnMelange && designColourTotal > 1) {
        uint8_t table[100];
        melangeTable(c, table);
        for (int y = top; y < top + h; ++y) {
            uint8_t* row = strip.scanLine(y);
            for (int k = 0; k < W; ++k) {
                const int x = mirror ? W - 1 - k : k;
                setPixel(row, x, col[table[random.next() % 100]]);
            }
        }
        return;
    }
    uint8_t* first = strip.scanLine(top);
    if (c.type == kYarnRainbow) {
        int b[kMaxComponentColors];
        // b holds running sums of the scaled colour lengths. The colour switches when k % L + 1
        // reaches the current bound. For lengths 3 and 2 this gives pixels 0–1 in colour 0 and 2–3
        // in colour 1. After that the pattern repeats every 5 pixels: 4–6 in colour 0, 7–8 in
        // colour 1.
        int64_t sum = 0;
        for (int i = 0; i < n; ++i) {
            sum += std::max(0, roundHalfUp(value(i) * s));
            b[i] = int(std::min<int64_t>(sum, INT32_MAX));
        }
        const int L = b[n - 1];
        int i = 0;
        for (int k = 0; k < W; ++k) {
            // All lengths 0: one colour, as there is no cycle to walk.
            if (L > 0 && b[i] == k % L + 1) i = (i + 1) % n;
            setPixel(first, mirror ? W - 1 - k : k, col[L > 0 ? i : 0]);
        }
    } else {
        pixel::fillSpan(first, 24, 0, W, col[0]);
    }
    for (int y = top + 1; y < top + h; ++y) std::memcpy(strip.scanLine(y), first, size_t(W) * 3);
}

// A pitch from 1 to 9 is raised to 10. firstLine slants the twist lines by moving each row's first
// line by (pitch / h) × y. With pitch 40, h 20 and y 5 this gives 40 for direction 0 and 21 for
// direction 1, while pitch 10 has no slant.
void shadeTwist(TCorvanBitmap& strip, int top, int h, const TInfor& c, int pitch, uint8_t direction) {
    const int W = strip.width();
    if (W <= 0 || h <= 0) return;
    if (pitch > 0 && pitch < 10) pitch = 10;
    const bool Z = direction == 1;
    auto firstLine = [&](int y) {
        const int u = pitch == 10 ? 0 : (pitch / h) * y;
        return pitch / 4 + (Z ? u + 1 : pitch - u);
    };
    if (c.type == kYarnNormal) {
        const Hls base = hlsOf(componentColour(c, 0));
        // The lightness of normal yarn rises by 0.015 per row over the upper half and falls over
        // the lower half, never above the base lightness, so the body looks round.
        double rowL = base.l - 0.05;
        for (int y = 0; y < h; ++y) {
            rowL += 2 * y < h ? 0.015 : -0.015;
            rowL = std::max(0.0, std::min(rowL, base.l));
            uint8_t* row = strip.scanLine(top + y);
            const uint32_t fill = HLS2TColor(base.h, rowL, base.s);
            pixel::fillSpan(row, 24, 0, W, fill);
            if (pitch <= 0) continue;
            // Each twist line darkens the half pitch before it: lightness falls to at least 0.75
            // of the row's, then climbs back.
            const double step = (rowL - 4.0 / 7.0 * rowL) / pitch;
            for (int64_t x = firstLine(y); x < W; x += pitch) {
                double lum = rowL;
                for (int64_t j = x - pitch / 2; j <= x - 2; ++j) {
                    lum += j < x - pitch / 4 ? -step : step;
                    lum = std::clamp(lum, 0.75 * rowL, rowL);
                    if (j > 0 && j < W) setPixel(row, int(j), HLS2TColor(base.h, lum, base.s));
                }
            }
        }
        return;
    }
    // Patterned yarn keeps its colours and only darkens the pixels near each line. Each pixel is
    // darkened from its own lightness.
    if (pitch <= 0) return;
    // Pattern colours are few: their lightness is looked up, not converted per pixel.
    const int n = std::clamp(c.colorCount, 1, kMaxComponentColors);
    uint32_t col[kMaxComponentColors];
    Hls hls[kMaxComponentColors];
    for (int i = 0; i < n; ++i) col[i] = componentColour(c, i), hls[i] = hlsOf(col[i]);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = strip.scanLine(top + y);
        for (int64_t x = firstLine(y); x < W; x += pitch) {
            int m = 0;
            for (int64_t j = x - pitch / 2; j <= x - 1; ++j) {
                m += j <= x - pitch / 4 ? 1 : -1;
                if (j < 0 || j >= W) continue;
                const uint32_t p = pixelAt(row, int(j));
                Hls ph;
                int i = 0;
                while (i < n && col[i] != p) ++i;
                ph = i < n ? hls[i] : hlsOf(p);
                const double step = (ph.l - 4.0 / 7.0 * ph.l) / pitch;
                const double lum = std::clamp(ph.l - m * step, 0.75 * ph.l, ph.l);
                setPixel(row, int(j), HLS2TColor(ph.h, lum, ph.s));
            }
        }
    }
}

// Rows are split in proportion to the diameters, with each strip getting at least 1. For T = 10
// and three equal diameters, 3, 3, 3 are raised to 4, 3, 3. For four equal diameters, 3 each
// becomes 3, 3, 3, 1. When T is below the strip count the sum stays above T, and renderYarn cuts
// the rows at T.
std::vector<int> stackedHeights(int T, const std::vector<int>& d) {
    const size_t n = d.size();
    std::vector<int> h(n, 1);
    if (n == 0) return h;
    double total = 0;
    for (int v : d) total += std::max(v, 1);
    std::vector<double> exact(n);
    int sum = 0;
    for (size_t k = 0; k < n; ++k) {
        exact[k] = T * std::max(d[k], 1) / total;
        h[k] = std::max(1, roundHalfUp(exact[k]));
        sum += h[k];
    }
    if (sum < T) {
        size_t most = 0;
        for (size_t k = 1; k < n; ++k)
            if (exact[k] - h[k] > exact[most] - h[most]) most = k;
        h[most] += T - sum;
    }
    // An excess comes off the last strip first, but every strip keeps a row.
    for (size_t k = n; k-- > 0 && sum > T;) {
        const int take = std::min(sum - T, h[k] - 1);
        h[k] -= take;
        sum -= take;
    }
    return h;
}

namespace {

// One strip's colours with their HLS values, worked out once per render.
struct StripHls {
    int n = 0;
    uint32_t col[kMaxComponentColors];
    Hls hls[kMaxComponentColors];
    bool melange = false;
};

void prepareStripHls(const TInfor& c, StripHls& s) {
    s.n = std::clamp(c.colorCount, 1, kMaxComponentColors);
    for (int i = 0; i < s.n; ++i) s.col[i] = componentColour(c, i), s.hls[i] = hlsOf(s.col[i]);
    s.melange = c.type == kYarnMelange;
}

// The colour's place among the strip's colours, the last when it is none of them.
const Hls& lookupHls(const StripHls& s, uint32_t p) {
    for (int i = 0; i < s.n; ++i)
        if (s.col[i] == p) return s.hls[i];
    return s.hls[s.n - 1];
}

// A run of N pixels of one strip, ending at `end` (exclusive), shaded as a rounded ply.
void shadeRun(uint8_t* row, int start, int end, const StripHls& s) {
    // Lightness works on a 0..100 scale, from 15 below the colour's own up to that colour. With N
    // = 14, peak is 8 and each step is L / 21. halfN is N / 2 truncated before it becomes a
    // double.
    const int N = end - start;
    const double halfN = N / 2;
    const int peak = 4 * N / 7;
    if (s.melange) {
        for (int q = 0; q < N; ++q) {
            const int x = end - 1 - q;
            const Hls& c = lookupHls(s, pixelAt(row, x));
            const double L = c.l * 100, sigma = L / (1.5 * N);
            double lum = q < halfN ? L - 15 + q * sigma : L - 15 + (peak - (q - halfN)) * sigma;
            lum = std::max(0.0, std::clamp(lum, L - 15, L));
            setPixel(row, x, HLS2TColor(c.h, lum / 100, c.s));
        }
        return;
    }
    // Outside melange the whole run takes the colour of its last pixel.
    const uint32_t last = pixelAt(row, end - 1);
    const Hls c = [&] {
        for (int i = 0; i < s.n; ++i)
            if (s.col[i] == last) return s.hls[i];
        return hlsOf(last);
    }();
    const double L = c.l * 100, sigma = L / (1.5 * N);
    double lum = L - 15;
    for (int q = 0; q < N; ++q) {
        const double v = std::max(0.0, std::clamp(lum, L - 15, L));
        setPixel(row, end - 1 - q, HLS2TColor(c.h, v / 100, c.s));
        lum += q < peak ? sigma : -sigma;
    }
}

// The span is clipped to 0..W, so callers can pass ends outside the row.
void whiteSpan(uint8_t* row, int W, int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, W);
    if (to > from) std::memset(row + 3 * from, 0xFF, size_t(to - from) * 3);
}

// The components are drawn as diagonal bands at theta = asin(S / pitch), which is defined because
// this runs only when S < pitch. Each pixel is rotated into u along the band and v across it. v
// mod S picks a band row, and u mod the component's pitch picks the strip column. Runs of one
// strip are shaded as rounded plies.
void combineBand(const YarnRenderInput& in, YarnRenderScratch& sc, TCorvanBitmap& body) {
    const YarnGeometry& g = in.geometry;
    const int W = g.width, T = g.thickness, n = int(in.components.size());
    const std::vector<int>& d = g.componentDiameters;
    int cum[kMaxYarnComponents + 1] = {0};
    for (int k = 0; k < n; ++k) cum[k + 1] = cum[k] + d[size_t(k)];
    const int S = cum[n];
    const double theta = std::asin(double(S) / g.pitch);
    const double cs = std::cos(theta), sn = std::sin(theta);
    const bool Z = in.twistDirection == 1;
    const int O = int(W * sn + T * cs);
    StripHls hls[kMaxYarnComponents];
    for (int k = 0; k < n; ++k) prepareStripHls(in.components[size_t(k)], hls[k]);
    // e sets how much of each run's ends is whitened on the top and bottom rows, rounding the ply
    // tips.
    const int e = int(T / (3 * std::tan(theta)));
    // Which strip each band row belongs to, and its row in the strip.
    int stripOf[kYarnPictureRows * kMaxYarnComponents], rowOf[kYarnPictureRows * kMaxYarnComponents];
    // With diameters 4 and 6, cum is 0, 4, 10: row m = 5 is strip 1, row 1, or row 4 under
    // direction 1. The arrays are large enough because each component diameter is clamped to
    // kYarnPictureRows.
    for (int m = 0; m < S; ++m) {
        int k = 0;
        while (cum[k + 1] <= m) ++k;
        stripOf[m] = k;
        rowOf[m] = Z ? cum[k + 1] - m - 1 : m - cum[k];
    }
    sc.rowStrip.resize(size_t(W));
    int8_t* idx = sc.rowStrip.data();
    for (int y = 0; y < T; ++y) {
        uint8_t* row = body.scanLine(y);
        for (int x = 0; x < W; ++x) {
            int u, v, m;
            if (Z) {
                u = int(x * cs + y * sn);
                v = int(y * cs - x * sn + W * sn);
                m = posMod(int64_t(O) - v - 1, S);
            } else {
                u = int(x * cs - y * sn + T * sn + 0.5);
                v = int(x * sn + y * cs);
                m = v % S;
            }
            // Corners that rotate to negative coordinates stay white and are marked -1, so no run
            // is shaded there.
            if (u < 0 || v < 0) {
                setPixel(row, x, kWhite24);
                idx[x] = -1;
                continue;
            }
            const int k = stripOf[m];
            const int pk = g.componentPitches[size_t(k)];
            int col = pk > 0 ? u % pk : u;
            if (col >= W) col %= W;
            std::memcpy(row + 3 * x, sc.strips[size_t(k)].scanLine(rowOf[m]) + 3 * col, 3);
            idx[x] = int8_t(k);
        }
        const bool edgeRow = y == 0 || y == T - 1;
        for (int x = 0; x < W;) {
            if (idx[x] < 0) {
                ++x;
                continue;
            }
            const int start = x, k = idx[x];
            while (x < W && idx[x] == k) ++x;
            shadeRun(row, start, x, hls[k]);
            if (edgeRow) {
                whiteSpan(row, W, start, std::min(x, start + (e + 1) / 2));
                whiteSpan(row, W, std::max(start, x - e / 2), x);
            }
        }
    }
}

// Used when the pitch does not exceed the combined diameter. Each component becomes a segment a[k]
// pixels long, in proportion to its diameter over one pitch and capped at that diameter. The
// segments repeat across every row. With diameters 6 and 4 and pitch 5, the segments are 3 and 2.
void combineSegments(const YarnRenderInput& in, YarnRenderScratch& sc, TCorvanBitmap& body) {
    const YarnGeometry& g = in.geometry;
    const int W = g.width, T = g.thickness, n = int(in.components.size());
    const std::vector<int>& d = g.componentDiameters;
    int S = 0;
    for (int k = 0; k < n; ++k) S += d[size_t(k)];
    int a[kMaxYarnComponents], b[kMaxYarnComponents];
    bool any = false;
    for (int k = 0; k < n; ++k) {
        a[k] = std::min(roundHalfUp(double(d[size_t(k)]) / S * g.pitch), d[size_t(k)]);
        any = any || a[k] > 0;
    }
    // Segments that all round to nothing would never move along the row.
    if (!any)
        for (int k = 0; k < n; ++k) a[k] = 1;
    // b is the half-width of the white notch at each segment boundary on the edge rows: an eighth
    // of the segment, or a quarter when that rounds to 0.
    for (int k = 0; k < n; ++k) b[k] = a[k] / 8 ? a[k] / 8 : a[k] / 4;
    const int p1 = g.componentPitches[0];
    sc.rowColour.resize(size_t(kMaxYarnComponents) * kYarnPictureRows);
    uint32_t* seg = sc.rowColour.data();
    for (int j = 0; j < T; ++j) {
        uint8_t* row = body.scanLine(T - 1 - j);
        // Rows are filled from the bottom up. Each row samples the strips at column j mod the
        // first component's pitch, and the segment's later half is darker.
        int cj = p1 > 0 ? j % p1 : j;
        if (cj >= W) cj %= W;
        for (int k = 0; k < n; ++k) {
            const TCorvanBitmap& strip = sc.strips[size_t(k)];
            for (int l = 0; l < a[k]; ++l) {
                const uint32_t p = pixelAt(strip.scanLine(std::min(l, d[size_t(k)] - 1)), cj);
                seg[k * kYarnPictureRows + l] = l > a[k] / 2 ? darkerShade(p) : p;
            }
        }
        for (int x = 0, k = 0; x < W; k = (k + 1) % n)
            for (int l = 0; l < a[k] && x < W; ++l, ++x) setPixel(row, x, seg[k * kYarnPictureRows + l]);
    }
    for (int y : {0, T - 1}) {
        uint8_t* row = body.scanLine(y);
        for (int x = 0, k = 0; x < W; k = (k + 1) % n) {
            if (a[k] == 0) continue;
            whiteSpan(row, W, x - b[k], x + b[k]);
            x += a[k];
        }
    }
}

} // namespace

// Validates the geometry against the components before sizing anything. Per-stage CPU times are
// added into stages when it is given. A single component is shaded as one strip. Several
// components without a yarn pitch are stacked. Otherwise they are combined as bands or segments.
// The body is then centred vertically in a white base.
bool renderYarn(const YarnRenderInput& in, SimRandom& random, TCorvanBitmap& base, YarnRenderScratch& sc,
                YarnMakeStages* stages) {
    const YarnGeometry& g = in.geometry;
    const int W = g.width, T = g.thickness, n = int(in.components.size());
    if (W <= 0 || W > kMaxYarnPictureWidth || T <= 0 || T > kYarnPictureRows || n < 1 ||
        n > kMaxYarnComponents || g.componentDiameters.size() != size_t(n) ||
        g.componentPitches.size() != size_t(n))
        return false;
    if (!base.EnsureSize(W, kYarnPictureRows, nullptr, 24) || !sc.body.EnsureSize(W, T, nullptr, 24))
        return false;
    // The colour total over all components decides whether melange components get random pixels.
    int colourTotal = 0;
    for (const TInfor& c : in.components) colourTotal += std::clamp(c.colorCount, 1, kMaxComponentColors);
    auto t = Clock::now();
    // Each lap adds the time since the last mark to one stage field and restarts the clock.
    auto lap = [&](int64_t YarnMakeStages::*field) {
        if (stages) stages->*field += nsSince(t);
        t = Clock::now();
    };
    const double s = g.scale;
    TCorvanBitmap& body = sc.body;
    if (n == 1) {
        const TInfor& c = in.components[0];
        fillColourPattern(body, 0, T, c, s, random, colourTotal);
        lap(&YarnMakeStages::stripsNs);
        shadeTwist(body, 0, T, c, shadingPitch(s, in.tpi, in.tpm, 1, c), in.twistDirection);
        lap(&YarnMakeStages::shadingNs);
    } else if (g.pitch == 0) {
        const std::vector<int> h = stackedHeights(T, g.componentDiameters);
        int top = 0;
        for (int k = 0; k < n && top < T; ++k) {
            const TInfor& c = in.components[size_t(k)];
            const int rows = std::min(h[size_t(k)], T - top);
            fillColourPattern(body, top, rows, c, s, random, colourTotal);
            lap(&YarnMakeStages::stripsNs);
            shadeTwist(body, top, rows, c, shadingPitch(s, in.tpi, in.tpm, n, c), c.twistDirection);
            lap(&YarnMakeStages::shadingNs);
            top += rows;
        }
    } else {
        // Strips are only ever grown, so the scratch is reused between renders.
        if (sc.strips.size() < size_t(n)) sc.strips.resize(size_t(n));
        for (int k = 0; k < n; ++k) {
            const int dk = g.componentDiameters[size_t(k)];
            if (!sc.strips[size_t(k)].EnsureSize(W, dk, nullptr, 24)) return false;
            fillColourPattern(sc.strips[size_t(k)], 0, dk, in.components[size_t(k)], s, random, colourTotal);
        }
        lap(&YarnMakeStages::stripsNs);
        int S = 0;
        for (int d : g.componentDiameters) S += d;
        // asin(S / pitch) in combineBand needs pitch > S, so smaller pitches use segments.
        if (g.pitch > S)
            combineBand(in, sc, body);
        else
            combineSegments(in, sc, body);
        lap(&YarnMakeStages::combinationNs);
    }
    base.FillRect(kWhite24, 0, 0, W, kYarnPictureRows);
    const int top = (kYarnPictureRows - T) / 2;
    for (int y = 0; y < T; ++y) std::memcpy(base.scanLine(top + y), body.scanLine(y), size_t(W) * 3);
    if (in.hair) {
        // The clock restarts, so the centring copy does not count towards the hair time.
        t = Clock::now();
        addHair(base, T, in.hairDensity, in.hairLength, in.twistDirection, random);
        lap(&YarnMakeStages::hairNs);
    }
    return true;
}

// Hairs grow from 2 × density / T start rows, for example 4 rows with density 20 and T 10. The
// first third of those rows start near the body's top, the middle third further in, and the last
// third lower, always different from the previous row. Each hair is a short random walk whose
// direction turns by at most two of eight steps on every second step.
void addHair(TCorvanBitmap& pic, int T, int density, int lengthPercent, uint8_t direction,
             SimRandom& random) {
    if (density <= 0 || lengthPercent <= 0 || pic.empty()) return;
    static constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    const int W = pic.width(), H = pic.height();
    const int t = (kYarnPictureRows - T) / 2;
    const int m = 2 * density / T;
    const int sign = direction == 1 ? -1 : 1;
    int previous = -1;
    for (int i = 0; i < m; ++i) {
        int y0;
        do {
            const int r = random.next();
            if (i < m / 3)
                y0 = t + r % 3;
            else if (i <= 2 * m / 3)
                y0 = t + 3 + r % 4;
            else
                y0 = t + 7 + r % 3;
        } while (y0 == previous);
        previous = y0;
        if (y0 < 0 || y0 >= H) continue;
        const bool down = y0 >= 50;
        for (int x = 0; x < W;) {
            int sy = y0;
            // A white start pixel takes its colour from the neighbouring row on the body side.
            if (pixelAt(pic.scanLine(y0), x) == kWhite24) sy = down ? y0 - 1 : y0 + 1;
            const Hls c = hlsOf(pixelAt(pic.scanLine(sy), x));
            // The hair is 0.003 darker than its source, and never lighter than it.
            double L = std::clamp(c.l - 0.003, 0.2, 1.0);
            L = std::max(0.0, std::min(std::max(L, c.l - 0.08), c.l));
            const uint32_t colour = HLS2TColor(c.h, L, c.s);
            const int q = 1 + random.next() % 3;
            // The length is a share of the margin above or below the body, divided by a random
            // 1..3.
            const int steps = int((kYarnPictureRows - T) * 0.5 * lengthPercent / 100.0 / q + 1);
            int dir = 4, px = x, py = sy;
            for (int st = 0; st < steps; ++st) {
                const int dx = kDx[dir] * sign, dy = kDy[dir];
                if (down)
                    px -= dx, py += dy;
                else
                    px += dx, py -= dy;
                if (px >= 0 && px < W && py >= 0 && py < H) setPixel(pic.scanLine(py), px, colour);
                if (st % 2 == 1) {
                    int nd;
                    do nd = random.next() % 8;
                    while (std::min((nd - dir + 8) % 8, (dir - nd + 8) % 8) > 2);
                    dir = nd;
                }
            }
            const int k = 1 + random.next() % 5;
            // Hairs are 1 to 5 × 200 / density columns apart: 10 to 50 at density 20.
            x += int(k * 200.0 / density);
        }
    }
}

// Each stored pixel that is neither 0 nor white is snapped to a design colour within ±1 per
// channel. Failing that it is snapped to a darker shade of one, and failing that it becomes the
// first colour. Every pixel written is made visible in the mask. Rows missing from a short stored
// picture are left as they are.
void rebuildFancy(const std::vector<uint8_t>& stored, int storedWidth, const std::vector<uint32_t>& colours,
                  TCorvanBitmap& fancy, TCorvanBitmap& mask) {
    if (colours.empty() || storedWidth <= 0 || fancy.empty() || mask.empty()) return;
    std::vector<uint32_t> dark(colours.size());
    for (size_t i = 0; i < colours.size(); ++i) dark[i] = darkerShade(colours[i]);
    const int w = std::min(storedWidth, fancy.width());
    const int h = std::min(kYarnPictureRows, fancy.height());
    const size_t stride = size_t(storedWidth) * 3;
    for (int y = 0; y < h; ++y) {
        if ((size_t(y) + 1) * stride > stored.size()) break;
        const uint8_t* src = stored.data() + size_t(y) * stride;
        uint8_t* row = fancy.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixelAt(src, x);
            if (p == 0 || p == kWhite24) continue;
            uint32_t out = colours[0];
            bool found = false;
            for (uint32_t c : colours)
                if (near1(p, c)) {
                    out = c, found = true;
                    break;
                }
            if (!found)
                for (uint32_t c : dark)
                    if (near1(p, c)) {
                        out = c;
                        break;
                    }
            setPixel(row, x, out);
            putMask(mask, x, y, false);
        }
    }
}

void setAsideFancy(const TCorvanBitmap& fancy, const TCorvanBitmap& mask,
                   const std::vector<uint32_t>& colours, KeptFancy& kept) {
    kept.fancy = fancy;
    kept.mask = mask;
    kept.colours = colours;
    // held needs both pictures, so an empty layer is never put back.
    kept.held = !fancy.empty() && !mask.empty();
}

// Colours are mapped by index: kept colour i becomes new colour i, and a darker kept shade becomes
// the darker shade of new colour i. An index past the new list, or a pixel matching nothing, takes
// the first new colour. Only the overlap of the two sizes is copied.
void putBackFancy(KeptFancy& kept, const std::vector<uint32_t>& colours, TCorvanBitmap& fancy,
                  TCorvanBitmap& mask) {
    if (kept.held && !colours.empty() && !fancy.empty() && !mask.empty()) {
        std::vector<uint32_t> dark(kept.colours.size());
        for (size_t i = 0; i < dark.size(); ++i) dark[i] = darkerShade(kept.colours[i]);
        // The kept layer may be wider or narrower than the new picture.
        const int w = std::min({kept.fancy.width(), fancy.width(), kept.mask.width(), mask.width()});
        const int h = std::min({kept.fancy.height(), fancy.height(), kept.mask.height(), mask.height()});
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = kept.fancy.scanLine(y);
            uint8_t* row = fancy.scanLine(y);
            for (int x = 0; x < w; ++x) {
                const bool transparent = maskSet(kept.mask, x, y);
                putMask(mask, x, y, transparent);
                uint32_t p = pixelAt(src, x);
                if (p != 0 && p != kWhite24) {
                    size_t index = 0;
                    bool isDark = false, found = false;
                    for (size_t i = 0; i < kept.colours.size() && !found; ++i)
                        if (near1(p, kept.colours[i])) index = i, found = true;
                    for (size_t i = 0; i < dark.size() && !found; ++i)
                        if (near1(p, dark[i])) index = i, found = isDark = true;
                    p = index < colours.size() ? colours[index] : colours[0];
                    if (isDark) p = darkerShade(p);
                }
                setPixel(row, x, p);
            }
        }
    }
    // The new colours are recorded even when nothing was held, so a later put back maps from them.
    kept.colours = colours;
}

bool composeFancy(const TCorvanBitmap& base, const TCorvanBitmap& fancy, const TCorvanBitmap& mask,
                  TCorvanBitmap& out) {
    if (base.empty() || !out.EnsureSize(base.width(), base.height(), nullptr, 24)) return false;
    const int W = base.width(), H = base.height();
    // When the fancy layer or mask is smaller than the base, the output is just the base.
    const bool layered = fancy.width() >= W && fancy.height() >= H && mask.width() >= W && mask.height() >= H;
    for (int y = 0; y < H; ++y) {
        uint8_t* o = out.scanLine(y);
        std::memcpy(o, base.scanLine(y), size_t(W) * 3);
        if (!layered) continue;
        const uint8_t* f = fancy.scanLine(y);
        const uint8_t* mrow = mask.scanLine(y);
        for (int x = 0; x < W; ++x)
            if (!((mrow[x >> 3] >> (7 - (x & 7))) & 1)) std::memcpy(o + 3 * x, f + 3 * x, 3);
    }
    return true;
}

std::vector<uint8_t> yarnImportImage(const TCorvanBitmap& composed) {
    const int W = composed.width();
    std::vector<uint8_t> out(size_t(W) * 3 * kYarnPictureRows, 0xFF);
    // Rows past the picture's height and the last 10 rows stay white.
    for (int y = 0; y + 10 < std::min(kYarnPictureRows, composed.height()); ++y)
        std::memcpy(out.data() + size_t(y) * W * 3, composed.scanLine(y + 10), size_t(W) * 3);
    return out;
}

// The overview is at least 800 columns wide and the full picture height, filled white. The
// composed picture is scaled down by s and placed centred, 10 rows higher. Scaled rows falling
// outside the overview are skipped.
bool makeOverview(const TCorvanBitmap& composed, double s, double D, TCorvanBitmap& overview) {
    if (composed.empty() || !(s > 0)) return false;
    const int w = std::max(1, int(std::lround(composed.width() / s)));
    const int h = std::clamp(int(std::lround(kYarnPictureRows / s)), 1, kYarnPictureRows);
    if (!overview.EnsureSize(std::max(800, w), kYarnPictureRows, nullptr, 24)) return false;
    overview.FillRect(kWhite24, 0, 0, overview.width(), kYarnPictureRows);
    TCorvanBitmap scaled;
    if (!scaled.Create(w, h, nullptr, 24) || !StretchPicture(composed, scaled, D < 2)) return false;
    const int top = int((kYarnPictureRows - kYarnPictureRows / s) * 0.5 - 10);
    for (int y = 0; y < h; ++y)
        if (top + y >= 0 && top + y < kYarnPictureRows)
            std::memcpy(overview.scanLine(top + y), scaled.scanLine(y), size_t(w) * 3);
    return true;
}

} // namespace kentra
