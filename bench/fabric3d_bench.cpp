// Build cost of the yarn-level 3D model per loop, from about 1,000 to 200,000 loops (the
// locknit sample tiled), with the memory the finished model holds per loop. The closing lines
// print each size's time and bytes per loop as a ratio to the smallest size's, measured in
// this one run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "core/document/design_file.h"
#include "core/document/document.h"
#include "core/fabric3d/fabric_model.h"

using namespace kentra;

namespace {

struct Figures {
    double secondsPerLoop = 0;
    double bytesPerLoop = 0;
};
std::map<int64_t, Figures>& figures() {
    static std::map<int64_t, Figures> f;
    return f;
}

const Document& locknit() {
    static Document doc = [] {
        Document d;
        if (!openDesign(std::string(KENTRA_SOURCE_DIR) + "/examples/locknit.trc", d, MachineDefaults{}).ok())
            std::abort();
        return d;
    }();
    return doc;
}

// Locknit knits one loop per course on every end.
int64_t loopsOf(const FabricModel& m) {
    return int64_t(m.paths.size()) * m.courses * m.options.tilesDown;
}

int64_t bytesOf(const FabricModel& m) {
    int64_t b = 0;
    for (const YarnPath& p : m.paths) b += int64_t(p.controls.capacity() * sizeof(Vec3));
    for (const BarModel& bar : m.bars)
        for (const TubeMesh& t : bar.parts)
            b += int64_t((t.positions.capacity() + t.normals.capacity()) * sizeof(float) +
                         t.indices.capacity() * sizeof(uint32_t));
    return b;
}

void BM_ModelBuild(benchmark::State& state) {
    const int side = int(state.range(0));
    ModelOptions o;
    o.tilesAcross = side;
    o.tilesDown = side;
    o.tubeSides = 6;
    o.samplesPerSpan = 2;
    o.maxVertices = int64_t(1) << 30;
    int64_t loops = 0, bytes = 0;
    for (auto _ : state) {
        FabricModel model;
        if (!buildFabricModel(locknit(), o, model).ok()) {
            state.SkipWithError("refused");
            return;
        }
        loops = loopsOf(model);
        bytes = bytesOf(model);
        benchmark::DoNotOptimize(model.bars.data());
    }
    state.counters["loops"] = double(loops);
    state.counters["s/loop"] = benchmark::Counter(double(loops) * state.iterations(),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes/loop"] = double(bytes) / double(loops);
    figures()[loops].bytesPerLoop = double(bytes) / double(loops);
}

} // namespace

// Locknit knits 4 loops per repeat (two bars, one wale, two courses): 16 x 16 repeats hold 1,024
// loops, 224 x 224 hold 200,704.
BENCHMARK(BM_ModelBuild)->Arg(16)->Arg(50)->Arg(112)->Arg(224)->Unit(benchmark::kMillisecond)->MinTime(0.5);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto loops = r.counters.find("loops");
            if (loops == r.counters.end() || r.iterations == 0) continue;
            figures()[int64_t(loops->second.value)].secondsPerLoop =
                r.GetAdjustedCPUTime() / 1e3 /
                loops->second.value; // ms to s; CPU time, the machine is shared
        }
    }
};

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (figures().empty()) return 0;
    const Figures base = figures().begin()->second;
    std::printf("\nloops     time per loop (x smallest)  memory per loop (x smallest)\n");
    for (const auto& [loops, f] : figures())
        std::printf("%-9lld %8.3f                    %8.3f\n", (long long)loops,
                    base.secondsPerLoop > 0 ? f.secondsPerLoop / base.secondsPerLoop : 0.0,
                    base.bytesPerLoop > 0 ? f.bytesPerLoop / base.bytesPerLoop : 0.0);
    return 0;
}
