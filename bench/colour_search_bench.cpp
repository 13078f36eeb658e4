// Full nearest-colour searches: the printer colour guide (table against converting every position
// as it is walked) and the stored libraries over the shipped data.
#include "core/colour/colour_library.h"
#include "core/colour/colour_nearest.h"
#include "core/colour/printer_color.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace kentra;

namespace {

// Colours that no guide position matches exactly, so every search walks the whole guide.
const uint8_t kProbes[][3] = {{201, 33, 47}, {13, 181, 89}, {77, 66, 199}, {250, 241, 203}};

void BM_PrinterSearchRGB(benchmark::State& state) {
    TPrinterColor pc;
    int row, number, step, k = 0;
    pc.SearchRGB(0, 0, 0, row, number, step); // the table is built once per run
    for (auto _ : state) {
        const uint8_t* p = kProbes[k++ & 3];
        benchmark::DoNotOptimize(pc.SearchRGB(p[0], p[1], p[2], row, number, step));
    }
}
BENCHMARK(BM_PrinterSearchRGB)->Unit(benchmark::kMicrosecond);

// The walk that converts every position on each call.
void BM_PrinterSearchRGBConverting(benchmark::State& state) {
    TPrinterColor pc;
    int k = 0;
    for (auto _ : state) {
        const uint8_t* p = kProbes[k++ & 3];
        TSearchColor search(p[0], p[1], p[2]);
        int best = 0, i = 0;
        for (int row = 0; row < TPrinterColor::kRows; ++row)
            for (int step = 0; step < TPrinterColor::StepCount(row); ++step)
                for (int n = 0; n < TPrinterColor::NumberCount(row); ++n, ++i) {
                    pc.SetCode(row, n, step);
                    uint8_t r, g, b;
                    pc.GetRGB(r, g, b);
                    if (search.Offer(r, g, b) != TSearchColor::Worse) best = i;
                }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_PrinterSearchRGBConverting)->Unit(benchmark::kMicrosecond);

void BM_LibrarySearchRGB(benchmark::State& state) {
    ColourLibraries libs(KENTRA_SOURCE_DIR "/data");
    int p, i, k = 0;
    for (auto _ : state) {
        const uint8_t* c = kProbes[k++ & 3];
        benchmark::DoNotOptimize(libs.pt1000.SearchRGB(c[0], c[1], c[2], p, i));
    }
    state.counters["entries"] = double(libs.pt1000.EntryCount());
}
BENCHMARK(BM_LibrarySearchRGB)->Unit(benchmark::kMicrosecond);

void BM_LibrarySearchCode(benchmark::State& state) {
    ColourLibraries libs(KENTRA_SOURCE_DIR "/data");
    const TColorLibraryPage& last = libs.pt1000.Page(libs.pt1000.PageCount() - 1);
    const std::string code = libs.pt1000.Code(last.entries.back()); // found at the very end
    int p, i;
    for (auto _ : state) benchmark::DoNotOptimize(libs.pt1000.SearchCode(code, p, i));
}
BENCHMARK(BM_LibrarySearchCode)->Unit(benchmark::kMicrosecond);

// The nearest colours by CIEDE2000 over every library and book, as the palette's nearest list asks
// for them on each step of a drag: 12 colours for one target. "full" walks every colour without the
// lightness bound, for comparison; "build" is the one-time index of the window.
void BM_NearestColours(benchmark::State& state) {
    ColourLibraries libs(KENTRA_SOURCE_DIR "/data");
    NearestColourIndex index;
    addNearestLibrary(index, libs, KENTRA_SOURCE_DIR "/data", "all");
    int k = 0;
    for (auto _ : state) {
        const uint8_t* c = kProbes[k++ & 3];
        benchmark::DoNotOptimize(index.nearest(labOfColour(RGB2TColor(c[0], c[1], c[2])), 12));
    }
    state.counters["colours"] = double(index.size());
}
BENCHMARK(BM_NearestColours)->Unit(benchmark::kMicrosecond);

void BM_NearestColoursFull(benchmark::State& state) {
    ColourLibraries libs(KENTRA_SOURCE_DIR "/data");
    NearestColourIndex index;
    addNearestLibrary(index, libs, KENTRA_SOURCE_DIR "/data", "all");
    std::vector<LabValue> all;
    for (const NearestHit& h : index.nearest({50, 0, 0}, index.size())) all.push_back(h.entry->lab);
    int k = 0;
    for (auto _ : state) {
        const uint8_t* c = kProbes[k++ & 3];
        const LabValue target = labOfColour(RGB2TColor(c[0], c[1], c[2]));
        double best = 1e9;
        for (const LabValue& lab : all) best = std::min(best, ciede2000(target, lab));
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_NearestColoursFull)->Unit(benchmark::kMicrosecond);

void BM_NearestIndexBuild(benchmark::State& state) {
    ColourLibraries libs(KENTRA_SOURCE_DIR "/data");
    for (auto _ : state) {
        NearestColourIndex index;
        addNearestLibrary(index, libs, KENTRA_SOURCE_DIR "/data", "all");
        benchmark::DoNotOptimize(index.size());
    }
}
BENCHMARK(BM_NearestIndexBuild)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
