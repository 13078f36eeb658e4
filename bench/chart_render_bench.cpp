// Lapping chart rendering: the visible band of a long design against the same band of a short
// one (only the band is drawn, so the ratio stays near 1; goal <= 1.5), and a pointer-move
// repaint from the cache against a full redraw (goal <= 0.1). Both ratios are measured in one
// run and reported as counters.
#include <benchmark/benchmark.h>

#include <chrono>
#include <utility>
#include <vector>

#include "core/document/vel_layer.h"
#include "core/lapping/chart_render.h"

using namespace kentra;

namespace {

// The chart window's first placement on a 1920 x 1080 screen: main client area 1904 x 968,
// window height 968 - 4, minus the 176-pixel structure panel, the status bar (19), the
// horizontal scroll bar (16) and the frame (31), leaves a 722-pixel chart box.
constexpr int kVisibleHeight = 964 - 176 - 19 - 16 - 31;
constexpr int kNeedles = 150; // VelMaxWidth default
constexpr int kCell = 20;     // zoom "X 1"

VelLayer sixBars(int courses) {
    static const std::vector<std::vector<std::pair<int, int>>> units = {
        {{1, 0}, {1, 2}},                                         // tricot
        {{1, 0}, {2, 3}},                                         // two-needle
        {{0, 1}, {1, 0}},                                         // pillar
        {{1, 0}, {2, 3}, {3, 4}, {4, 5}, {4, 3}, {3, 2}, {2, 1}}, // atlas
        {{0, 0}, {3, 3}},                                         // inlay
        {{2, 3}, {1, 0}, {3, 4}, {1, 0}},                         // mixed
    };
    VelLayer layer;
    layer.bars.clear();
    const uint32_t colours[] = {0xFFFFFF, 0x00FFFF, 0xFF8000, 0x000000, 0x40C040, 0x4040FF};
    layer.yarns.resize(6, createDefaultYarn());
    for (int b = 0; b < 6; ++b) {
        layer.yarns[size_t(b)].color = int32_t(colours[b]);
        layer.addBar();
        Vel& bar = layer.bars.back();
        bar.resizeCourses(courses);
        const auto& u = units[size_t(b)];
        for (int c = 0; c < courses; ++c)
            bar.laps[size_t(c)] = {u[size_t(c) % u.size()].first, u[size_t(c) % u.size()].second, 0};
        bar.threading = {WaleState{b, 1 + b % 2, 1, 0}, WaleState{b, 1, 0, 0}};
        bar.repeatView = b % 2 == 0; // bars 0, 2 and 4
    }
    prepareChartBars(layer);
    return layer;
}

double secondsOf(const std::chrono::steady_clock::duration& d) {
    return std::chrono::duration<double>(d).count();
}

void ChartRenderRatios(benchmark::State& state) {
    VelLayer longDesign = sixBars(5000), shortDesign = sixBars(50);
    ChartRenderer longChart, shortChart;
    if (!longChart.updateGrid(kCell, kNeedles, 5000) || !shortChart.updateGrid(kCell, kNeedles, 50)) {
        state.SkipWithError("grid");
        return;
    }
    // The long design's band at the top of the chart (the farthest from course 1); the short
    // design's band where the window opens (course 1 in view).
    const int longTop = 0;
    const int shortTop = std::max(0, 50 * kCell - kVisibleHeight);
    longChart.render(longDesign, longTop, kVisibleHeight);
    shortChart.render(shortDesign, shortTop, kVisibleHeight);

    using clock = std::chrono::steady_clock;
    clock::duration tLong{}, tShort{}, tCursor{}, tFull{};
    int64_t moves = 0;
    for (auto _ : state) {
        auto t0 = clock::now();
        longChart.render(longDesign, longTop, kVisibleHeight);
        auto t1 = clock::now();
        shortChart.render(shortDesign, shortTop, kVisibleHeight);
        auto t2 = clock::now();
        for (int i = 0; i < 8; ++i) {
            longDesign.hoverCell = {int(moves % kNeedles), 4999 - int(moves % 30)}; // inside the band
            ++moves;
            longChart.repaintCursor(longDesign);
        }
        auto t3 = clock::now();
        tLong += t1 - t0, tShort += t2 - t1, tCursor += t3 - t2, tFull += t1 - t0;
        benchmark::DoNotOptimize(longChart.slice().pixels());
        benchmark::DoNotOptimize(shortChart.slice().pixels());
    }
    const double n = double(state.iterations());
    state.counters["band_ms_5000"] = secondsOf(tLong) / n * 1e3;
    state.counters["band_ms_50"] = secondsOf(tShort) / n * 1e3;
    state.counters["band_ratio"] = secondsOf(tLong) / secondsOf(tShort);
    state.counters["cursor_us"] = secondsOf(tCursor) / double(moves) * 1e6;
    state.counters["cursor_ratio"] = (secondsOf(tCursor) / double(moves)) / (secondsOf(tFull) / n);
}
BENCHMARK(ChartRenderRatios)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void ChartBandRender(benchmark::State& state) {
    const int courses = int(state.range(0));
    VelLayer layer = sixBars(courses);
    ChartRenderer chart;
    if (!chart.updateGrid(kCell, kNeedles, courses)) {
        state.SkipWithError("grid");
        return;
    }
    const int top = courses * kCell > kVisibleHeight ? (courses * kCell - kVisibleHeight) / 2 : 0;
    for (auto _ : state) {
        chart.render(layer, top, kVisibleHeight);
        benchmark::DoNotOptimize(chart.slice().pixels());
    }
}
BENCHMARK(ChartBandRender)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
