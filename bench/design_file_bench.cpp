// Saving and opening a large design (6 bars x 5000 courses, a 2000 x 2000 fabric picture),
// against zlib's one-call compress and uncompress of the same pixel bytes measured in the same run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <zlib.h>

#include "core/document/design_file.h"

using namespace kentra;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A small woven-looking tile repeated over the picture with a little noise, as simulated
// fabrics look; random bytes would measure nothing but the fallback to raw storage.
TCorvanBitmap fabricPicture(int width, int height) {
    TCorvanBitmap p;
    // A 24-bit picture, three bytes per pixel, which the writes at 3 * x, 3 * x + 1 and 3 * x + 2
    // rely on.
    p.Create(width, height, nullptr, 24);
    uint32_t s = 1;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = p.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // A linear congruential step that wraps modulo 2^32 in uint32_t; the fixed seed gives
            // the same picture on every run.
            s = s * 1664525u + 1013904223u;
            const int tx = x % 16, ty = y % 12;
            // An ellipse centred at (8, 6) in each 16 x 12 tile: at tx = 8, ty = 6 the sum is 0,
            // so base = 200 - 32 = 168; at tx = 0, ty = 0 it is 64 + 72 = 136, outside, so base =
            // 60.
            const bool loop = (tx - 8) * (tx - 8) + (ty - 6) * (ty - 6) * 2 < 40;
            const int base = loop ? 200 - tx * 4 : 60 + ty * 2;
            // The top four bits, 0 to 15, shifted to -8 to 7.
            const int noise = int(s >> 28) - 8;
            row[3 * x] = uint8_t(std::clamp(base / 2 + noise, 0, 255));
            row[3 * x + 1] = uint8_t(std::clamp(base + noise, 0, 255));
            // The clamp matters here: with base 60 and noise -8, 60 - 30 - 8 = 22, but every sum
            // is clamped to a byte.
            row[3 * x + 2] = uint8_t(std::clamp(base - 30 + noise, 0, 255));
        }
    }
    return p;
}

// Built once and shared by both benchmarks. Laps cycle with c % 3 and c % 5, so the pattern
// repeats every 15 courses.
Document& bigDesign() {
    static Document doc = [] {
        Document d;
        MachineDefaults md;
        md.bar = 6;
        md.course = 5000;
        d.startUp(md);
        for (Vel& bar : d.velLayer->bars) {
            for (size_t c = 0; c < bar.laps.size(); ++c) bar.laps[c] = {int32_t(c % 3), int32_t(c % 5), 0};
            // Called after the laps are rewritten, for each bar.
            bar.UpdateTurnPoints();
        }
        // 2000 x 2000 x 3 = 12,000,000 pixel bytes, the input both to zlib and to the saved
        // stream.
        d.simulationImage = fabricPicture(2000, 2000);
        return d;
    }();
    return doc;
}

std::string benchFile() {
    static const std::string path = [] {
        std::string pattern = (fs::temp_directory_path() / "kentra-bench-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated buffer and
        // not the string's own data.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back(0);
        if (!::mkdtemp(buf.data())) std::abort();
        std::string folder = buf.data();
        // Static, so the save and open benchmarks use one file and main can remove its folder.
        return folder + "/big.trc";
    }();
    return path;
}

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void BM_SaveCompressed(benchmark::State& state) {
    Document& doc = bigDesign();
    const TCorvanBitmap& img = doc.simulationImage;
    const std::string path = benchFile();
    double ours = 0, zlib = 0;
    size_t stored = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // compressBound gives the worst-case size, so compress cannot fail for lack of room; n
        // goes in as the capacity and comes out as the stream length.
        const uLong bound = compressBound(uLong(img.pixelBytes()));
        std::unique_ptr<Bytef[]> out(new Bytef[bound]);
        uLongf n = bound;
        if (compress(out.get(), &n, img.pixels(), uLong(img.pixelBytes())) != Z_OK)
            state.SkipWithError("compress");
        benchmark::DoNotOptimize(out.get());
        out.reset();
        // The zlib side includes allocating and freeing its buffer.
        auto t1 = Clock::now();
        if (!saveDesign(path, doc, 2)) state.SkipWithError("save");
        auto t2 = Clock::now();
        zlib += seconds(t0, t1);
        ours += seconds(t1, t2);
        // Keeps the compressed length from the last iteration.
        stored = n;
    }
    // For example, 0.8 s of saves against 0.4 s of compress gives 2.0.
    state.counters["ratio_to_compress"] = ours / zlib;
    state.counters["save_ms"] = benchmark::Counter(ours * 1000 / double(state.iterations()));
    state.counters["compress_ms"] = benchmark::Counter(zlib * 1000 / double(state.iterations()));
    state.counters["stream_bytes"] = double(stored);
}

void BM_Open(benchmark::State& state) {
    Document& doc = bigDesign();
    const TCorvanBitmap& img = doc.simulationImage;
    const std::string path = benchFile();
    // The file is written once, outside the timed loop, so there is something to open.
    if (!saveDesign(path, doc, 2)) {
        state.SkipWithError("save");
        return;
    }
    const uLong size = uLong(img.pixelBytes());
    std::vector<Bytef> stream(compressBound(size));
    uLongf n = uLongf(stream.size());
    compress(stream.data(), &n, img.pixels(), size);
    double ours = 0, zlib = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        std::unique_ptr<Bytef[]> out(new Bytef[size]);
        uLongf got = size;
        if (uncompress(out.get(), &got, stream.data(), n) != Z_OK) state.SkipWithError("uncompress");
        benchmark::DoNotOptimize(out.get());
        out.reset();
        auto t1 = Clock::now();
        // Constructed inside the timed span; it is destroyed at the end of the loop body, after
        // t2.
        Document back;
        if (!openDesign(path, back, MachineDefaults{}).ok()) state.SkipWithError("open");
        benchmark::DoNotOptimize(back.simulationImage.pixels());
        auto t2 = Clock::now();
        zlib += seconds(t0, t1);
        ours += seconds(t1, t2);
    }
    state.counters["ratio_to_uncompress"] = ours / zlib;
    state.counters["open_ms"] = benchmark::Counter(ours * 1000 / double(state.iterations()));
    state.counters["uncompress_ms"] = benchmark::Counter(zlib * 1000 / double(state.iterations()));
}

} // namespace

// Four fixed iterations, timed by wall clock because the save writes a file.
BENCHMARK(BM_SaveCompressed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // The error_code overload keeps a failure from throwing. If no benchmark ran, benchFile()
    // first creates the folder and then removes it.
    fs::remove_all(fs::path(benchFile()).parent_path(), ec);
    return 0;
}
