// Full nearest-colour searches: the printer colour guide (table against converting every position
// as it is walked) and the stored libraries over the shipped data.
#include "core/colour/colour_library.h"
#include "core/colour/printer_color.h"

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK_MAIN();
