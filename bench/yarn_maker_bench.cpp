// The Yarn Maker's Make: a four-component twisted yarn at W = 2,000 and 20,000 pixels and a
// Melange yarn with hair, by stage (strips, shading, combination, hair), per picture pixel; and
// the whole Make per pixel against one RGB -> HLS -> RGB round trip per pixel with the program's
// own conversions. Counters: ns per picture pixel (W x 100).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "core/colour/colour_convert.h"
#include "core/yarn/yarn_maker.h"

using namespace kentra;

namespace {

// Thread CPU time: the machine is shared, and wall time would count the others' work.
double cpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

// Builds a component from colours written as 0xRRGGBB: bits 16-23 become red, bits 8-15 green and
// the low byte blue, with the fourth byte 0. Each value becomes an entry keyed by its position, so
// {50, 30, 20} gives (0, 50), (1, 30), (2, 20). There must be no more colours than c.colors has
// slots.
TInfor component(uint8_t type, std::vector<uint32_t> colours, std::vector<int16_t> values = {}) {
    TInfor c;
    c.type = type;
    c.colorCount = int(colours.size());
    for (size_t i = 0; i < colours.size(); ++i)
        c.colors[i] = {uint8_t(colours[i] >> 16), uint8_t(colours[i] >> 8), uint8_t(colours[i]), 0};
    std::vector<TInforEntry> e;
    for (size_t i = 0; i < values.size(); ++i) e.push_back({int16_t(i), values[i]});
    c.setEntries(e);
    return c;
}

// A yarn whose picture is about `width` pixels wide.
void configure(YarnMaker& m, bool twisted4, int width) {
    if (twisted4) {
        m.componentCount = 4;
        for (int k = 0; k < 4; ++k) {
            // Each ply gets its own colour, stepping by 0x301000 (0x203080, 0x504080, 0x805080,
            // 0xB06080), and its own twist per inch, from 8 to 11.
            m.components[size_t(k)] = component(kYarnNormal, {0x203080u + 0x301000u * uint32_t(k)});
            m.components[size_t(k)].countUnit = 1;
            m.components[size_t(k)].count = 40;
            m.components[size_t(k)].setTwistPerInch(8 + k);
        }
        m.totalUnit = 1;
        m.sameCount = false;
        m.recomputeTotal();
        m.setTwist(4);
    } else {
        m.componentCount = 1;
        m.components[0] = component(kYarnMelange, {0x2030C0, 0xC0A040, 0x40C060}, {50, 30, 20});
        m.hairEffect = true;
        m.setHair(60, 40);
        m.recomputeTotal();
    }
    // A first geometry at length 1 gives geometry.scale. The length is then set in inches as width
    // / (scale * 160), so the second setupGeometry yields a picture about `width` pixels wide.
    // With scale 1 and width 2000 that is 12.5 inches. The unit must be Inch before the second
    // setLength is called.
    m.setLength(1);
    m.setupGeometry();
    m.lengthUnit = YarnLengthUnit::Inch;
    m.setLength(width / (m.geometry.scale * 160.0));
    m.setupGeometry();
}

// Nanoseconds per picture pixel for each stage and for the whole Make, with the picture width
// actually reached.
struct PerPixel {
    double strips = 0, shading = 0, combination = 0, hair = 0, whole = 0;
    int width = 0;
};

// Best of `runs` Makes into the same pictures (the first one sizes them and is not counted).
PerPixel measure(bool twisted4, int width, int runs) {
    YarnMaker m(1);
    configure(m, twisted4, width);
    m.Make();
    PerPixel best;
    best.width = m.geometry.width;
    // Starts so high that the first timed run always becomes the best.
    best.whole = 1e30;
    const double px = double(m.geometry.width) * kYarnPictureRows;
    for (int r = 0; r < runs; ++r) {
        YarnMakeStages st;
        const double t0 = cpuNs();
        m.Make(&st);
        const double ns = cpuNs() - t0;
        // The stage figures are copied from the same run as the best whole time, so they belong to
        // one Make rather than being separate minima.
        if (ns / px < best.whole) {
            best.whole = ns / px;
            best.strips = st.stripsNs / px;
            best.shading = st.shadingNs / px;
            best.combination = st.combinationNs / px;
            best.hair = st.hairNs / px;
        }
    }
    return best;
}

double roundTripPerPixel(int pixels, int runs) {
    // Pixels are laid out blue, green, red, which is why the conversions take px[i + 2] first. The
    // filler i * 37 + 11 wraps modulo 256 to vary the colours.
    std::vector<uint8_t> px(size_t(pixels) * 3);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 37 + 11);
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        const double t0 = cpuNs();
        for (size_t i = 0; i < px.size(); i += 3) {
            double h, l, s;
            RGB2HLS(px[i + 2], px[i + 1], px[i], h, l, s);
            // The conversion writes back in place, so each later run converts the output of the
            // run before it.
            HLS2RGB(h, l, s, px[i + 2], px[i + 1], px[i]);
        }
        // Keeps the converted bytes observable so the loop cannot be dropped as dead work.
        benchmark::DoNotOptimize(px.data());
        best = std::min(best, (cpuNs() - t0) / pixels);
    }
    return best;
}

void BM_MakeTwisted4(benchmark::State& state) {
    YarnMaker m(1);
    configure(m, true, int(state.range(0)));
    // An untimed Make sizes the pictures, so allocation stays out of the timed loop.
    m.Make();
    for (auto _ : state) m.Make();
    // The pixel count per iteration, taken as a rate over iterations and then inverted, is
    // reported as time per picture pixel.
    state.counters["ns_per_pixel"] =
        benchmark::Counter(double(m.geometry.width) * kYarnPictureRows,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// Each Arg reaches configure as the requested picture width through state.range(0).
BENCHMARK(BM_MakeTwisted4)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_MakeMelangeHair(benchmark::State& state) {
    YarnMaker m(1);
    configure(m, false, int(state.range(0)));
    m.Make();
    for (auto _ : state) m.Make();
    state.counters["ns_per_pixel"] =
        benchmark::Counter(double(m.geometry.width) * kYarnPictureRows,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MakeMelangeHair)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The ratios, measured in this run.
    const PerPixel s4 = measure(true, 2000, 7), l4 = measure(true, 20000, 5);
    const PerPixel sm = measure(false, 2000, 7), lm = measure(false, 20000, 5);
    // 2000 * 100 matches the pixel count of the narrow picture, which is W x 100 rows.
    const double trip = roundTripPerPixel(2000 * 100, 7);
    // Returns 0 instead of dividing when the small figure is zero, for example a stage that
    // recorded no time.
    auto ratio = [](double large, double small) { return small > 0 ? large / small : 0.0; };
    std::printf("\nns per picture pixel            W=%-6d W=%-6d large/small\n", s4.width, l4.width);
    std::printf("4-ply twisted: strips          %7.2f  %7.2f  %5.2f\n", s4.strips, l4.strips,
                ratio(l4.strips, s4.strips));
    std::printf("4-ply twisted: combination     %7.2f  %7.2f  %5.2f\n", s4.combination, l4.combination,
                ratio(l4.combination, s4.combination));
    std::printf("4-ply twisted: whole Make      %7.2f  %7.2f  %5.2f\n", s4.whole, l4.whole,
                ratio(l4.whole, s4.whole));
    std::printf("melange+hair:  strips          %7.2f  %7.2f  %5.2f\n", sm.strips, lm.strips,
                ratio(lm.strips, sm.strips));
    std::printf("melange+hair:  shading         %7.2f  %7.2f  %5.2f\n", sm.shading, lm.shading,
                ratio(lm.shading, sm.shading));
    std::printf("melange+hair:  hair            %7.2f  %7.2f  %5.2f\n", sm.hair, lm.hair,
                ratio(lm.hair, sm.hair));
    std::printf("melange+hair:  whole Make      %7.2f  %7.2f  %5.2f\n", sm.whole, lm.whole,
                ratio(lm.whole, sm.whole));
    std::printf("RGB->HLS->RGB round trip       %7.2f\n", trip);
    // Each figure is the cost of one pixel of the whole Make, counted in colour round trips.
    std::printf("whole Make / round trip: 4-ply %5.2f (W=%d), %5.2f (W=%d); melange+hair %5.2f, %5.2f\n",
                s4.whole / trip, s4.width, l4.whole / trip, l4.width, sm.whole / trip, lm.whole / trip);
    return 0;
}
