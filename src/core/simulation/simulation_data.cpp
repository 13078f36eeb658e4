/*
 * Gives the simulation settings their reading defaults, writes and reads them as a versioned
 * binary block, dumps them as JSON, and turns the window's edit texts into settings. read first
 * calls setReadingDefaults, so items that a block's version predates keep the default. write
 * always emits the full current layout after kCurrentVersion, in the order read expects for
 * version 6. applySimulationSettings parses the texts, clamps them and writes the corrections back
 * into the texts. It then derives fabricWpi, the two pixel pitches and the tile counts that fill
 * the picture box.
 */
#include "core/simulation/simulation_data.h"

#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"
#include "core/io/json_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kentra {

void SimulationData::setReadingDefaults() {
    fabricCpc = 20.0;
    fabricWpi = 28.0;
    fabricWidth = 54.0;
    tilesDown = 1;
    tilesAcross = 1;
    backView = 0;
    colorOnColor = 0;
    fuzz = 0;
    background = 0x808080;
    zoomWhole = 4;
    zoomTenths = 0;
    effect = 0;
    intensity = 4;
    invertShade = 0;
    optimize = 1;
}

void SimulationData::write(BinWriter& w) const {
    w.i32(kCurrentVersion);
    w.f64(fabricCpc);
    w.f64(fabricWpi);
    w.f64(fabricWidth);
    w.f64(walePixels);
    w.f64(coursePixels);
    w.i32(tilesDown);
    w.i32(tilesAcross);
    w.u8(backView);
    w.u8(colorOnColor);
    w.i32(fuzz);
    w.i32(background);
    w.i32(zoomWhole);
    w.i32(zoomTenths);
    w.i32(effect);
    w.i32(intensity);
    w.u8(invertShade);
    w.u8(optimize);
    w.u8(randomness);
}

bool SimulationData::read(BinReader& r) {
    setReadingDefaults();
    const int v = r.i32();
    if (r.failed()) return false;
    // A version of zero or below is accepted with nothing read past it: every field keeps its
    // reading default and version keeps its old value.
    if (v <= 0) return true;
    // Every item is taken only after it was read whole.
    auto f64 = [&r](double& out) {
        double d = r.f64();
        if (r.ok()) out = d;
    };
    auto i32 = [&r](int& out) {
        int x = r.i32();
        if (r.ok()) out = x;
    };
    auto u8 = [&r](uint8_t& out) {
        uint8_t b = r.u8();
        if (r.ok()) out = b;
    };
    f64(fabricCpc);
    f64(fabricWpi);
    f64(fabricWidth);
    f64(walePixels);
    f64(coursePixels);
    i32(tilesDown);
    i32(tilesAcross);
    u8(backView);
    // colorOnColor arrived in version 5 but sits right after backView in the stream, so a version
    // 4 block goes straight on to fuzz.
    if (v >= 5) u8(colorOnColor);
    i32(fuzz);
    i32(background);
    i32(zoomWhole);
    if (v >= 2) i32(zoomTenths);
    if (v >= 3) {
        i32(effect);
        i32(intensity);
    }
    if (v >= 4) {
        u8(invertShade);
        u8(optimize);
    }
    if (v >= 6) u8(randomness);
    if (r.failed()) return false;
    // The version is raised only on a fully successful read, so a later write stores the current
    // layout.
    version = kCurrentVersion;
    return true;
}

void SimulationData::toJson(JsonWriter& j) const {
    j.beginObject();
    j.field("version", version);
    j.field("fabricCpc", fabricCpc);
    j.field("fabricWpi", fabricWpi);
    j.field("fabricWidth", fabricWidth);
    j.field("walePixels", walePixels);
    j.field("coursePixels", coursePixels);
    j.field("tilesDown", tilesDown);
    j.field("tilesAcross", tilesAcross);
    j.field("backView", int(backView));
    j.field("colorOnColor", int(colorOnColor));
    j.field("fuzz", fuzz);
    j.field("background", background);
    j.field("zoomWhole", zoomWhole);
    j.field("zoomTenths", zoomTenths);
    j.field("effect", effect);
    j.field("intensity", intensity);
    j.field("invertShade", int(invertShade));
    j.field("optimize", int(optimize));
    j.field("randomness", int(randomness));
    j.endObject();
}

// Accepts only digits and dots: "2.3" gives 2.3f, while "", ".", "1.2.3" and "-1" are refused. A
// run of digits too long for a float makes strtof return infinity, and isfinite then rejects it.
bool parseSettingNumber(const std::string& text, float& value) {
    int digits = 0, dots = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++dots;
        else
            return false;
    }
    if (digits == 0 || dots > 1) return false;
    value = std::strtof(text.c_str(), nullptr);
    return std::isfinite(value);
}

namespace {

// Leading zeros are fine ("007" gives 7); an empty text, any non-digit, or a value above INT_MAX
// is refused before it can overflow.
bool parseDigits(const std::string& text, int& value) {
    if (text.empty()) return false;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        if (v > 2147483647) return false;
    }
    value = int(v);
    return true;
}

// Repeats needed to fill a box side, one more than fit whole.
int tileCount(int box, double repeatPixels) {
    // Example: a box of 500 with a repeat of 14 pixels gives 500/14 + 1 = 36.7, so 36. A box of 0
    // gives 1. A NaN or huge quotient fails the comparison and returns INT_MAX.
    double n = box / repeatPixels + 1;
    if (!(n < 2147483647.0)) return 2147483647;
    return n < 1 ? 1 : int(n);
}

} // namespace

bool applySimulationSettings(SimulationData& data, SimulationSettingTexts& texts,
                             const SimulationGeometry& geometry) {
    // Empty edits are filled first, so they always parse; width and CPC "0" are then raised to 1
    // below.
    if (texts.zoom.empty()) texts.zoom = std::string("4.0");
    if (texts.width.empty()) texts.width = std::string("0");
    if (texts.cpc.empty()) texts.cpc = std::string("0");
    float width, cpc, z;
    int fuzz;
    if (!parseSettingNumber(texts.width, width) || !parseSettingNumber(texts.cpc, cpc) ||
        !parseSettingNumber(texts.zoom, z) || !parseDigits(texts.fuzz, fuzz))
        return false;
    // A machine without gauge or width gives no wale density to simulate with.
    if (geometry.gauge <= 0 || !(geometry.mainWidth > 0)) return false;

    if (width < 1) {
        width = 1;
        texts.width = std::string("1");
    }
    if (cpc < 1) {
        cpc = 1;
        texts.cpc = std::string("1");
    } else if (cpc > 100) {
        cpc = 100;
        texts.cpc = std::string("100");
    }
    // Single-precision product, so that 2.3 gives 23 tenths.
    int whole = int(z);
    // Example: "2.3" gives whole 2 and tenths 23, so zoomTenths is 3. "0.5" gives whole 0, which
    // becomes 1.0 with zoomTenths 0.
    float tenthsProduct = z * 10.0f;
    int tenths = tenthsProduct >= 2147483647.0f ? 2147483647 : int(tenthsProduct);
    if (whole < 1) {
        texts.zoom = std::string("1.0");
        whole = 1;
        tenths = 10;
    } else if (whole > 100) {
        texts.zoom = std::string("100");
        whole = 100;
        tenths = 1000;
    }
    data.zoomWhole = whole;
    data.zoomTenths = tenths - 10 * whole;
    data.fabricWidth = width;
    // Width is at least 1 here, so there is no division by zero. Gauge 28 on a 54 inch machine
    // shown at 54 inches gives 28 wpi.
    data.fabricWpi = geometry.gauge * geometry.mainWidth / data.fabricWidth;
    data.fabricCpc = cpc;
    data.fuzz = fuzz;
    data.backView = texts.backView ? 1 : 0;
    data.background = texts.background;

    const int wales = geometry.repeatWales > 0 ? geometry.repeatWales : 1;
    const int courses = geometry.courseCount > 0 ? geometry.courseCount : 1;
    const double zoom = data.zoom();
    // At zoom 4.0 with 28 wpi and 20 CPC: walePixels = 4 × 104.14 / 28 ≈ 14.88 and coursePixels =
    // 4 × 41 / 20 = 8.2.
    data.walePixels = zoom * (SimulationData::kPixelsPerInch / data.fabricWpi);
    data.coursePixels = zoom * (SimulationData::kPixelsPerCm / data.fabricCpc);
    // Counted in whole repeats as the picture is made of them: a repeat one needle wide loses up
    // to a pixel to truncation, and counting the exact width left a strip of the box uncovered.
    data.tilesAcross = tileCount(geometry.boxWidth, std::max(1.0, std::trunc(wales * data.walePixels)));
    data.tilesDown = tileCount(geometry.boxHeight, std::max(1.0, std::trunc(courses * data.coursePixels)));
    return true;
}

} // namespace kentra
