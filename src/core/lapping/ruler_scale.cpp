/*
 * Computes where ruler ticks fall and what they say. rulerScale picks the minor-tick spacing and
 * value step for a unit, dpi and zoom; the ticks template walks from the scroll start in steps of
 * that spacing, maps each offset to a pixel through a band-specific position function and stops
 * when a stop test fires. Each tick's index, counted from the ruler's origin, sets its level
 * through rulerTickLevel and, every divisions ticks, its label through rulerLabel, which uses
 * reducedFraction for inches. The band functions differ only in the position and stop lambdas they
 * pass.
 */
#include "core/lapping/ruler_scale.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

namespace kentra {

namespace {

// Ticks never exceed this many per band, whatever scale a caller sets.
constexpr int64_t kMaxTicks = 1 << 20;

template <class Pos, class Stop>
std::vector<RulerTick> ticks(RulerUnit unit, int dpi, double zoom, int start, Pos pos, Stop stop) {
    std::vector<RulerTick> out;
    if (dpi <= 0 || !(zoom > 0)) return out;
    const RulerScale sc = rulerScale(unit, dpi, zoom);
    if (!(sc.spacing > 0)) return out;
    // S is the scroll start in minor ticks, U its whole part, V its fraction. Example: start 25,
    // zoom 1, spacing 10 give S = 2.5, so the first tick lies at offset 5 with index 3.
    const double S = start * zoom / sc.spacing;
    const double U = std::floor(S), V = S - U;
    for (int64_t count = (V > 0 ? 1 : 0); count < kMaxTicks; ++count) {
        const double offset = (double(count) - V) * sc.spacing;
        const double p = pos(offset);
        // Also stops on NaN or huge positions before the int conversion.
        if (!(std::fabs(p) < 1e9)) break;
        const int at = int(p); // truncation toward zero
        if (stop(at)) break;
        RulerTick t;
        t.pos = at;
        t.index = count + int64_t(U);
        t.level = rulerTickLevel(unit, t.index, sc.divisions);
        // The label value is index * step: with inches, index 16 and step 1/8 label 2.
        t.labelled = t.index % sc.divisions == 0;
        if (t.labelled) t.label = rulerLabel(unit, double(t.index) * sc.step);
        out.push_back(std::move(t));
    }
    return out;
}

} // namespace

RulerScale rulerScale(RulerUnit unit, int dpi, double zoom) {
    RulerScale s;
    switch (unit) {
    case RulerUnit::Inch:
        s = {8, 3, dpi * zoom / 8, 1.0 / 8};
        break;
    case RulerUnit::Cm:
        // 0.3937007874 inches per centimetre turns pixels per inch into pixels per centimetre,
        // split into ten millimetre ticks.
        s = {10, 4, dpi * zoom * 0.3937007874 / 10, 1.0 / 10};
        break;
    case RulerUnit::Dot:
        // Dot ignores dpi: ten pixels per minor tick at zoom 1.
        s = {10, 4, 100 * zoom / 10, 1.0 / 10};
        break;
    }
    if (!(s.spacing > 0) || !std::isfinite(s.spacing)) return s;
    const double N = s.divisions;
    if (zoom >= 1) {
        while (s.spacing >= 3 * N) s.spacing /= N, s.step /= N;
    } else {
        while (s.spacing <= N) s.spacing *= N, s.step *= N;
    }
    return s;
}

int rulerTickLevel(RulerUnit unit, int64_t index, int divisions) {
    const int64_t m = index % divisions;
    // Inches have no half-mark level; for the other units m == 5 marks the half.
    if (unit == RulerUnit::Inch) return m == 0 ? 1 : 2;
    if (m == 0) return 0;
    return m == 5 ? 2 : 3;
}

std::pair<int32_t, int32_t> reducedFraction(double v) {
    // NaN and negatives give 0/1; values at or beyond INT32_MAX give INT32_MAX/1.
    if (!(v >= 0) || v >= 2147483647.0) return {int32_t(v >= 0 ? std::numeric_limits<int32_t>::max() : 0), 1};
    int64_t num = int64_t(std::floor(v)), den = 1;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15f", v - std::floor(v));
    const char* d = buf;
    while (*d && *d != '.') ++d;
    if (*d == '.') ++d;
    int taken = 0;
    while (taken < 10 && d[taken] >= '0' && d[taken] <= '9') {
        // Digits stop when one more would push the denominator or numerator past int32; the next
        // digit then only rounds.
        if (den > 214748364) break;
        const int digit = d[taken] - '0';
        if (num > (std::numeric_limits<int32_t>::max() - digit) / 10) break;
        num = num * 10 + digit, den *= 10;
        ++taken;
    }
    if (d[taken] >= '5' && d[taken] <= '9' && num < std::numeric_limits<int32_t>::max()) ++num;
    // Example: 0.375 takes nine digits, 375000000/1000000000, which reduces to 3/8.
    const int64_t g = std::gcd(num, den);
    if (g > 1) num /= g, den /= g;
    return {int32_t(num), int32_t(den)};
}

std::string rulerLabel(RulerUnit unit, double value) {
    char buf[64];
    if (unit == RulerUnit::Inch) {
        const auto [n, d] = reducedFraction(value);
        if (d == 1)
            std::snprintf(buf, sizeof buf, "%d", n);
        else
            std::snprintf(buf, sizeof buf, "%d/%d", n, d);
    } else {
        // Cm and Dot: 1.5 prints as "1.50".
        std::snprintf(buf, sizeof buf, "%.2f", value);
    }
    return buf;
}

std::vector<RulerTick> rulerBottomTicks(RulerUnit unit, int dpi, double zoom, int startX, int width,
                                        int thick) {
    const int len = width - thick;
    if (len <= 0) return {};
    return ticks(
        unit, dpi, zoom, startX, [&](double off) { return double(len) - off; }, [](int x) { return x < 0; });
}

std::vector<RulerTick> rulerRightTicks(RulerUnit unit, int dpi, double zoom, int startY, int height,
                                       int thick) {
    const int len = height - thick;
    if (len <= 0) return {};
    return ticks(
        unit, dpi, zoom, startY, [&](double off) { return double(len) - 1 - off; },
        [](int y) { return y < 0; });
}

std::vector<RulerTick> singleRulerTicks(RulerUnit unit, RulerOrientation o, int dpi, double zoom, int start,
                                        int width, int height) {
    switch (o) {
    case RulerOrientation::RHori:
        return ticks(
            unit, dpi, zoom, start, [](double off) { return double(int64_t(off)); },
            [&](int x) { return x > width; });
    case RulerOrientation::RVert:
        return ticks(
            unit, dpi, zoom, start, [](double off) { return double(int64_t(off)); },
            [&](int y) { return y > height; });
    case RulerOrientation::BVert:
        return ticks(
            unit, dpi, zoom, start, [&](double off) { return double(height - int64_t(off) - 1); },
            [](int y) { return y < 0; });
    }
    return {};
}

int singleRulerTickEnd(int extent, int tickDivisor, int level) {
    if (tickDivisor <= 0) return extent;
    // Example: extent 20, P 4, level 3 ends at 15; a P of 0 or less spans the extent.
    return int(double(extent) / tickDivisor * level);
}

int bandTickEnd(int extent, int thick, int tickDivisor, int level) {
    if (tickDivisor <= 0) return extent;
    // thick / P is integer division: extent 30, thick 20, P 4, level 2 ends at 20; level 0 spans
    // the full extent.
    return extent - level * (thick / tickDivisor);
}

} // namespace kentra
