// Writing and reading a 2000 x 2000 24-bit picture as a pixel block, raw and compressed.
#include <benchmark/benchmark.h>

#include "core/imaging/corvan_bitmap.h"

using namespace kentra;

namespace {

// Stripes and noise, like a simulated fabric: compresses, but not to nothing.
const TCorvanBitmap& fabric() {
    // Built once on first use and shared by both benchmarks; the fixed seed makes it the same each
    // run.
    static TCorvanBitmap pic = [] {
        TCorvanBitmap b;
        b.Create(2000, 2000, nullptr, 24);
        uint32_t seed = 1;
        for (int y = 0; y < 2000; ++y)
            for (int x = 0; x < 2000; ++x) {
                seed = seed * 1103515245u + 12345u;
                // Bands 7 columns wide and 11 rows tall alternate: x = 0..6, y = 0..10 sums to 0,
                // giving 0xE0D0C0; x = 7 sums to 1, giving 0x3060A0.
                const uint32_t base = ((x / 7 + y / 11) & 1) ? 0x3060A0 : 0xE0D0C0;
                // Adds 0 to 7 to each colour byte; the largest base byte, 0xE0, reaches only 0xE7,
                // so no byte carries into the next.
                b.SetPixel(x, y, base + ((seed >> 16) & 0x070707));
            }
        return b;
    }();
    return pic;
}

void BM_WritePixels(benchmark::State& state) {
    const int code = int(state.range(0));
    for (auto _ : state) {
        BinWriter w;
        w.reserve(fabric().pixelBytes() + 4);
        fabric().WritePixels(w, code);
        benchmark::DoNotOptimize(w.buffer().data());
        state.counters["bytes"] = double(w.size());
    }
    // Counted in raw picture bytes for both codes, so throughput compares them on the same input.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fabric().pixelBytes()));
}
BENCHMARK(BM_WritePixels)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ReadPixels(benchmark::State& state) {
    const int code = int(state.range(0));
    BinWriter w;
    fabric().WritePixels(w, code);
    TCorvanBitmap target;
    target.Create(2000, 2000, nullptr, 24);
    for (auto _ : state) {
        BinReader r(w.buffer());
        benchmark::DoNotOptimize(target.ReadPixels(r, code));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fabric().pixelBytes()));
}
BENCHMARK(BM_ReadPixels)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
